// The run of a report page of unit KivRep: the pass, the records, group breaks, the
// band lists and the update levels.
#include "engine/KivRep.h"
#include "export/KivRtf.h"
#include "output/ZelFile.h"
#include "output/ZelOut.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/forms/Application.h"
#include "platform/forms/WindowFactories.h"
#include "platform/rtl/Exceptions.h"
#include "printing/PSetup.h"

#include <algorithm>
#include <chrono>

namespace kiv {

TKivOverridePromptEvent CustomPrompt;
TKivOverrideEvent CustomStatus;
TKivOverrideEvent CustomPreview;

namespace {

/// How long the record loop runs between two pumps of the message queue: short
/// enough that nobody sees the difference, long enough that pumping costs nothing.
constexpr std::int64_t PumpSliceMs = 5;

std::int64_t MonotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

const QString NoDataSourceMessage = QStringLiteral(
    "The DataSource property on the TKivGroupPage component is not filled in.  You need to set this "
    "property to let the report know what database to skip thru.  Right click the glasses button, "
    "this selects the TKivGroupPage component.");

} // namespace

// --- The pass ------------------------------------------------------------------------

void TKivPage::PageStart()
{
    FSavedUnits = FPageSetup->Units();
    FPageSetup->SetUnits(unitInches);
}

void TKivPage::PageEnd()
{
    UpdateStatus(ssEnd);
    FPageSetup->SetUnits(FSavedUnits);
}

bool TKivPage::InitReport()
{
    FPrinting = false;
    if (FOutputType == otRichText) {
        const QString FileName = FRtfFile.trimmed().isEmpty() ? QStringLiteral("ZelRtf.rtf") : FRtfFile;
        FRtfWriter = std::make_unique<TKivRtfFile>(FileName);
        FRtfWriter->SetPageSetup(*FPageSetup);
        FContinuous = true;
    } else {
        FContinuous = false;
    }
    FPrintDataList.clear();
    for (TKivBand* Band : FBands) {
        Band->SetContinued(false);
        for (TKivBandControl* Label : Band->Labels())
            Label->StartPass();
    }
    // Levels left by an earlier pass that ended in the middle of a band would be
    // advanced again on the first new page and count totals twice.
    FUpdateBandLevelList.clear();
    FPrintList.clear();
    FGroupPageState = {};
    FAtGroupLevel = -1;
    FLastPagePos = 0;
    FFirstNewPage = true;
    FAbortPrinting = false;

    OrderBands();
    FPageSetup->SetUnits(unitInches);
    if (!FBandListsBuilt) {
        MakeList();
        FBandListsBuilt = true;
    }
    FPFHeight = 0;
    if (FPageFoot)
        for (const TKivBand* Band : BandListOf(*FPageFoot))
            if (Band->Visible())
                FPFHeight += Band->Height();
    Position(0, 0);
    // Nothing is on the first page yet: a band too tall for it must not break it off
    // empty.
    FLastPagePos = FYPos;
    NumberLevels();
    InitializeVars(vpPlain, !FDataIsFinished);
    DataStart();
    InitializeVars(vpData, !FDataIsFinished);

    if (!FDataIsFinished)
        return true;
    if (FOnNoData)
        FOnNoData(this);
    return !FNoDataQuit;
}

void TKivPage::BeginDoc()
{
    FPercentDone = 0;
    FPgNum = 1;
    FPageNumber = 1;
    FPagesPrinted = 0;
    if (FOutputType == otNormal && FPrintTo) {
        const bool ToFile = FPageSetup->Destination() == destFile;
        if (ToFile && FPrintTo->Destination() != zdNoWhere && FZelFileName.trimmed().isEmpty())
            throw Exception(QStringLiteral("The page %1 has no ZelFileName: the file destination needs one")
                                .arg(Name()));
        FPrintTo->SetCreateFile(ToFile);
        FPrintTo->SetFileName(FZelFileName);
        FPrintTo->SetDescription(FDescription);
        FPrintTo->BeginDoc();
        if (FPrintTo->Destination() == zdNoWhere)
            FPageCount = 0;
        else
            Preview();
    }
    UpdateStatus(ssBegin);
}

void TKivPage::Preview()
{
    if (FPageSetup->Destination() != destScreen)
        return;
    if (FOnPreview)
        FOnPreview(this);
    else if (CustomPreview)
        CustomPreview(this);
    else if (TPreviewWindow* Window = FPrintTo ? FPrintTo->ZelViewer() : nullptr)
        Window->SetOnAbort([this] { AbortGeneration(); });
}

void TKivPage::AbortGeneration()
{
    FAbortPrinting = true;
    FOnUpdateStatus = nullptr;
    FOnUpdate = nullptr;
    if (FPageSetup->Destination() != destScreen || !FPrintTo || !FPrintTo->Running())
        return;
    // The window gets what was recorded; the record in progress finishes on a
    // document that goes nowhere.
    FPrintTo->EndDoc();
    FPrintTo->SetDestination(zdNoWhere);
    FPrintTo->BeginDoc();
}

void TKivPage::StartReport()
{
    FFirstBorder = true;
    FPrintedHead = false;
    UpdateStatus(ssGenerating);
    if (!FDataIsFinished)
        UpdateDataLevel(DetailLevel());
    if (FHead)
        WithState(gpsPrintHead, [this] { PrintBandList(FHead); });
    if (FPrintedHead) {
        // The report header stands on a page of its own, finished without a footer.
        const bool NextInRange = CountFinishedPage();
        Position(0, 0);
        if (NextInRange)
            StartOutputPage();
        UpdateStatus(ssGenerating);
    }
    if (FAbortPrinting)
        return;
    FFirstNewPage = true;
    PrintOverLays(true);
    PrintBorder();
    if (FPageHead)
        WithState(gpsPrintPageHead, [this] { PrintBandList(FPageHead); });
    FLastPagePos = FYPos;
    PrintGroupHeads(0);
    ReverseUpdateDataLevel(DetailLevel());
    FGroupPageState.Include(gpsPrintDetail);
    FFirstTime = true;
    FPrinting = true;
    FInProcess = false;
}

void TKivPage::Process()
{
    if (FInProcess)
        return;
    FInProcess = true;
    try {
        if (FFirstTime) {
            FFirstTime = false;
        } else {
            // Peek at the record the previous step moved to, compare, and go back.
            TKivLevel* const Detail = DetailLevel();
            UpdateDataLevel(Detail);
            int GroupLevel = -1;
            for (std::size_t I = 0; I < FGroups.size() && GroupLevel == -1; ++I)
                if (FGroups[I]->IsBroken())
                    GroupLevel = int(I);
            ReverseUpdateDataLevel(Detail);
            if (GroupLevel != -1) {
                PrintGroupFeet(GroupLevel);
                AddUpdateBand(FDetail);
                PrintGroupHeads(GroupLevel);
                RemoveUpdateBand(FDetail);
                ReverseUpdateDataLevel(Detail);
            }
        }
        if (!FDataIsFinished) {
            if (!FPrintTo)
                UpdateStatus(ssGenerating);
            if (FDetail)
                PrintBandList(FDetail);
            if (!FAbortPrinting)
                DataSkip();
        }
        FPrinting = !(FDataIsFinished || FAbortPrinting);
    } catch (...) {
        // The run ends: the report discards the pass and raises the error from Run.
        FPrinting = false;
        FInProcess = false;
        throw;
    }
    FInProcess = false;
}

void TKivPage::PrintGroupHeads(int GroupLevel)
{
    if (FGroups.empty())
        return;
    WithState(gpsPrintGroupHead, [&] {
        for (int I = std::max(GroupLevel, 0); I < int(FGroups.size()); ++I) {
            FAtGroupLevel = I;
            TKivBand* const Header = FGroups[std::size_t(I)]->Header();
            if (!Header)
                continue;
            // Only the outermost broken group may start a new page.
            const bool Hold = I != GroupLevel && !FGroupPageBreaks;
            if (Hold)
                BandListSaveNewPage(Header, false);
            PrintBandList(Header);
            if (Hold)
                BandListSaveNewPage(Header, true);
        }
    });
}

void TKivPage::PrintGroupFeet(int GroupLevel)
{
    if (FGroups.empty())
        return;
    WithState(gpsPrintGroupFoot, [&] {
        for (int I = int(FGroups.size()) - 1; I >= std::max(GroupLevel, 0); --I) {
            if (TKivBand* const Footer = FGroups[std::size_t(I)]->Footer())
                PrintBandList(Footer);
            FAtGroupLevel = I - 1;
        }
    });
}

void TKivPage::EndReport()
{
    FGroupPageState.Exclude(gpsPrintDetail);
    if (FAbortPrinting)
        return;
    PrintGroupFeet(0);
    if (FFoot)
        WithState(gpsPrintFoot, [this] { PrintBandList(FFoot); });
    if (!FOmitLastPgFt)
        PrintPageFoot();
    PrintOverLays(false);
}

void TKivPage::EndDoc()
{
    FPageCount = FPageNumber;
    FPercentDone = 100;
    if (FOutputType == otNormal && FPrintTo) {
        // The window hears nothing more from this run once it has the finished file.
        if (TPreviewWindow* Window = FPrintTo->ZelViewer())
            Window->SetOnAbort(nullptr);
        if (FPrintTo->Running()) {
            FPrintTo->EndPage();
            FPrintTo->EndDoc();
        }
        if (!FPrintTo->ExceptionText().isEmpty() && FReport)
            FReport->NoteException(FPrintTo->ExceptionText());
        // A preview shown through OnPreview or CustomPreview leaves its page file with
        // the output: it goes where finished previews go.
        if (FPageSetup->Destination() == destScreen && FPrintTo->ZelFile() && PreviewReceiver())
            PreviewReceiver()(FPrintTo->TakeZelFile());
    }
}

void TKivPage::UnInitReport()
{
    // Every step runs whatever an earlier one raised; the first error goes on.
    std::exception_ptr Error;
    const auto Step = [&Error](auto&& Action) {
        try {
            Action();
        } catch (...) {
            if (!Error)
                Error = std::current_exception();
        }
    };
    Step([this] { DataFinish(); });
    StopVars();
    FPageList.clear();
    FMainList.clear();
    FOverLayList.clear();
    FBandListsBuilt = false;
    FPrintList.clear();
    FPrintDataList.clear();
    FUpdateBandLevelList.clear();
    if (FRtfWriter) {
        // A discarded or failed run leaves no document behind; a finished one is
        // written now and a write error reaches the caller of Run.
        std::unique_ptr<TKivRtfFile> Writer = std::move(FRtfWriter);
        if (!(FReport && FReport->Discarding()) && !Error)
            Step([&Writer] { Writer->Finish(); });
    }
    if (FCloseDataSources)
        Step([this] { FDataSourceManager.CloseDataSources(); });
    if (Error)
        std::rethrow_exception(Error);
}

void TKivPage::UpdateStatus(TKivStatus Stat)
{
    if (FReport)
        FReport->UpdateStatus(FPageNumber);
    if (FOnUpdateStatus) {
        if ((Stat == ssPrinting || Stat == ssNoWhere) && FPrintTo && FPrintTo->Destination() == zdNoWhere)
            Stat = ssNoWhere;
        // A copy: the handler may be the status window's, which the run replaces.
        const TKivOnUpdateStatus Handler = FOnUpdateStatus;
        Handler(this, Stat);
    }
    if (FOnUpdate) {
        const TNotifyEvent Handler = FOnUpdate;
        Handler(this);
    }
}

// --- Band lists and update levels ------------------------------------------------------

TKivLevel* TKivPage::DetailLevel() const
{
    return FDetail ? FDetail->Updatelevel() : nullptr;
}

void TKivPage::PrintBandList(TKivBand* Band, bool PageFootBand)
{
    const TKivBandList& List = BandListOf(*Band);
    FPrintList.push_back(Band);
    if (Band->Kind() == bkSubData) {
        // A sub-data band prints once per record of its own dataset. Its records are
        // not iterated yet, so it counts as a band without records: its level is reset
        // and neither its data header nor its data footer prints.
        ResetDataLevel(Band->Updatelevel());
        BringTotalsToLevel(Band->Updatelevel());
    } else {
        const bool IsSub = Band->Kind() == bkSub;
        if (!IsSub)
            AddUpdateBand(Band);
        for (TKivBand* Member : List) {
            if (Member != Band) {
                PrintBandList(Member, PageFootBand);
                continue;
            }
            if (!PageFootBand) {
                if (Band->NewPage() && !FFirstNewPage)
                    NewPage();
                else
                    CheckBandHeight(Band);
            }
            PrintBand(Band, PageFootBand);
        }
        if (!IsSub)
            BringTotalsToLevel(Band->Updatelevel());
    }
    // The band is the last entry unless an exception left others behind.
    if (auto It = std::find(FPrintList.rbegin(), FPrintList.rend(), Band); It != FPrintList.rend())
        FPrintList.erase(std::next(It).base());
}

void TKivPage::AddUpdateBand(TKivBand* Band)
{
    TKivLevel* const Level = Band ? Band->Updatelevel() : nullptr;
    FUpdateBandLevelList.push_back(Level);
    UpdateDataLevel(Level);
}

void TKivPage::RemoveUpdateBand(const TKivBand* Band)
{
    const TKivLevel* const Level = Band ? Band->Updatelevel() : nullptr;
    if (auto It = std::find(FUpdateBandLevelList.begin(), FUpdateBandLevelList.end(), Level);
        It != FUpdateBandLevelList.end())
        FUpdateBandLevelList.erase(It);
}

bool TKivPage::VarUsed(const TKivVar* Var) const
{
    if (!Var)
        return false;
    for (const TKivBand* Band : FBands)
        for (const TKivBandControl* Label : Band->Labels())
            if (Label->UsesVariable(Var))
                return true;
    for (const TKivTotalvar* Total : TotalVars())
        if (Total->Variable() == Var)
            return true;
    return std::any_of(FGroups.begin(), FGroups.end(), [Var](const TKivGroup* G) { return G->Variable() == Var; });
}

// --- The page's data -----------------------------------------------------------------

void TKivPage::DataStart()
{
    FSkipped = 0;
    FRecords = 0;
    FDataIsFinished = false;
    // Whatever raises here ends the run.
    TDataSet* const Data = DataSet();
    if (FDataRange == drAllRecords && !Data && !FOnDataStart)
        throw Exception(NoDataSourceMessage);
    if (FOnDataStart)
        FOnDataStart(this);
    if (Data && !FOnDataStart) {
        // A data source that does not open raises; one without a dataset has no records.
        if (DataSource() && !ActivateDataSource(DataSource()))
            FDataIsFinished = true;
        else if (FDataRange == drAllRecords) {
            if (!FNoRecordCount)
                FRecords = Data->RecordCount();
            Data->First();
            FDataIsFinished = Data->Eof();
        }
    }
    if (FDataIsFinished)
        return;
    if (FDataRange == drSingleRecord) {
        FSkipped = 1;
        FRecords = 1;
        FDataIsFinished = !DoOnDataFilter();
        if (!FDataIsFinished)
            AfterDataSkip();
    } else if (DoOnDataFilter()) {
        AfterDataSkip();
    } else {
        DataSkip();
    }
}

void TKivPage::DataSkip()
{
    if (FDataRange == drSingleRecord) {
        FDataIsFinished = true;
    } else {
        DoSkip();
        while (!FDataIsFinished && !DoOnDataFilter())
            DoSkip();
        if (!FDataIsFinished)
            AfterDataSkip();
    }
    PumpMessages();
    if (FRecords > 0) {
        const int Percent = int(qint64(FSkipped) * 100 / FRecords);
        FPercentDone = std::min(Percent, 99);
    }
}

void TKivPage::DoSkip()
{
    if (FOnDataSkip) {
        FOnDataSkip(this);
    } else if (TDataSet* const Data = DataSet()) {
        Data->Next();
        if (Data->Eof())
            FDataIsFinished = true;
    } else {
        FDataIsFinished = true;
    }
    ++FSkipped;
}

void TKivPage::DataFinish()
{
    FSkipped = FRecords;
    if (FOnDataFinish)
        FOnDataFinish(this);
    else if (TDataSet* const Data = DataSet(); Data && FCloseDataSet)
        Data->Close();
}

void TKivPage::AfterDataSkip()
{
    if (FOnAfterDataSkip)
        FOnAfterDataSkip(dynamic_cast<TKivGrouppage*>(this));
}

bool TKivPage::DoOnDataFilter()
{
    if (!FOnDataFilter)
        return true;
    bool Result = false;
    FOnDataFilter(this, Result);
    return Result;
}

void TKivPage::PumpMessages()
{
    const std::int64_t Now = MonotonicMs();
    if (Now - FLastPump < PumpSliceMs)
        return;
    FLastPump = Now;
    Application().ProcessMessages();
}

} // namespace kiv
