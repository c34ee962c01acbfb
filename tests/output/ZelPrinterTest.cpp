// The consumers of a page file's pages: the printer consumer on the fake print
// system, the device-context consumer and the filer.

#include "kiv/output/ZelDeviceContext.h"
#include "kiv/output/ZelFiler.h"
#include "kiv/output/ZelPrinter.h"
#include "kiv/platform/classes/Streams.h"
#include "kiv/platform/graphics/LoggingDeviceContext.h"
#include "kiv/platform/printer/FakePrinterBackend.h"
#include "kiv/platform/printer/Printer.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

// Builds the one queue the printer tests run on. Its default paper is Letter while TPageSettings
// defaults to A4, so a printed page that shows A4 took it from its recorded settings and not from
// the queue. Paper sizes are in tenths of a millimetre: A4 is 2100 by 2970.
TFakeQueue Queue()
{
    TFakeQueue Q;
    Q.Name = QStringLiteral("office");
    Q.Capabilities.Papers = {{QStringLiteral("Letter"), DMPAPER_LETTER, 2159, 2794},
                             {QStringLiteral("A4"), DMPAPER_A4, 2100, 2970},
                             {QStringLiteral("A5"), DMPAPER_A5, 1480, 2100}};
    Q.Capabilities.Resolutions = {{300, 300}};
    Q.Capabilities.Duplex = true;
    Q.Defaults.Set(DM_ORIENTATION, DMORIENT_PORTRAIT);
    Q.Defaults.Set(DM_PAPERSIZE, DMPAPER_LETTER);
    Q.Defaults.Set(DM_DUPLEX, DMDUP_SIMPLEX);
    return Q;
}

// The settings recorded for one page. Tests fill it by position, as in {DMPAPER_A5,
// DMORIENT_PORTRAIT}, so paper and orientation have to stay the first two fields.
struct TPageSettings {
    int Paper = DMPAPER_A4;
    int Orientation = DMORIENT_PORTRAIT;
    int Copies = 1;
    bool Collate = true;
    int Duplex = DMDUP_SIMPLEX;
};

// Records one page per entry, page N drawing the text "PN". Recording goes on when
// Finish is false, the last page then being incomplete.
void Record(TZelZelFile& File, const std::vector<TPageSettings>& Pages, bool Finish = true)
{
    File.SetPixelsPerInchX(100);
    File.SetPixelsPerInchY(100);
    for (size_t I = 0; I < Pages.size(); ++I) {
        // The setup is filled in before the page is opened, so each page starts with its own
        // entry's settings.
        TZelPrinterSetup& S = File.ZelPrinterSetup();
        S.SetPaperSize(Pages[I].Paper);
        S.SetOrientation(Pages[I].Orientation);
        S.SetCopies(Pages[I].Copies);
        S.SetCollatedCopies(Pages[I].Collate);
        S.SetDuplex(Pages[I].Duplex);
        // BeginDoc already opens page 1, so NewPage is called only from the second entry on. Three
        // entries thus give three pages, with no blank one in front.
        if (I == 0)
            File.BeginDoc();
        else
            File.NewPage();
        File.Textout(10, 10, QStringLiteral("P%1").arg(I + 1));
    }
    if (Finish)
        File.EndDoc();
}

// The pages each job of Backend printed, by the text they drew: "P1,P2|P1,P2".
QString PrintedPages(const TFakePrinterBackend& Backend)
{
    QStringList Jobs;
    for (const auto& Job : Backend.Jobs()) {
        // For each page, the calls containing a quote followed by P are joined, and the text
        // between the first pair of quotes is taken, such as P2. Only the first such text of a
        // page counts, and a page without one still adds an empty entry.
        QStringList Pages;
        for (const TFakePrintedPage& Page : Job->Pages)
            Pages << Page.Calls.filter(QStringLiteral("\"P")).join(QString()).section(QLatin1Char('"'), 1, 1);
        Jobs << Pages.join(QLatin1Char(','));
    }
    return Jobs.join(QLatin1Char('|'));
}

class ZelPrinterTest : public ::testing::Test {
protected:
    // Reads the fixture's own backend. A test that opens a further scope has to pass that scope's
    // backend to PrintedPages instead.
    QString Printed() const { return PrintedPages(Scope.Backend()); }

    // Declared before Consumer, so the fake print system is in place before the consumer is built
    // and outlives it.
    TFakePrinterScope Scope{{Queue()}};
    TZelPrinter Consumer;
};

TEST_F(ZelPrinterTest, RangesClampAndAnEmptyRangeDoesNothing)
{
    TZelZelFile File;
    Record(File, std::vector<TPageSettings>(5));
    int Statuses = 0;
    Consumer.SetOnStatus([&](TZelPrinter&) { ++Statuses; });

    // A range whose first page is past its last is empty: no job is started and no status is
    // reported.
    File.SendPages(Consumer, 3, 2);
    EXPECT_EQ(Scope.Backend().Jobs().size(), 0u);
    EXPECT_EQ(Statuses, 0);
    File.Send(Consumer);
    EXPECT_EQ(Scope.Backend().Jobs().size(), 0u);

    // Page numbers are clamped to 1 through 5: 9 becomes 5, -3 to 2 becomes 1 to 2, and 4 to 99
    // becomes 4 to 5. Each call makes a job of its own, hence the bars in the expected text.
    File.SendPage(Consumer, 9);
    File.SendPages(Consumer, -3, 2);
    File.SendPages(Consumer, 4, 99);
    EXPECT_EQ(Printed(), QStringLiteral("P5|P1,P2|P4,P5"));
    EXPECT_TRUE(Scope.Backend().Jobs().back()->Ended);

    // While recording, the last page is not complete: page 5 of 5 becomes page 4.
    TZelZelFile Recording;
    Record(Recording, std::vector<TPageSettings>(5), false);
    Recording.SendPage(Consumer, 5);
    EXPECT_EQ(Printed().section(QLatin1Char('|'), -1), QStringLiteral("P4"));
}

TEST_F(ZelPrinterTest, CopiesRepeatPagesCollatedOrNot)
{
    struct TCase {
        bool Collate;
        int Duplex;
        const char* Expected;
    };
    // Two pages in three copies give six printed pages. Uncollated, each page is repeated before
    // the next one; collated, the whole range is repeated.
    const TCase Cases[] = {
        {false, DMDUP_SIMPLEX, "P1,P1,P1,P2,P2,P2"},
        {true, DMDUP_SIMPLEX, "P1,P2,P1,P2,P1,P2"},
        // Each two-sided copy starts a sheet of its own.
        {true, DMDUP_VERTICAL, "P1,P2|P1,P2|P1,P2"},
    };
    for (const TCase& Case : Cases) {
        // A new scope for each case, so that the jobs compared below come from that case alone.
        TFakePrinterScope Fresh{{Queue()}};
        TZelZelFile File;
        TPageSettings Settings;
        Settings.Copies = 3;
        Settings.Collate = Case.Collate;
        Settings.Duplex = Case.Duplex;
        Record(File, {Settings, Settings});
        File.SendPages(Consumer, 1, 2);
        EXPECT_EQ(PrintedPages(Fresh.Backend()), QString::fromLatin1(Case.Expected));
        for (const auto& Job : Fresh.Backend().Jobs())
            for (const TFakePrintedPage& Page : Job->Pages) {
                // The printer makes one copy; the pages are repeated instead.
                EXPECT_EQ(Page.Mode.Copies, 1);
                EXPECT_EQ(Page.Mode.Duplex, Case.Duplex);
            }
    }
}

TEST_F(ZelPrinterTest, EachPageGetsItsRecordedSettingsUnlessIgnored)
{
    TZelZelFile File;
    Record(File, {{DMPAPER_A4, DMORIENT_PORTRAIT}, {DMPAPER_LETTER, DMORIENT_LANDSCAPE}, {DMPAPER_A5, DMORIENT_PORTRAIT}});
    File.SendPages(Consumer, 1, 3);
    // A change of paper or orientation between pages does not split the job. The assertion also
    // guards the index on the next line.
    ASSERT_EQ(Scope.Backend().Jobs().size(), 1u);
    const auto& Pages = Scope.Backend().Jobs()[0]->Pages;
    ASSERT_EQ(Pages.size(), 3u);
    EXPECT_EQ(Pages[0].Mode.PaperSize, DMPAPER_A4);
    EXPECT_EQ(Pages[1].Mode.PaperSize, DMPAPER_LETTER);
    EXPECT_EQ(Pages[1].Mode.Orientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(Pages[2].Mode.PaperSize, DMPAPER_A5);
    EXPECT_EQ(Printed(), QStringLiteral("P1,P2,P3"));

    // Ignoring them prints every page with the printer's current settings.
    TDeviceMode A5;
    A5.Set(DM_PAPERSIZE, DMPAPER_A5);
    // Only the paper size is changed here. Page 2 was recorded as landscape Letter, so finding it
    // as portrait A5 below shows that its recorded settings were passed over.
    Printer().ApplyDeviceMode(A5);
    Consumer.SetIgnorePrinterSettings(true);
    File.SendPages(Consumer, 1, 3);
    for (const TFakePrintedPage& Page : Scope.Backend().Jobs().back()->Pages) {
        EXPECT_EQ(Page.Mode.PaperSize, DMPAPER_A5);
        EXPECT_EQ(Page.Mode.Orientation, DMORIENT_PORTRAIT);
    }
}

TEST_F(ZelPrinterTest, StopEndsTheJobAndAbortAbandonsIt)
{
    TZelZelFile File;
    Record(File, std::vector<TPageSettings>(5));
    // Both passes use the same Consumer. The stop of the first pass must be cleared by page 3 of
    // the second, or the condition in the handler would keep the abort from being set.
    for (const bool Abort : {false, true}) {
        QList<int> Seen;
        // The handler refers to Seen, which lives for one pass only, so a new handler is set
        // before each printing.
        Consumer.SetOnStatus([&](TZelPrinter& Sender) {
            Seen << Sender.PageNumber();
            if (Sender.PageNumber() == 3 && !Sender.StopPrinting() && !Sender.AbortPrinting())
                (Abort ? Sender.SetAbortPrinting(true) : Sender.SetStopPrinting(true));
        });
        // Five pages give seven reports: one at the start with page 1, one for each page, and one
        // at the end with page 5.
        File.SendPages(Consumer, 1, 5);
        // Each page still reports, the stopped ones included, then the end.
        EXPECT_EQ(Seen, (QList<int>{1, 1, 2, 3, 4, 5, 5}));
        const TFakePrintJob& Job = *Scope.Backend().Jobs().back();
        // The report for page 3 comes before that page is printed, so stopping there leaves just
        // pages 1 and 2 in the job.
        EXPECT_EQ(Job.Pages.size(), 2u);
        EXPECT_EQ(Job.Ended, !Abort);
        EXPECT_EQ(Job.Aborted, Abort);
    }
}

TEST_F(ZelPrinterTest, AnErrorEndingTheJobIsKeptInExceptionText)
{
    TZelZelFile File;
    Record(File, std::vector<TPageSettings>(2));
    Scope.Backend().FailEndDoc(QStringLiteral("queue refused"));
    // The error does not leave SendPages as an exception; its text has to be read from the
    // consumer afterwards.
    File.SendPages(Consumer, 1, 2);
    EXPECT_EQ(Consumer.ExceptionText(), QStringLiteral("queue refused"));
    Scope.Backend().FailEndDoc(QString());
    // A later run that succeeds must not still show the text of the earlier failure.
    File.SendPages(Consumer, 1, 2);
    EXPECT_EQ(Consumer.ExceptionText(), QString());
}

TEST(ZelDeviceContextTest, PlaysSinglePagesOnly)
{
    TZelZelFile File;
    Record(File, std::vector<TPageSettings>(3));
    TLoggingDeviceContext DC;
    TZelDeviceContext Consumer;
    File.SendPage(Consumer, 2); // no device: nothing
    Consumer.SetDC(&DC);
    // A range draws nothing here even with a device set; only SendPage plays on this consumer.
    File.SendPages(Consumer, 1, 3);
    EXPECT_TRUE(DC.Calls().filter(QStringLiteral("\"P")).isEmpty());
    // Page 7 of 3 is clamped to 3. The single text call found also shows that none of the earlier
    // sends drew a page.
    File.SendPage(Consumer, 7);
    EXPECT_EQ(DC.Calls().filter(QStringLiteral("\"P")).size(), 1);
    EXPECT_TRUE(DC.Calls().filter(QStringLiteral("\"P")).front().contains(QStringLiteral("\"P3\"")));
}

TEST(ZelFilerTest, LoadsPageFilesAndKeepsItsFileForAnythingElse)
{
    TZelZelFile Recorded;
    Record(Recorded, std::vector<TPageSettings>(2));
    TMemoryStream Saved;
    Recorded.SaveToStream(Saved);

    TZelFiler Filer;
    Filer.LoadFromStream(Saved);
    TZelFile* Loaded = Filer.ZelFile();
    ASSERT_NE(Loaded, nullptr);
    EXPECT_EQ(Loaded->PageCount(), 2);

    // One input is long enough but wrong, the other only two bytes long. Both must end in the same
    // error.
    for (const QByteArray& Bytes : {QByteArray("not a page file at all"), QByteArray("ZE")}) {
        TMemoryStream Other;
        Other.Write(Bytes.constData(), Bytes.size());
        // Writing leaves the position at the end, so the stream is rewound for the load to read
        // from its first byte.
        Other.SetPosition(0);
        // Caught by hand because the message is checked as well as the type. ADD_FAILURE covers
        // the case where nothing is thrown.
        try {
            Filer.LoadFromStream(Other);
            ADD_FAILURE() << "no error";
        } catch (const EReadError& E) {
            EXPECT_EQ(E.Message(), QStringLiteral("ERROR: not an ZEL file"));
        }
        // The same pointer is expected, so the held file is neither freed nor replaced by a
        // rejected stream.
        EXPECT_EQ(Filer.ZelFile(), Loaded);
    }

    // A page file that fails to load leaves none held.
    const QByteArray Cut = Saved.Bytes().left(int(Saved.Size() / 2));
    // The first half of a good file starts correctly and then breaks off, so it fails later than
    // the inputs above, when the former file is already given up. Loaded must not be used after
    // this.
    TMemoryStream Broken;
    Broken.Write(Cut.constData(), Cut.size());
    Broken.SetPosition(0);
    EXPECT_THROW(Filer.LoadFromStream(Broken), EReadError);
    EXPECT_EQ(Filer.ZelFile(), nullptr);
}

} // namespace
} // namespace kiv
