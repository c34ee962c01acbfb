// kiv print, kiv printers and kiv run --print against a private cupsd, the spooled
// jobs read back with pdfinfo, pdftotext and ipptool.

#include "KivProcess.h"
#include "RecordedPageFile.h"
#include "support/PrivateCupsd.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kiv::testing {
namespace {

using ::testing::HasSubstr;

// A4 portrait, Letter landscape and A5 portrait.
const std::vector<TSheet> Mixed = {{9, false, 8.27, 11.69}, {1, true, 11, 8.5}, {11, false, 5.83, 8.27}};

// The framework makes a new object for each test, so each has its own print server with the queues
// kivtest and spare, and its own directory. Job numbers therefore start at 1 in each test, and
// WaitForJobs counts from the start of that test.
class KivPrint : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Checked first, so that a server that did not start is reported as such and not as a row
        // of printing failures.
        ASSERT_EQ(Cupsd.Error(), QString()) << "the tests need a private cupsd";
        ASSERT_TRUE(Dir.isValid());
        ASSERT_TRUE(RecordPageFile(Path("mixed.zel"), Mixed));
        // The same sheet twice: with no change of paper or orientation between its pages, this
        // file can go out as one job, unlike mixed.zel.
        ASSERT_TRUE(RecordPageFile(Path("a4.zel"), {Mixed[0], Mixed[0]}));
    }

    QString Path(const QString& Name) const { return Dir.filePath(Name); }

    // Each page's text of the spooled jobs, in job order: "Sheet1Text,Sheet2Text|...".
    QString PagesOf(const QStringList& Jobs) const
    {
        // pdftotext ends each page with a form feed, at which the output is split. Pages are
        // joined with ',' and jobs with '|', so one string shows what was printed, in which order
        // and in which job. A page without text is left out and does not show as a gap.
        QStringList Texts;
        for (const QString& Job : Jobs) {
            const QStringList Pages =
                Cupsd.Tool(QStringLiteral("pdftotext"), {Job, QStringLiteral("-")}).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
            QStringList Words;
            for (const QString& Page : Pages)
                if (!Page.trimmed().isEmpty())
                    Words << Page.trimmed();
            Texts << Words.join(QLatin1Char(','));
        }
        return Texts.join(QLatin1Char('|'));
    }

    // With a last page given, pdfinfo lists the size and rotation of each page with its number,
    // the form in which the tests look for them. 99 is more than these jobs hold.
    QString Info(const QString& Job) const { return Cupsd.Tool(QStringLiteral("pdfinfo"), {QStringLiteral("-l"), QStringLiteral("99"), Job}); }

    // Expects one line "kiv: ..." with exit status 1 holding Text.
    static void ExpectFault(const TProcessResult& Result, const QString& Text)
    {
        // These are EXPECT checks, so all of them report, and the test goes on with its next
        // fault.
        EXPECT_EQ(Result.ExitCode, 1) << Result.Out.toStdString();
        EXPECT_TRUE(Result.Err.startsWith(QLatin1String("kiv: "))) << Result.Err.toStdString();
        EXPECT_EQ(Result.Err.count(QLatin1Char('\n')), 1) << Result.Err.toStdString();
        EXPECT_THAT(Result.Err.toStdString(), HasSubstr(Text.toStdString()));
    }

    TPrivateCupsd Cupsd{{QStringLiteral("kivtest"), QStringLiteral("spare")}};
    QTemporaryDir Dir;
};

TEST_F(KivPrint, PrintersListsTheQueuesWithWhatTheyAnnounce)
{
    const TProcessResult Text = RunKiv({"printers"});
    ASSERT_EQ(Text.ExitCode, 0) << Text.Err.toStdString();
    // The numbers in brackets are the paper numbers that the sheets of Mixed use too: 1, 9 and 11.
    EXPECT_THAT(Text.Out.toStdString(), HasSubstr("kivtest (default)\n  papers: Letter (1, 215.9 x 279.4 mm), A4 (9, 210 x 297 mm), A5 (11, 148 x 210 mm)"));
    // The name of the second queue follows straight after the duplex line, which also shows that
    // spare is not marked as the default.
    EXPECT_THAT(Text.Out.toStdString(), HasSubstr("  bins: top (1), bottom (2)\n  resolutions: 300, 600, 1200 dpi\n  duplex: yes\nspare\n"));

    const TProcessResult Json = RunKiv({"printers", "--json"});
    ASSERT_EQ(Json.ExitCode, 0) << Json.Err.toStdString();
    const QJsonArray Queues = QJsonDocument::fromJson(Json.Out.toUtf8()).array();
    // The size is asserted because both entries are read by index below.
    ASSERT_EQ(Queues.size(), 2);
    const QJsonObject Test = Queues[0].toObject();
    EXPECT_EQ(Test["name"].toString(), "kivtest");
    EXPECT_TRUE(Test["default"].toBool());
    EXPECT_FALSE(Queues[1].toObject()["default"].toBool());
    EXPECT_TRUE(Test["duplex"].toBool());
    EXPECT_EQ(Test["resolutions"].toArray().size(), 3);
    EXPECT_EQ(Test["bins"].toArray()[1].toObject()["name"].toString(), "bottom");
    // The papers come in the order of the text listing, so index 1 is A4. Its sides are whole
    // millimetres and can be compared exactly.
    const QJsonObject A4 = Test["papers"].toArray()[1].toObject();
    EXPECT_EQ(A4["number"].toInt(), 9);
    EXPECT_EQ(A4["width_mm"].toDouble(), 210);
    EXPECT_EQ(A4["length_mm"].toDouble(), 297);
}

TEST_F(KivPrint, EachPagePrintsOnItsOwnPaperAndOrientation)
{
    const TProcessResult Printed = RunKiv({"print", Path("mixed.zel")});
    ASSERT_EQ(Printed.ExitCode, 0) << Printed.Err.toStdString();
    EXPECT_EQ(Printed.Out, "printed pages 1-3 on kivtest\n");
    // The three sheets differ in paper or orientation, and each change starts a new job, hence
    // three jobs of one page. stdout still reports them as one range.
    const QStringList Jobs = Cupsd.WaitForJobs(3);
    ASSERT_EQ(Jobs.size(), 3) << Cupsd.PendingJobs().toStdString();
    EXPECT_EQ(PagesOf(Jobs), "Sheet1Text|Sheet2Text|Sheet3Text");
    EXPECT_THAT(Info(Jobs[0]).toStdString(), HasSubstr("Page    1 size:  595 x 842 pts (A4)\nPage    1 rot:   0"));
    // Letter on its side is 11 * 72 = 792 by 8.5 * 72 = 612 points. A quarter turn either way is
    // accepted. The brackets are escaped because this is a regular expression.
    EXPECT_THAT(Info(Jobs[1]).toStdString(), ::testing::ContainsRegex("Page    1 size:  792 x 612 pts \\(letter\\)\nPage    1 rot:   (90|270)"));
    EXPECT_THAT(Info(Jobs[2]).toStdString(), HasSubstr("Page    1 size:  420 x 595 pts (A5)\nPage    1 rot:   0"));
    // Jobs are numbered from 1, so job 2 is Jobs[1], the landscape sheet.
    EXPECT_THAT(Cupsd.JobAttributes(2).toStdString(), HasSubstr("orientation-requested (enum) = landscape"));
    EXPECT_THAT(Cupsd.JobAttributes(3).toStdString(), HasSubstr("orientation-requested (enum) = portrait"));

    // The queue's unprintable margins do not move the page: its text stands where
    // the PDF conversion puts it.
    ASSERT_EQ(RunKiv({"convert", Path("mixed.zel"), "-o", Path("mixed.pdf")}).ExitCode, 0);
    // With -bbox pdftotext writes each word with the corners of its box. The two sections cut out
    // what stands between the first "<word " and the next '>', which are the coordinates of the
    // page's first word.
    const auto WordBox = [&](const QString& Pdf, int Page) {
        return Cupsd.Tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(Page),
                                                        QStringLiteral("-l"), QString::number(Page), Pdf, QStringLiteral("-")})
            .section(QStringLiteral("<word "), 1, 1)
            .section(QLatin1Char('>'), 0, 0)
            .toStdString();
    };
    // If no word were found, both sides of the next comparison would be empty and equal; this
    // check keeps that from passing.
    EXPECT_FALSE(WordBox(Jobs[0], 1).empty());
    EXPECT_EQ(WordBox(Jobs[0], 1), WordBox(Path("mixed.pdf"), 1));
    // Each job holds a single page, so page 1 of the third job corresponds to page 3 of the
    // converted document.
    EXPECT_EQ(WordBox(Jobs[2], 1), WordBox(Path("mixed.pdf"), 3));
}

TEST_F(KivPrint, CopiesCollationPagesAndDuplexAsAsked)
{
    // Jobs is the number of jobs that the options should add, and Pages is what PagesOf should
    // give for just those.
    struct TCase {
        QStringList Options;
        int Jobs;
        const char* Pages;
    };
    const TCase Cases[] = {
        {{"--copies", "2"}, 1, "Sheet1Text,Sheet1Text,Sheet2Text,Sheet2Text"},
        {{"--copies", "2", "--collate"}, 1, "Sheet1Text,Sheet2Text,Sheet1Text,Sheet2Text"},
        // Two-sided collated copies each start on a sheet of their own: a job each.
        {{"--copies", "2", "--collate", "--duplex", "long"}, 2, "Sheet1Text,Sheet2Text|Sheet1Text,Sheet2Text"},
        {{"--pages", "2", "--duplex", "short", "--ignore-settings"}, 1, "Sheet2Text"},
    };
    // WaitForJobs returns the jobs of the earlier cases too, so Spooled counts these and mid()
    // skips them. After the four cases it stands at 1, 2, 4 and 5.
    int Spooled = 0;
    for (const TCase& Case : Cases) {
        const TProcessResult Printed = RunKiv(QStringList{"print", Path("a4.zel")} + Case.Options);
        ASSERT_EQ(Printed.ExitCode, 0) << Printed.Err.toStdString();
        const QStringList Jobs = Cupsd.WaitForJobs(Spooled + Case.Jobs);
        // Asserted, because a job missing or too many here would shift the slices of all later
        // cases.
        ASSERT_EQ(Jobs.size(), Spooled + Case.Jobs) << Cupsd.PendingJobs().toStdString();
        EXPECT_EQ(PagesOf(Jobs.mid(Spooled)), Case.Pages) << Case.Options.join(' ').toStdString();
        Spooled += Case.Jobs;
    }
    // The printer is always asked for one copy: kiv repeats the pages itself.
    EXPECT_THAT(Cupsd.JobAttributes(1).toStdString(), ::testing::Not(HasSubstr("copies (integer) = 2")));
    // Jobs 3 and 4 are the two collated copies of the third case, and job 5 belongs to the fourth.
    EXPECT_THAT(Cupsd.JobAttributes(3).toStdString(), HasSubstr("sides (keyword) = two-sided-long-edge"));
    EXPECT_THAT(Cupsd.JobAttributes(5).toStdString(), HasSubstr("sides (keyword) = two-sided-short-edge"));
}

TEST_F(KivPrint, RunPrintsWithPrintAndOnItsPrinterDestination)
{
    ASSERT_TRUE(QDir(Dir.path()).mkpath("forms") && QDir(Dir.path()).mkpath("data"));
    ASSERT_TRUE(MakeSampleDatabase(Path("data/sample.sqlite"), 200));
    // Copies an example form into the test's directory with each From replaced by To, and returns
    // the copy's path. The checks are EXPECTs because the lambda returns a value. Both files close
    // on return, so kiv finds the copy complete.
    const auto CopyForm = [&](const char* Name, const QString& From, const QString& To) {
        QFile Source(QStringLiteral(KIV_EXAMPLES_DIR "/forms/%1.kfm").arg(QLatin1String(Name)));
        EXPECT_TRUE(Source.open(QIODevice::ReadOnly));
        QFile Target(Path(QStringLiteral("forms/%1.kfm").arg(QLatin1String(Name))));
        EXPECT_TRUE(Target.open(QIODevice::WriteOnly));
        Target.write(QString::fromUtf8(Source.readAll()).replace(From, To).toUtf8());
        return Target.fileName();
    };
    // The form's destination is changed from a file to the printer. Runs with -o still write a
    // file; runs without it print.
    const QString List = CopyForm("orders-list", "destFile", "destPrinter");

    const TProcessResult Written = RunKiv({"run", List, "-o", Path("list.pdf"), "--print", "--pages", "1-2"});
    ASSERT_EQ(Written.ExitCode, 0) << Written.Err.toStdString();
    // The file is named first and the printed range after it. The first line is used again below
    // as the path of list.pdf.
    EXPECT_EQ(Written.Out, Path("list.pdf") + "\nprinted pages 1-2 on kivtest\n");
    QStringList Jobs = Cupsd.WaitForJobs(1);
    ASSERT_EQ(Jobs.size(), 1);
    EXPECT_THAT(Info(Jobs[0]).toStdString(), HasSubstr("Pages:           2\n"));
    EXPECT_THAT(PagesOf(Jobs).toStdString(), HasSubstr("Order list"));

    // Without -o the page setup's printer destination prints, on the queue chosen.
    const TProcessResult Destination = RunKiv({"run", List}, Dir.path());
    ASSERT_EQ(Destination.ExitCode, 0) << Destination.Err.toStdString();
    Jobs = Cupsd.WaitForJobs(2);
    ASSERT_EQ(Jobs.size(), 2);
    // This run had no --pages, so its job must have as many pages as list.pdf, whose number is
    // read from pdfinfo's "Pages:" line. The range given with the first run applied to its
    // printing.
    EXPECT_EQ(Info(Jobs[1]).section("Pages:", 1).section('\n', 0, 0).trimmed().toInt(),
              Info(Written.Out.section('\n', 0, 0)).section("Pages:", 1).section('\n', 0, 0).trimmed().toInt());

    // Print options where nothing prints, and wrong values, are usage errors.
    EXPECT_EQ(RunKiv({"run", List, "-o", Path("x.pdf"), "--copies", "2"}).ExitCode, 2);
    EXPECT_EQ(RunKiv({"print", Path("a4.zel"), "--duplex", "sideways"}).ExitCode, 2);
    EXPECT_EQ(RunKiv({"print", Path("a4.zel"), "--copies", "0"}).ExitCode, 2);
    // Asks for a third job and expects two: the usage errors above must not have printed anything,
    // and half a second is allowed for a stray job to turn up.
    EXPECT_EQ(Cupsd.WaitForJobs(3, std::chrono::milliseconds(500)).size(), 2);

    // When printing fails the run's pages are not lost: -o writes its file all the
    // same, and without -o they are kept in a page file.
    ASSERT_FALSE(Cupsd.Tool("cupsreject", {"kivtest"}).startsWith("FAILED"));
    ExpectFault(RunKiv({"run", List, "-o", Path("again.zel"), "--print"}), "refused the job");
    // That kiv can read the file back shows a complete page file, not just a name on the disk.
    EXPECT_EQ(RunKiv({"info", Path("again.zel")}).ExitCode, 0);
    // The run starts in the test's directory because the message names the kept file without a
    // path, and the next line looks for it there.
    ExpectFault(RunKiv({"run", List}, Dir.path()), "(the pages are kept in \"orders-list-unprinted.zel\")");
    EXPECT_EQ(RunKiv({"info", Path("orders-list-unprinted.zel")}).ExitCode, 0);
}

TEST_F(KivPrint, PrinterFaultsAreOneLineAndKeepThePages)
{
    // The message has to list the queues that do exist, so that a mistyped name can be put right
    // from it.
    ExpectFault(RunKiv({"print", Path("mixed.zel"), "--printer", "nosuch"}),
                "The printer \"nosuch\" does not exist on the print server \"" + Cupsd.Server() + "\"; it has kivtest, spare");

    // A queue that rejects jobs: the run's own output is written all the same.
    ASSERT_FALSE(Cupsd.Tool("cupsreject", {"kivtest"}).startsWith("FAILED"));
    ExpectFault(RunKiv({"print", Path("mixed.zel")}), "The printer \"kivtest\" on \"" + Cupsd.Server() + "\" refused the job");
    // Converting the page file afterwards shows that the refused job left it readable.
    const TProcessResult Kept = RunKiv({"convert", Path("mixed.zel"), "-o", Path("copy.pdf")});
    ASSERT_EQ(Kept.ExitCode, 0) << Kept.Err.toStdString();

    // A stopped queue holds the jobs and says so on one warning line, also for a run
    // of two jobs.
    ASSERT_FALSE(Cupsd.Tool("cupsaccept", {"kivtest"}).startsWith("FAILED"));
    // The queue must accept jobs again before it is stopped: a rejecting queue refuses a job,
    // while a stopped one takes it and holds it.
    ASSERT_FALSE(Cupsd.Tool("cupsdisable", {"kivtest"}).startsWith("FAILED"));
    // Two collated two-sided copies make two jobs, and both meet the stopped queue. The text is
    // compared as a whole, so a second warning would fail. Since the jobs were accepted, the exit
    // status is 0.
    const TProcessResult Held = RunKiv({"print", Path("a4.zel"), "--copies", "2", "--collate", "--duplex", "long"});
    EXPECT_EQ(Held.ExitCode, 0) << Held.Err.toStdString();
    EXPECT_EQ(Held.Err, "kiv: warning: The printer \"kivtest\" on \"" + Cupsd.Server() +
                            "\" is stopped; the job waits in its queue until the printer is started again\n");
    EXPECT_THAT(Cupsd.PendingJobs().toStdString(), HasSubstr("kivtest-"));

    // A server without queues.
    {
        // While this second server lives, kiv talks to it instead of the fixture's own. The braces
        // end its life before the cases that follow.
        TPrivateCupsd Empty{QStringList{}};
        ASSERT_EQ(Empty.Error(), QString());
        ExpectFault(RunKiv({"print", Path("a4.zel")}), "No printer is installed on the print server \"" + Empty.Server() + "\"");
        // An empty list is a valid answer to the question which printers there are, so this exits
        // with 0, whereas print, which needs one, fails.
        const TProcessResult None = RunKiv({"printers"});
        EXPECT_EQ(None.ExitCode, 0) << None.Err.toStdString();
        EXPECT_EQ(None.Out, "no printer is installed\n");
    }

    // No server at all, and one that takes the connection and never answers.
    const int Closed = TPrivateCupsd::FreePort();
    {
        // Points kiv at the closed port until the end of the block, so that the silent server
        // below gets a scope of its own.
        TCupsServerScope Elsewhere(QStringLiteral("127.0.0.1:%1").arg(Closed));
        ExpectFault(RunKiv({"print", Path("a4.zel")}), QStringLiteral("Cannot reach the print server \"127.0.0.1:%1\"").arg(Closed));
    }
    const TSilentServer Silent;
    // The port becomes part of the address below, and with 0 the test would not reach this server
    // at all.
    ASSERT_NE(Silent.Port(), 0);
    TCupsServerScope Elsewhere(QStringLiteral("127.0.0.1:%1").arg(Silent.Port()));
    // This call takes about ten seconds, since kiv has to wait out its own time limit before it
    // gives up.
    ExpectFault(RunKiv({"print", Path("a4.zel")}),
                QStringLiteral("the print server \"127.0.0.1:%1\" did not answer within 10 s").arg(Silent.Port()));
}

} // namespace
} // namespace kiv::testing
