// The report page of unit KivRep: member lists, band order and the band-list table.
#include "kiv/engine/KivRep.h"
#include "kiv/export/KivRtf.h"
#include "kiv/output/ZelOut.h"

#include "kiv/platform/classes/Filer.h"
#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/db/DataSet.h"
#include "kiv/platform/db/DataSource.h"
#include "kiv/platform/forms/Screen.h"
#include "kiv/platform/graphics/Font.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/platform/rtl/Rounding.h"
#include "kiv/printing/PSetup.h"

#include <algorithm>

namespace kiv {

namespace {

// Collects the bands and groups of a report page and turns them into a print order and a table of
// band lists. OrderBands numbers the groups, walks the main bands with whatever is attached to
// them, and rewrites FBands in that order. MakeList then builds FPageList from FBands, and each
// band's ListPos is the index of its list, which BandListOf looks up while the pass prints. The
// order of calls matters: a list takes its sequence from FBands, so the page's InitReport runs
// OrderBands before MakeList. Notification takes a destroyed component out of the lists, also in
// the middle of a run.
template <class T, class U>
void InsertOnce(std::vector<T*>& List, U* Member)
{
    if (std::find(List.begin(), List.end(), Member) == List.end())
        List.push_back(Member);
}

/// Takes the member that is `Removed` out of `List`; compares pointers only, as the
/// removed component may be half destroyed.
template <class T>
void EraseComponent(std::vector<T*>& List, const TComponent* Removed)
{
    // The cast goes up from the member, so Removed need not be a T at all; a component that is not
    // in the list matches nothing.
    std::erase_if(List, [Removed](T* Member) { return static_cast<TComponent*>(Member) == Removed; });
}

/// Repeatedly takes the member with the smallest Order (on equal values the earliest
/// in `Items`, or the latest with `LatestWins`), numbers the taken ones 0, 1, 2 ...
/// and answers them in that order.
template <class B>
std::vector<B*> TakeByOrder(std::vector<B*> Items, bool LatestWins)
{
    // Orders 5, 2, 2 for A, B, C give B, C, A, or C, B, A with LatestWins. The renumbering removes
    // the ties, so a second call on the same members gives the same order whatever LatestWins
    // says.
    std::vector<B*> Result;
    Result.reserve(Items.size());
    while (!Items.empty()) {
        auto Best = Items.begin();
        for (auto It = Items.begin(); It != Items.end(); ++It)
            if ((*It)->Order() < (*Best)->Order() || (LatestWins && (*It)->Order() == (*Best)->Order()))
                Best = It;
        (*Best)->SetOrder(int(Result.size()));
        // The member must be stored before the erase below, which invalidates Best. Items is a
        // copy, so the caller's list keeps its members.
        Result.push_back(*Best);
        Items.erase(Best);
    }
    return Result;
}

} // namespace

KIV_PROPERTIES(TKivPage, P)
{
    P.Boolean("TwoPass", &TKivPage::TwoPass, &TKivPage::SetTwoPass, false);
    P.Boolean("ClipLabels", &TKivPage::ClipLabels, &TKivPage::SetClipLabels);
    // Registered without a setter: the page keeps one setup object, and SetPageSetup assigns into
    // it.
    P.Object("PageSetup", &TKivPage::PageSetup);
    P.Enum("BorderType", &TKivPage::BorderType, &TKivPage::SetBorderType);
    P.Enum("OutputType", &TKivPage::OutputType, &TKivPage::SetOutputType, otNormal);
    P.Event("OnPreview", &TKivPage::OnPreview, &TKivPage::SetOnPreview);
    P.Event("OnUpdateStatus", &TKivPage::OnUpdateStatus, &TKivPage::SetOnUpdateStatus);
    P.String("ZelFileName", &TKivPage::ZelFileName, &TKivPage::SetZelFileName);
    P.String("Description", &TKivPage::Description, &TKivPage::SetDescription);
    P.Boolean("CloseDataSet", &TKivPage::CloseDataSet, &TKivPage::SetCloseDataSet);
    P.Enum("DataRange", &TKivPage::DataRange, &TKivPage::SetDataRange);
    P.Event("OnDataStart", &TKivPage::OnDataStart, &TKivPage::SetOnDataStart);
    P.Event("OnDataSkip", &TKivPage::OnDataSkip, &TKivPage::SetOnDataSkip);
    P.Event("OnDataFinish", &TKivPage::OnDataFinish, &TKivPage::SetOnDataFinish);
    P.Event("OnDataFilter", &TKivPage::OnDataFilter, &TKivPage::SetOnDataFilter);
    P.Boolean("OmitLastPgFt", &TKivPage::OmitLastPgFt, &TKivPage::SetOmitLastPgFt);
    P.Component("Head", &TKivPage::Head, &TKivPage::SetHead);
    P.Component("Detail", &TKivPage::Detail, &TKivPage::SetDetail);
    P.Component("Foot", &TKivPage::Foot, &TKivPage::SetFoot);
    P.Component("PageHead", &TKivPage::PageHead, &TKivPage::SetPageHead);
    P.Component("PageFoot", &TKivPage::PageFoot, &TKivPage::SetPageFoot);
    P.String("RtfFile", &TKivPage::RtfFile, &TKivPage::SetRtfFile);
    P.Component("DataSource", &TKivPage::DataSource, &TKivPage::SetDataSource);
    P.Boolean("CloseDataSources", &TKivPage::CloseDataSources, &TKivPage::SetCloseDataSources, true);
    P.Boolean("NoDataQuit", &TKivPage::NoDataQuit, &TKivPage::SetNoDataQuit, false);
    P.Event("OnNoData", &TKivPage::OnNoData, &TKivPage::SetOnNoData);
    P.Boolean("NoRecordCount", &TKivPage::NoRecordCount, &TKivPage::SetNoRecordCount, false);
    P.Event("OnNewPage", &TKivPage::OnNewPage, &TKivPage::SetOnNewPage);
    P.Event("OnBeforeNewPage", &TKivPage::OnBeforeNewPage, &TKivPage::SetOnBeforeNewPage);
    P.Event("OnAfterDataSkip", &TKivPage::OnAfterDataSkip, &TKivPage::SetOnAfterDataSkip);
    P.Boolean("GroupPageBreaks", &TKivPage::GroupPageBreaks, &TKivPage::SetGroupPageBreaks, false);
}

TKivPage::TKivPage(TComponent* AOwner)
    : TScrollBox(AOwner), FPageSetup(std::make_unique<TKivPageSetup>(this)),
      FDataLink(std::make_unique<TDataLink>()), FStartDateTime(Date())
{
    SetColor(clWhite);
    // Nine inches wide at the screen's resolution, for example 864 pixels at 96 per inch; the
    // height is a plain 400 pixels.
    SetBounds(Left(), Top(), 9 * Screen().PixelsPerInch(), 400);
}

// The unique_ptr members need complete types where they are destroyed, which is why TKivPageSetup
// and TKivRtfFile must be included here.
TKivPage::~TKivPage() = default;

void TKivPage::SetParent(TWinControl* AParent)
{
    if (AParent == Parent())
        return;
    // Only a report or null is accepted as parent. Any other control ends in Abort before the page
    // or its old report has changed.
    auto* const NewReport = dynamic_cast<TKivReport*>(AParent);
    if (AParent && !NewReport)
        Abort();
    TScrollBox::SetParent(AParent);
    if (FReport)
        FReport->RemovePage(this);
    // RemovePage leaves this pointer alone, so it is cleared here. InsertPage below sets it again
    // for a new report.
    FReport = nullptr;
    if (NewReport) {
        FreeNotification(NewReport);
        NewReport->InsertPage(this);
    }
}

void TKivPage::DefineProperties(TFiler& Filer)
{
    TScrollBox::DefineProperties(Filer);
    // The reader writes FOrder directly; SetOrder would also replace the page name.
    Filer.DefineProperty(
        QStringLiteral("Order"), [this](TReader& Reader) { FOrder = Reader.ReadInteger(); },
        [this](TWriter& Writer) { Writer.WriteInteger(FOrder); }, true);
    // A stored DataSet identifier is read and dropped, which keeps the reader in step with the
    // stream. With no writer, it is not stored again.
    Filer.DefineProperty(
        QStringLiteral("DataSet"), [](TReader& Reader) { Reader.ReadIdent(); }, nullptr, false);
    Filer.DefineProperty(
        QStringLiteral("NoDsgList"),
        [this](TReader& Reader) {
            // Cleared first, so that a list read from the stream replaces the present names
            // instead of adding to them.
            FNoDsgList.clear();
            Reader.ReadListBegin();
            while (!Reader.EndOfList())
                FNoDsgList.append(Reader.ReadString());
            Reader.ReadListEnd();
        },
        [this](TWriter& Writer) {
            Writer.WriteListBegin();
            for (const QString& Name : std::as_const(FNoDsgList))
                Writer.WriteString(Name);
            Writer.WriteListEnd();
        },
        !FNoDsgList.isEmpty());
}

int TKivPage::PixelsPerInch() const
{
    return FReport ? FReport->PixelsPerInch() : Screen().PixelsPerInch();
}

int TKivPage::SetupPixels(TSetupPixels& Cache, double Length) const
{
    const TKivPageSetup& Setup = *FPageSetup;
    const int Ppi = PixelsPerInch();
    if (Cache.Revision != Setup.Revision() || Cache.PixelsPerInch != Ppi)
        Cache = {Setup.Revision(), Ppi, int(Round(Setup.UM().ToIn(Length, Setup.Units()) * Ppi))};
    return Cache.Pixels;
}

int TKivPage::PageWidth() const
{
    return SetupPixels(FPageWidthPixels, FPageSetup->PrintWidth());
}

int TKivPage::PageHeight() const
{
    return SetupPixels(FPageHeightPixels, FPageSetup->PrintHeight());
}

int TKivPage::LeftMarginPixels() const
{
    return SetupPixels(FLeftMarginPixels, FPageSetup->LeftMargin());
}

int TKivPage::TopMarginPixels() const
{
    return SetupPixels(FTopMarginPixels, FPageSetup->TopMargin());
}

void TKivPage::Position(int X, int Y)
{
    // X and Y count from the corner of the printable area. With margins of 24 pixels, Position(0,
    // 0) sets both coordinates to 24.
    FXPos = X + LeftMarginPixels();
    FYPos = Y + TopMarginPixels();
}

TZelCanvas* TKivPage::Canvas() const
{
    // Null when the page has no output, as in a rich text run, so callers must test the answer.
    return FPrintTo ? &FPrintTo->ZelCanvas() : nullptr;
}

bool TKivPage::PrintOk()
{
    // With a range of 2 to 4, page 1 answers false but the pass goes on, because later pages are
    // still wanted. Page 5 answers false and also stops the pass.
    if (FPgNum < FPageSetup->RangeStart())
        return false;
    // A range end of 0 means there is no last page.
    if (FPageSetup->RangeEnd() != 0 && FPgNum > FPageSetup->RangeEnd()) {
        FAbortPrinting = true;
        return false;
    }
    return true;
}

void TKivPage::SetPageSetup(const TKivPageSetup* Value)
{
    FPageSetup->Assign(Value);
}

TKivUnits TKivPage::Units() const
{
    return FPageSetup->Units();
}

// --- Member lists --------------------------------------------------------------------

void TKivPage::InsertBand(TKivBand* Band)
{
    if (FPageState.Contains(psInsertBand))
        return;
    // While this flag is set OrderBands returns at once, so FBands is not replaced during the
    // insertion.
    FPageState.Include(psInsertBand);
    InsertOnce(FBands, Band);
    FPageState.Exclude(psInsertBand);
}

void TKivPage::RemoveBand(TKivBand* Band)
{
    std::erase(FBands, Band);
}

void TKivPage::InsertSubBand(TKivSubBand* Band)
{
    // This list only sorts out the band by kind. AddBand places a sub band only if it is in FBands
    // as well, so InsertBand is needed too.
    InsertOnce(FSubBands, Band);
    Band->SetText(QStringLiteral(" "));
}

void TKivPage::RemoveSubBand(TKivSubBand* Band)
{
    std::erase(FSubBands, Band);
}

void TKivPage::InsertOverLayBand(TKivOverlayBand* Band)
{
    InsertOnce(FOverLayBands, Band);
    Band->SetText(QStringLiteral(" "));
}

void TKivPage::RemoveOverLayBand(TKivOverlayBand* Band)
{
    std::erase(FOverLayBands, Band);
}

void TKivPage::InsertSubDataBand(TKivSubDataBand* Band)
{
    InsertOnce(FSubDataBands, Band);
    Band->SetText(QStringLiteral(" "));
}

void TKivPage::RemoveSubDataBand(TKivSubDataBand* Band)
{
    std::erase(FSubDataBands, Band);
}

void TKivPage::InsertDataHFBand(TKivDataHeadBand* Band)
{
    // Data heads and data feet share this list; AddSubBand tells them apart by Kind.
    InsertOnce(FDataHFBands, Band);
    Band->SetText(QStringLiteral(" "));
}

void TKivPage::RemoveDataHFBand(TKivDataHeadBand* Band)
{
    std::erase(FDataHFBands, Band);
}

void TKivPage::InsertGroup(TKivGroup* Group)
{
    // The position in the list decides between groups of equal Level in OrderGroups.
    InsertOnce(FGroups, Group);
}

void TKivPage::RemoveGroup(TKivGroup* Group)
{
    std::erase(FGroups, Group);
}

void TKivPage::InsertDataSourceGuide(TKivDSGuide* Guide)
{
    InsertOnce(FDataSourceList, Guide);
}

void TKivPage::RemoveDataSourceGuide(TKivDSGuide* Guide)
{
    std::erase(FDataSourceList, Guide);
}

void TKivPage::SetFullDSLists(std::vector<TDataSource*> Sources, QStringList Names)
{
    FFullDSList = std::move(Sources);
    FFullDSNames = std::move(Names);
    for (TDataSource* Source : FFullDSList)
        if (Source)
            FreeNotification(Source);
}

TKivDSGuide* TKivPage::GetDataSourceGuide(const QString& FullDSName) const
{
    if (FullDSName.isEmpty())
        return nullptr;
    const std::size_t Count = std::min(FFullDSList.size(), std::size_t(FFullDSNames.size()));
    for (std::size_t I = 0; I < Count; ++I) {
        if (FFullDSNames[qsizetype(I)].compare(FullDSName, Qt::CaseInsensitive) != 0)
            continue;
        for (TKivDSGuide* Guide : FDataSourceList)
            if (FFullDSList[I] && Guide->DataSource() == FFullDSList[I])
                return Guide;
    }
    return nullptr;
}

void TKivPage::Notification(TComponent* AComponent, TOperation Operation)
{
    TScrollBox::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // A data source detaches its links before its removal is announced.
    if (AComponent == FLinkedSource) {
        FLinkedSource = nullptr;
        FDataLink->SetDataSource(nullptr);
        FDataSet = nullptr;
    }
    if (AComponent == FReport)
        FReport = nullptr;
    if (AComponent == FDataSet)
        FDataSet = nullptr;
    FDataSourceManager.Forget(AComponent);
    EraseComponent(FBands, AComponent);
    EraseComponent(FSubBands, AComponent);
    EraseComponent(FSubDataBands, AComponent);
    EraseComponent(FDataHFBands, AComponent);
    EraseComponent(FOverLayBands, AComponent);
    EraseComponent(FGroups, AComponent);
    EraseComponent(FDataSourceList, AComponent);
    // The names stay at the indices of their sources.
    for (TDataSource*& Source : FFullDSList)
        if (static_cast<TComponent*>(Source) == AComponent)
            Source = nullptr;
    if (FInRun) {
        // The run may be walking these lists: they keep their length, the band's
        // place stays empty, and the run fails at the end of its step.
        bool Listed = false;
        const auto Empty = [&](auto& List) {
            for (auto& Member : List)
                if (static_cast<TComponent*>(Member) == AComponent) {
                    Member = nullptr;
                    Listed = true;
                }
        };
        Empty(FMainList);
        Empty(FOverLayList);
        for (TKivBandList& List : FPageList)
            Empty(List);
        if (Listed && FDeletedInRun.isEmpty())
            FDeletedInRun = AComponent->Name().isEmpty() ? QStringLiteral("(unnamed)") : AComponent->Name();
    } else {
        EraseComponent(FMainList, AComponent);
        EraseComponent(FOverLayList, AComponent);
        for (TKivBandList& List : FPageList)
            EraseComponent(List, AComponent);
    }
}

void TKivPage::Loaded()
{
    TScrollBox::Loaded();
    if (!ComponentState().Contains(csDesigning))
        KivKeepFontPixels(*this, PixelsPerInch());
}

// --- Variables -----------------------------------------------------------------------

TKivLevel* TKivPage::BandLevel(TKivLevelBand Band) const
{
    const TKivBand* Main = nullptr;
    switch (Band) {
    case lbReportHeader:
        Main = FHead;
        break;
    case lbPageHeader:
        Main = FPageHead;
        break;
    case lbDetail:
        Main = FDetail;
        break;
    }
    // Null when the page has no band of that kind, or when the band's own level is null.
    return Main ? Main->Updatelevel() : nullptr;
}

bool TKivPage::ActivateDataSource(TDataSource* DataSource)
{
    // The manager keeps the source until the run ends; a source of another owner must
    // tell the page when it goes, so that the manager forgets it.
    if (DataSource)
        FreeNotification(DataSource);
    return FDataSourceManager.ActivateDataSource(DataSource);
}

// --- Data ----------------------------------------------------------------------------

void TKivPage::SetDataSource(TDataSource* Value)
{
    FDataLink->SetDataSource(Value);
    // Kept beside the link because the link is already empty when Notification hears that the
    // source goes; this pointer is then the only way to recognise it.
    FLinkedSource = Value;
    if (Value)
        FreeNotification(Value);
}

TDataSet* TKivPage::DataSet() const
{
    // A linked source wins even if it has no dataset; FDataSet counts only while no source is
    // linked.
    return FDataLink->DataSource() ? FDataLink->DataSet() : FDataSet;
}

void TKivPage::SetDataSet(TDataSet* Value)
{
    SetReference(FDataSet, Value);
}

void TKivPage::SetOrder(int Value)
{
    FOrder = Value;
    // Setting the order also replaces the page name: 2 gives "Page: 2".
    SetPageName(QStringLiteral("Page: ") + QString::number(Value));
}

int TKivPage::PassesNeeded() const
{
    const bool CountsPages =
        FTwoPass ||
        std::any_of(VarList().begin(), VarList().end(), [](const TKivVar* Var) { return Var->NeedsPageCount(); });
    const bool KeepsGroups =
        std::any_of(FGroups.begin(), FGroups.end(), [](const TKivGroup* Group) { return Group->KeepTogether(); });
    return 1 + int(CountsPages) + int(KeepsGroups);
}

bool TKivPage::OkDelete() const
{
    return KivOkDelete(*this, FAllowDelete);
}

// --- Band order ----------------------------------------------------------------------

void TKivPage::OrderGroups()
{
    // Levels 3, 1, 1 become 2, 0, 1: the lowest goes first and equal ones keep their sequence.
    // Afterwards a group's Level is its index in FGroups, and Process relies on this when it takes
    // the first broken group as the outermost.
    std::vector<TKivGroup*> Left = FGroups;
    std::vector<TKivGroup*> Ordered;
    Ordered.reserve(Left.size());
    while (!Left.empty()) {
        auto Best = Left.begin();
        for (auto It = Left.begin(); It != Left.end(); ++It)
            if ((*It)->Level() < (*Best)->Level())
                Best = It;
        (*Best)->SetLevel(int(Ordered.size()));
        Ordered.push_back(*Best);
        Left.erase(Best);
    }
    FGroups = std::move(Ordered);
}

std::vector<TKivBand*> TKivPage::MainBandsInOrder(TFooterOrder FooterOrder) const
{
    // With groups G0 and G1, foInnermostFirst gives head, page head, header 0, header 1, detail,
    // footer 1, footer 0, page foot, foot. The other order only swaps the two footers.
    std::vector<TKivBand*> Main{FHead, FPageHead};
    for (const TKivGroup* Group : FGroups)
        Main.push_back(Group->Header());
    Main.push_back(FDetail);
    if (FooterOrder == foInnermostFirst)
        for (auto Group = FGroups.rbegin(); Group != FGroups.rend(); ++Group)
            Main.push_back((*Group)->Footer());
    else
        for (const TKivGroup* Group : FGroups)
            Main.push_back(Group->Footer());
    Main.push_back(FPageFoot);
    Main.push_back(FFoot);
    // Missing bands were entered as null and go out here in one step, so callers need no null
    // test.
    std::erase(Main, nullptr);
    return Main;
}

void TKivPage::OrderBands()
{
    const TComponentState State = ComponentState();
    if (State.Contains(csLoading) || State.Contains(csReading) || FPageState.Contains(psInsertBand) ||
        FBands.empty())
        return;
    // The groups come first because MainBandsInOrder reads FGroups in its present sequence.
    OrderGroups();
    // The new order is built beside FBands, because AddBand checks each band against the old list
    // until the swap at the end.
    std::vector<TKivBand*> NewBands;
    for (TKivBand* Band : MainBandsInOrder(foInnermostFirst))
        AddSubBand(Band, NewBands);
    std::vector<TKivOverlayBand*> First;
    std::vector<TKivOverlayBand*> Others;
    for (TKivOverlayBand* Band : FOverLayBands)
        (Band->First() ? First : Others).push_back(Band);
    // Overlays follow the other bands, those marked First ahead of the rest. Each set is numbered
    // from 0 on its own.
    for (const auto* Set : {&First, &Others})
        for (TKivOverlayBand* Band : TakeByOrder(*Set, true))
            AddBand(Band, NewBands);
    // A band that the walk did not reach, such as a sub band attached to nothing, is missing from
    // the new list and so leaves FBands here.
    FBands = std::move(NewBands);
}

void TKivPage::AddSubBand(TKivBand* Band, std::vector<TKivBand*>& NewBands)
{
    const bool IsSubData = Band->Kind() == bkSubData;
    const auto AddDataBands = [&](bool Footers) {
        if (!IsSubData)
            return;
        for (TKivDataHeadBand* HF : std::vector(FDataHFBands))
            if (HF->Band() == Band && (HF->Kind() == bkDataFoot) == Footers)
                AddSubBand(HF, NewBands);
    };
    // Around a sub-data band the sequence is data heads, sub bands above, the band, sub bands
    // below, data feet. Other kinds skip the first and last step.
    AddDataBands(false);
    std::vector<TKivSubBand*> Above;
    std::vector<TKivSubBand*> Below;
    for (TKivSubBand* Sub : FSubBands)
        if (Sub->Band() == Band)
            (Sub->Above() ? Above : Below).push_back(Sub);
    // Among sub bands of equal Order the one inserted last comes first: S1 and S2, both 0, are
    // placed as S2, S1 and renumbered 0 and 1.
    for (TKivSubBand* Sub : TakeByOrder(Above, true))
        AddBand(Sub, NewBands);
    // AddBand may turn the band away because it is not in FBands; its sub bands are still placed.
    AddBand(Band, NewBands);
    for (TKivSubBand* Sub : TakeByOrder(Below, true))
        AddBand(Sub, NewBands);
    AddDataBands(true);
}

void TKivPage::AddBand(TKivBand* Band, std::vector<TKivBand*>& NewBands)
{
    // A band attached in a loop would come round again: each band is placed once.
    if (std::find(FBands.begin(), FBands.end(), Band) == FBands.end() ||
        std::find(NewBands.begin(), NewBands.end(), Band) != NewBands.end())
        return;
    // Entered before the attached bands are followed, so a loop that leads back here finds the
    // band already placed.
    NewBands.push_back(Band);
    std::vector<TKivSubDataBand*> Attached;
    for (TKivSubDataBand* SubData : FSubDataBands)
        if (SubData->Band() == Band)
            Attached.push_back(SubData);
    // Here equal orders keep the sequence of insertion, unlike sub bands.
    for (TKivSubDataBand* SubData : TakeByOrder(Attached, false))
        AddSubBand(SubData, NewBands);
}

// --- Band-list table -----------------------------------------------------------------

void TKivPage::MakeList()
{
    FPageList.clear();
    FMainList.clear();
    FOverLayList.clear();
    // The footer order chosen here sets table positions only; PrintGroupFeet walks FGroups itself,
    // from the innermost group outwards.
    const std::vector<TKivBand*> Main = MainBandsInOrder(foGroupOrder);
    // Main bands may lie outside Bands (not parented to this page): theirs are reset
    // too, or a second build would find their old positions and give them no list.
    for (TKivBand* Band : FBands)
        Band->SetListPos(-1);
    for (TKivBand* Band : Main)
        Band->SetListPos(-1);
    for (TKivBand* Band : Main)
        MakeBandList(Band);
    // Taken from FBands rather than FOverLayBands, to get the sequence that OrderBands has set.
    for (TKivBand* Band : FBands)
        if (auto* Overlay = dynamic_cast<TKivOverlayBand*>(Band))
            FOverLayList.push_back(Overlay);
    for (TKivOverlayBand* Overlay : FOverLayList)
        MakeBandList(Overlay);
    FMainList = Main;
}

void TKivPage::MakeBandList(TKivBand* Band)
{
    // A band reached again (attached in a loop) keeps the list it has.
    if (Band->ListPos() >= 0)
        return;
    // The current size is the index the list gets when it is pushed below. It must be set before
    // the recursion, which stops at bands that already have a position.
    Band->SetListPos(int(FPageList.size()));
    TKivBandList List;
    // If FBands holds S1, Detail, S2 and both sub bands belong to Detail, its list is those three
    // in that order at position 0. S1 and S2 then get lists of their own at 1 and 2.
    for (TKivBand* Member : FBands)
        if (Member == Band || Member->Band() == Band)
            List.push_back(Member);
    if (std::find(List.begin(), List.end(), Band) == List.end())
        List.insert(List.begin(), Band); // a band outside Bands still prints alone
    // The table receives a copy, because the recursion below makes FPageList grow and could move
    // its elements while List is being walked.
    FPageList.push_back(List);
    for (TKivBand* Member : List)
        if (Member != Band)
            MakeBandList(Member);
}

const TKivBandList& TKivPage::BandListOf(const TKivBand& Band) const
{
    const int Pos = Band.ListPos();
    // A band keeps its ListPos when the table is cleared, so the range alone proves nothing: the
    // list found must also contain the band. The reference returned holds only until the table is
    // changed.
    if (Pos < 0 || std::size_t(Pos) >= FPageList.size() ||
        std::find(FPageList[std::size_t(Pos)].begin(), FPageList[std::size_t(Pos)].end(), &Band) ==
            FPageList[std::size_t(Pos)].end())
        throw EListError(QStringLiteral("Band %1 has no band list").arg(Band.Name()));
    return FPageList[std::size_t(Pos)];
}

// --- TKivDataSourceGuide ---------------------------------------------------------------

KIV_PROPERTIES(TKivDataSourceGuide, P) {}

TKivDataSourceGuide::TKivDataSourceGuide(TComponent* AOwner) : TKivDSGuide(AOwner) {}

// --- TKivGrouppage -------------------------------------------------------------------

KIV_PROPERTIES(TKivGrouppage, P) {}

// ToolAddPage creates pages of this type. AfterDataSkip casts to it for its handler, which would
// receive null for a plain TKivPage.
TKivGrouppage::TKivGrouppage(TComponent* AOwner) : TKivPage(AOwner) {}

} // namespace kiv
