/*
 * Runs whole reports over a small in-memory table and compares what reaches the screen capture, a
 * page file, a rich text file or a fake printer with exact texts and pixel positions. The fixture
 * wires one table through a data source to the page, and a test adds bands, sets a destination,
 * runs the report and reads the result back. Positions assume a page of 816 by 1056 pixels whose
 * bands start at 48,48 and whose footers end at 1008. Besides layout, the tests pin down how a run
 * ends: on success, abort, declined prompt or error, the report must stop printing, and an error
 * must reach the caller as an exception. Handlers and window factories have to be installed before
 * the run they are meant to observe, and many of them capture locals of the test by reference.
 */
#include "RunFixture.h"

#include "kiv/engine/EngineRegistration.h"
#include "kiv/output/ZelOut.h"
#include "kiv/platform/classes/FormFile.h"
#include "kiv/platform/db/DataSource.h"
#include "kiv/platform/db/DbRegistration.h"
#include "kiv/platform/db/MemDataSet.h"
#include "kiv/platform/db/SqliteConnection.h"
#include "kiv/platform/db/SqliteQuery.h"
#include "kiv/platform/forms/Application.h"
#include "kiv/platform/graphics/Color.h"
#include "kiv/platform/graphics/LoggingDeviceContext.h"
#include "kiv/platform/printer/FakePrinterBackend.h"
#include "kiv/platform/printer/Printer.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/printing/PSetup.h"
#include "kiv/values/KivVar.h"
#include "kiv/values/ValueRegistration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace kiv;
using namespace kiv::test;

namespace {

/// Records "a" .. of one string column "name" and a detail band that prints them.
class RunUnit : public ::testing::Test, public TRunReport {
protected:
    // Wires the chain that the tests read through: page to source to table. A test can therefore
    // exchange the data by giving Source another dataset, without touching the page.
    RunUnit()
    {
        Table = new TMemDataSet(&Form);
        Table->AddField(QStringLiteral("name"), ftString, 20);
        Source = new TDataSource(&Form);
        Source->SetDataSet(Table);
        Page->SetDataSource(Source);
    }

    // Replaces the whole content of the table, keeping order and duplicates. Tests rely on the
    // duplicates: equal neighbouring names form one group.
    void Rows(const QStringList& Names)
    {
        Table->Close();
        Table->ClearRecords();
        for (const QString& Name : Names)
            Table->AppendRecord({Name});
    }

    /// A database variable on column `Field` at `Band`'s level.
    TKivDBVar* FieldVar(const QString& Field, TKivBand* Band)
    {
        auto* Var = new TKivDBVar(&Form);
        Var->SetParent(Page);
        Var->SetDataSource(Source);
        Var->SetDataField(Field);
        // The level is read from the band at this moment and does not follow a later change, so
        // the band should have its place on the page before this is called.
        Var->SetUpdateLevel(Band->Updatelevel());
        return Var;
    }

    // Gives the page a detail band of 20 pixels whose label shows the caption and the value, as in
    // "D=a". Records without stretching thus advance by 20 pixels, which is the step behind the
    // expected positions.
    TKivBand* DetailPrinting(const QString& Field = QStringLiteral("name"))
    {
        TKivBand* Detail = NewBand(20, "D");
        // The band becomes the page's detail before FieldVar asks it for its update level.
        Page->SetDetail(Detail);
        LabelOf(Detail)->SetVariable(FieldVar(Field, Detail));
        return Detail;
    }

    TMemDataSet* Table;
    TDataSource* Source;
    // A fresh directory for each test, deleted with the fixture, so a file found in it was written
    // by the test itself.
    QTemporaryDir Temp;
};

TEST_F(RunUnit, RecordsPrintBelowThePageHeaderAndTheFooterSitsAtTheBottom)
{
    Rows({"a", "b", "c"});
    Page->SetPageHead(NewBand(30, "PH", true));
    DetailPrinting();
    Page->SetPageFoot(NewBand(40, "PF"));
    // The header takes 48 to 78, the records follow at 78, 98 and 118, and the footer is placed
    // from the bottom edge instead of after the last record: 1008 - 40 = 968.
    EXPECT_EQ(RunTexts(), (QStringList{"1: 48,48 PH", "1: 48,78 D=a", "1: 48,98 D=b", "1: 48,118 D=c", "1: 48,968 PF"}));
    EXPECT_FALSE(Report->Printing());
    // Errors are joined into the failure message, so a failing run shows its reason at once.
    EXPECT_TRUE(Capture.Errors.isEmpty()) << Capture.Errors.join('\n').toStdString();
}

/// A status window that logs what it is told; Choose answers its abort question as a
/// user pressing Abort would.
class TLoggingStatusWindow : public TReportStatusWindow {
public:
    enum TAnswer { Continue, Discard, Retain };
    TLoggingStatusWindow(TKivReport& AReport, QStringList& ALog) : Report(AReport), Log(ALog)
    {
        // Opening and closing are logged with the statuses in one list, which lets a test check
        // their order as well as their number.
        Log << "open";
    }
    ~TLoggingStatusWindow() override { Log << "close"; }
    void UpdateStatus(TKivPage&, TKivStatus Stat) override { Log << QString::number(int(Stat)); }
    /// The answer to the abort question: discarding also cancels the print job.
    void Choose(TAnswer Answer)
    {
        // Continuing leaves the report untouched, so the run goes on as if no question had been
        // asked.
        if (Answer == Continue)
            return;
        // The cancel flag is set before the abort is requested, so the report already knows that
        // the output is to be thrown away when it stops. Retain skips this and leaves a partial
        // result.
        if (Answer == Discard)
            Report.SetCancelPrintJob(true);
        Report.AbortReport();
    }
    TKivReport& Report;
    // Belongs to the test and must outlive the window, since the destructor still writes to it.
    QStringList& Log;
};

TEST_F(RunUnit, AStatusWindowLeavesTheApplicationsStatusHandlersInPlace)
{
    Rows({"a", "b"});
    DetailPrinting();
    // A file destination brings up a status window in a plain single pass; a non-modal screen
    // preview would not, and the test would have nothing to observe.
    Page->PageSetup()->SetDestination(destFile);
    const QString File = QDir(Temp.path()).filePath("out.zel");
    Page->SetZelFileName(File);
    QStringList Window;
    SetReportStatusWindowFactory([&](TKivReport& R) {
        return std::make_unique<TLoggingStatusWindow>(R, Window);
    });
    int Own = 0;
    int OwnUpdates = 0;
    Page->SetOnUpdateStatus([&](TKivPage*, TKivStatus) { ++Own; });
    Page->SetOnUpdate([&](TObject*) { ++OwnUpdates; });

    Report->Run();
    EXPECT_EQ(Window.first(), "open");
    // The end status must arrive while the window still exists, so the final two entries are that
    // status and then the closing.
    EXPECT_EQ(Window.mid(Window.size() - 2), (QStringList{QString::number(int(ssEnd)), "close"}));
    EXPECT_EQ(Own, 0) << "the window takes the page's status while it is shown";
    // OnUpdate is separate from the status handler and keeps firing while the window is shown.
    EXPECT_GT(OwnUpdates, 0);
    EXPECT_TRUE(QFileInfo::exists(File));

    // Without a window the page's own handler hears the next run.
    SetReportStatusWindowFactory(nullptr);
    Report->Run();
    // The handler set before the first run was not lost: the window borrowed the page's status and
    // gave it back.
    EXPECT_GT(Own, 0);
}

// Runs the same report twice into the same file name, first discarding and then retaining, and
// stops both runs after one record of three.
TEST_F(RunUnit, DiscardingTheReportLeavesNoFileAndRetainingKeepsThePartialOne)
{
    Rows({"a", "b", "c"});
    TKivBand* Detail = DetailPrinting();
    Page->SetPageFoot(NewBand(40, "PF"));
    Page->PageSetup()->SetDestination(destFile);
    const QString File = QDir(Temp.path()).filePath("out.zel");
    Page->SetZelFileName(File);
    QStringList Window;
    TLoggingStatusWindow* Shown = nullptr;
    for (const auto Answer : {TLoggingStatusWindow::Discard, TLoggingStatusWindow::Retain}) {
        SetReportStatusWindowFactory([&](TKivReport& R) {
            auto Made = std::make_unique<TLoggingStatusWindow>(R, Window);
            // Ownership of the window goes to the report with the return value, so the test keeps
            // a bare pointer that is valid only during the run.
            Shown = Made.get();
            return Made;
        });
        // The user answers while the first record prints.
        Detail->SetOnAfterPrint([&, Answer](TKivBand*) {
            if (Shown)
                Shown->Choose(Answer);
            // Clearing the pointer makes the answer a single one: a further record would find null
            // and do nothing.
            Shown = nullptr;
        });
        // Neither answer is an error, so Run returns normally in both rounds and only the printing
        // flag is left to check.
        Report->Run();
        EXPECT_FALSE(Report->Printing());
    }
    // Only the retained run wrote; the discarded one left nothing, not even a
    // temporary file.
    ASSERT_TRUE(QFileInfo::exists(File));
    // Comparing the whole directory listing also catches leftovers under other names, which a
    // check for the one file would miss.
    EXPECT_EQ(QDir(Temp.path()).entryList(QDir::Files), QStringList{"out.zel"});
    TZelZelFile Written;
    Written.LoadFromFile(File);
    // Stopped after the record in progress: the first record, no closing footer.
    EXPECT_EQ(PageTexts(Written), QStringList{"1: 48,48 D=a"});
}

// The target directory does not exist, so the write fails. The status handler also calls Run again
// at the end status, and that inner call must neither start a run nor swallow the pending error.
TEST_F(RunUnit, AWriteErrorOfTheFileReachesTheCallerAndSurvivesANestedRun)
{
    Rows({"a"});
    DetailPrinting();
    Page->PageSetup()->SetDestination(destFile);
    Page->SetZelFileName(QDir(Temp.path()).filePath("missing/out.zel"));
    bool Nested = false;
    Page->SetOnUpdateStatus([&](TKivPage*, TKivStatus Stat) {
        if (Stat == ssEnd && !Nested) {
            // Set before the inner call, so that even a run that did start could not recurse
            // through this handler without end.
            Nested = true;
            Report->Run(); // while the run is still in progress: does nothing
        }
    });
    try {
        Report->Run();
        // FAIL leaves the test function at once, so the checks after the try block are reached
        // only when the exception was caught.
        FAIL() << "the failed write was reported as success";
    } catch (const Exception& E) {
        EXPECT_TRUE(E.Message().contains("missing")) << E.Message().toStdString();
    }
    // Proves that the inner call really took place; without it the test could pass with the
    // handler never reaching the end status.
    EXPECT_TRUE(Nested);
    EXPECT_FALSE(Report->Printing());
}

TEST_F(RunUnit, APassThatFailsToStartEndsTheRunWithItsErrorAndTheNextRunWorks)
{
    Rows({"a"});
    DetailPrinting();
    Page->PageSetup()->SetDestination(destFile); // without a file name
    QStringList Statuses;
    Page->SetOnUpdateStatus([&](TKivPage*, TKivStatus Stat) { Statuses << QString::number(int(Stat)); });
    EXPECT_THROW(Report->Run(), Exception);
    EXPECT_FALSE(Report->Printing());
    // Listeners get the end status even when the pass could not start, so a display that waits for
    // it is not left hanging.
    EXPECT_EQ(Statuses.last(), QString::number(int(ssEnd)));

    // The same report object is used again, which shows that the failed run left no state that
    // blocks a later one.
    Page->PageSetup()->SetDestination(destScreen);
    EXPECT_EQ(RunTexts(), QStringList{"1: 48,48 D=a"});
}

TEST_F(RunUnit, PagesWithoutBandsOrGroupsWithoutHeaderOrFooterRun)
{
    Rows({"a", "a", "b"});
    Report->Run(); // a page without any band
    ASSERT_EQ(Capture.Files.size(), 1u);
    // A page without bands still yields a file, with one empty page.
    EXPECT_EQ(Capture.Files.back()->PageCount(), 1);

    TKivBand* Detail = DetailPrinting();
    // The group has a variable to watch but no bands of its own, so a change from "a" to "b" adds
    // no text and takes no room: the records stay 20 pixels apart.
    auto* Group = new TKivGroup(&Form);
    Group->SetParent(Page);
    Group->SetVariable(FieldVar("name", Detail));
    EXPECT_EQ(RunTexts(), (QStringList{"1: 48,48 D=a", "1: 48,68 D=a", "1: 48,88 D=b"}));
    EXPECT_TRUE(Capture.Errors.isEmpty()) << Capture.Errors.join('\n').toStdString();
}

TEST_F(RunUnit, AFailingMoveToTheNextRecordEndsTheDataWithOneMessage)
{
    Rows({"a", "b", "c"});
    DetailPrinting();
    // The error is raised from the page's handler for moving through the data, which runs inside
    // the run itself.
    Page->SetOnDataSkip([](TObject*) { throw EDatabaseError("no next record"); });
    EXPECT_THROW(RunTexts(), EDatabaseError);
    // The pages begun before the error are not delivered, and the error is told once, through the
    // exception, and not a second time through the captured messages.
    EXPECT_TRUE(Capture.Files.empty());
    EXPECT_TRUE(Capture.Errors.isEmpty());
    EXPECT_FALSE(Report->Printing());
}

TEST_F(RunUnit, ADatasetThatCannotBeOpenedIsReportedOnce)
{
    auto* Connection = new TSqliteConnection(&Form);
    Connection->SetDatabase(QDir(Temp.path()).filePath("empty.db"));
    auto* Query = new TSqliteQuery(&Form);
    Query->SetConnection(Connection);
    Query->SetSQL({"select name from nowhere"});
    // Replaces the fixture's table behind the same data source, so the page now reads from the
    // query.
    Source->SetDataSet(Query);
    TKivBand* Detail = DetailPrinting();
    LabelOf(Detail)->SetVariable(nullptr);
    try {
        RunTexts();
        FAIL() << "a report over a database that does not exist was reported as done";
    } catch (const EDatabaseError& E) {
        // The message has to name the database, so that the caller can tell which one could not be
        // opened.
        EXPECT_TRUE(E.Message().contains("empty.db")) << E.Message().toStdString();
    }
    EXPECT_TRUE(Capture.Files.empty());
    EXPECT_TRUE(Capture.Errors.isEmpty());
    // Reading must not make the missing database.
    EXPECT_FALSE(QFile::exists(QDir(Temp.path()).filePath("empty.db")));
}

TEST_F(RunUnit, AReportHeaderOnAPageBeforeThePageRangeLeavesNoBlankPage)
{
    Rows({"a"});
    Page->SetHead(NewBand(20, "RH"));
    DetailPrinting();
    Page->PageSetup()->SetRangeStart(2);
    // The header's page lies before the range and is dropped. Pages in the file are numbered from
    // 1 again, so the record stands at the top of page 1 and no empty page precedes it.
    EXPECT_EQ(RunTexts(), QStringList{"1: 48,48 D=a"});
    EXPECT_EQ(Capture.Files.back()->PageCount(), 1);
}

TEST_F(RunUnit, AnAbortFromAPumpedEventTakesEffectAfterTheRecordInProgress)
{
    Rows({"a", "b", "c"});
    DetailPrinting();
    Page->SetPageFoot(NewBand(40, "PF"));
    // Without status updates the queue is pumped between records only.
    Report->SetSuppressStatus(true);
    // The handler asks for the abort at every pump of the queue, so repeated requests within one
    // run have to be harmless too.
    Application().SetProcessMessagesHandler([this] { Report->AbortReport(); });
    // No closing bands after an abort; the first record was finished.
    EXPECT_EQ(RunTexts(), QStringList{"1: 48,48 D=a"});
    // The aborted run may have left the flag set. It is cleared first so that the next check shows
    // whether a call outside a run sets it again.
    Page->SetAbortPrinting(false);
    Report->AbortReport(); // outside a run: nothing happens
    EXPECT_FALSE(Page->AbortPrinting());
}

TEST_F(RunUnit, RepeatsLeaveNoLevelsBehindAndABreakAmongThemKeepsFooterAndHeader)
{
    // Equal names make one group of all 40 records, so its header can come back only through the
    // repeat on a new page, not through a group change.
    QStringList Names;
    for (int I = 0; I < 40; ++I)
        Names << "x";
    Rows(Names);
    Page->SetPageHead(NewBand(20, "PH", true));
    TKivBand* Detail = DetailPrinting();
    Page->SetPageFoot(NewBand(40, "PF"));
    // A repeated group header of 60 lines takes more than a page: when it is repeated
    // on a new page, it breaks the page itself.
    TKivGroup* Group = NewGroup(Detail->Page()->VarList().front(), "G");
    Group->Header()->SetNewPageRepeat(true);
    Group->Header()->SetStretch(true);
    // 60 lines of 20 pixels are 1200, more than the 960 between the top and bottom margins.
    LabelOf(Group->Header())->SetLines(60, 20);
    std::vector<std::size_t> Levels;
    // Samples the depth of the page's level list before each record. If a repeat left an entry
    // behind, later samples would be larger than the first.
    Detail->SetOnBeforePrint([&](TKivBand*) { Levels.push_back(Page->UpdateBandLevelList().size()); });

    const QStringList Texts = RunTexts();
    const int Pages = Capture.Files.back()->PageCount();
    ASSERT_GE(Pages, 4);
    for (int P = 1; P <= Pages; ++P) {
        const QString Prefix = QString::number(P) + ": ";
        EXPECT_TRUE(Texts.contains(Prefix + "48,48 PH")) << "page " << P << "\n" << Texts.join('\n').toStdString();
        EXPECT_TRUE(Texts.contains(Prefix + "48,968 PF")) << "page " << P << "\n" << Texts.join('\n').toStdString();
    }
    // One sample per record also shows that no record was skipped or printed twice around the
    // breaks.
    ASSERT_EQ(Levels.size(), 40u);
    EXPECT_EQ(std::count(Levels.begin(), Levels.end(), Levels.front()), 40) << "levels pile up";
}

/// A control that never gets anything drawn in the space it is given.
class TNeverFits : public TKivBandControl {
public:
    explicit TNeverFits(TKivBand* Band)
    {
        // The height is taken from the band at construction, so the band needs its final height
        // before the control is made.
        SetBounds(0, 0, 100, Band->Height());
        SetParent(Band);
    }
    // Marks the control as unfinished, and Print does not change that, so a band that waits for it
    // to finish has to give up by its own rule. Rich text output does finish it.
    void StartPrint() override { SetEndPrint(false); }
    int SpendHeight(TKivPage&, int) override { return 0; }
    int PrintHeight(TKivPage&, int, int) override { return 0; }
    void Print(TKivPage&, int) override {}
    void PrintTab(TKivPage&, TKivRtfFile&, int) override {}
    void PrintRtf(TKivPage&, TKivRtfFile&, int) override { SetEndPrint(true); }
};

// A header of 950 pixels reaches from 48 to 998, past the footer's top at 968, so no detail row
// can fit on any page. The run must still come to an end.
TEST_F(RunUnit, ABandTallerThanTheRoomUnderTheHeaderPrintsClippedInsteadOfLooping)
{
    Rows({"a", "b"});
    Page->SetPageHead(NewBand(950, "PH", true));
    TKivBand* Detail = NewBand(20, "D");
    Page->SetDetail(Detail);
    Detail->SetStretch(true);
    // Removes the label that NewBand created, leaving the band with the control under test alone.
    delete LabelOf(Detail);
    TNeverFits NeverFits(Detail);
    Page->SetPageFoot(NewBand(40, "PF"));
    // Each record gets the top of a page, where nothing of it fits: it ends there.
    EXPECT_EQ(RunTexts(), (QStringList{"1: 48,48 PH", "1: 48,968 PF", "2: 48,48 PH", "2: 48,968 PF"}));

    // A control that prints a little on every page goes on over the pages.
    NeverFits.SetParent(nullptr);
    TTestLabel* Lines = new TTestLabel(&Form, Detail, "D");
    Lines->SetLines(3, 20);
    const QStringList Texts = RunTexts();
    // Two records of three lines give six texts, so clipping loses no line of a control that makes
    // progress.
    EXPECT_EQ(Texts.filter(" D.").size(), 6) << Texts.join('\n').toStdString();
}

TEST_F(RunUnit, BandsDrawTheirBorderAndFillOnePixelBelowTheirTop)
{
    Rows({"a"});
    TKivBand* Detail = DetailPrinting();
    Detail->SetBorderType(btSingle);
    Detail->SetParentColor(false);
    Detail->SetColor(clYellow);
    Report->Run();
    ASSERT_EQ(Capture.Files.size(), 1u);
    // Plays the page onto a device of the page's own pixel size at 96 dots per inch, so the logged
    // coordinates need no scaling.
    TLoggingDeviceContext DC(TDeviceCaps::Display(816, 1056, 96, 96));
    Capture.Files.back()->PlayPage(DC, 1);
    QStringList Fills;
    for (const QString& Call : DC.Calls())
        if (Call.startsWith("FillRect("))
            Fills << Call.section(']', 0, 0).mid(10);
    // The band area is 48,48 - 767,68: the yellow fill, then the four black edges.
    EXPECT_EQ(Fills, (QStringList{"48, 49, 767, 69", "48, 48, 768, 49", "767, 48, 768, 68", "48, 48, 49, 68",
                                  "48, 68, 768, 69"}));
}

TEST_F(RunUnit, RichTextRunsWriteTheirDocumentAndReportAWriteError)
{
    Rows({"a", "b"});
    DetailPrinting();
    Page->SetOutputType(otRichText);
    const QString File = QDir(Temp.path()).filePath("out.rtf");
    Page->SetRtfFile(File);
    Report->Run();
    QFile Rtf(File);
    ASSERT_TRUE(Rtf.open(QIODevice::ReadOnly));
    const QByteArray Text = Rtf.readAll();
    EXPECT_TRUE(Text.startsWith("{\\rtf"));
    EXPECT_TRUE(Text.contains("D=a") && Text.contains("D=b")) << Text.toStdString();
    // The closing brace shows that the document was finished and not cut off after the last
    // record.
    EXPECT_TRUE(Text.trimmed().endsWith('}'));

    // A directory that does not exist makes the write fail, and rich text must report that by an
    // exception just as a page file does.
    Page->SetRtfFile(QDir(Temp.path()).filePath("missing/out.rtf"));
    EXPECT_THROW(Report->Run(), Exception);
    EXPECT_FALSE(Report->Printing());
}

// A band with NewPage starts a page before its first row only: its second row and the
// paragraph that closes its border stay on that page.
TEST_F(RunUnit, RichTextBandsBreakThePageBeforeTheirFirstRowOnly)
{
    Rows({"a", "b", "c"});
    TKivBand* Detail = DetailPrinting();
    Detail->SetNewPage(true);
    LabelOf(Detail)->SetLines(2, 10);
    Page->SetOutputType(otRichText);
    const QString File = QDir(Temp.path()).filePath("pages.rtf");
    Page->SetRtfFile(File);
    // Without a border there is no closing paragraph, so the three types cover rows with and
    // without extra paragraphs behind them. The file is written anew in each round.
    for (const TKivBorderType Border : {btNone, btSingle, btUnderLine}) {
        SCOPED_TRACE(int(Border));
        Detail->SetBorderType(Border);
        Report->Run();
        QFile Rtf(File);
        ASSERT_TRUE(Rtf.open(QIODevice::ReadOnly));
        const QByteArray Text = Rtf.readAll();
        // The first record starts the document; each later one starts a page, in the
        // paragraph of its first row.
        const QByteArray Break("\\page");
        // Three records need two breaks. A break before the second row or the closing paragraph
        // would raise the count.
        ASSERT_EQ(Text.count(Break), 2) << Text.toStdString();
        qsizetype At = 0;
        for (const char* Record : {"b", "c"}) {
            // Moves past the break just found, so the second round finds the next one: the first
            // must lead to "D=b.1", the second to "D=c.1".
            At = Text.indexOf(Break, At) + Break.size();
            // The blank after the control word keeps the search from stopping at "\pard".
            const QByteArray Paragraph = Text.mid(At, Text.indexOf("\\par ", At) - At);
            EXPECT_TRUE(Paragraph.contains("D=" + QByteArray(Record) + ".1")) << Paragraph.toStdString();
        }
    }
}

TEST_F(RunUnit, ThePromptDecidesWhetherAndWhereARunGoesAndTheSetupIsRestored)
{
    Rows({"a"});
    DetailPrinting();
    Report->SetPrompt(true);
    int Passes = 0;
    // Counts passes that started, which tells a run that was declined from one that ran without
    // delivering.
    Report->SetOnBeforePrint([&](TKivReport*) { ++Passes; });
    struct TCase {
        const char* Name;
        std::function<void()> Install;
        int Runs;
    };
    // Each case installs one way of answering, the earlier ones taking precedence.
    const std::vector<TCase> Cases{
        {"nobody to ask", [] {}, 1},
        {"a dialog that cancels", [] {
             SetReportDestinationDialogFactory([] {
                 struct TCancel : TReportDestinationDialog {
                     bool Execute(TKivPageSetup& Setup) override
                     {
                         // Changes the setup and then cancels, so the check for the screen
                         // destination below proves that the change was undone.
                         Setup.SetDestination(destPrinter);
                         return false;
                     }
                 };
                 return std::make_unique<TCancel>();
             });
         }, 0},
        {"a hook that agrees", [] { CustomPrompt = [](TKivPage*, bool& Result) { Result = true; }; }, 1},
        {"a handler that leaves the result", [this] { Report->SetOnPromptPrint([](TKivPage*, bool&) {}); }, 0},
        {"a handler that raises", [this] {
             // The error counts as a no and does not leave Run; otherwise the plain call in the
             // loop would fail the test.
             Report->SetOnPromptPrint([](TKivPage*, bool&) { throw Exception("no"); });
         }, 0},
        {"a handler that agrees and changes the setup", [this] {
             Report->SetOnPromptPrint([](TKivPage* P, bool& Result) {
                 // Here the run does take place with the changed range, and the start must still
                 // be back at 0 afterwards.
                 P->PageSetup()->SetRangeStart(1);
                 Result = true;
             });
         }, 1},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        C.Install();
        Passes = 0;
        // Captured files add up over runs, so the list is emptied for the count to describe this
        // case alone.
        Capture.Files.clear();
        Report->Run();
        EXPECT_EQ(Passes, C.Runs);
        EXPECT_EQ(int(Capture.Files.size()), C.Runs);
        EXPECT_FALSE(Report->Printing());
        EXPECT_EQ(Page->PageSetup()->Destination(), destScreen);
        EXPECT_EQ(Page->PageSetup()->RangeStart(), 0);
    }
}

TEST_F(RunUnit, TwoPassesKnowThePageCountOfTheFirstAndDeliverOnce)
{
    QStringList Names;
    for (int I = 0; I < 60; ++I)
        Names << "x";
    Rows(Names);
    DetailPrinting();
    Page->SetTwoPass(true);
    std::vector<int> Counts;
    // Pass numbers are stored negated, which keeps them apart from the page counts that the footer
    // adds to the same list.
    Report->SetOnBeforePrint([&](TKivReport*) { Counts.push_back(-Report->Pass()); });
    Page->SetPageFoot(NewBand(40, "PF"));
    Page->PageFoot()->SetOnBeforePrint([&](TKivBand*) { Counts.push_back(Page->PageCount()); });
    Report->Run();
    ASSERT_EQ(Capture.Files.size(), 1u);
    // The two passes lay out 60 records each, but one file of two pages is delivered, not two
    // files.
    EXPECT_EQ(Capture.Files.back()->PageCount(), 2);
    // Pass 1 counts nothing yet; pass 2 knows both pages.
    EXPECT_EQ(Counts, (std::vector<int>{-1, 0, 0, -2, 2, 2}));
}

TEST_F(RunUnit, ThePrinterDestinationPrintsThroughTheJobAndItsErrorReachesTheCaller)
{
    TFakeQueue Queue;
    Queue.Name = "letter";
    // Letter paper is 215.9 by 279.4 millimetres, given in tenths.
    Queue.Capabilities.Papers = {{"Letter", DMPAPER_LETTER, 2159, 2794}};
    Queue.Capabilities.Resolutions = {{300, 300}};
    Queue.Defaults.Set(DM_PAPERSIZE, DMPAPER_LETTER);
    TFakePrinterScope Scope{{Queue}};
    Rows({"a", "b"});
    DetailPrinting();
    Page->PageSetup()->SetDestination(destPrinter);
    Report->Run();
    ASSERT_EQ(Scope.Backend().Jobs().size(), 1u);
    const TFakePrintJob& Job = *Scope.Backend().Jobs().front();
    EXPECT_TRUE(Job.Ended);
    ASSERT_EQ(Job.Pages.size(), 1u);
    // One text call for each of the two records shows that both went to the printer, on a single
    // page.
    EXPECT_EQ(Job.Pages.front().Calls.filter("TextOut(").size(), 2);
    EXPECT_TRUE(Capture.Files.empty());

    // The failure comes at the end of the job, after the pages were drawn, so success must not be
    // reported before the job has closed.
    Scope.Backend().FailEndDoc("paper jam");
    try {
        Report->Run();
        FAIL() << "the printer's failure was reported as success";
    } catch (const Exception& E) {
        EXPECT_TRUE(E.Message().contains("paper jam")) << E.Message().toStdString();
    }

    // A second scope without any queue takes over while it lives, so the same report now finds no
    // printer.
    TFakePrinterScope NoPrinter;
    try {
        Report->Run();
        FAIL() << "printing without a printer was reported as success";
    } catch (const Exception& E) {
        EXPECT_TRUE(E.Message().contains("printer")) << E.Message().toStdString();
    }
    EXPECT_FALSE(Report->Printing());
}

TEST_F(RunUnit, ARunThatCannotBePreparedTellsItsCallerWhy)
{
    TFakeQueue Queue;
    Queue.Name = "busy";
    TFakePrinterScope Scope{{Queue}};
    Rows({"a"});
    DetailPrinting();
    int Passes = 0;
    Report->SetOnBeforePrint([&](TKivReport*) { ++Passes; });
    // Occupies the shared printer. The report's destination was not changed to the printer here,
    // so the busy check concerns the run as a whole.
    Printer().BeginDoc(); // another job is printing
    try {
        Report->Run();
        FAIL() << "a run that never started was reported as done";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("The printer is busy, please wait."));
    }
    // Ends the foreign job so that it cannot be the reason why the prompted run below does not
    // start.
    Printer().Abort();
    // The refusal comes before the first pass, so handlers of the report have seen nothing of the
    // attempt.
    EXPECT_EQ(Passes, 0);
    EXPECT_FALSE(Report->Printing());
    EXPECT_TRUE(Capture.Files.empty());

    // Declining the prompt is no error: the run just does not happen.
    Report->SetPrompt(true);
    Report->SetOnPromptPrint([](TKivPage*, bool& Result) { Result = false; });
    EXPECT_NO_THROW(Report->Run());
    EXPECT_EQ(Passes, 0);
}

TEST_F(RunUnit, AutoRunRunsOnceWhenTheFormHasBeenRead)
{
    // The form text names its classes, and the reader can create them only after they have been
    // registered.
    RegisterDbComponents();
    RegisterValueComponents();
    RegisterEngineComponents();
    TForm Loaded;
    int Passes = 0;
    // The name is looked up while the text is read and the report runs as part of reading, so the
    // handler has to be there beforehand.
    Loaded.RegisterHandler<TKivReportPrintEvent>("Count", [&](TKivReport*) { ++Passes; });
    const QByteArray Text = "object Loaded: TForm\n"
                            "  object Report: TKivReport\n"
                            "    Prompt = False\n"
                            "    AutoRun = True\n"
                            "    OnBeforePrint = Count\n"
                            "    SuppressStatus = True\n"
                            "    object Page: TKivGrouppage\n"
                            "      DataRange = drSingleRecord\n"
                            "    end\n"
                            "  end\n"
                            "end\n";
    ReadComponentBytes(Text, "auto.dfm", Loaded);
    EXPECT_EQ(Passes, 1);
    ASSERT_EQ(Capture.Files.size(), 1u);
    EXPECT_TRUE(Capture.Errors.isEmpty());

    // A run that fails fails the reading: a page over all records needs a data source.
    TForm Failing;
    Failing.RegisterHandler<TKivReportPrintEvent>("Count", [&](TKivReport*) { ++Passes; });
    QByteArray Unsourced = Text;
    // Drops the single-record range and puts another property in its place, so the page falls back
    // to reading records although no data source is set.
    Unsourced.replace("DataRange = drSingleRecord", "NoDataQuit = False");
    EXPECT_THROW(ReadComponentBytes(Unsourced, "auto.dfm", Failing), Exception);
    // The failing form did start its pass, which adds one to the counter, but no second file was
    // delivered.
    EXPECT_EQ(Passes, 2);
    EXPECT_EQ(Capture.Files.size(), 1u);
}

TEST_F(RunUnit, AStatusWindowComesWhereTheDestinationCallsForOne)
{
    Rows({"a"});
    DetailPrinting();
    Page->SetZelFileName(QDir(Temp.path()).filePath("out.zel"));
    int Windows = 0;
    QStringList Log;
    SetReportStatusWindowFactory([&](TKivReport& R) {
        ++Windows;
        return std::make_unique<TLoggingStatusWindow>(R, Log);
    });
    struct TCase {
        TKivDestination Destination;
        TKivModalPreview Modal;
        bool TwoPass;
        bool Suppress;
        int Windows;
    };
    // The counts fit one window per pass, except for the pass that feeds a non-modal preview. Two
    // passes to such a screen give 1 for the first pass, two passes to a file give 2, and
    // suppressed status gives 0.
    const TCase Cases[] = {
        {destScreen, mpNonModal, false, false, 0}, {destScreen, mpModal, false, false, 1},
        {destScreen, mpNonModal, true, false, 1},  {destFile, mpNonModal, false, false, 1},
        {destFile, mpNonModal, true, false, 2},    {destFile, mpNonModal, false, true, 0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << int(C.Destination) << " " << int(C.Modal) << " " << C.TwoPass);
        Page->PageSetup()->SetDestination(C.Destination);
        Page->PageSetup()->PreviewSettings()->SetModalPreview(C.Modal);
        Page->SetTwoPass(C.TwoPass);
        Report->SetSuppressStatus(C.Suppress);
        Windows = 0;
        Report->Run();
        EXPECT_EQ(Windows, C.Windows);
    }
}

/// A preview window that keeps what it is given; the test closes it early through
/// the handler the page installed.
class TKeepingPreview : public TPreviewWindow {
public:
    void StartGenerating(TZelZelFile& File) override { Growing = &File; }
    void FinishGenerating(std::unique_ptr<TZelZelFile> File) override
    {
        // Recorded separately from the file, because a discarded report finishes with a null file
        // and would otherwise look like one that never finished.
        Finished = true;
        Kept = std::move(File);
    }
    void SetOnAbort(std::function<void()> Handler) override { OnAbort = std::move(Handler); }

    // Borrowed while the report is generated; ownership arrives later through FinishGenerating.
    TZelZelFile* Growing = nullptr;
    bool Finished = false;
    std::unique_ptr<TZelZelFile> Kept;
    std::function<void()> OnAbort;
};

TEST_F(RunUnit, ClosingThePreviewDuringGenerationStopsItAndDiscardingClosesTheWindow)
{
    Rows({"a", "b", "c"});
    TKivBand* Detail = DetailPrinting();
    Page->SetPageFoot(NewBand(40, "PF"));
    std::vector<std::unique_ptr<TKeepingPreview>> Windows;
    // The list owns the windows and hands out bare pointers, so a window can still be examined
    // after its run. The previous factory is kept and put back at the end.
    const TPreviewWindowFactory Saved = SetPreviewWindowFactory([&] {
        Windows.push_back(std::make_unique<TKeepingPreview>());
        return Windows.back().get();
    });
    int Printed = 0;
    Detail->SetOnAfterPrint([&](TKivBand*) {
        // Closes the window once, while the first record prints; a growing count would reveal
        // records printed after that.
        if (++Printed == 1 && Windows.back()->OnAbort)
            Windows.back()->OnAbort(); // the user closes the window
    });
    Report->Run();
    ASSERT_EQ(Windows.size(), 1u);
    ASSERT_TRUE(Windows.back()->Finished);
    ASSERT_TRUE(Windows.back()->Kept);
    // Closing the window stops the run but does not discard it: the window still receives the file
    // with the one finished record.
    EXPECT_EQ(PageTexts(*Windows.back()->Kept), QStringList{"1: 48,48 D=a"});
    EXPECT_EQ(Printed, 1);
    EXPECT_TRUE(Capture.Files.empty());

    // Discarding the report closes its window without a page file.
    QStringList Log;
    TLoggingStatusWindow* Shown = nullptr;
    Page->PageSetup()->PreviewSettings()->SetModalPreview(mpModal); // a status window comes
    SetReportStatusWindowFactory([&](TKivReport& R) {
        auto Made = std::make_unique<TLoggingStatusWindow>(R, Log);
        Shown = Made.get();
        return Made;
    });
    // Uses the pointer without a test for null, since the modal preview brings a status window
    // before any record prints.
    Detail->SetOnAfterPrint([&](TKivBand*) { Shown->Choose(TLoggingStatusWindow::Discard); });
    Report->Run();
    ASSERT_EQ(Windows.size(), 2u);
    EXPECT_TRUE(Windows.back()->Finished);
    // The window is told that generation ended but gets no file, unlike after the plain abort
    // above.
    EXPECT_FALSE(Windows.back()->Kept);
    EXPECT_TRUE(Capture.Files.empty());
    SetPreviewWindowFactory(Saved);
}

TEST_F(RunUnit, TheSecondOfTwoPassesRecordsWhatASinglePassRecords)
{
    Rows({"a", "b"});
    TKivBand* Detail = DetailPrinting();
    Detail->SetBorderType(btSingle);
    Detail->SetShade(spMedium);
    // Runs the report with its current settings and returns what page 1 draws, so the same steps
    // serve the single and the double pass.
    const auto Played = [this] {
        Report->Run();
        TLoggingDeviceContext DC(TDeviceCaps::Display(816, 1056, 96, 96));
        Capture.Files.back()->PlayPage(DC, 1);
        // What is drawn; the selections before it may differ by records that change
        // nothing (the first pass leaves the canvas with the objects it ended with).
        QStringList Drawn;
        for (const QString& Call : DC.Calls())
            if (!Call.startsWith("Select") && !Call.startsWith("Set"))
                Drawn << Call;
        return Drawn;
    };
    // The single pass is recorded first as the reference; the border and shade make it cover more
    // than text.
    const QStringList One = Played();
    Page->SetTwoPass(true);
    EXPECT_EQ(Played(), One);
}

TEST_F(RunUnit, AnApplicationsOwnPreviewSeesTheFileGrowAndGetsItWhenFinished)
{
    Rows({"a", "b"});
    DetailPrinting();
    int Growing = 0;
    CustomPreview = [&](TKivPage* P) {
        ASSERT_TRUE(P->PrintTo() && P->PrintTo()->ZelFile());
        // Three outcomes are kept apart: 1 for a file still being written, -1 for a finished one,
        // 0 for a preview that was not called.
        Growing = P->PrintTo()->ZelFile()->Running() ? 1 : -1;
    };
    EXPECT_EQ(RunTexts(), (QStringList{"1: 48,48 D=a", "1: 48,68 D=b"}));
    EXPECT_EQ(Growing, 1);
}

TEST_F(RunUnit, OnNewPageHearsOfEveryPageTheOutputStartsAfterTheFirst)
{
    QStringList Names;
    // 47 records of 20 pixels fit on a page, so 100 of them split into 47, 47 and 6: three pages,
    // of which the handler hears 2 and 3.
    for (int I = 0; I < 100; ++I)
        Names << "x";
    Rows(Names);
    DetailPrinting();
    std::vector<int> Started;
    Page->SetOnNewPage([&](TKivGrouppage* P, TZelOutput* Output, int PageNum) {
        EXPECT_EQ(P, Page);
        EXPECT_EQ(Output, Report->PrintTo());
        Started.push_back(PageNum);
    });
    Report->Run();
    ASSERT_EQ(Capture.Files.size(), 1u);
    EXPECT_EQ(Capture.Files.back()->PageCount(), 3);
    EXPECT_EQ(Started, (std::vector<int>{2, 3}));
    EXPECT_TRUE(Capture.Errors.isEmpty());
}

TEST_F(RunUnit, AnErrorInAnyHandlerFailsTheRunAndNothingIsDelivered)
{
    QStringList Names;
    // 60 records overflow the first page, so the new-page handler has its occasion, and the change
    // of name halfway gives the group a break.
    for (int I = 0; I < 60; ++I)
        Names << (I < 30 ? "a" : "b");
    Rows(Names);
    TKivBand* Detail = DetailPrinting();
    TKivGroup* Group = NewGroup(FieldVar("name", Detail), "G");
    const auto Raise = [] { throw EConvertError(QStringLiteral("the handler failed")); };
    const struct {
        const char* What;
        std::function<void()> Install;
        // The handler runs after the pass was delivered: the run fails all the same.
        bool AfterDelivery = false;
    } Cases[] = {
        {"report OnBeforePrint", [&] { Report->SetOnBeforePrint([&](TKivReport*) { Raise(); }); }},
        {"band OnBeforePrint", [&] { Detail->SetOnBeforePrint([&](TKivBand*) { Raise(); }); }},
        {"band OnPrintWhen", [&] { Detail->SetOnPrintWhen([&](TKivBand*, bool&) { Raise(); }); }},
        {"group OnCheckBroken", [&] { Group->SetOnCheckBroken([&](TObject*) { Raise(); }); }},
        {"page OnNewPage", [&] { Page->SetOnNewPage([&](TKivGrouppage*, TZelOutput*, int) { Raise(); }); }},
        {"page OnAfterDataSkip", [&] { Page->SetOnAfterDataSkip([&](TKivGrouppage*) { Raise(); }); }},
        {"page OnUpdate", [&] { Page->SetOnUpdate([&](TObject*) { Raise(); }); }},
        {"report OnAfterPrint", [&] { Report->SetOnAfterPrint([&](TKivReport*) { Raise(); }); }, true},
        {"page OnDataFinish", [&] { Page->SetOnDataFinish([&](TObject*) { Raise(); }); }, true},
    };
    // Removes every handler that a case may have installed, so a case raises from its own place
    // and not from that of the one before.
    const auto Clear = [&] {
        Report->SetOnBeforePrint({});
        Report->SetOnAfterPrint({});
        Detail->SetOnBeforePrint({});
        Detail->SetOnPrintWhen({});
        Group->SetOnCheckBroken({});
        Page->SetOnNewPage({});
        Page->SetOnAfterDataSkip({});
        Page->SetOnUpdate({});
        Page->SetOnDataFinish({});
    };
    const QString File = QDir(Temp.path()).filePath("out.zel");
    QStringList StatusLog;
    for (const auto& Case : Cases) {
        for (const TKivDestination Destination : {destScreen, destFile}) {
            SCOPED_TRACE(std::string(Case.What) + (Destination == destFile ? " to a file" : " to the screen"));
            // A status window and an exception handler change nothing.
            SetReportStatusWindowFactory(
                [&](TKivReport& R) { return std::make_unique<TLoggingStatusWindow>(R, StatusLog); });
            Page->PageSetup()->SetDestination(Destination);
            Page->SetZelFileName(File);
            Capture.Files.clear();
            // Both the capture and the file are cleared before the run, so whatever is found
            // afterwards was delivered by this case.
            QFile::remove(File);
            Case.Install();
            try {
                Report->Run();
                // Unlike FAIL this does not leave the function, so the clean-up runs and the
                // remaining cases are still tried.
                ADD_FAILURE() << "the failed run was reported as done";
            } catch (const EConvertError& E) {
                EXPECT_EQ(E.Message(), QStringLiteral("the handler failed"));
            }
            // The report keeps the message as well, for callers that look at it after the run.
            EXPECT_EQ(Report->ExceptionText(), QStringLiteral("the handler failed"));
            EXPECT_FALSE(Report->Printing());
            // A handler that raises after delivery cannot take the result back: the screen then
            // has its one file, or the disk its file, although Run throws.
            EXPECT_EQ(Capture.Files.size(), Case.AfterDelivery && Destination == destScreen ? 1u : 0u);
            EXPECT_EQ(QFile::exists(File), Case.AfterDelivery && Destination == destFile);
            EXPECT_TRUE(Capture.Errors.isEmpty()) << Capture.Errors.join('\n').toStdString();
            // Equal counts show that the status window is destroyed on the way out of a failed run
            // too.
            EXPECT_EQ(StatusLog.count("open"), StatusLog.count("close"));
            Clear();
        }
    }
    Page->PageSetup()->SetDestination(destScreen);
    // After all the failures a run without handlers is complete: 60 detail lines, and 4 more from
    // the two groups.
    EXPECT_EQ(RunTexts().size(), 64);
}

/// A control that counts the passes it was told of.
class TPassCounter : public TTestLabel {
public:
    using TTestLabel::TTestLabel;
    // Replaces the label's own handling of a new pass; the count goes on over runs and is not
    // reset.
    void StartPass() override { ++Passes; }
    int Passes = 0;
};

TEST_F(RunUnit, EveryControlHearsOfEveryPass)
{
    Rows({"a"});
    TKivBand* Detail = NewBand(20, "D");
    Page->SetDetail(Detail);
    auto* Counter = new TPassCounter(&Form, Detail, "C");
    Page->SetTwoPass(true);
    Report->Run();
    Report->Run();
    // Two runs of two passes make four calls, so the first, undelivered pass is announced as well.
    EXPECT_EQ(Counter->Passes, 4);
}

TEST_F(RunUnit, StretchingBandsBeforeThePageRangeRecordNothing)
{
    QStringList Names;
    for (int I = 0; I < 60; ++I)
        Names << QString::number(I);
    Rows(Names);
    TKivBand* Detail = DetailPrinting();
    Detail->SetStretch(true);
    // Two lines of 10 pixels keep a record at 20 pixels in all, so the page break falls where it
    // would with plain bands.
    LabelOf(Detail)->SetLines(2, 10);
    Page->PageSetup()->SetRangeStart(2);
    const QStringList Texts = RunTexts();
    ASSERT_FALSE(Texts.isEmpty());
    // Page 1 (47 records of 20 pixels: the 48th would end on its bottom edge) is laid
    // out but not recorded: the file starts with the 48th record.
    EXPECT_EQ(Texts.first(), QStringLiteral("1: 48,48 D=47.1"));
    // The 13 records left after the first 47 fit on one page.
    EXPECT_EQ(Capture.Files.back()->PageCount(), 1);

    // Within a document the canvas draws nowhere or to the output's destination only.
    TZelOutput Output;
    Output.SetDestination(zdZelFile);
    Output.BeginDoc();
    Output.SetDrawingDestination(zdNoWhere);
    Output.ZelCanvas().Textout(0, 0, "hidden");
    Output.SetDrawingDestination(zdZelFile);
    // The document was begun for a page file, so switching the canvas to the printer midway is
    // refused. The setting made before stays in force, and the text that follows is still
    // recorded.
    EXPECT_THROW(Output.SetDrawingDestination(zdPrinter), EInvalidOperation);
    Output.ZelCanvas().Textout(0, 0, "shown");
    Output.EndDoc();
    EXPECT_EQ(PageTexts(*Output.ZelFile()), QStringList{"1: 0,0 shown"});
}

} // namespace
