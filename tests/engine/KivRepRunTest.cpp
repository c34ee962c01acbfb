// Scenario traces of whole report runs: a report built in code over an in-memory
// dataset runs headless, and each page of the page file it delivers is played onto the
// logging device context. A page's trace lists what its TextOut calls wrote and where
// ("D=3@84": the detail label of record 3 at y 84), with the fills of a border as one
// "fill[left,top,right,bottom]" entry. The expected traces are worked out by hand from
// the page geometry below.
//
// Geometry (96 pixels per inch): a 4 x 2 inch sheet with 0.5 inch side margins and 0.25
// inch top and bottom margins, so the printable area is 288 x 144 pixels from (48, 24),
// its bottom at y 168. The page header (20 px) ends at 44; the page footer (20 px) sits
// at 148, so a 20 px band fits while its top is below 128: details go at 44, 64, 84,
// 104 and 124, five to a page.
//
// Labels: the page header prints the page number ("PH=2"), the detail and the page
// footer the record number N, the report header the first record; group headers their
// group's value, group footers and the report footer the sum of N at their own level.

#include "kiv/engine/KivRep.h"
#include "engine/support/TestLabel.h"
#include "kiv/output/ZelFile.h"
#include "kiv/platform/db/DataSource.h"
#include "kiv/platform/db/Field.h"
#include "kiv/platform/db/MemDataSet.h"
#include "kiv/platform/forms/Application.h"
#include "kiv/platform/forms/Form.h"
#include "kiv/platform/forms/WindowFactories.h"
#include "kiv/platform/graphics/LoggingDeviceContext.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/printing/PSetup.h"
#include "kiv/values/KivVar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace kiv;

namespace {

using TTrace = std::vector<std::string>;

/// The trace of a run that delivered no page file.
const TTrace NothingDelivered = {"(no page file)"};

/// The trace of one page: TextOut calls as "text@y" ("text@x,y" away from the left
/// margin), runs of fills as their union.
std::string TracePage(const QStringList& Calls)
{
    static const QRegularExpression Text(QString::fromLatin1(R"re(^TextOut\((-?\d+), (-?\d+), "(.*)"\)$)re"));
    static const QRegularExpression Fill(QString::fromLatin1(R"(^FillRect\(\[(-?\d+), (-?\d+), (-?\d+), (-?\d+)\])"));
    QStringList Entries;
    std::optional<TRect> Fills;
    const auto FlushFills = [&] {
        if (Fills)
            Entries << QStringLiteral("fill[%1,%2,%3,%4]").arg(Fills->Left).arg(Fills->Top).arg(Fills->Right).arg(Fills->Bottom);
        Fills.reset();
    };
    for (const QString& Call : Calls) {
        if (const auto M = Fill.match(Call); M.hasMatch()) {
            const TRect R{M.captured(1).toInt(), M.captured(2).toInt(), M.captured(3).toInt(), M.captured(4).toInt()};
            Fills = Fills ? TRect{std::min(Fills->Left, R.Left), std::min(Fills->Top, R.Top),
                                  std::max(Fills->Right, R.Right), std::max(Fills->Bottom, R.Bottom)}
                          : R;
        } else if (const auto T = Text.match(Call); T.hasMatch()) {
            FlushFills();
            // Texts at the left margin show their y only, others "x,y".
            const QString At = T.captured(1) == QLatin1String("48") ? T.captured(2) : T.captured(1) + ',' + T.captured(2);
            Entries << T.captured(3) + QLatin1Char('@') + At;
        }
    }
    FlushFills();
    return Entries.join(QLatin1Char(' ')).toStdString();
}

TTrace TraceFile(TZelZelFile& File)
{
    TTrace Pages;
    for (int Page = 1; Page <= File.PageCount(); ++Page) {
        TLoggingDeviceContext DC(TDeviceCaps::Display(384, 192, 96, 96));
        File.PlayPage(DC, Page);
        Pages.push_back(TracePage(DC.Calls()));
    }
    return Pages;
}

/// A status window that lets a scenario act on the status changes of a run.
class TScriptedStatusWindow : public TReportStatusWindow {
public:
    using THandler = std::function<void(TKivPage& Page, TKivStatus Stat)>;
    explicit TScriptedStatusWindow(THandler Handler) : FHandler(std::move(Handler)) {}
    void UpdateStatus(TKivPage& Page, TKivStatus Stat) override { FHandler(Page, Stat); }

private:
    THandler FHandler;
};

/// A preview window that keeps what it is shown and lets a scenario close it early.
class TFakePreview : public TPreviewWindow {
public:
    void StartGenerating(TZelZelFile&) override { ++Started; }
    void FinishGenerating(std::unique_ptr<TZelZelFile> File) override { Finished = std::move(File); }
    void SetOnAbort(std::function<void()> Handler) override { Close = std::move(Handler); }

    int Started = 0;
    std::unique_ptr<TZelZelFile> Finished;
    /// What the window calls when the user closes it during generation.
    std::function<void()> Close;
};

/// The report of a scenario: page header, detail and page footer over a dataset with
/// the columns N (record number), G (outer group) and H (inner group); the other bands
/// are added by the scenario. Events collects what the run's events and errors said.
class TTraceReport {
public:
    TTraceReport()
    {
        Report->SetPixelsPerInch(96);
        Report->SetPrompt(false);
        TKivPageSetup& Setup = *Page->PageSetup();
        Setup.SetUnits(unitInches);
        Setup.SetOrientation(poPortrait);
        Setup.SetSize(psCustom);
        Setup.SetWidth(4);
        Setup.SetHeight(2);
        Setup.SetLeftMargin(0.5);
        Setup.SetRightMargin(0.5);
        Setup.SetTopMargin(0.25);
        Setup.SetBottomMargin(0.25);
        Setup.SetDestination(destScreen);

        Data->SetColumns({QStringLiteral("N:ftInteger"), QStringLiteral("G:ftString:10"), QStringLiteral("H:ftString:10")});
        Source->SetDataSet(Data);
        Page->SetDataSource(Source);

        PH = NewBand<TKivBand>(QStringLiteral("PH"), 20, true);
        D = NewBand<TKivBand>(QStringLiteral("D"), 20);
        PF = NewBand<TKivBand>(QStringLiteral("PF"), 20);
        Page->SetPageHead(PH);
        Page->SetDetail(D);
        Page->SetPageFoot(PF);
        VN = NewDBVar(QStringLiteral("N"));
        VG = NewDBVar(QStringLiteral("G"));
        VH = NewDBVar(QStringLiteral("H"));
        PageNo->SetName(QStringLiteral("PageNo"));
        PageNo->SetDataType(dtypeInteger);
        PageNo->SetOnGetData([this](TKivVar* Var) { Var->SetAsInteger(Page->PageNumber()); });
        PageNo->SetParent(Page);
        PageNo->SetUpdateLevel(PH->Updatelevel());
        Total->SetName(QStringLiteral("TotalN"));
        Total->SetVariable(VN);
        Total->SetParent(Page);
        Total->SetUpdateLevel(D->Updatelevel());
        LabelOf(PH)->SetVariable(PageNo);
        LabelOf(D)->SetVariable(VN);
        LabelOf(PF)->SetVariable(VN);

        Report->SetOnBeforePrint([this](TKivReport* R) {
            Events << QStringLiteral("before pass=%1 count=%2").arg(R->Pass()).arg(Page->PageCount());
        });
        Report->SetOnAfterPrint([this](TKivReport* R) { Events << QStringLiteral("after pass=%1").arg(R->Pass()); });
        Page->SetOnNoData([this](TObject*) { Events << QStringLiteral("no data"); });
        Application().SetOnException([this](const std::exception& E) {
            Events << QStringLiteral("error: ") + QString::fromUtf8(E.what());
        });
    }

    ~TTraceReport()
    {
        Application().SetOnException({});
        SetReportStatusWindowFactory({});
        SetPreviewWindowFactory({});
    }

    /// A band of `Height` pixels on the page with its own update level and one test
    /// label captioned `Caption`; attached bands are attached to `AttachedTo`.
    template <class B>
    B* NewBand(const QString& Caption, int Height, bool IsHeader = false, TKivBand* AttachedTo = nullptr)
    {
        auto* Band = new B(&Form);
        Band->SetBandName(Caption);
        Band->SetHeight(Height);
        if (AttachedTo)
            Band->SetBand(AttachedTo);
        Band->SetParent(Page);
        GiveLevel(Band, IsHeader);
        new TTestLabel(&Form, Band, Caption);
        return Band;
    }

    static TTestLabel* LabelOf(TKivBand* Band) { return static_cast<TTestLabel*>(Band->Labels().front()); }

    /// Changes a band's height and its label's with it.
    static void Resize(TKivBand* Band, int Height)
    {
        Band->SetHeight(Height);
        LabelOf(Band)->SetLines(1, Height);
    }

    /// Records N = 1 .. Count, all in group G "A", H "x".
    void SetRecords(int Count)
    {
        QStringList Rows;
        for (int N = 1; N <= Count; ++N)
            Rows << QStringLiteral("%1,A,x").arg(N);
        Data->SetRows(Rows);
    }
    void SetRows(const QStringList& Rows) { Data->SetRows(Rows); }

    TKivBand* AddReportHeader()
    {
        auto* RH = NewBand<TKivBand>(QStringLiteral("RH"), 20, true);
        LabelOf(RH)->SetVariable(VN);
        Page->SetHead(RH);
        return RH;
    }

    TKivBand* AddReportFooter()
    {
        auto* RF = NewBand<TKivBand>(QStringLiteral("RF"), 20);
        LabelOf(RF)->SetTotal(Total, RF->Updatelevel());
        Page->SetFoot(RF);
        return RF;
    }

    /// A group over `Var` whose header prints the value and whose footer prints the
    /// sum of N at the footer's level.
    TKivGroup* AddGroup(const QString& Name, TKivVar* Var, const QString& Head, const QString& Foot)
    {
        auto* Group = new TKivGroup(&Form);
        Group->SetName(Name);
        Group->SetParent(Page);
        Group->SetLevel(int(Page->Groups().size()) - 1);
        Group->SetVariable(Var);
        Group->AddBands(Page);
        (new TTestLabel(&Form, Group->Header(), Head))->SetVariable(Var);
        (new TTestLabel(&Form, Group->Footer(), Foot))->SetTotal(Total, Group->Footer()->Updatelevel());
        return Group;
    }

    TKivOverlayBand* AddOverlay(const QString& Caption, bool First, int TopOffset)
    {
        auto* Overlay = NewBand<TKivOverlayBand>(Caption, 20);
        Overlay->SetFirst(First);
        Overlay->SetTopOffset(TopOffset);
        return Overlay;
    }

    /// A sub-data band on `On` over a dataset of its own with the columns K and V:
    /// it prints the records whose K is `Key`'s value, its label showing V (the
    /// variable `<Caption>V` at the band's level), and `<Caption>T` totals V at that
    /// level. Rows are "K,V".
    struct TSubData {
        TKivSubDataBand* Band;
        TMemDataSet* Data;
        TKivDBVar* V;
        TKivTotalvar* Total;
    };
    TSubData AddSubData(const QString& Caption, TKivBand* On, TKivVar* Key, const QStringList& Rows)
    {
        TSubData S{NewBand<TKivSubDataBand>(Caption, 20, false, On), new TMemDataSet(&Form), new TKivDBVar(&Form),
                   new TKivTotalvar(&Form)};
        S.Data->SetColumns({QStringLiteral("K:ftInteger"), QStringLiteral("V:ftInteger")});
        S.Data->SetRows(Rows);
        auto* LinkSource = new TDataSource(&Form);
        LinkSource->SetDataSet(S.Data);
        S.Band->SetDataSource(LinkSource);
        S.V->SetName(Caption + QStringLiteral("V"));
        S.V->SetParent(Page);
        S.V->SetDataSource(LinkSource);
        S.V->SetDataField(QStringLiteral("V"));
        S.V->SetUpdateLevel(S.Band->Updatelevel());
        S.Total->SetName(Caption + QStringLiteral("T"));
        S.Total->SetVariable(S.V);
        S.Total->SetParent(Page);
        S.Total->SetUpdateLevel(S.Band->Updatelevel());
        LabelOf(S.Band)->SetVariable(S.V);
        S.Band->SetOnDataFilter([Data = S.Data, Key](TObject*, bool& Accept) {
            Accept = Data->FieldByName(QStringLiteral("K"))->AsInteger() == Key->AsInteger();
        });
        return S;
    }

    /// A data header showing the first value of `S`'s records and a data footer with
    /// their total; answers the header.
    TKivDataHeadBand* AddDataHeadAndFoot(const TSubData& S, const QString& Head, const QString& Foot)
    {
        auto* DataHead = NewBand<TKivDataHeadBand>(Head, 20, true, S.Band);
        LabelOf(DataHead)->SetVariable(S.V);
        auto* DataFoot = NewBand<TKivDataFootBand>(Foot, 20, false, S.Band);
        LabelOf(DataFoot)->SetTotal(S.Total, DataFoot->Updatelevel());
        return DataHead;
    }

    /// Aborts the run from the detail's OnAfterPrint of record `N`, discarding the
    /// report when `Cancel`.
    void StopAfterRecord(int N, bool Cancel)
    {
        D->SetOnAfterPrint([this, N, Cancel](TKivBand*) {
            if (VN->AsInteger() != N)
                return;
            if (Cancel)
                Report->SetCancelPrintJob(true);
            Report->AbortReport();
        });
    }

    /// Installs a status window factory whose windows call `Handler`.
    void SetStatusWindows(TScriptedStatusWindow::THandler Handler)
    {
        SetReportStatusWindowFactory([Handler](TKivReport&) { return std::make_unique<TScriptedStatusWindow>(Handler); });
    }

    /// Runs the report and traces the page file it delivered: the preview receiver's
    /// for the screen destination, the file for the file destination.
    TTrace Run()
    {
        std::unique_ptr<TZelZelFile> Delivered;
        TPreviewReceiver Previous = SetPreviewReceiver([&](std::unique_ptr<TZelZelFile> File) { Delivered = std::move(File); });
        struct TRestore {
            TPreviewReceiver& Previous;
            ~TRestore() { SetPreviewReceiver(std::move(Previous)); }
        } Restore{Previous};
        Report->Run();
        if (Page->PageSetup()->Destination() == destFile && QFile::exists(Page->ZelFileName())) {
            Delivered = std::make_unique<TZelZelFile>();
            Delivered->LoadFromFile(Page->ZelFileName());
        }
        return Delivered ? TraceFile(*Delivered) : NothingDelivered;
    }

    TForm Form;
    TKivReport* Report = new TKivReport(&Form);
    TKivGrouppage* Page = Report->ToolAddPage();
    TMemDataSet* Data = new TMemDataSet(&Form);
    TDataSource* Source = new TDataSource(&Form);
    TKivBand* PH = nullptr;
    TKivBand* D = nullptr;
    TKivBand* PF = nullptr;
    TKivDBVar* VN = nullptr;
    TKivDBVar* VG = nullptr;
    TKivDBVar* VH = nullptr;
    TKivExprVar* PageNo = new TKivExprVar(&Form);
    TKivTotalvar* Total = new TKivTotalvar(&Form);
    QStringList Events;
    // What scenarios note for their own checks.
    int LastDetail = 0;
    QList<int> Percents;
    bool FirstRunPrinting = false;
    QString FirstRunError;
    int StatusCalls = 0;
    int UpdateCalls = 0;
    int WindowStatuses = 0;
    std::unique_ptr<TFakePreview> Preview;

private:
    void GiveLevel(TKivBand* Band, bool IsHeader)
    {
        auto* Level = new TKivLevel(&Form);
        Level->SetIsHeader(IsHeader);
        Level->SetParent(Page);
        Band->SetUpdatelevel(Level);
    }

    TKivDBVar* NewDBVar(const QString& Field)
    {
        auto* Var = new TKivDBVar(&Form);
        Var->SetName(QStringLiteral("Var") + Field);
        Var->SetParent(Page);
        Var->SetDataSource(Source);
        Var->SetDataField(Field);
        Var->SetUpdateLevel(D->Updatelevel());
        return Var;
    }
};

struct TScenario {
    const char* Name;
    std::function<void(TTraceReport& R)> Setup;
    /// One string per page of the delivered page file.
    TTrace Pages;
    /// What the run's events said, in order; not compared when empty (then no error
    /// may have reached HandleException).
    std::vector<std::string> Events = {};
    /// Further checks after the run.
    std::function<void(TTraceReport& R)> Check = {};
    /// A second run must deliver the same pages.
    bool RunTwice = false;
};

// clang-format off
const TScenario Scenarios[] = {
    // --- page breaks ---------------------------------------------------------------------
    {"FooterReservedOnEveryPage",
     [](TTraceReport& R) { R.SetRecords(12); },
     // Record 6 would end at 164 + 20 >= 168, the line under the footer: new page.
     {"PH=1@24 D=1@44 D=2@64 D=3@84 D=4@104 D=5@124 PF=5@148",
      "PH=2@24 D=6@44 D=7@64 D=8@84 D=9@104 D=10@124 PF=10@148",
      "PH=3@24 D=11@44 D=12@64 PF=12@148"}},
    {"BandEndingOnTheFooterLineStartsANewPage",
     [](TTraceReport& R) { TTraceReport::Resize(R.D, 26); R.SetRecords(4); },
     // Record 4 at 122 would end at 148 exactly where the footer starts: 122+26+20 >= 168.
     {"PH=1@24 D=1@44 D=2@70 D=3@96 PF=3@148",
      "PH=2@24 D=4@44 PF=4@148"}},
    {"BandEndingAboveTheFooterLineFits",
     [](TTraceReport& R) { TTraceReport::Resize(R.D, 25); R.SetRecords(5); },
     // Record 4 at 119 ends at 144, above the footer; record 5 at 144 does not fit.
     {"PH=1@24 D=1@44 D=2@69 D=3@94 D=4@119 PF=4@148",
      "PH=2@24 D=5@44 PF=5@148"}},
    {"StretchingBandFlowsOverTheBreak",
     [](TTraceReport& R) {
         R.D->SetStretch(true);
         TTraceReport::LabelOf(R.D)->SetLines(3, 20);
         R.SetRecords(3);
     },
     // Record 2 at 104 has room for two lines (space 44); the 4 px left cannot start the
     // third, which goes to page 2. The detail's level left the level list before the
     // slices, so the footer shows record 2.
     {"PH=1@24 D=1.1@44 D=1.2@64 D=1.3@84 D=2.1@104 D=2.2@124 PF=2@148",
      "PH=2@24 D=2.3@44 D=3.1@64 D=3.2@84 D=3.3@104 PF=3@148"}},
    {"KeepTogetherMovesTheWholeBand",
     [](TTraceReport& R) {
         R.D->SetStretch(true);
         R.D->SetKeepTogether(true);
         TTraceReport::LabelOf(R.D)->SetLines(3, 20);
         R.SetRecords(3);
     },
     // 60 px from 104 end at 164, 164+20 >= 168: the record moves whole; the footer,
     // printed before the record's level is taken off, shows the previous record.
     {"PH=1@24 D=1.1@44 D=1.2@64 D=1.3@84 PF=1@148",
      "PH=2@24 D=2.1@44 D=2.2@64 D=2.3@84 PF=2@148",
      "PH=3@24 D=3.1@44 D=3.2@64 D=3.3@84 PF=3@148"}},
    {"StretchingBandOverThreePages",
     [](TTraceReport& R) {
         R.D->SetStretch(true);
         TTraceReport::LabelOf(R.D)->SetLines(13, 20);
         R.SetRecords(1);
     },
     // Five 20 px lines fit between 44 and 148 on each page; 13 lines take 2.6 pages.
     {"PH=1@24 D=1.1@44 D=1.2@64 D=1.3@84 D=1.4@104 D=1.5@124 PF=1@148",
      "PH=2@24 D=1.6@44 D=1.7@64 D=1.8@84 D=1.9@104 D=1.10@124 PF=1@148",
      "PH=3@24 D=1.11@44 D=1.12@64 D=1.13@84 PF=1@148"}},
    {"SubBandsAboveAndBelowTheirBand",
     [](TTraceReport& R) {
         R.NewBand<TKivSubBand>(QStringLiteral("SA"), 10, false, R.D)->SetAbove(true);
         R.NewBand<TKivSubBand>(QStringLiteral("SB"), 10, false, R.D);
         R.SetRecords(4);
     },
     // Each band of the detail's list is placed on its own: record 3's upper sub band
     // fits at 124, the detail at 134 does not (134+20+20 >= 168).
     {"PH=1@24 SA@44 D=1@54 SB@74 SA@84 D=2@94 SB@114 SA@124 PF=2@148",
      "PH=2@24 D=3@44 SB@64 SA@74 D=4@84 SB@104 PF=4@148"}},
    {"SubBandAboveTheDetailRepeatsOverABreak",
     [](TTraceReport& R) {
         auto* Above = R.NewBand<TKivSubBand>(QStringLiteral("SA"), 10, false, R.D);
         Above->SetAbove(true);
         Above->SetNewPageRepeat(true);
         R.NewBand<TKivSubBand>(QStringLiteral("SB"), 10, false, R.D);
         R.SetRecords(4);
     },
     // As above, but page 2 repeats the upper sub band before record 3's detail; the
     // detail itself is the band being printed and is not repeated.
     {"PH=1@24 SA@44 D=1@54 SB@74 SA@84 D=2@94 SB@114 SA@124 PF=2@148",
      "PH=2@24 SA@44 D=3@54 SB@74 SA@84 D=4@94 SB@114 PF=4@148"}},
    {"ReserveSpaceMovesTheBand",
     [](TTraceReport& R) {
         R.D->ReserveSpace()->SetSpace(60);
         R.PF->SetOnBeforePrint([&R](TKivBand*) { R.Percents << R.Page->PercentDone(); });
         R.SetRecords(4);
     },
     // 60 + 20 px must fit above the footer: at 84, 84+80+20 >= 168.
     {"PH=1@24 D=1@44 D=2@64 PF=2@148",
      "PH=2@24 D=3@44 D=4@64 PF=4@148"},
     {},
     // Progress at each footer: 2 of 4 records passed, then all 4, which shows as 99
     // until the pass has ended.
     [](TTraceReport& R) {
         EXPECT_EQ(R.Percents, (QList<int>{50, 99}));
         EXPECT_EQ(R.Page->PercentDone(), 100);
     }},
    {"ReserveSpaceOfTwoBandHeights",
     [](TTraceReport& R) {
         R.D->ReserveSpace()->SetBand(R.PF);
         R.D->ReserveSpace()->SetBandCount(2);
         R.SetRecords(4);
     },
     // 2 x 20 + 20 px must fit: at 104, 104+60+20 >= 168.
     {"PH=1@24 D=1@44 D=2@64 D=3@84 PF=3@148",
      "PH=2@24 D=4@44 PF=4@148"}},
    {"NewPageBeforeEveryRecordButTheFirst",
     [](TTraceReport& R) { R.D->SetNewPage(true); R.SetRecords(3); },
     // The first record is the first band of the pass: no page break before it.
     {"PH=1@24 D=1@44 PF=1@148",
      "PH=2@24 D=2@44 PF=2@148",
      "PH=3@24 D=3@44 PF=3@148"}},
    {"BandTallerThanThePageRunsOffWithoutEndlessBreaks",
     [](TTraceReport& R) { TTraceReport::Resize(R.D, 150); R.SetRecords(2); },
     // At the top of a page a break is refused, so the band prints there and runs off.
     {"PH=1@24 D=1@44 PF=1@148",
      "PH=2@24 D=2@44 PF=2@148"}},
    {"OnBeforeNewPageCannotRefuseWithoutMakingRoom",
     [](TTraceReport& R) {
         R.Page->SetOnBeforeNewPage([&R](TKivPage* P, bool& DoNewPage) {
             R.Events << QStringLiteral("before new page at %1").arg(P->YPos());
             DoNewPage = false;
         });
         R.Page->SetOnNewPage([&R](TKivGrouppage*, TZelOutput*, int PageNum) {
             R.Events << QStringLiteral("new page %1").arg(PageNum);
         });
         R.SetRecords(12);
     },
     // The handler leaves YPos where it was: the breaks happen as without it.
     {"PH=1@24 D=1@44 D=2@64 D=3@84 D=4@104 D=5@124 PF=5@148",
      "PH=2@24 D=6@44 D=7@64 D=8@84 D=9@104 D=10@124 PF=10@148",
      "PH=3@24 D=11@44 D=12@64 PF=12@148"},
     {"before pass=1 count=0", "before new page at 144", "new page 2", "before new page at 144", "new page 3",
      "after pass=1"}},
    {"OnBeforeNewPageKeepsThePageByMovingUp",
     [](TTraceReport& R) {
         R.Page->SetOnBeforeNewPage([&R, Refused = false](TKivPage* P, bool& DoNewPage) mutable {
             if (Refused)
                 return;
             Refused = true;
             P->SetYPos(P->YPos() - 60);
             DoNewPage = false;
         });
         R.SetRecords(12);
     },
     // The first break is refused with YPos moved up 60 px: records 6 to 8 go at 84 to
     // 124 of page 1; the next break is let through.
     {"PH=1@24 D=1@44 D=2@64 D=3@84 D=4@104 D=5@124 D=6@84 D=7@104 D=8@124 PF=8@148",
      "PH=2@24 D=9@44 D=10@64 D=11@84 D=12@104 PF=12@148"}},

    {"GroupHeaderAloneAtTheBottomByDefault",
     [](TTraceReport& R) {
         R.AddGroup(QStringLiteral("Outer"), R.VG, QStringLiteral("GH"), QStringLiteral("GF"));
         R.SetRows({"1,A,x", "2,A,x", "3,B,x", "4,B,x"});
     },
     // B's header fits at 124, its first record does not.
     {"PH=1@24 GH=A@44 D=1@64 D=2@84 GF=3@104 GH=B@124 PF=2@148",
      "PH=2@24 D=3@44 D=4@64 GF=7@84 PF=4@148"}},
    {"GroupHeaderKeptWithItsFirstDetail",
     [](TTraceReport& R) {
         R.AddGroup(QStringLiteral("Outer"), R.VG, QStringLiteral("GH"), QStringLiteral("GF"))->SetKeepWithFirstDetail(true);
         R.SetRows({"1,A,x", "2,A,x", "3,B,x", "4,B,x"});
     },
     // Header and first record need 40 px at 124: B starts page 2.
     {"PH=1@24 GH=A@44 D=1@64 D=2@84 GF=3@104 PF=2@148",
      "PH=2@24 GH=B@44 D=3@64 D=4@84 GF=7@104 PF=4@148"}},
    {"NestedHeadersKeptWithTheFirstDetail",
     [](TTraceReport& R) {
         TKivGroup* Outer = R.AddGroup(QStringLiteral("Outer"), R.VG, QStringLiteral("GH"), QStringLiteral("GF"));
         Outer->SetKeepWithFirstDetail(true);
         TKivGroup* Inner = R.AddGroup(QStringLiteral("Inner"), R.VH, QStringLiteral("IH"), QStringLiteral("IF"));
         delete Outer->Footer();
         delete Inner->Footer();
         R.SetRows({"1,A,x", "2,B,y"});
     },
     // At 104 the outer header and a record would fit (40 px), but both headers and
     // the record need 60: B starts page 2.
     {"PH=1@24 GH=A@44 IH=x@64 D=1@84 PF=1@148",
      "PH=2@24 GH=B@44 IH=y@64 D=2@84 PF=2@148"}},
    {"GroupKeptTogetherUnlessTallerThanAPage",
     [](TTraceReport& R) {
         R.AddGroup(QStringLiteral("Outer"), R.VG, QStringLiteral("GH"), QStringLiteral("GF"))->SetKeepTogether(true);
         R.SetRows({"1,A,x", "2,B,x", "3,B,x", "4,B,x", "5,B,x", "6,B,x", "7,B,x", "8,C,x", "9,D,x", "10,D,x"});
     },
     // B (160 px) is taller than a page's body (104 px) and starts where it is; C (60
     // px) fits at 64; D (80 px) does not fit at 124, and its header alone would.
     {"PH=1@24 GH=A@44 D=1@64 GF=1@84 GH=B@104 D=2@124 PF=2@148",
      "PH=2@24 D=3@44 D=4@64 D=5@84 D=6@104 D=7@124 PF=7@148",
      "PH=3@24 GF=27@44 GH=C@64 D=8@84 GF=8@104 PF=8@148",
      "PH=4@24 GH=D@44 D=9@64 D=10@84 GF=19@104 PF=10@148"},
     {}, {}, true},
    {"KeptGroupMeasuresItsSubDataAndInnerGroups",
     [](TTraceReport& R) {
         TKivGroup* Outer = R.AddGroup(QStringLiteral("Outer"), R.VG, QStringLiteral("GH"), QStringLiteral("GF"));
         Outer->SetKeepTogether(true);
         TKivGroup* Inner = R.AddGroup(QStringLiteral("Inner"), R.VH, QStringLiteral("IH"), QStringLiteral("IF"));
         delete Outer->Footer();
         delete Inner->Footer();
         R.AddSubData(QStringLiteral("L"), R.D, R.VN, {"2,5"});
         R.SetRows({"1,A,x", "2,B,x", "3,B,y", "4,C,z"});
     },
     // B with its line and its second inner group is 120 px, too tall to move; without
     // either it would have fitted on a fresh page. C (60 px) does not fit at 124.
     {"PH=1@24 GH=A@44 IH=x@64 D=1@84 GH=B@104 IH=x@124 PF=1@148",
      "PH=2@24 D=2@44 L=5@64 IH=y@84 D=3@104 PF=3@148",
      "PH=3@24 GH=C@44 IH=z@64 D=4@84 PF=4@148"},
     {}, {}, true},
    {"KeptGroupsCountTheirPagesAndRepeatNoHeaderTwice",
     [](TTraceReport& R) {
         TKivGroup* Group = R.AddGroup(QStringLiteral("Outer"), R.VG, QStringLiteral("GH"), QStringLiteral("GF"));
         Group->SetKeepTogether(true);
         Group->SetRestartPageNumbers(true);
         Group->Header()->SetNewPageRepeat(true);
         // The page header shows the group's page number and its page count.
         auto* Number = new TKivPageVar(&R.Form);
         Number->SetParent(R.Page);
         Number->SetUpdateLevel(R.PH->Updatelevel());
         Number->SetPerGroup(true);
         auto* Count = new TKivPageCountVar(&R.Form);
         Count->SetParent(R.Page);
         Count->SetUpdateLevel(R.PH->Updatelevel());
         Count->SetPerGroup(true);
         (new TTestLabel(&R.Form, R.PH, QStringLiteral("G")))->SetVariable(Number);
         (new TTestLabel(&R.Form, R.PH, QStringLiteral("of")))->SetVariable(Count);
         R.SetRows({"1,A,x", "2,A,x", "3,A,x", "4,A,x", "5,A,x", "6,A,x", "7,B,x", "8,B,x"});
     },
     // A's header is repeated on its second page; B (80 px) moves to a page of its own,
     // where it is not repeated above itself. The counts come from a pass that kept
     // B together: moved only in the delivered pass, B would span pages 2 and 3.
     {"PH=1@24 G=1@24 of=2@24 GH=A@44 D=1@64 D=2@84 D=3@104 D=4@124 PF=4@148",
      "PH=2@24 G=2@24 of=2@24 GH=A@44 D=5@64 D=6@84 GF=21@104 PF=6@148",
      "PH=3@24 G=1@24 of=1@24 GH=B@44 D=7@64 D=8@84 GF=15@104 PF=8@148"},
     {}, {}, true},
    {"PageNumbersRestartPerGroup",
     [](TTraceReport& R) {
         R.Page->SetTwoPass(true);
         TKivGroup* Group = R.AddGroup(QStringLiteral("Outer"), R.VG, QStringLiteral("GH"), QStringLiteral("GF"));
         Group->Header()->SetNewPage(true);
         Group->SetRestartPageNumbers(true);
         // The page header shows the group's page number and count as one number (12:
         // page 1 of 2) and a page variable that counts per group.
         R.PageNo->SetOnGetData([&R](TKivVar* Var) {
             Var->SetAsInteger(R.Page->GroupPageNumber() * 10 + R.Page->GroupPageCount());
         });
         auto* GroupPage = new TKivPageVar(&R.Form);
         GroupPage->SetParent(R.Page);
         GroupPage->SetUpdateLevel(R.PH->Updatelevel());
         GroupPage->SetPerGroup(true);
         (new TTestLabel(&R.Form, R.PH, QStringLiteral("G")))->SetVariable(GroupPage);
         R.SetRows({"1,A,x", "2,A,x", "3,A,x", "4,A,x", "5,A,x", "6,A,x", "7,A,x", "8,B,x", "9,B,x"});
     },
     // A takes two pages, B one.
     {"PH=12@24 G=1@24 GH=A@44 D=1@64 D=2@84 D=3@104 D=4@124 PF=4@148",
      "PH=22@24 G=2@24 D=5@44 D=6@64 D=7@84 GF=28@104 PF=7@148",
      "PH=11@24 G=1@24 GH=B@44 D=8@64 D=9@84 GF=17@104 PF=9@148"}},
    // --- columns ---------------------------------------------------------------------------
    {"DetailInTwoColumnsAcrossThenDown",
     [](TTraceReport& R) {
         R.D->SetColumns(2);
         R.AddGroup(QStringLiteral("Outer"), R.VG, QStringLiteral("GH"), QStringLiteral("GF"));
         R.SetRows({"1,A,x", "2,A,x", "3,A,x", "4,B,x", "5,B,x", "6,B,x", "7,B,x", "8,B,x", "9,B,x"});
     },
     // Columns 144 px wide from x 48 and 192; a footer ends the row in progress, and a
     // row that does not fit starts the next page.
     {"PH=1@24 GH=A@44 D=1@64 D=2@192,64 D=3@84 GF=6@104 GH=B@124 PF=3@148",
      "PH=2@24 D=4@44 D=5@192,44 D=6@64 D=7@192,64 D=8@84 D=9@192,84 GF=39@104 PF=9@148"}},
    {"DetailInTwoColumnsDownThenAcross",
     [](TTraceReport& R) {
         R.D->SetColumns(2);
         R.D->SetColumnOrder(coDownThenAcross);
         R.SetRecords(12);
     },
     // Five records down the first column, five down the second, then a new page.
     {"PH=1@24 D=1@44 D=2@64 D=3@84 D=4@104 D=5@124 D=6@192,44 D=7@192,64 D=8@192,84 D=9@192,104 D=10@192,124 PF=10@148",
      "PH=2@24 D=11@44 D=12@64 PF=12@148"}},
    {"HiddenRecordsTakeNoColumn",
     [](TTraceReport& R) {
         R.D->SetColumns(3);
         R.D->SetOnPrintWhen([&R](TKivBand*, bool& Result) { Result = R.VN->AsInteger() != 2; });
         R.SetRecords(5);
     },
     {"PH=1@24 D=1@44 D=3@144,44 D=4@240,44 D=5@64 PF=5@148"}},

    // --- sub-data bands ----------------------------------------------------------------------
    {"SubDataPrintsTheRecordsOfEachMaster",
     [](TTraceReport& R) {
         const auto Lines = R.AddSubData(QStringLiteral("L"), R.D, R.VN, {"1,5", "1,7", "3,1", "4,2"});
         R.AddDataHeadAndFoot(Lines, QStringLiteral("LH"), QStringLiteral("LF"));
         TTraceReport::LabelOf(R.AddReportFooter())->SetTotal(Lines.Total, R.Page->Foot()->Updatelevel());
         R.SetRecords(3);
     },
     // Record 2 has no lines: no header, line or footer. The data header sees the first
     // line, the data footer totals the lines of its record, the report footer all
     // lines printed (record 4's line is never reached).
     {"PH=1@24 D=1@44 LH=5@64 L=5@84 L=7@104 LF=12@124 PF=1@148",
      "PH=2@24 D=2@44 D=3@64 LH=1@84 L=1@104 LF=1@124 PF=3@148",
      "PH=3@24 RF=13@44 PF=3@148"},
     {},
     // A second run starts every master's lines afresh and prints the same.
     [](TTraceReport& R) {
         EXPECT_EQ(R.Run(), (TTrace{"PH=1@24 D=1@44 LH=5@64 L=5@84 L=7@104 LF=12@124 PF=1@148",
                                    "PH=2@24 D=2@44 D=3@64 LH=1@84 L=1@104 LF=1@124 PF=3@148",
                                    "PH=3@24 RF=13@44 PF=3@148"}));
     }},
    {"SubDataRecordsCrossAPageBreakUnderTheirRepeatedHeader",
     [](TTraceReport& R) {
         const auto Lines = R.AddSubData(QStringLiteral("L"), R.D, R.VN, {"1,1", "1,2", "1,3", "1,4", "1,5", "1,6"});
         R.AddDataHeadAndFoot(Lines, QStringLiteral("LH"), QStringLiteral("LF"))->SetNewPageRepeat(true);
         R.SetRecords(1);
     },
     // Line 4 starts page 2 below the repeated data header, which shows the line in
     // progress; the footer of page 1 shows the master record, the total all six lines.
     {"PH=1@24 D=1@44 LH=1@64 L=1@84 L=2@104 L=3@124 PF=1@148",
      "PH=2@24 LH=4@44 L=4@64 L=5@84 L=6@104 LF=21@124 PF=1@148"}},
    {"NestedSubDataBands",
     [](TTraceReport& R) {
         const auto Orders = R.AddSubData(QStringLiteral("O"), R.D, R.VN, {"1,10", "1,11", "2,20"});
         const auto Lines = R.AddSubData(QStringLiteral("L"), Orders.Band, Orders.V, {"10,1", "10,2", "11,3", "20,4", "12,9"});
         TTraceReport::LabelOf(R.AddReportFooter())->SetTotal(Lines.Total, R.Page->Foot()->Updatelevel());
         R.SetRecords(2);
     },
     // The lines of each order under it, the orders under their master; the report
     // footer totals the lines at the innermost level.
     {"PH=1@24 D=1@44 O=10@64 L=1@84 L=2@104 O=11@124 PF=1@148",
      "PH=2@24 L=3@44 D=2@64 O=20@84 L=4@104 RF=10@124 PF=2@148"}},
    {"SubDataUnderARepeatedHeaderRepeatsItsRecords",
     [](TTraceReport& R) {
         TKivBand* Header = R.AddGroup(QStringLiteral("Outer"), R.VG, QStringLiteral("GH"), QStringLiteral("GF"))->Header();
         Header->SetNewPageRepeat(true);
         const auto Notes = R.AddSubData(QStringLiteral("X"), Header, R.VN, {"0,1", "0,2"});
         Notes.Band->SetOnDataFilter(nullptr);
         Notes.Band->SetNewPageRepeat(true);
         TTraceReport::LabelOf(R.AddReportFooter())->SetTotal(Notes.Total, R.Page->Foot()->Updatelevel());
         R.SetRecords(7);
     },
     // Every page repeats the header with all its records; the report footer counts
     // them once.
     {"PH=1@24 GH=A@44 X=1@64 X=2@84 D=1@104 D=2@124 PF=2@148",
      "PH=2@24 GH=A@44 X=1@64 X=2@84 D=3@104 D=4@124 PF=4@148",
      "PH=3@24 GH=A@44 X=1@64 X=2@84 D=5@104 D=6@124 PF=6@148",
      "PH=4@24 GH=A@44 X=1@64 X=2@84 D=7@104 GF=28@124 PF=7@148",
      "PH=5@24 RF=3@44 PF=7@148"}},
    {"SubDataThatClosesItsDatasetOpensItAgainForTheNextMaster",
     [](TTraceReport& R) {
         R.AddSubData(QStringLiteral("L"), R.D, R.VN, {"1,5", "2,7"}).Band->SetCloseDataSet(true);
         R.SetRecords(2);
     },
     {"PH=1@24 D=1@44 L=5@64 D=2@84 L=7@104 PF=2@148"}},
    {"SubDataRecordsFromItsOwnHandlers",
     [](TTraceReport& R) {
         auto* Counted = R.NewBand<TKivSubDataBand>(QStringLiteral("C"), 20, false, R.D);
         auto Left = std::make_shared<int>(0);
         Counted->SetOnDataStart([Left](TObject*) { *Left = 2; });
         Counted->SetOnDataSkip([Left](TObject* Sender) {
             static_cast<TKivSubDataBand*>(Sender)->SetDataIsFinished(--*Left == 0);
         });
         R.SetRecords(2);
     },
     // Two records per master, started afresh for each.
     {"PH=1@24 D=1@44 C@64 C@84 D=2@104 C@124 PF=2@148",
      "PH=2@24 C@44 PF=2@148"}},
    {"SubDataWithoutDataOrFilterAcceptancePrintsNothing",
     [](TTraceReport& R) {
         // No data source and no OnDataStart; and a filter that never accepts.
         R.NewBand<TKivSubDataBand>(QStringLiteral("X"), 20, false, R.D);
         const auto Lines = R.AddSubData(QStringLiteral("L"), R.D, R.VN, {"1,5", "2,7"});
         R.AddDataHeadAndFoot(Lines, QStringLiteral("LH"), QStringLiteral("LF"));
         Lines.Band->SetOnDataFilter([](TObject*, bool&) {});
         R.SetRecords(2);
     },
     {"PH=1@24 D=1@44 D=2@64 PF=2@148"}},
    {"SubDataSingleRecordPrintsWhereItsDatasetStands",
     [](TTraceReport& R) {
         const auto Lines = R.AddSubData(QStringLiteral("L"), R.D, R.VN, {"1,5", "2,7"});
         Lines.Band->SetOnDataFilter(nullptr);
         Lines.Band->SetDataRange(drSingleRecord);
         Lines.Band->SetOnAfterDataSkip([&R](TKivSubDataBand* B) {
             R.Events << QStringLiteral("line %1").arg(B->DataSet()->FieldByName(QStringLiteral("V"))->AsInteger());
         });
         R.SetRecords(2);
     },
     // Once per master, at the first record, which it never moves from.
     {"PH=1@24 D=1@44 L=5@64 D=2@84 L=5@104 PF=2@148"},
     {"before pass=1 count=0", "line 5", "line 5", "after pass=1"}},

    // --- groups ----------------------------------------------------------------------------
    {"GroupHeaderWithNewPage",
     [](TTraceReport& R) {
         R.AddGroup(QStringLiteral("Outer"), R.VG, QStringLiteral("GH"), QStringLiteral("GF"))->Header()->SetNewPage(true);
         R.SetRows({"1,A,x", "2,A,x", "3,B,x", "4,B,x"});
     },
     // The first header is the first band of the pass and keeps page 1; group B starts
     // page 2 after A's footer; the footer of page 1 shows record 2, reversed.
     {"PH=1@24 GH=A@44 D=1@64 D=2@84 GF=3@104 PF=2@148",
      "PH=2@24 GH=B@44 D=3@64 D=4@84 GF=7@104 PF=4@148"}},
    {"GroupHeaderRepeatsUnderThePageHeader",
     [](TTraceReport& R) {
         R.AddGroup(QStringLiteral("Outer"), R.VG, QStringLiteral("GH"), QStringLiteral("GF"))->Header()->SetNewPageRepeat(true);
         R.SetRows({"1,A,x", "2,A,x", "3,A,x", "4,A,x", "5,A,x", "6,A,x", "7,A,x", "8,B,x"});
     },
     // Page 2 repeats A's header; group B's header does not fit at 144 and is the band
     // being printed on page 3, so it is printed once, not repeated as well.
     {"PH=1@24 GH=A@44 D=1@64 D=2@84 D=3@104 D=4@124 PF=4@148",
      "PH=2@24 GH=A@44 D=5@64 D=6@84 D=7@104 GF=28@124 PF=7@148",
      "PH=3@24 GH=B@44 D=8@64 GF=8@84 PF=8@148"}},
    {"RepeatsInTwoPassesCountTotalsOnce",
     [](TTraceReport& R) {
         R.Page->SetTwoPass(true);
         R.AddGroup(QStringLiteral("Outer"), R.VG, QStringLiteral("GH"), QStringLiteral("GF"))->Header()->SetNewPageRepeat(true);
         R.AddReportFooter();
         R.SetRows({"1,A,x", "2,A,x", "3,A,x", "4,A,x", "5,A,x", "6,A,x", "7,A,x", "8,B,x"});
     },
     // As above in the second pass; the report footer sums 1..8 once.
     {"PH=1@24 GH=A@44 D=1@64 D=2@84 D=3@104 D=4@124 PF=4@148",
      "PH=2@24 GH=A@44 D=5@64 D=6@84 D=7@104 GF=28@124 PF=7@148",
      "PH=3@24 GH=B@44 D=8@64 GF=8@84 RF=36@104 PF=8@148"}},
    {"RepeatedGroupHeaderDoesNotCountAsAGroup",
     [](TTraceReport& R) {
         TKivGroup* Group = R.AddGroup(QStringLiteral("Outer"), R.VG, QStringLiteral("GH"), QStringLiteral("GF"));
         Group->Header()->SetNewPageRepeat(true);
         // A total that advances with the group header: the sum of each group's first N.
         auto* FirstN = new TKivTotalvar(&R.Form);
         FirstN->SetVariable(R.VN);
         FirstN->SetParent(R.Page);
         FirstN->SetUpdateLevel(Group->Header()->Updatelevel());
         TKivBand* RF = R.AddReportFooter();
         TTraceReport::LabelOf(RF)->SetTotal(FirstN, RF->Updatelevel());
         R.SetRows({"1,A,x", "2,A,x", "3,A,x", "4,A,x", "5,A,x", "6,A,x", "7,A,x", "8,B,x"});
     },
     // Groups A and B start at records 1 and 8: 9. The repeat of A's header on page 2
     // (at record 5) prints it again but starts no group.
     {"PH=1@24 GH=A@44 D=1@64 D=2@84 D=3@104 D=4@124 PF=4@148",
      "PH=2@24 GH=A@44 D=5@64 D=6@84 D=7@104 GF=28@124 PF=7@148",
      "PH=3@24 GH=B@44 D=8@64 GF=8@84 RF=9@104 PF=8@148"}},
    {"NestedGroupsBreakAtEachLevel",
     [](TTraceReport& R) {
         R.AddGroup(QStringLiteral("Outer"), R.VG, QStringLiteral("GH"), QStringLiteral("GF"))->Header()->SetNewPage(true);
         TKivGroup* Inner = R.AddGroup(QStringLiteral("Inner"), R.VH, QStringLiteral("HH"), QStringLiteral("HF"));
         Inner->Header()->SetNewPage(true);
         Inner->SetOnCheckBroken([&R](TObject*) { R.Events << QStringLiteral("check inner at N=%1").arg(R.VN->AsInteger()); });
         R.SetRows({"1,A,x", "2,A,y", "3,B,y"});
     },
     // Record 2 breaks the inner group only: its footer and header, and the inner header
     // starts page 2. Record 3 breaks the outer group: both footers; only the outer
     // header may start a page. The inner check is not asked when the outer one broke.
     {"PH=1@24 GH=A@44 HH=x@64 D=1@84 HF=1@104 PF=1@148",
      "PH=2@24 HH=y@44 D=2@64 HF=2@84 GF=3@104 PF=2@148",
      "PH=3@24 GH=B@44 HH=y@64 D=3@84 HF=3@104 GF=3@124 PF=3@148"},
     {"before pass=1 count=0", "check inner at N=2", "after pass=1"}},
    {"NestedGroupsWithGroupPageBreaks",
     [](TTraceReport& R) {
         R.Page->SetGroupPageBreaks(true);
         R.AddGroup(QStringLiteral("Outer"), R.VG, QStringLiteral("GH"), QStringLiteral("GF"))->Header()->SetNewPage(true);
         R.AddGroup(QStringLiteral("Inner"), R.VH, QStringLiteral("HH"), QStringLiteral("HF"))->Header()->SetNewPage(true);
         R.SetRows({"1,A,x", "2,A,y", "3,B,y"});
     },
     // Every inner header keeps its own break, also right after the outer header.
     {"PH=1@24 GH=A@44 PF=1@148",
      "PH=2@24 HH=x@44 D=1@64 HF=1@84 PF=1@148",
      "PH=3@24 HH=y@44 D=2@64 HF=2@84 GF=3@104 PF=2@148",
      "PH=4@24 GH=B@44 PF=2@148",
      "PH=5@24 HH=y@44 D=3@64 HF=3@84 GF=3@104 PF=3@148"}},
    {"GroupWithoutHeaderOrFooter",
     [](TTraceReport& R) {
         R.AddGroup(QStringLiteral("Outer"), R.VG, QStringLiteral("GH"), QStringLiteral("GF"))->DeleteBands();
         R.SetRows({"1,A,x", "2,B,x"});
     },
     // The break between A and B has nothing to print.
     {"PH=1@24 D=1@44 D=2@64 PF=2@148"}},

    // --- repeats, data and output types ---------------------------------------------------
    {"StretchingBandTallerThanTheSpaceUnderTheRepeatsFlowsOn",
     [](TTraceReport& R) {
         TKivGroup* Group = R.AddGroup(QStringLiteral("Outer"), R.VG, QStringLiteral("GH"), QStringLiteral("GF"));
         Group->Header()->SetNewPageRepeat(true);
         TTraceReport::Resize(Group->Header(), 60);
         delete Group->Footer();
         R.D->SetStretch(true);
         R.D->SetHeight(60);
         TTraceReport::LabelOf(R.D)->SetLines(6, 20);
         R.SetRecords(1);
     },
     // Header and repeated group header leave 44 px (104..148) for the 60 px band: it
     // does not start on page 1, and on every later page two of its lines fit at the
     // top. The lines make progress, so the band goes on until all six are printed.
     {"PH=1@24 GH=A@44 PF=0@148",
      "PH=2@24 GH=A@44 D=1.1@104 D=1.2@124 PF=1@148",
      "PH=3@24 GH=A@44 D=1.3@104 D=1.4@124 PF=1@148",
      "PH=4@24 GH=A@44 D=1.5@104 D=1.6@124 PF=1@148"}},
    {"DetailRepeatsOnlyWhileRecordsPrint",
     [](TTraceReport& R) {
         R.D->SetNewPageRepeat(true);
         R.AddGroup(QStringLiteral("Outer"), R.VG, QStringLiteral("GH"), QStringLiteral("GF"));
         R.AddReportFooter();
         R.SetRows({"1,A,x", "2,A,x", "3,A,x", "4,A,x", "5,B,x"});
     },
     // A's footer does not fit at 144: page 2 repeats the detail (still showing record
     // 4) above it. The report footer breaks page 2 after the records have ended: no
     // detail repeat then.
     {"PH=1@24 GH=A@44 D=1@64 D=2@84 D=3@104 D=4@124 PF=4@148",
      "PH=2@24 D=4@44 GF=10@64 GH=B@84 D=5@104 GF=5@124 PF=5@148",
      "PH=3@24 RF=15@44 PF=5@148"}},
    {"DataFilterSkipsRecords",
     [](TTraceReport& R) {
         R.Page->SetOnDataFilter([&R](TObject*, bool& Result) { Result = R.Data->FindField(QStringLiteral("N"))->AsInteger() % 2 == 0; });
         R.SetRecords(6);
     },
     {"PH=1@24 D=2@44 D=4@64 D=6@84 PF=6@148"}},
    {"SingleRecordPrintsTheCurrentRecordOnce",
     [](TTraceReport& R) {
         R.Page->SetDataRange(drSingleRecord);
         R.SetRecords(5);
         R.Data->Open();
         R.Data->Next();
         R.Data->Next();
     },
     {"PH=1@24 D=3@44 PF=3@148"}},
    {"SingleRecordRejectedByTheFilterIsNoData",
     [](TTraceReport& R) {
         R.Page->SetDataRange(drSingleRecord);
         R.Page->SetOnDataFilter([](TObject*, bool&) {});
         R.SetRecords(5);
         R.Data->Open();
     },
     {"PH=1@24 PF=0@148"},
     {"before pass=1 count=0", "no data", "after pass=1"}},
    {"RichTextWritesTheBandsInOneFlow",
     [](TTraceReport& R) {
         static QTemporaryDir Dir;
         R.Page->SetOutputType(otRichText);
         R.Page->SetTwoPass(true);
         R.Page->SetRtfFile(Dir.filePath(QStringLiteral("run.rtf")));
         QFile::remove(R.Page->RtfFile());
         R.SetRecords(7);
     },
     // No page file and no page breaks: one pass writes every band in order.
     NothingDelivered,
     {"before pass=1 count=0", "after pass=1"},
     [](TTraceReport& R) {
         QFile File(R.Page->RtfFile());
         ASSERT_TRUE(File.open(QIODevice::ReadOnly));
         static const QRegularExpression Text(QStringLiteral("[A-Z]+=\\d+"));
         QStringList Texts;
         for (auto It = Text.globalMatch(QString::fromLatin1(File.readAll())); It.hasNext();)
             Texts << It.next().captured();
         EXPECT_EQ(Texts.join(QLatin1Char(' ')), QStringLiteral("PH=1 D=1 D=2 D=3 D=4 D=5 D=6 D=7 PF=7"));
     }},
    // --- report bands, passes, overlays, border -------------------------------------------
    {"TwoPassesKnowThePageCount",
     [](TTraceReport& R) { R.Page->SetTwoPass(true); R.SetRecords(12); },
     // The first pass counts three pages; the second records them.
     {"PH=1@24 D=1@44 D=2@64 D=3@84 D=4@104 D=5@124 PF=5@148",
      "PH=2@24 D=6@44 D=7@64 D=8@84 D=9@104 D=10@124 PF=10@148",
      "PH=3@24 D=11@44 D=12@64 PF=12@148"},
     {"before pass=1 count=0", "after pass=1", "before pass=2 count=3", "after pass=2"}},
    {"ReportHeaderStandsAloneOnItsPage",
     [](TTraceReport& R) { R.AddReportHeader(); R.SetRecords(3); },
     // No page footer under the report header (it sees the first record), no header on
     // its page; the records start page 2.
     {"RH=1@24",
      "PH=2@24 D=1@44 D=2@64 D=3@84 PF=3@148"}},
    {"InvisibleReportHeaderLeavesNoPage",
     [](TTraceReport& R) { R.AddReportHeader()->SetVisible(false); R.SetRecords(3); },
     {"PH=1@24 D=1@44 D=2@64 D=3@84 PF=3@148"}},
    {"OmitLastPageFooter",
     [](TTraceReport& R) { R.Page->SetOmitLastPgFt(true); R.SetRecords(7); },
     {"PH=1@24 D=1@44 D=2@64 D=3@84 D=4@104 D=5@124 PF=5@148",
      "PH=2@24 D=6@44 D=7@64"}},
    {"OverlaysFirstAndLast",
     [](TTraceReport& R) {
         R.AddReportHeader();
         R.AddOverlay(QStringLiteral("OF"), true, 100);
         R.AddOverlay(QStringLiteral("OL"), false, 50);
         R.SetRecords(7);
     },
     // First overlays go before the page header, the others after the page footer; the
     // report header's page has none.
     {"RH=1@24",
      "OF@124 PH=2@24 D=1@44 D=2@64 D=3@84 D=4@104 D=5@124 PF=5@148 OL@74",
      "OF@124 PH=3@24 D=6@44 D=7@64 PF=7@148 OL@74"}},
    {"BorderOnEveryPage",
     [](TTraceReport& R) {
         R.Page->SetBorderType(btSingle);
         R.AddReportHeader();
         R.SetRecords(7);
     },
     // The printable area (48, 24) 287 x 144 framed one pixel wide, right and bottom
     // edges on its last column and row; drawn before anything else on each page.
     {"fill[48,24,336,169] RH=1@24",
      "fill[48,24,336,169] PH=2@24 D=1@44 D=2@64 D=3@84 D=4@104 D=5@124 PF=5@148",
      "fill[48,24,336,169] PH=3@24 D=6@44 D=7@64 PF=7@148"}},

    // --- page range, abort, cancel, no data -----------------------------------------------
    {"PageRangeThreeToFour",
     [](TTraceReport& R) {
         R.Page->PageSetup()->SetRangeStart(3);
         R.Page->PageSetup()->SetRangeEnd(4);
         R.D->SetOnAfterPrint([&R](TKivBand*) { R.LastDetail = R.VN->AsInteger(); });
         R.SetRecords(30);
     },
     // Pages 1 and 2 are laid out but not drawn; generation stops during page 5, after
     // record 21, without the closing bands.
     {"PH=3@24 D=11@44 D=12@64 D=13@84 D=14@104 D=15@124 PF=15@148",
      "PH=4@24 D=16@44 D=17@64 D=18@84 D=19@104 D=20@124 PF=20@148"},
     {},
     [](TTraceReport& R) { EXPECT_EQ(R.LastDetail, 21); }},
    {"PageRangeThroughAStretchingBand",
     [](TTraceReport& R) {
         R.D->SetStretch(true);
         TTraceReport::LabelOf(R.D)->SetLines(3, 20);
         R.Page->PageSetup()->SetRangeStart(2);
         R.Page->PageSetup()->SetRangeEnd(3);
         R.SetRecords(6);
     },
     // Three-line records flow over four pages (records 2 and 4 split); page 1 is laid
     // out without drawing, page 4 stops the run.
     {"PH=2@24 D=2.3@44 D=3.1@64 D=3.2@84 D=3.3@104 D=4.1@124 PF=4@148",
      "PH=3@24 D=4.2@44 D=4.3@64 D=5.1@84 D=5.2@104 D=5.3@124 PF=5@148"}},
    {"PageRangeFromPageTwoAfterTheReportHeader",
     [](TTraceReport& R) {
         R.AddReportHeader();
         R.Page->PageSetup()->SetRangeStart(2);
         R.SetRecords(7);
     },
     // The report header's page is outside the range: the file starts with page 2,
     // not with an empty page.
     {"PH=2@24 D=1@44 D=2@64 D=3@84 D=4@104 D=5@124 PF=5@148",
      "PH=3@24 D=6@44 D=7@64 PF=7@148"}},
    {"PageRangeFromPageThreeAfterTheReportHeader",
     [](TTraceReport& R) {
         R.AddReportHeader();
         R.Page->PageSetup()->SetRangeStart(3);
         R.SetRecords(12);
     },
     {"PH=3@24 D=6@44 D=7@64 D=8@84 D=9@104 D=10@124 PF=10@148",
      "PH=4@24 D=11@44 D=12@64 PF=12@148"}},
    {"AbortFromABandEvent",
     [](TTraceReport& R) { R.AddReportFooter(); R.StopAfterRecord(3, false); R.SetRecords(12); },
     // Generation stops after record 3; no page footer or report footer; the page file
     // is delivered.
     {"PH=1@24 D=1@44 D=2@64 D=3@84"}},
    {"CancelFromABandEventDiscardsTheReport",
     [](TTraceReport& R) { R.StopAfterRecord(3, true); R.SetRecords(12); },
     NothingDelivered,
     {"before pass=1 count=0", "after pass=1"}},
    {"CancelLeavesNoFileBehind",
     [](TTraceReport& R) {
         static QTemporaryDir Dir;
         R.Page->PageSetup()->SetDestination(destFile);
         R.Page->SetZelFileName(Dir.filePath(QStringLiteral("cancelled.zel")));
         R.StopAfterRecord(3, true);
         R.SetRecords(12);
     },
     NothingDelivered,
     {"before pass=1 count=0", "after pass=1"},
     [](TTraceReport& R) { EXPECT_TRUE(QDir(QFileInfo(R.Page->ZelFileName()).path()).isEmpty()); }},
    {"CancelInTheStatusWindowDuringTheFirstOfTwoPasses",
     [](TTraceReport& R) {
         R.Page->SetTwoPass(true);
         R.SetStatusWindows([&R](TKivPage& P, TKivStatus Stat) {
             if (Stat == ssGenerating && P.PageNumber() == 2) {
                 R.Report->SetCancelPrintJob(true);
                 R.Report->AbortReport();
             }
         });
         R.SetRecords(12);
     },
     // The first pass is aborted on page 2 and no second pass runs: the pass count is
     // reached before OnAfterPrint fires.
     NothingDelivered,
     {"before pass=1 count=0", "after pass=2"}},
    {"ClosingThePreviewStopsTheRun",
     [](TTraceReport& R) {
         SetPreviewWindowFactory([&R] {
             R.Preview = std::make_unique<TFakePreview>();
             return R.Preview.get();
         });
         R.Page->SetOnUpdateStatus([&R](TKivPage*, TKivStatus) { ++R.StatusCalls; });
         R.D->SetOnAfterPrint([&R](TKivBand*) {
             if (R.VN->AsInteger() == 3 && R.Preview->Close)
                 R.Preview->Close();
         });
         R.AddReportFooter();
         R.SetRecords(12);
     },
     // The window has the page file, so nothing reaches the headless receiver.
     NothingDelivered,
     {},
     // The window keeps what was recorded up to record 3: no footers. Closing it does
     // not take the application's status handler away for good.
     [](TTraceReport& R) {
         ASSERT_TRUE(R.Preview);
         EXPECT_EQ(R.Preview->Started, 1);
         EXPECT_FALSE(R.Preview->Close);
         ASSERT_TRUE(R.Preview->Finished);
         EXPECT_EQ(TraceFile(*R.Preview->Finished), (TTrace{"PH=1@24 D=1@44 D=2@64 D=3@84"}));
         EXPECT_TRUE(R.Page->OnUpdateStatus());
     }},
    {"NoDataQuit",
     [](TTraceReport& R) { R.Page->SetNoDataQuit(true); R.AddReportHeader(); R.SetRecords(0); },
     NothingDelivered,
     {"before pass=1 count=0", "no data", "after pass=1"}},
    {"NoDataStillPrintsTheReportBands",
     [](TTraceReport& R) {
         R.AddReportHeader();
         R.AddGroup(QStringLiteral("Outer"), R.VG, QStringLiteral("GH"), QStringLiteral("GF"));
         R.AddReportFooter();
         R.SetRecords(0);
     },
     // Report header, group header and footer, report footer and the last page footer,
     // once each, with the variables' empty values.
     {"RH=0@24",
      "PH=2@24 GH=@44 GF=0@64 RF=0@84 PF=0@148"},
     {"before pass=1 count=0", "no data", "after pass=1"}},

    // --- missing bands, breaks inside repeats, failures ------------------------------------
    {"PageWithoutPageHeaderAndFooter",
     [](TTraceReport& R) {
         delete R.PH;
         delete R.PF;
         R.SetRecords(8);
     },
     // Nothing is reserved for a footer: seven 20 px records from 24 to 164.
     {"D=1@24 D=2@44 D=3@64 D=4@84 D=5@104 D=6@124 D=7@144",
      "D=8@24"}},
    {"PageBreakDuringRepeatsKeepsFooterHeaderAndOverlays",
     [](TTraceReport& R) {
         TKivGroup* Group = R.AddGroup(QStringLiteral("Outer"), R.VG, QStringLiteral("GH"), QStringLiteral("GF"));
         Group->Header()->SetNewPageRepeat(true);
         delete Group->Footer();
         // A "continued" band under the repeated header, printed only as a repeat.
         auto* Continued = R.NewBand<TKivSubBand>(QStringLiteral("GC"), 100, false, Group->Header());
         Continued->SetNewPageRepeat(true);
         Continued->SetOnPrintWhen([](TKivBand* Band, bool& Result) { Result = Band->Continued(); });
         R.AddOverlay(QStringLiteral("OF"), true, 2);
         R.AddOverlay(QStringLiteral("OL"), false, 50);
         R.SetRecords(5);
     },
     // Page 2 repeats the header at 44; the 100 px continuation does not fit at 64 and
     // breaks the page inside the repeats: page 2 still gets its footer and last
     // overlay, page 3 its first overlay and header before the continuation. Record 5
     // then has 4 px left below the top content of page 3 and prints there.
     {"OF@26 PH=1@24 GH=A@44 D=1@64 D=2@84 D=3@104 D=4@124 PF=4@148 OL@74",
      "OF@26 PH=2@24 GH=A@44 PF=4@148 OL@74",
      "OF@26 PH=3@24 GC@44 D=5@144 PF=5@148 OL@74"}},
    {"ErrorMovingToTheNextRecordFailsTheRun",
     [](TTraceReport& R) {
         R.Page->SetOnDataSkip([&R, Calls = 0](TObject*) mutable {
             if (++Calls == 2)
                 throw EDatabaseError(QStringLiteral("cursor lost"));
             R.Data->Next();
             R.Page->SetDataIsFinished(R.Data->Eof());
         });
         R.SetRecords(5);
         try {
             EXPECT_EQ(R.Run(), NothingDelivered);
         } catch (const EDatabaseError& E) {
             R.FirstRunError = E.Message();
         }
         R.FirstRunPrinting = R.Report->Printing();
         // The pass was abandoned: no closing bands, no AfterPrint, nothing for
         // HandleException.
         EXPECT_EQ(R.Events, QStringList{"before pass=1 count=0"});
         R.Events.clear();
     },
     // The move after record 2 failed in the first run; the handler works in the second.
     {"PH=1@24 D=1@44 D=2@64 D=3@84 D=4@104 D=5@124 PF=5@148"},
     {"before pass=1 count=0", "after pass=1"},
     [](TTraceReport& R) {
         EXPECT_FALSE(R.FirstRunPrinting);
         EXPECT_EQ(R.FirstRunError, QStringLiteral("cursor lost"));
     }},
    {"FailureAtThePassStartLeavesNoRunBehind",
     [](TTraceReport& R) {
         R.Page->SetTwoPass(true);
         R.SetRecords(7);
         SetReportStatusWindowFactory([](TKivReport&) -> std::unique_ptr<TReportStatusWindow> {
             throw EInvalidOperation(QStringLiteral("no status window"));
         });
         try {
             R.Run();
         } catch (const std::exception& E) {
             R.FirstRunError = QString::fromUtf8(E.what());
         }
         R.FirstRunPrinting = R.Report->Printing();
         SetReportStatusWindowFactory({});
         R.Events.clear();
     },
     // The first pass fails before its document begins; the error reaches the caller,
     // and the second run, without the failing window, runs as if the first had not.
     {"PH=1@24 D=1@44 D=2@64 D=3@84 D=4@104 D=5@124 PF=5@148",
      "PH=2@24 D=6@44 D=7@64 PF=7@148"},
     {"before pass=1 count=0", "after pass=1", "before pass=2 count=2", "after pass=2"},
     [](TTraceReport& R) {
         EXPECT_FALSE(R.FirstRunPrinting);
         EXPECT_EQ(R.FirstRunError, QStringLiteral("no status window"));
     }},
    {"StatusHandlersSurviveAStatusWindow",
     [](TTraceReport& R) {
         R.Page->SetTwoPass(true);
         R.Page->SetOnUpdateStatus([&R](TKivPage*, TKivStatus) { ++R.StatusCalls; });
         R.Page->SetOnUpdate([&R](TObject*) { ++R.UpdateCalls; });
         R.SetStatusWindows([&R](TKivPage&, TKivStatus) { ++R.WindowStatuses; });
         R.SetRecords(7);
     },
     {"PH=1@24 D=1@44 D=2@64 D=3@84 D=4@104 D=5@124 PF=5@148",
      "PH=2@24 D=6@44 D=7@64 PF=7@148"},
     {},
     [](TTraceReport& R) {
         EXPECT_GT(R.WindowStatuses, 0);
         ASSERT_TRUE(R.Page->OnUpdateStatus());
         ASSERT_TRUE(R.Page->OnUpdate());
         const int Status = R.StatusCalls, Update = R.UpdateCalls;
         R.Page->OnUpdateStatus()(R.Page, ssBegin);
         R.Page->OnUpdate()(R.Page);
         EXPECT_EQ(R.StatusCalls, Status + 1);
         EXPECT_EQ(R.UpdateCalls, Update + 1);
     }},
    {"FileDestination",
     [](TTraceReport& R) {
         static QTemporaryDir Dir;
         R.Page->PageSetup()->SetDestination(destFile);
         R.Page->SetZelFileName(Dir.filePath(QStringLiteral("run.zel")));
         QFile::remove(R.Page->ZelFileName());
         R.SetRecords(7);
     },
     {"PH=1@24 D=1@44 D=2@64 D=3@84 D=4@104 D=5@124 PF=5@148",
      "PH=2@24 D=6@44 D=7@64 PF=7@148"}},
};
// clang-format on

void PrintTo(const TScenario& Scenario, std::ostream* Os)
{
    *Os << Scenario.Name;
}

class RunTrace : public ::testing::TestWithParam<TScenario> {};

TEST_P(RunTrace, PagesAsWorkedOut)
{
    const TScenario& Scenario = GetParam();
    TTraceReport R;
    Scenario.Setup(R);
    EXPECT_EQ(R.Run(), Scenario.Pages);
    EXPECT_FALSE(R.Report->Printing());
    std::vector<std::string> Events;
    for (const QString& Event : R.Events)
        if (!Scenario.Events.empty() || Event.startsWith(QLatin1String("error:")))
            Events.push_back(Event.toStdString());
    EXPECT_EQ(Events, Scenario.Events);
    if (Scenario.Check)
        Scenario.Check(R);
    if (Scenario.RunTwice) {
        EXPECT_EQ(R.Run(), Scenario.Pages) << "second run";
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, RunTrace, ::testing::ValuesIn(Scenarios),
                         [](const ::testing::TestParamInfo<TScenario>& Info) { return std::string(Info.param.Name); });

} // namespace

namespace {

// --- Recovery from errors inside a run ------------------------------------------------
//
// Each case builds a report whose handlers raise while `Fail` is set. The failed run
// must leave the definition as it was (no band marked continued, every NewPage flag
// kept), and the run after it must come out as a clean run of the same report.

struct TRecoveryCase {
    const char* Name;
    std::function<void(TTraceReport& R, const bool& Fail)> Setup;
    /// What the failed run's error says.
    const char* Says;
};

/// Raises from a band event while `Fail` is set and `When` holds.
TKivBandPrintEvent RaiseWhen(const bool& Fail, std::function<bool(TKivBand*)> When)
{
    return [&Fail, When = std::move(When)](TKivBand* Band) {
        if (Fail && When(Band))
            throw Exception(QStringLiteral("band failed"));
    };
}

const TRecoveryCase RecoveryCases[] = {
    {"RepeatedGroupHeaderThatRaisesOnItsRepeat",
     [](TTraceReport& R, const bool& Fail) {
         TKivBand* Header = R.AddGroup(QStringLiteral("Outer"), R.VG, QStringLiteral("GH"), QStringLiteral("GF"))->Header();
         Header->SetNewPageRepeat(true);
         Header->SetOnBeforePrint(RaiseWhen(Fail, [](TKivBand* Band) { return Band->Continued(); }));
         R.AddReportFooter();
         R.SetRows({"1,A,x", "2,A,x", "3,A,x", "4,A,x", "5,A,x", "6,A,x", "7,A,x", "8,B,x"});
     },
     "band failed"},
    {"InnerGroupHeaderThatRaisesWhileItsNewPageIsHeld",
     [](TTraceReport& R, const bool& Fail) {
         R.AddGroup(QStringLiteral("Outer"), R.VG, QStringLiteral("GH"), QStringLiteral("GF"));
         TKivBand* Inner = R.AddGroup(QStringLiteral("Inner"), R.VH, QStringLiteral("IH"), QStringLiteral("IF"))->Header();
         Inner->SetNewPage(true);
         Inner->SetOnBeforePrint(RaiseWhen(Fail, [&R](TKivBand*) { return R.VN->AsInteger() == 2; }));
         R.SetRows({"1,A,x", "2,B,x", "3,B,y"});
     },
     "band failed"},
    {"PageHeaderThatRaisesDuringABreak",
     [](TTraceReport& R, const bool& Fail) {
         R.PH->SetOnBeforePrint(RaiseWhen(Fail, [&R](TKivBand*) { return R.Page->PageNumber() == 5; }));
         R.AddReportFooter();
         R.SetRecords(30);
     },
     "band failed"},
    {"PageRangeAfterTheLastPage",
     [](TTraceReport& R, const bool& Fail) {
         // Three pages; a range from page 9 while failing.
         R.Page->PageSetup()->SetRangeStart(Fail ? 9 : 0);
         R.Report->SetOnBeforePrint([&R, &Fail](TKivReport*) { R.Page->PageSetup()->SetRangeStart(Fail ? 9 : 0); });
         R.SetRecords(12);
     },
     "no pages in the range"},
    {"MarginsThatLeaveNoPrintableHeight",
     [](TTraceReport& R, const bool& Fail) {
         R.Report->SetOnBeforePrint([&R, &Fail](TKivReport*) { R.Page->PageSetup()->SetTopMargin(Fail ? 1.8 : 0.25); });
         R.SetRecords(7);
     },
     "The margins leave no printable height: the page is 2 in high, the top margin 1.8 in and the bottom margin "
     "0.25 in"},
};

class RunRecovery : public ::testing::TestWithParam<TRecoveryCase> {};

TEST_P(RunRecovery, FailedRunLeavesTheReportAsACleanRunFindsIt)
{
    const TRecoveryCase& Case = GetParam();
    const bool Off = false;
    TTraceReport Clean;
    Case.Setup(Clean, Off);
    const TTrace CleanPages = Clean.Run();
    ASSERT_NE(CleanPages, NothingDelivered);

    TTraceReport R;
    bool Fail = true;
    Case.Setup(R, Fail);
    std::unique_ptr<TZelZelFile> Delivered;
    TPreviewReceiver Previous = SetPreviewReceiver([&](std::unique_ptr<TZelZelFile> File) { Delivered = std::move(File); });
    try {
        R.Report->Run();
        ADD_FAILURE() << "the run did not fail";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), QString::fromUtf8(Case.Says));
    }
    SetPreviewReceiver(std::move(Previous));
    EXPECT_FALSE(Delivered) << "a failed run delivered a page file";
    EXPECT_FALSE(R.Report->Printing());
    ASSERT_EQ(R.Page->Bands().size(), Clean.Page->Bands().size());
    for (std::size_t I = 0; I < R.Page->Bands().size(); ++I) {
        const TKivBand* Band = R.Page->Bands()[I];
        EXPECT_FALSE(Band->Continued()) << Band->BandName().toStdString();
        EXPECT_EQ(Band->NewPage(), Clean.Page->Bands()[I]->NewPage()) << Band->BandName().toStdString();
    }
    Fail = false;
    EXPECT_EQ(R.Run(), CleanPages);
}

INSTANTIATE_TEST_SUITE_P(Cases, RunRecovery, ::testing::ValuesIn(RecoveryCases),
                         [](const ::testing::TestParamInfo<TRecoveryCase>& Info) { return std::string(Info.param.Name); });

TEST(RunPreview, TheWindowHearsNothingOfTheRunAfterItEnds)
{
    // A run that finishes, and one that fails after the window was shown.
    for (const bool Failing : {false, true}) {
        TTraceReport R;
        std::unique_ptr<TFakePreview> Window;
        SetPreviewWindowFactory([&Window] {
            Window = std::make_unique<TFakePreview>();
            return Window.get();
        });
        R.SetRecords(12);
        if (Failing)
            R.D->SetOnAfterPrint([&R](TKivBand*) {
                if (R.VN->AsInteger() == 8)
                    throw Exception(QStringLiteral("band failed"));
            });
        if (Failing)
            EXPECT_THROW(R.Report->Run(), Exception);
        else
            R.Report->Run();
        ASSERT_TRUE(Window);
        EXPECT_EQ(Window->Started, 1);
        EXPECT_EQ(bool(Window->Finished), !Failing);
        EXPECT_FALSE(Window->Close) << (Failing ? "failed run" : "finished run");
    }
}

/// Records whose count costs as a query's does, and which note when it is taken.
class TCostlyCountData : public TMemDataSet {
public:
    using TMemDataSet::TMemDataSet;
    bool IsRecordCountCheap() const override { return false; }
    /// The detail records printed when the count was taken, or -1.
    int CountedAfter = -1;
    int Counts = 0;
    int Printed = 0;

protected:
    int InternalRecordCount() override
    {
        ++Counts;
        CountedAfter = Printed;
        return TMemDataSet::InternalRecordCount();
    }
};

TEST(RunProgress, ACostlyCountIsTakenOnlyWhereProgressIsSeenAndKeepsPercentDoneRight)
{
    enum class TWatch { Nothing, PageFooter, StatusHandler };
    const struct {
        TWatch Watch;
        int Counts;
        int CountedAfter; // detail records printed by then
        QList<int> Percents;
    } Cases[] = {
        // The records moved over are the count at the end: nothing is counted.
        {TWatch::Nothing, 0, -1, {}},
        // Counted when first read, after the first page's records; the same progress
        // as a count before the run.
        {TWatch::PageFooter, 1, 2, {50, 99}},
        // A status handler shows progress: counted before the first record.
        {TWatch::StatusHandler, 1, 0, {}},
    };
    for (const auto& C : Cases) {
        TTraceReport R;
        auto* Data = new TCostlyCountData(&R.Form);
        Data->SetColumns({QStringLiteral("N:ftInteger"), QStringLiteral("G:ftString:10"), QStringLiteral("H:ftString:10")});
        Data->SetRows({QStringLiteral("1,A,x"), QStringLiteral("2,A,x"), QStringLiteral("3,A,x"), QStringLiteral("4,A,x")});
        R.Source->SetDataSet(Data);
        R.D->ReserveSpace()->SetSpace(60); // two records a page
        R.D->SetOnAfterPrint([Data](TKivBand*) { ++Data->Printed; });
        if (C.Watch == TWatch::PageFooter)
            R.PF->SetOnBeforePrint([&R](TKivBand*) { R.Percents << R.Page->PercentDone(); });
        if (C.Watch == TWatch::StatusHandler)
            R.Page->SetOnUpdateStatus([](TKivPage*, TKivStatus) {});
        EXPECT_EQ(R.Run(), (TTrace{"PH=1@24 D=1@44 D=2@64 PF=2@148", "PH=2@24 D=3@44 D=4@64 PF=4@148"}));
        const int Watch = int(C.Watch);
        EXPECT_EQ(Data->Counts, C.Counts) << Watch;
        EXPECT_EQ(Data->CountedAfter, C.CountedAfter) << Watch;
        EXPECT_EQ(R.Percents, C.Percents) << Watch;
        EXPECT_EQ(R.Page->Records(), 4) << Watch;
        EXPECT_EQ(R.Page->PercentDone(), 100) << Watch;
    }
}

} // namespace

namespace {

TEST(RunRecoveryDeletion, ABandDeletedDuringTheRunFailsItWithoutWalkingAChangedList)
{
    // The detail's event deletes the sub bands attached to the detail while the
    // detail's list is being printed.
    const auto Build = [](TTraceReport& R, bool WithSubBands) {
        R.SetRecords(4);
        if (!WithSubBands)
            return std::vector<TKivSubBand*>{};
        std::vector<TKivSubBand*> Subs{R.NewBand<TKivSubBand>(QStringLiteral("SB"), 10, false, R.D),
                                       R.NewBand<TKivSubBand>(QStringLiteral("SC"), 10, false, R.D)};
        Subs[0]->SetName(QStringLiteral("Below"));
        return Subs;
    };
    TTraceReport Clean;
    Build(Clean, false);
    const TTrace CleanPages = Clean.Run();

    TTraceReport R;
    std::vector<TKivSubBand*> Subs = Build(R, true);
    R.D->SetOnBeforePrint([&R, &Subs](TKivBand*) {
        if (R.VN->AsInteger() != 2)
            return;
        for (TKivSubBand* Sub : Subs)
            delete Sub;
        Subs.clear();
    });
    try {
        R.Report->Run();
        ADD_FAILURE() << "the run did not fail";
    } catch (const EInvalidOperation& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("The band Below was deleted while the report ran: bands cannot be "
                                              "deleted during a run"));
    }
    EXPECT_FALSE(R.Report->Printing());
    R.D->SetOnBeforePrint(nullptr);
    EXPECT_EQ(R.Run(), CleanPages);
}

} // namespace
