/*
 * Prints through the global Printer() to a private CUPS daemon and checks what the server
 * received. The fixture starts the daemon with two queues, puts a TCupsPrinterBackend in place of
 * the current backend and gives the old one back afterwards. PrintPages then drives a whole print,
 * and the tests read the result back from the spooled files with the PDF tools and from the job
 * attributes the server holds. The last test leaves the daemon aside for its final cases and
 * points a second backend at ports where no answer can come.
 */
#include "kiv/platform/graphics/DeviceContext.h"
#include "kiv/platform/printer/CupsPrinterBackend.h"
#include "kiv/platform/printer/Printer.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "support/PrivateCupsd.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kiv {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;
using testing::TCupsServerScope;
using testing::TPrivateCupsd;
using testing::TSilentServer;

// Each test runs its own daemon, so that queues changed by one (disabled, rejecting)
// do not leak into the next.
class CupsPrinterBackendTest : public ::testing::Test {
protected:
    // Cupsd is a member and so has already been constructed here; its error text is empty when the
    // daemon is usable. The warning callback captures the fixture, so the backend must leave
    // Printer() before the fixture is destroyed, which TearDown sees to.
    void SetUp() override
    {
        ASSERT_EQ(Cupsd.Error(), QString()) << "the tests need a private cupsd";
        auto Backend = std::make_unique<TCupsPrinterBackend>(3s);
        Backend->SetOnWarning([this](const QString& Message) { Warnings << Message; });
        FPrevious = Printer().SetBackend(std::move(Backend));
    }

    // A test that fails halfway can leave a job open. Abort closes it while the backend that began
    // it is still installed, and does nothing when no job is open.
    void TearDown() override
    {
        Printer().Abort();
        Printer().SetBackend(std::move(FPrevious));
    }

    // Only these two fields are flagged as set, so copies, tray, duplex and resolution stay as the
    // queue has them unless the test adds them.
    static TDeviceMode Paper(qint16 Number, qint16 Orientation)
    {
        TDeviceMode Mode;
        Mode.Set(DM_PAPERSIZE, Number);
        Mode.Set(DM_ORIENTATION, Orientation);
        return Mode;
    }

    // Prints one page per mode, each saying "page N".
    void PrintPages(const std::vector<TDeviceMode>& Modes)
    {
        // The mode is applied before BeginDoc or StartPage because a page takes the settings in
        // force when it starts. Modes must not be empty, since EndDoc without BeginDoc throws. An
        // EPrinter raised on the way goes through to the caller, which the refused-job test relies
        // on.
        Printer().SetTitle(QStringLiteral("Kiv test"));
        for (size_t I = 0; I < Modes.size(); ++I) {
            Printer().ApplyDeviceMode(Modes[I]);
            if (I == 0)
                Printer().BeginDoc();
            else
                Printer().StartPage();
            Printer().Handle()->TextOut(100, 100, QStringLiteral("page %1").arg(I + 1));
        }
        Printer().EndDoc();
    }

    // Page counts from 1, and 0 means the whole document. Page 2 gives "-f 2 -l 2". For the whole
    // document "-l 99" makes pdfinfo list the size of each page instead of a single size, and a
    // last page beyond the end does no harm. The trailing "-" sends the text of pdftotext to
    // standard output instead of a file.
    QString Pdf(const QString& Tool, const QString& File, int Page = 0) const
    {
        QStringList Args;
        if (Page > 0)
            Args << QStringLiteral("-f") << QString::number(Page) << QStringLiteral("-l") << QString::number(Page);
        else
            Args << QStringLiteral("-l") << QStringLiteral("99");
        Args << File;
        if (Tool == QLatin1String("pdftotext"))
            Args << QStringLiteral("-");
        return Cupsd.Tool(Tool, Args);
    }

    // Runs an administration tool against the daemon; a failure fails the test.
    void Admin(const QString& Program, const QStringList& Arguments) const
    {
        // The ASSERT leaves only this helper: the test is marked as failed but goes on with its
        // next statement.
        const QString Output = Cupsd.Tool(Program, Arguments);
        ASSERT_FALSE(Output.startsWith(QLatin1String("FAILED"))) << Output.toStdString();
    }

    TPrivateCupsd Cupsd{{QStringLiteral("kivtest"), QStringLiteral("kivother")}};
    QStringList Warnings;

private:
    std::unique_ptr<TPrinterBackend> FPrevious;
};

TEST_F(CupsPrinterBackendTest, QueuesDefaultAndCapabilitiesComeFromTheServer)
{
    // The order counts too: kivother comes first although the fixture names it second.
    EXPECT_EQ(Printer().Printers(), (QStringList{QStringLiteral("kivother"), QStringLiteral("kivtest")}));
    Admin(QStringLiteral("lpadmin"), {QStringLiteral("-d"), QStringLiteral("kivtest")});
    // The default was changed behind the back of Printer(), so the queues are read again first;
    // index -1 then selects whichever queue is the default.
    Printer().Refresh();
    Printer().SetPrinterIndex(-1);
    EXPECT_EQ(Printer().PrinterName(), QStringLiteral("kivtest"));

    const TPrinterCapabilities Caps = Printer().Backend()->Capabilities(QStringLiteral("kivtest"));
    // Sizes are in tenths of a millimetre: 2100 by 2970 is A4 at 210 by 297 mm, and 2159 by 2794
    // is Letter.
    const auto HasPaper = [&](qint16 Number, const char* Name, qint32 Width, qint32 Length) {
        return Caps.Papers.contains(TPrinterPaper{QString::fromLatin1(Name), Number, Width, Length});
    };
    EXPECT_TRUE(HasPaper(DMPAPER_A4, "A4", 2100, 2970));
    EXPECT_TRUE(HasPaper(DMPAPER_LETTER, "Letter", 2159, 2794));
    EXPECT_TRUE(HasPaper(DMPAPER_A5, "A5", 1480, 2100));
    // The borderless variants are the same papers, listed once.
    EXPECT_EQ(std::count_if(Caps.Papers.begin(), Caps.Papers.end(), [](const TPrinterPaper& P) { return P.Number == DMPAPER_A4; }), 1);
    EXPECT_EQ(Caps.Bins, (QList<TPrinterBin>{{QStringLiteral("top"), DMBIN_UPPER}, {QStringLiteral("bottom"), DMBIN_LOWER}}));
    EXPECT_EQ(Caps.Resolutions, (QList<TPrinterResolution>{{300, 300}, {600, 600}, {1200, 1200}}));
    EXPECT_TRUE(Caps.Duplex);
    EXPECT_EQ(Caps.Copies, 9999);

    const TDeviceMode& Defaults = Printer().DeviceMode();
    EXPECT_EQ(Defaults.PaperSize, DMPAPER_LETTER);
    EXPECT_EQ(Defaults.FormName, QStringLiteral("Letter"));
    EXPECT_EQ(Defaults.PrintQuality, 600);
    EXPECT_EQ(Defaults.Duplex, DMDUP_SIMPLEX);
    EXPECT_EQ(Defaults.DefaultSource, DMBIN_UPPER);

    // A4 at 600 dpi with the queue's margins of 6.35 mm left and right and 12.7 mm
    // top and bottom; landscape turns the sheet and its margins.
    Printer().ApplyDeviceMode(Paper(DMPAPER_A4, DMORIENT_PORTRAIT));
    // 210 mm at 600 dpi is 4960.6 dots, rounded to 4961, and 297 mm gives 7016. The margins are
    // 150 and 300 dots, so the printable area is 4961 - 2 * 150 = 4661 by 7016 - 2 * 300 = 6416.
    // In landscape each pair changes places.
    EXPECT_EQ(Printer().PageGeometry(), (TPrinterPageGeometry{600, 600, 4961, 7016, 150, 300, 4661, 6416}));
    Printer().ApplyDeviceMode(Paper(DMPAPER_A4, DMORIENT_LANDSCAPE));
    EXPECT_EQ(Printer().PageGeometry(), (TPrinterPageGeometry{600, 600, 7016, 4961, 300, 150, 6416, 4661}));

    // What the queue does not offer becomes its default.
    TDeviceMode Odd;
    // A4 landscape is in force at this point, so getting Letter back shows that an unknown paper
    // falls to the queue's default and not to the previous setting. Likewise 450 is not among 300,
    // 600 and 1200, and the queue has no envelope tray.
    Odd.Set(DM_PAPERSIZE, DMPAPER_ENV_MONARCH + 1000);
    Odd.Set(DM_PRINTQUALITY, 450);
    Odd.Set(DM_DEFAULTSOURCE, DMBIN_ENVELOPE);
    const TDeviceMode& Applied = Printer().ApplyDeviceMode(Odd);
    EXPECT_EQ(Applied.PaperSize, DMPAPER_LETTER);
    EXPECT_EQ(Applied.PrintQuality, 600);
    EXPECT_EQ(Applied.DefaultSource, DMBIN_UPPER);
}

TEST_F(CupsPrinterBackendTest, MixedPapersPrintEachOnItsOwnSheet)
{
    // This page differs from the others in paper, tray and duplex at once, so it needs a job of
    // its own.
    TDeviceMode Lower = Paper(DMPAPER_A5, DMORIENT_PORTRAIT);
    Lower.Set(DM_DEFAULTSOURCE, DMBIN_LOWER);
    Lower.Set(DM_DUPLEX, DMDUP_VERTICAL);
    PrintPages({Paper(DMPAPER_A4, DMORIENT_PORTRAIT), Paper(DMPAPER_A4, DMORIENT_PORTRAIT),
                Paper(DMPAPER_LETTER, DMORIENT_LANDSCAPE), Lower});

    // Three settings, three jobs: the two A4 pages share one.
    const QStringList Jobs = Cupsd.WaitForJobs(3);
    // The file names are indexed below, so a wrong count has to stop the test here; the pending
    // jobs are printed to show what got stuck.
    ASSERT_EQ(Jobs.size(), 3) << Cupsd.PendingJobs().toStdString();
    const QString A4 = Pdf(QStringLiteral("pdfinfo"), Jobs[0]);
    EXPECT_THAT(A4.toStdString(), HasSubstr("Pages:           2"));
    EXPECT_THAT(A4.toStdString(), HasSubstr("Page    2 size:  595 x 842 pts (A4)"));
    EXPECT_EQ(Pdf(QStringLiteral("pdftotext"), Jobs[0], 2).trimmed(), QStringLiteral("page 2"));

    // Landscape arrives as the sheet turned under the page.
    const QString Letter = Pdf(QStringLiteral("pdfinfo"), Jobs[1]);
    EXPECT_THAT(Letter.toStdString(), HasSubstr("Pages:           1"));
    // Letter is 11 by 8.5 inches, at 72 points to the inch 792 by 612. The pattern below accepts
    // either quarter turn.
    EXPECT_THAT(Letter.toStdString(), HasSubstr("Page    1 size:  792 x 612 pts (letter)"));
    EXPECT_THAT(Letter.toStdString(), ::testing::ContainsRegex("Page    1 rot: +(90|270)"));
    // PrintPages numbers across the whole print, so the only page of the second job still says
    // "page 3".
    EXPECT_EQ(Pdf(QStringLiteral("pdftotext"), Jobs[1]).trimmed(), QStringLiteral("page 3"));

    const QString A5 = Pdf(QStringLiteral("pdfinfo"), Jobs[2]);
    // 148 by 210 mm is 419.5 by 595.3 points, which shows as 420 x 595.
    EXPECT_THAT(A5.toStdString(), HasSubstr("Page    1 size:  420 x 595 pts (A5)"));
    EXPECT_EQ(Pdf(QStringLiteral("pdftotext"), Jobs[2]).trimmed(), QStringLiteral("page 4"));

    // The settings went to the queue as job attributes: the generic driver writes
    // them into the job's PJL header, and the server keeps them on the job.
    QFile Spooled(Jobs[2]);
    ASSERT_TRUE(Spooled.open(QIODevice::ReadOnly));
    // The PJL lines stand ahead of the document, so the start of the file is enough to find them.
    const QByteArray Header = Spooled.read(600);
    EXPECT_THAT(Header.toStdString(), HasSubstr("@PJL SET TRAY=LOWER"));
    EXPECT_THAT(Header.toStdString(), HasSubstr("@PJL SET BINDING=LONGEDGE"));
    EXPECT_THAT(Header.toStdString(), HasSubstr("@PJL SET PAPER=A5"));
    // Job numbers start at 1 on the fresh daemon while the list starts at 0: job 2 is Jobs[1], the
    // landscape Letter page, and job 3 is Jobs[2], the duplex A5 page.
    const QString Attributes = Cupsd.JobAttributes(2);
    EXPECT_THAT(Attributes.toStdString(), HasSubstr("orientation-requested (enum) = landscape"));
    EXPECT_THAT(Cupsd.JobAttributes(3).toStdString(), HasSubstr("sides (keyword) = two-sided-long-edge"));
}

TEST_F(CupsPrinterBackendTest, CopiesAreSentAsAnAttributeAndArriveCollatedOrNot)
{
    for (const bool Collate : {true, false}) {
        TDeviceMode Mode = Paper(DMPAPER_A4, DMORIENT_PORTRAIT);
        Mode.Set(DM_COPIES, 2);
        Mode.Set(DM_COLLATE, Collate ? DMCOLLATE_TRUE : DMCOLLATE_FALSE);
        // Two pages with equal settings stay in one job, so each pass of the loop makes exactly
        // one: the collated job first, then the uncollated one.
        PrintPages({Mode, Mode});
    }
    const QStringList Jobs = Cupsd.WaitForJobs(2);
    ASSERT_EQ(Jobs.size(), 2) << Cupsd.PendingJobs().toStdString();
    EXPECT_THAT(Cupsd.JobAttributes(1).toStdString(), HasSubstr("copies (integer) = 2"));
    const auto Order = [&](const QString& File) {
        QStringList Pages;
        // Two pages in two copies make four pages in the spooled file.
        for (int Page = 1; Page <= 4; ++Page)
            Pages << Pdf(QStringLiteral("pdftotext"), File, Page).trimmed();
        return Pages.join(QLatin1Char(','));
    };
    EXPECT_EQ(Order(Jobs[0]), QStringLiteral("page 1,page 2,page 1,page 2"));
    EXPECT_EQ(Order(Jobs[1]), QStringLiteral("page 1,page 1,page 2,page 2"));
}

TEST_F(CupsPrinterBackendTest, FaultsAreOneClearErrorNamingQueueOrServer)
{
    // Turns a step into the message of its EPrinter. A step that does not throw gives "no error",
    // which then fails the comparison with a readable text; an exception of another type is not
    // caught here.
    const auto ErrorOf = [&](const std::function<void()>& Step) {
        try {
            Step();
        } catch (const EPrinter& E) {
            return E.Message();
        }
        return QStringLiteral("no error");
    };
    // SetUp installed this type, so the cast holds. The backend is called directly because
    // Printer() selects queues by their index and could not be given a name that is not in its
    // list.
    TCupsPrinterBackend& Backend = static_cast<TCupsPrinterBackend&>(*Printer().Backend());

    EXPECT_THAT(ErrorOf([&] { Backend.StartDoc(QStringLiteral("nosuch"), QStringLiteral("t")); }).toStdString(),
                HasSubstr("The printer \"nosuch\" does not exist on the print server \"" + Cupsd.Server().toStdString() + "\""));

    Admin(QStringLiteral("cupsreject"), {QStringLiteral("kivtest")});
    Printer().SetPrinterIndex(int(Printer().Printers().indexOf(QStringLiteral("kivtest"))));
    const QString Rejected = ErrorOf([&] { PrintPages({Paper(DMPAPER_A4, DMORIENT_PORTRAIT)}); });
    EXPECT_THAT(Rejected.toStdString(), HasSubstr("The printer \"kivtest\" on \"" + Cupsd.Server().toStdString() + "\" refused the job: "));
    EXPECT_THAT(Rejected.toStdString(), HasSubstr("not accepting jobs"));
    // The refused print must not leave a job open, or BeginDoc in the next PrintPages would throw.
    EXPECT_FALSE(Printer().Printing());

    // A stopped queue keeps the job and says so once.
    Admin(QStringLiteral("cupsaccept"), {QStringLiteral("kivtest")});
    // Accepting jobs and printing them are separate states in CUPS. The queue has to accept again
    // before it is stopped, otherwise the job would be refused instead of kept.
    Admin(QStringLiteral("cupsdisable"), {QStringLiteral("kivtest")});
    PrintPages({Paper(DMPAPER_A4, DMORIENT_PORTRAIT)});
    // Comparing the whole list also shows that the steps before this one gave no warning.
    EXPECT_EQ(Warnings, QStringList{QStringLiteral("The printer \"kivtest\" on \"%1\" is stopped; the job waits in its "
                                                   "queue until the printer is started again").arg(Cupsd.Server())});
    EXPECT_THAT(Cupsd.PendingJobs().toStdString(), HasSubstr("kivtest-"));

    // No server on the port, and a server that takes the connection and never answers.
    const int ClosedPort = TPrivateCupsd::FreePort();
    const TSilentServer Silent;
    ASSERT_NE(Silent.Port(), 0);
    const int SilentPort = Silent.Port();
    // The %1 in the expected text is replaced by the port of the same case.
    struct TCase {
        int Port;
        const char* Expected;
    };
    for (const TCase& Case : {TCase{ClosedPort, "Cannot reach the print server \"127.0.0.1:%1\": "},
                              TCase{SilentPort, "the print server \"127.0.0.1:%1\" did not answer within 3 s"}}) {
        // Sends this pass to another server address. It is declared before the backend and so
        // outlives it.
        TCupsServerScope Elsewhere(QStringLiteral("127.0.0.1:%1").arg(Case.Port));
        TCupsPrinterBackend Away(3s);
        QElapsedTimer Clock;
        Clock.start();
        EXPECT_THAT(ErrorOf([&] { Away.Queues(); }).toStdString(),
                    HasSubstr(QString::fromLatin1(Case.Expected).arg(Case.Port).toStdString()));
        // The limit is in milliseconds, more than three times the 3 s timeout: a slow machine
        // passes, a call that hangs does not.
        EXPECT_LT(Clock.elapsed(), 10000);
    }
}

} // namespace
} // namespace kiv
