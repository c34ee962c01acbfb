/*
 * Takes print jobs through Printer() against a fake backend that records them, with no real
 * printer involved. A scope object supplies the queues, the test calls BeginDoc, StartPage, EndDoc
 * or Abort, and the recorded jobs then show which pages, settings and drawing calls arrived. The
 * tests also fix what happens when steps come out of order or the end of a job fails: Printer() is
 * idle again and has no Handle().
 */
#include "kiv/platform/graphics/DeviceContext.h"
#include "kiv/platform/printer/FakePrinterBackend.h"
#include "kiv/platform/printer/Printer.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

// At 254 dpi one dot is a tenth of a millimetre, so paper sizes and dots are the same numbers: A4
// is 2100 dots wide.
TFakeQueue A4Queue()
{
    TFakeQueue Q;
    Q.Name = QStringLiteral("a4");
    Q.Capabilities.Papers = {{QStringLiteral("A4"), DMPAPER_A4, 2100, 2970},
                             {QStringLiteral("A5"), DMPAPER_A5, 1480, 2100}};
    Q.Capabilities.Resolutions = {{254, 254}};
    Q.Defaults.Set(DM_PAPERSIZE, DMPAPER_A4);
    Q.Margins = QMargins(100, 50, 0, 0);
    return Q;
}

TEST(PrintJobTest, JobPagesCarryTheirSettingsAndGeometry)
{
    TFakePrinterScope Scope({A4Queue()});
    EXPECT_EQ(Printer().Handle(), nullptr);
    Printer().SetTitle(QStringLiteral("Report"));
    Printer().BeginDoc();
    // The pointer is fetched once and used for both pages; after StartPage the same context
    // answers with the size of the new page.
    TDeviceContext* DC = Printer().Handle();
    ASSERT_NE(DC, nullptr);
    EXPECT_EQ(DC->GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(DC->GetDeviceCaps(PHYSICALWIDTH), 2100);
    EXPECT_EQ(DC->GetDeviceCaps(PHYSICALOFFSETX), 100);
    DC->LineTo(1, 2);

    TDeviceMode A5;
    A5.Set(DM_PAPERSIZE, DMPAPER_A5);
    // Applied while the A4 page is still open: that page keeps its mode, and A5 counts from
    // StartPage on.
    Printer().ApplyDeviceMode(A5);
    Printer().StartPage(); // ends the open page first
    EXPECT_EQ(DC->GetDeviceCaps(PHYSICALWIDTH), 1480);
    DC->LineTo(3, 4);
    Printer().EndDoc();
    EXPECT_FALSE(Printer().Printing());
    EXPECT_EQ(Printer().Handle(), nullptr);

    ASSERT_EQ(Scope.Backend().Jobs().size(), 1u);
    const TFakePrintJob& Job = *Scope.Backend().Jobs()[0];
    EXPECT_EQ(Job.Queue, QStringLiteral("a4"));
    EXPECT_EQ(Job.Title, QStringLiteral("Report"));
    EXPECT_TRUE(Job.Ended);
    ASSERT_EQ(Job.Pages.size(), 2u);
    EXPECT_EQ(Job.Pages[0].Mode.PaperSize, DMPAPER_A4);
    EXPECT_EQ(Job.Pages[0].Calls, QStringList{QStringLiteral("LineTo(1, 2)")});
    EXPECT_EQ(Job.Pages[1].Mode.PaperSize, DMPAPER_A5);
    EXPECT_EQ(Job.Pages[1].Geometry.PhysicalHeight, 2100);
    EXPECT_EQ(Job.Pages[1].Calls, QStringList{QStringLiteral("LineTo(3, 4)")});
}

TEST(PrintJobTest, JobStepsOutOfOrderAreRefusedOrIgnored)
{
    {
        // In its own block, so that this scope is gone before the next one is made.
        TFakePrinterScope NoQueues;
        EXPECT_THROW(Printer().BeginDoc(), EPrinter);
        EXPECT_FALSE(Printer().Printing());
    }
    TFakePrinterScope Scope({A4Queue()});
    EXPECT_THROW(Printer().StartPage(), EPrinter);
    EXPECT_THROW(Printer().EndDoc(), EPrinter);
    EXPECT_NO_THROW(Printer().EndPage());
    EXPECT_NO_THROW(Printer().Abort());

    Printer().BeginDoc();
    EXPECT_THROW(Printer().BeginDoc(), EPrinter);
    Printer().Abort();
    EXPECT_TRUE(Scope.Backend().Jobs()[0]->Aborted);
    EXPECT_FALSE(Printer().Printing());
    EXPECT_NO_THROW(Printer().Abort());
    // Neither the refused second BeginDoc nor the repeated Abort added a job.
    EXPECT_EQ(Scope.Backend().Jobs().size(), 1u);
}

TEST(PrintJobTest, FailedEndLeavesThePrinterIdle)
{
    TFakePrinterScope Scope({A4Queue()});
    Scope.Backend().FailEndDoc(QStringLiteral("Out of paper"));
    Printer().BeginDoc();
    EXPECT_THROW(Printer().EndDoc(), EPrinter);
    EXPECT_FALSE(Printer().Printing());
    EXPECT_EQ(Printer().Handle(), nullptr);
    // The job is not marked as ended, yet the page that was open is still recorded.
    EXPECT_FALSE(Scope.Backend().Jobs()[0]->Ended);
    EXPECT_EQ(Scope.Backend().Jobs()[0]->Pages.size(), 1u);
}

} // namespace
} // namespace kiv
