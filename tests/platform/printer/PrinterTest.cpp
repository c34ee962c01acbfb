/*
 * Checks how Printer() selects a queue, holds its settings and passes changes on, using a fake
 * backend with made-up queues. Selecting a queue loads its defaults into the current device mode;
 * ApplyDeviceMode merges changes into that mode and hands the result to the queue, and
 * PageGeometry is worked out from it. The last test, and the one on form names, check TDeviceMode
 * alone, whose Fields flags say which values are set.
 */
#include "kiv/platform/printer/DeviceMode.h"
#include "kiv/platform/printer/FakePrinterBackend.h"
#include "kiv/platform/printer/Printer.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

// The margins are in tenths of a millimetre: 127 is half an inch, 300 dots at 600 dpi, and 254 is
// one inch, 600 dots. Exactly three default fields are flagged, and AppliedSettingsReachTheQueue
// counts on that.
TFakeQueue Queue(const QString& Name, qint16 Paper)
{
    TFakeQueue Q;
    Q.Name = Name;
    Q.Capabilities.Papers = {{QStringLiteral("Letter"), DMPAPER_LETTER, 2159, 2794},
                             {QStringLiteral("A4"), DMPAPER_A4, 2100, 2970}};
    Q.Capabilities.Resolutions = {{600, 600}};
    Q.Defaults.Set(DM_ORIENTATION, DMORIENT_PORTRAIT);
    Q.Defaults.Set(DM_PAPERSIZE, Paper);
    Q.Defaults.Set(DM_COPIES, 1);
    Q.Margins = QMargins(127, 254, 127, 254);
    return Q;
}

TEST(PrinterTest, NoPrinterIsANormalState)
{
    // Without queues the questions get empty answers, while steps that need a queue throw.
    TFakePrinterScope Scope;
    EXPECT_TRUE(Printer().Printers().isEmpty());
    EXPECT_FALSE(Printer().HasPrinters());
    EXPECT_EQ(Printer().PrinterIndex(), -1);
    EXPECT_TRUE(Printer().PrinterName().isEmpty());
    EXPECT_TRUE(Printer().DefaultPrinter().isEmpty());
    EXPECT_EQ(Printer().DeviceMode(), TDeviceMode());
    EXPECT_THROW(Printer().SetPrinterIndex(-1), EPrinter);
    EXPECT_THROW(Printer().PageGeometry(), EPrinter);
    EXPECT_THROW(Printer().ApplyDeviceMode(TDeviceMode()), EPrinter);
}

TEST(PrinterTest, DeviceModeFormNamesKeepWholeCharacters)
{
    TDeviceMode Mode;
    // The last character takes two UTF-16 units, so the whole name is one unit too long. Cutting
    // at the limit would leave half a character; it is dropped whole instead, and the name ends
    // one unit short.
    const QString Name = QString(DeviceModeFormNameLength - 1, QLatin1Char('n'));
    Mode.SetFormName(Name + QStringLiteral("\U0001D11E"));
    EXPECT_EQ(Mode.FormName, Name);
    EXPECT_TRUE(Mode.Has(DM_FORMNAME));
}

TEST(PrinterTest, SelectionLoadsTheQueueDefaults)
{
    TFakePrinterScope Scope({Queue("first", DMPAPER_LETTER), Queue("second", DMPAPER_A4)});
    Scope.Backend().SetDefaultQueue(QStringLiteral("second"));
    EXPECT_EQ(Printer().Printers(), QStringList({"first", "second"}));
    EXPECT_EQ(Printer().PrinterIndex(), 1);
    EXPECT_EQ(Printer().DeviceMode().PaperSize, DMPAPER_A4);

    Printer().SetPrinterIndex(0);
    EXPECT_EQ(Printer().PrinterName(), QStringLiteral("first"));
    EXPECT_EQ(Printer().DeviceMode().PaperSize, DMPAPER_LETTER);
    // Index -1 goes back to the default queue, here "second" at index 1.
    Printer().SetPrinterIndex(-1);
    EXPECT_EQ(Printer().PrinterIndex(), 1);

    // With two queues the valid indexes run from -1 to 1. While printing, even a valid one is
    // refused and the selection stays.
    EXPECT_THROW(Printer().SetPrinterIndex(2), EPrinter);
    EXPECT_THROW(Printer().SetPrinterIndex(-2), EPrinter);
    Printer().SetPrinting(true);
    EXPECT_THROW(Printer().SetPrinterIndex(0), EPrinter);
    EXPECT_EQ(Printer().PrinterIndex(), 1);
}

TEST(PrinterTest, DefaultFallsBackToTheFirstQueue)
{
    TFakePrinterScope Scope({Queue("first", DMPAPER_LETTER), Queue("second", DMPAPER_A4)});
    // The default names a queue that is not in the list.
    Scope.Backend().SetDefaultQueue(QStringLiteral("gone"));
    EXPECT_EQ(Printer().DefaultPrinter(), QStringLiteral("first"));
    EXPECT_EQ(Printer().PrinterIndex(), 0);
}

TEST(PrinterTest, AppliedSettingsReachTheQueue)
{
    TFakePrinterScope Scope({Queue("office", DMPAPER_A4)});
    TDeviceMode Changes;
    Changes.Set(DM_COPIES, 3);
    Changes.Set(DM_ORIENTATION, DMORIENT_LANDSCAPE);
    const TDeviceMode& Now = Printer().ApplyDeviceMode(Changes);
    EXPECT_EQ(Now.Copies, 3);
    EXPECT_EQ(Now.Orientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(Now.PaperSize, DMPAPER_A4); // kept
    ASSERT_EQ(Scope.Backend().Applied().size(), 1u);
    EXPECT_EQ(Scope.Backend().Applied()[0].Queue, QStringLiteral("office"));
    const TDeviceMode& Sent = Scope.Backend().Applied()[0].Mode;
    // The queue receives the merged mode and not just the changes: the paper size comes from the
    // defaults, orientation and copies from the caller.
    EXPECT_EQ(Sent.Fields, DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES);
    EXPECT_EQ(Sent.Copies, 3);
    EXPECT_EQ(Now.FormName, QStringLiteral("A4")); // named by the queue

    // A new paper number replaces the old form name: the queue names the new paper.
    TDeviceMode Named;
    Named.SetFormName(QStringLiteral("A4"));
    Printer().ApplyDeviceMode(Named);
    TDeviceMode Letter;
    Letter.Set(DM_PAPERSIZE, DMPAPER_LETTER);
    EXPECT_EQ(Printer().ApplyDeviceMode(Letter).FormName, QStringLiteral("Letter"));

    // Drops the copies, orientation and paper applied above.
    Printer().ResetDeviceMode();
    EXPECT_EQ(Printer().DeviceMode(), Queue("office", DMPAPER_A4).Defaults);
}

TEST(PrinterTest, RefreshKeepsTheSelectedQueueAndItsSettings)
{
    TFakePrinterScope Scope({Queue("a", DMPAPER_A4), Queue("b", DMPAPER_A4)});
    // The first queue would be selected by default, so "b" shows that the choice survives the
    // refresh.
    Printer().SetPrinterIndex(1);
    TDeviceMode Changes;
    Changes.Set(DM_COPIES, 5);
    Printer().ApplyDeviceMode(Changes);

    Scope.Backend().AddQueue(Queue("c", DMPAPER_LETTER));
    Printer().Refresh();
    EXPECT_EQ(Printer().Printers().size(), 3);
    EXPECT_EQ(Printer().PrinterName(), QStringLiteral("b"));
    EXPECT_EQ(Printer().DeviceMode().Copies, 5);
}

TEST(PrinterTest, PageGeometryFollowsPaperAndOrientation)
{
    TFakePrinterScope Scope({Queue("office", DMPAPER_LETTER)});
    TPrinterPageGeometry G = Printer().PageGeometry();
    EXPECT_EQ(G.DpiX, 600);
    // Letter is 8.5 by 11 inches, at 600 dpi 5100 by 6600 dots. Taking the margins off both sides
    // leaves 5100 - 2 * 300 = 4500 by 6600 - 2 * 600 = 5400.
    EXPECT_EQ(G.PhysicalWidth, 5100);
    EXPECT_EQ(G.PhysicalHeight, 6600);
    EXPECT_EQ(G.OffsetX, 300);
    EXPECT_EQ(G.OffsetY, 600);
    EXPECT_EQ(G.PrintableWidth, 4500);
    EXPECT_EQ(G.PrintableHeight, 5400);

    TDeviceMode Landscape;
    Landscape.Set(DM_ORIENTATION, DMORIENT_LANDSCAPE);
    Printer().ApplyDeviceMode(Landscape);
    G = Printer().PageGeometry();
    EXPECT_EQ(G.PhysicalWidth, 6600);
    EXPECT_EQ(G.PhysicalHeight, 5100);
}

TEST(DeviceModeTest, FieldsAndFlagsGoTogether)
{
    TDeviceMode Mode;
    Mode.Set(DM_DUPLEX, DMDUP_VERTICAL);
    Mode.SetFormName(QString(40, QLatin1Char('x')));
    EXPECT_EQ(Mode.Fields, DM_DUPLEX | DM_FORMNAME);
    EXPECT_EQ(Mode.FormName.size(), DeviceModeFormNameLength);
    // Field answers a pointer to the number behind a flag. The form name is text, so there is none
    // for it even though its flag is set.
    EXPECT_EQ(Mode.Field(DM_FORMNAME), nullptr);
    EXPECT_EQ(Mode.Field(DM_DUPLEX), &Mode.Duplex);

    TDeviceMode Target;
    Target.Set(DM_COPIES, 2);
    // Merge takes over only what is flagged in the source: Copies is not set in Mode, so the
    // target keeps its 2.
    Target.Merge(Mode);
    EXPECT_EQ(Target.Fields, DM_COPIES | DM_DUPLEX | DM_FORMNAME);
    EXPECT_EQ(Target.Duplex, DMDUP_VERTICAL);
    EXPECT_EQ(Target.Copies, 2);
}

} // namespace
} // namespace kiv
