// The run of a report page of unit KivRep: the pass, the records, group breaks, the
// band lists and the update levels.
#include "kiv/engine/KivRep.h"
#include "kiv/export/KivRtf.h"
#include "kiv/output/ZelFile.h"
#include "kiv/output/ZelOut.h"

#include "kiv/platform/db/DataSet.h"
#include "kiv/platform/db/DataSource.h"
#include "kiv/platform/forms/Application.h"
#include "kiv/platform/forms/WindowFactories.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/printing/PSetup.h"
#include "kiv/resources/KivStrings.h"

#include <algorithm>
#include <time.h>

namespace kiv {

TKivOverridePromptEvent CustomPrompt;
TKivOverrideEvent CustomStatus;
TKivOverrideEvent CustomPreview;

namespace {

/// How long the record loop runs between two pumps of the message queue: short
/// enough that nobody sees the difference, long enough that pumping costs nothing.
constexpr std::int64_t PumpSliceMs = 5;

/// Asked once a record: the coarse clock is read without the time-stamp counter, at a
/// resolution of a few milliseconds, which is all a pump slice needs.
std::int64_t MonotonicMs()
{
    timespec Now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &Now);
    return std::int64_t(Now.tv_sec) * 1000 + Now.tv_nsec / 1000000;
}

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
    FInRun = true;
    if (FOutputType == otRichText) {
        const QString FileName = FRtfFile.trimmed().isEmpty() ? QStringLiteral("ZelRtf.rtf") : FRtfFile;
        FRtfWriter = std::make_unique<TKivRtfFile>(FileName);
        FRtfWriter->SetPageSetup(*FPageSetup);
        FContinuous = true;
    } else {
        FContinuous = false;
    }
    FPrintDataList.clear();
    FColumnBand = nullptr;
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
    FGroupHeights.StartPass(!FReport || FReport->Pass() <= 1);
    FAtGroupLevel = -1;
    FLastPagePos = 0;
    FFirstNewPage = true;
    FAbortPrinting = false;

    OrderBands();
    FPageSetup->SetUnits(unitInches);
    CheckPrintableHeight();
    if (!FBandListsBuilt) {
        MakeList();
        FBandListsBuilt = true;
    }
    FPFHeight = 0;
    if (FPageFoot)
        for (const TKivBand* Band : BandListOf(*FPageFoot))
            if (Band && Band->Visible())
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

void TKivPage::CheckPrintableHeight() const
{
    if (FOutputType != otNormal || PageHeight() > 0)
        return;
    const auto Inches = [](double Value) { return QString::number(Value, 'g', 6) + QStringLiteral(" in"); };
    throw Exception(KivFmtLoadStr(sKivNoPrintableHeight,
                                  Inches(FPageSetup->Height()) + QStringLiteral(" high, the top margin ") +
                                      Inches(FPageSetup->TopMargin()) + QStringLiteral(" and the bottom margin ") +
                                      Inches(FPageSetup->BottomMargin())));
}

void TKivPage::CheckNoBandDeleted() const
{
    if (!FDeletedInRun.isEmpty())
        throw EInvalidOperation(QStringLiteral("The band %1 was deleted while the report ran: "
                                               "bands cannot be deleted during a run")
                                    .arg(FDeletedInRun));
}

void TKivPage::StartGroupPages()
{
    if (FGroupInstance >= 0)
        FGroupPageCounts.push_back(FGroupLastPage - FGroupPageFirst + 1);
    ++FGroupInstance;
    FGroupPageFirst = FGroupLastPage = FPageNumber;
    FGroupStartPending = false;
}

int TKivPage::GroupPageCount() const
{
    const std::size_t Instance = std::size_t(std::max(FGroupInstance, 0));
    return Instance < FLastGroupPageCounts.size() ? FLastGroupPageCounts[Instance] : 0;
}

void TKivPage::BeginDoc()
{
    FPercentDone = 0;
    FGroupPageFirst = FGroupLastPage = 1;
    FGroupInstance = -1;
    FGroupStartPending = false;
    FLastGroupPageCounts = std::exchange(FGroupPageCounts, {});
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
    CheckNoBandDeleted();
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
        CheckNoBandDeleted();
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
            const TKivGroup& Group = *FGroups[std::size_t(I)];
            TKivBand* const Header = Group.Header();
            if (Header) {
                // The group's pages count from the page its header starts on.
                if (Group.RestartPageNumbers())
                    FGroupStartPending = true;
                // A break made here repeats the headers of the outer groups only: this
                // one prints itself below them.
                FAtGroupLevel = I - 1;
                if (Group.KeepTogether())
                    KeepGroupOnPage(I);
                if (Group.KeepWithFirstDetail())
                    CheckHeight(HeightToFirstDetail(I));
            }
            FAtGroupLevel = I;
            FGroupHeights.Open(I, BodyBottom());
            if (!Header)
                continue;
            // Only the outermost broken group may start a new page. The held flags
            // come back on every way out, or the definition would lose them.
            const bool Hold = I != GroupLevel && !FGroupPageBreaks;
            if (!Hold) {
                PrintBandList(Header);
                continue;
            }
            BandListSaveNewPage(Header, false);
            struct TRestoreNewPage {
                TKivPage& Page;
                TKivBand* Header;
                ~TRestoreNewPage() { Page.BandListSaveNewPage(Header, true); }
            } Restore{*this, Header};
            PrintBandList(Header);
        }
    });
}

void TKivPage::KeepGroupOnPage(int GroupLevel)
{
    const int Height = FGroupHeights.Previous(GroupLevel);
    if (Height <= 0)
        return;
    CloseColumns();
    // A record taller than the body of a fresh page (estimated by this page's, below its
    // header and repeats) would break anyway: it starts where it is.
    const int Bottom = TopMarginPixels() + PageHeight();
    if (FLastPagePos + Height + GetPageFootHeight() < Bottom)
        CheckHeight(Height);
}

int TKivPage::BodyBottom() const
{
    return FColumnBand ? std::max(FYPos, FColumnBottom) : FYPos;
}

int TKivPage::HeightToFirstDetail(int GroupLevel) const
{
    std::vector<const TKivBand*> Lists;
    for (std::size_t I = std::size_t(GroupLevel); I < FGroups.size(); ++I)
        if (const TKivBand* Header = FGroups[I]->Header())
            Lists.push_back(Header);
    if (FDetail)
        Lists.push_back(FDetail);
    int Height = 0;
    for (const TKivBand* Band : Lists)
        for (const TKivBand* Member : BandListOf(*Band))
            if (Member && Member->Visible() && (Member->Kind() == bkMain || Member->Kind() == bkSub))
                Height += Member->Height();
    return Height;
}

void TKivPage::PrintGroupFeet(int GroupLevel)
{
    if (FGroups.empty())
        return;
    WithState(gpsPrintGroupFoot, [&] {
        for (int I = int(FGroups.size()) - 1; I >= std::max(GroupLevel, 0); --I) {
            if (TKivBand* const Footer = FGroups[std::size_t(I)]->Footer())
                PrintBandList(Footer);
            FGroupHeights.Close(I, BodyBottom());
            FAtGroupLevel = I - 1;
        }
    });
}

void TKivPage::EndReport()
{
    CheckNoBandDeleted();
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
    CheckNoBandDeleted();
    if (FGroupInstance >= 0)
        FGroupPageCounts.push_back(FGroupLastPage - FGroupPageFirst + 1);
    FPageCount = FPageNumber;
    SettlePendingRecordCount();
    FPercentDone = 100;
    if (FOutputType == otNormal && FPrintTo) {
        // A range that starts after the last page has nothing to deliver: the page the
        // document began with would come out blank.
        if (FPrintTo->Destination() != zdNoWhere && FPgNum < FPageSetup->RangeStart())
            throw Exception(KivLoadStr(sKivNoPagesInRange));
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
    FInRun = false;
    FDeletedInRun.clear();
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
        PrintSubDataList(static_cast<TKivSubDataBand*>(Band), List, PageFootBand);
    } else {
        const bool IsSub = Band->Kind() == bkSub;
        if (!IsSub)
            AddUpdateBand(Band);
        for (TKivBand* Member : List) {
            if (!Member)
                continue;
            if (Member != Band)
                PrintBandList(Member, PageFootBand);
            else
                PlaceBand(Band, PageFootBand);
        }
        if (!IsSub)
            BringTotalsToLevel(Band->Updatelevel());
    }
    // The band is the last entry unless an exception left others behind.
    if (auto It = std::find(FPrintList.rbegin(), FPrintList.rend(), Band); It != FPrintList.rend())
        FPrintList.erase(std::next(It).base());
}

TKivPage::TDataBands TKivPage::DataBandsOf(const TKivBandList& List)
{
    TDataBands Result;
    for (TKivBand* Member : List) {
        if (!Member)
            continue;
        if (Member->Kind() == bkDataHead)
            Result.Head = Member;
        else if (Member->Kind() == bkDataFoot)
            Result.Foot = Member;
    }
    return Result;
}

void TKivPage::PlaceBand(TKivBand* Band, bool PageFootBand)
{
    if (Band->InColumns() && !PageFootBand && !FContinuous) {
        PlaceColumnBand(Band);
        return;
    }
    CloseColumns();
    if (!PageFootBand) {
        if (Band->NewPage() && !FFirstNewPage)
            NewPage();
        else
            CheckBandHeight(Band);
    }
    PrintBand(Band, PageFootBand);
}

int TKivPage::ColumnWidth(const TKivBand& Band) const
{
    return PageWidth() / std::max(Band.Columns(), 1);
}

void TKivPage::CloseColumns()
{
    if (!FColumnBand)
        return;
    FColumnBand = nullptr;
    FYPos = std::max(FYPos, FColumnBottom);
}

void TKivPage::PlaceColumnBand(TKivBand* Band)
{
    if (FColumnBand != Band) {
        CloseColumns();
        FColumnBand = Band;
        FColumn = -1;
        FColumnTop = FColumnBottom = FYPos;
    }
    // A band that does not print now takes no column.
    if (Band->PHeight() <= 0) {
        PrintBand(Band, false);
        return;
    }
    const int Bottom = TopMarginPixels() + PageHeight();
    const bool Across = Band->ColumnOrder() == coAcrossThenDown;
    if (Across) {
        // The next column of the row, or a new row below the lowest band of this one.
        if (++FColumn >= Band->Columns()) {
            FColumn = 0;
            FColumnTop = FYPos = FColumnBottom;
        }
        FYPos = FColumnTop;
        if (FColumn == 0)
            CheckBandHeight(Band);
    } else {
        FColumn = std::max(FColumn, 0);
        if (FYPos + Band->Height() + GetPageFootHeight() >= Bottom && FYPos > FColumnTop &&
            FColumn + 1 < Band->Columns()) {
            // The next column from the top of the columns.
            ++FColumn;
            FYPos = FColumnTop;
        } else {
            CheckBandHeight(Band);
        }
    }
    // A new page (from the check above, or from the band's reserve space) starts the
    // columns afresh at its top; NewPage has set them so.
    FXPos = LeftMarginPixels() + FColumn * ColumnWidth(*Band);
    PrintBand(Band, false);
    FXPos = LeftMarginPixels();
    FColumnBottom = std::max(FColumnBottom, FYPos);
}

void TKivPage::PrintSubDataList(TKivSubDataBand* Band, const TKivBandList& List, bool PageFootBand)
{
    TKivLevel* const Level = Band->Updatelevel();
    const TDataBands Data = DataBandsOf(List);
    Band->DataStart();
    FPrintDataList.push_back(Band);
    if (Band->DataIsFinished()) {
        // No records: neither the data header nor the data footer prints.
        ResetDataLevel(Level);
        BringTotalsToLevel(Level);
    } else {
        if (Data.Head) {
            // The data header sees the first record.
            UpdateDataLevel(Level);
            PrintBandList(Data.Head, PageFootBand);
            ReverseUpdateDataLevel(Level);
        }
        do {
            AddUpdateBand(Band);
            for (TKivBand* Member : List) {
                if (Member == Band)
                    PlaceBand(Band, false);
                else if (Member && Member != Data.Head && Member != Data.Foot)
                    PrintBandList(Member, false);
            }
            BringTotalsToLevel(Level);
            if (!FAbortPrinting)
                Band->DataSkip();
        } while (!Band->DataIsFinished() && !FAbortPrinting);
        if (Data.Foot)
            PrintBandList(Data.Foot, PageFootBand);
    }
    Band->DataFinish();
    if (auto It = std::find(FPrintDataList.rbegin(), FPrintDataList.rend(), Band); It != FPrintDataList.rend())
        FPrintDataList.erase(std::next(It).base());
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
    FRecordCountPending = false;
    FDataIsFinished = false;
    // Whatever raises here ends the run.
    TDataSet* const Data = DataSet();
    if (FDataRange == drAllRecords && !Data && !FOnDataStart)
        throw Exception(KivLoadStr(sKivNoPageDataSource));
    if (FOnDataStart)
        FOnDataStart(this);
    if (Data && !FOnDataStart) {
        // A data source that does not open raises; one without a dataset has no records.
        if (DataSource() && !ActivateDataSource(DataSource()))
            FDataIsFinished = true;
        else if (FDataRange == drAllRecords) {
            // Counting a query costs a pass over its data before the first record:
            // only a run whose progress is seen pays it up front.
            if (!FNoRecordCount) {
                if (Data->IsRecordCountCheap() || ShowsProgress())
                    FRecords = Data->RecordCount();
                else
                    FRecordCountPending = true;
            }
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
    if (!FRecordCountPending)
        UpdatePercentDone();
}

void TKivPage::UpdatePercentDone() const
{
    if (FRecords > 0) {
        const int Percent = int(qint64(FSkipped) * 100 / FRecords);
        FPercentDone = std::min(Percent, 99);
    }
}

bool TKivPage::ShowsProgress() const
{
    // Pages for the screen go to a window that shows how far the run is, unless they
    // go, finished, to the application's receiver.
    const bool ToWindow = FPageSetup->Destination() == destScreen &&
                          (FOnPreview || CustomPreview || !PreviewReceiver());
    return ToWindow || FOnUpdateStatus || FOnUpdate;
}

void TKivPage::TakePendingRecordCount() const
{
    if (!FRecordCountPending)
        return;
    FRecordCountPending = false;
    if (TDataSet* const Data = DataSet(); Data && Data->Active())
        FRecords = Data->RecordCount();
    UpdatePercentDone();
}

void TKivPage::SettlePendingRecordCount()
{
    // A run that went through its data has moved over every record once: that is the
    // count, without counting.
    if (FRecordCountPending && FDataIsFinished) {
        FRecordCountPending = false;
        FRecords = FSkipped;
    }
    TakePendingRecordCount();
}

int TKivPage::PercentDone() const
{
    TakePendingRecordCount();
    return FPercentDone;
}

int TKivPage::Records() const
{
    TakePendingRecordCount();
    return FRecords;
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
    SettlePendingRecordCount();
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
