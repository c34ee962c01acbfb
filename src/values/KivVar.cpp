/*
 * Keeps the variables and levels of a report page and moves their values along as the report runs.
 * The page container holds plain pointers to them, which SetParent and the destructors keep in
 * step with the page. A variable owns two cells, the current value and the last one. When a level
 * advances, the container copies current into last for the variables tied to it, marks them stale
 * and updates them; reading a stale variable through DataNow also updates it. A run starts
 * variables with InitializeVars, in two phases, and ends with StopVars.
 */
#include "kiv/values/KivVar.h"

#include "kiv/platform/rtl/EnumInfo.h"
#include "kiv/platform/classes/Filer.h"
#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/rtl/DateTime.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/resources/KivStrings.h"

#include <algorithm>

namespace kiv {

namespace {

// Keeps a pointer at most once in a list; inserting it again leaves the order as it was.
template <class T>
void InsertOnce(std::vector<T*>& List, T* Member)
{
    if (std::find(List.begin(), List.end(), Member) == List.end())
        List.push_back(Member);
}

bool IsDataVar(const TKivVar* Var)
{
    return dynamic_cast<const TKivDBVar*>(Var) != nullptr;
}

bool IsTotalVar(const TKivVar* Var)
{
    return dynamic_cast<const TKivTotalvar*>(Var) != nullptr;
}

/// A formula variable reads database variables, so it starts after them.
bool IsFormulaVar(const TKivVar* Var)
{
    return dynamic_cast<const TKivFormulaVar*>(Var) != nullptr;
}

/// Moves `Member` (a variable or a level) to `Parent`, which must be a page or
/// nullptr, and keeps the typed lists of the old and the new page in step.
template <class M>
void Reparent(M& Member, TWinControl* Parent, void (TKivVarContainer::*Insert)(M*),
              void (TKivVarContainer::*Remove)(M*))
{
    // Setting the same parent again must not touch the lists, because the order of the levels
    // decides their numbers.
    if (Parent == Member.Parent())
        return;
    TKivVarContainer* const NewPage = KivVarContainer(Parent);
    // The refusal comes before any change, so the member stays on its old page and in that page's
    // lists.
    if (Parent && !NewPage)
        Abort();
    // The old page has to be taken before the parent changes, since afterwards the member no
    // longer leads to it.
    TKivVarContainer* const OldPage = Member.Page();
    // The qualified call reaches the base method; a virtual call would come back through the
    // override into Reparent without end. The lists change only after it returns, so an exception
    // here leaves them untouched.
    Member.TControl::SetParent(Parent);
    if (OldPage)
        (OldPage->*Remove)(&Member);
    if (NewPage)
        (NewPage->*Insert)(&Member);
}

} // namespace

// Chooses the cell type for a database field type; a type without a case becomes dtypeUnknown.
TKivDataTypes GetZelDataType(TFieldType FieldType)
{
    switch (FieldType) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftWideMemo:
        return dtypeString;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftShortint:
    case ftByte:
        return dtypeInteger;
    case ftBoolean:
        return dtypeBoolean;
    case ftFloat:
    case ftFMTBcd:
    case ftSingle:
    case ftExtended:
    // Integers beyond 32 bits: a float holds them exactly up to 2^53.
    case ftLargeint:
    // An unsigned 32-bit value can reach 4294967295, past the 2147483647 of a signed integer cell.
    case ftLongWord:
        return dtypeFloat;
    case ftCurrency:
    case ftBCD:
        return dtypeCurrency;
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
        return dtypeDateTime;
    case ftBlob:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
    case ftOraClob:
        return dtypeBlob;
    case ftMemo:
        return dtypeMemo;
    case ftGraphic:
        return dtypeGraphic;
    default:
        return dtypeUnknown;
    }
}

// --- TKivVarContainer ---------------------------------------------------------------

TKivVarContainer::~TKivVarContainer() = default;

// Gives nullptr both for no parent and for a parent that is not a page, so callers that must tell
// them apart test Parent as well.
TKivVarContainer* KivVarContainer(TWinControl* Parent)
{
    return dynamic_cast<TKivVarContainer*>(Parent);
}

// A total goes into both lists, so FTotalVars stays a subset of FVarList.
void TKivVarContainer::InsertVar(TKivVar* Var)
{
    InsertOnce(FVarList, Var);
    if (auto* Total = dynamic_cast<TKivTotalvar*>(Var))
        InsertOnce(FTotalVars, Total);
}

void TKivVarContainer::RemoveVar(TKivVar* Var)
{
    std::erase(FVarList, Var);
    // Compares addresses instead of casting Var: when the call comes from ~TKivVar the derived
    // part is already gone, and a dynamic_cast to TKivTotalvar would give nullptr.
    std::erase_if(FTotalVars, [Var](const TKivTotalvar* Total) { return Total == Var; });
}

void TKivVarContainer::InsertLevel(TKivLevel* Level)
{
    InsertOnce(FLevels, Level);
}

void TKivVarContainer::RemoveLevel(TKivLevel* Level)
{
    std::erase(FLevels, Level);
}

// Numbers the levels from 0 in list order. If the second of three levels is removed, the third
// goes from 2 to 1 at the next call.
void TKivVarContainer::NumberLevels()
{
    for (std::size_t I = 0; I < FLevels.size(); ++I)
        FLevels[I]->SetLevel(std::int32_t(I));
}

// The vpData phase starts database variables, then formulas, then totals; the other phase starts
// the remaining ones. Starting all variables therefore takes a call for each phase.
void TKivVarContainer::InitializeVars(TVarPhase Phase, bool SetRunning)
{
    const auto Start = [SetRunning](TKivVar* Var) {
        // Running is set first because Initialize looks at it: in the designer, a variable that is
        // not running is marked as needing an update.
        if (SetRunning)
            Var->SetRunning(true);
        Var->Initialize();
    };
    // Works on a copy, so a variable added or removed during a start cannot invalidate the loops.
    // One added meanwhile is not started by this call.
    const std::vector<TKivVar*> Vars = FVarList;
    for (TKivVar* Var : Vars)
        if (IsDataVar(Var) == (Phase == vpData) && !IsTotalVar(Var) && !IsFormulaVar(Var))
            Start(Var);
    if (Phase == vpData) {
        for (TKivVar* Var : Vars)
            if (IsFormulaVar(Var))
                Start(Var);
        for (TKivVar* Var : Vars)
            if (IsTotalVar(Var))
                Start(Var);
    }
}

void TKivVarContainer::StopVars()
{
    const std::vector<TKivVar*> Vars = FVarList;
    const auto Stop = [&Vars](auto Selected) {
        for (TKivVar* Var : Vars)
            if (Selected(Var))
                Var->SetRunning(false);
    };
    // Formula variables fall into this first group, so they stop before the database variables
    // they read. Totals stop last.
    Stop([](const TKivVar* V) { return !IsDataVar(V) && !IsTotalVar(V); });
    Stop(IsDataVar);
    Stop(IsTotalVar);
}

// A null level selects nothing; without that test it would match the variables that have no update
// level.
template <class F>
void TKivVarContainer::ForEachAt(const TKivLevel* Level, F&& Action)
{
    // By index: a handler that adds or removes variables cannot invalidate the loop.
    for (std::size_t I = 0; Level && I < FVarList.size(); ++I)
        if (FVarList[I]->UpdateLevel() == Level)
            Action(FVarList[I]);
}

void TKivVarContainer::UpdateVars(TKivLevel* Level)
{
    ForEachAt(Level, [](TKivVar* Var) { Var->UpdateLast(); });
}

void TKivVarContainer::VarMarkUpdate(TKivLevel* Level, TKivUpdateMode Mode)
{
    ForEachAt(Level, [Mode](TKivVar* Var) { Var->SetUpdateMode(Mode); });
}

// The order matters. Current values are saved as last before the marking, because a stale variable
// would be recomputed when read. All are marked before the first update, so one that reads another
// of the same level gets its new value. A plain page variable at 3 ends with 3 as last and 4 as
// current.
void TKivVarContainer::UpdateDataLevel(TKivLevel* Level)
{
    UpdateVars(Level);
    VarMarkUpdate(Level, umNeedUpdate);
    ForEachAt(Level, [](TKivVar* Var) { Var->UpdateData(); });
}

// Takes the same steps as UpdateDataLevel, but ends with ResetData, which leaves the current value
// null instead of computing a new one.
void TKivVarContainer::ResetDataLevel(TKivLevel* Level)
{
    UpdateVars(Level);
    VarMarkUpdate(Level, umNeedUpdate);
    ForEachAt(Level, [](TKivVar* Var) { Var->ResetData(); });
}

// Puts the last values back as current ones: with last 3 and current 4, both are 3 afterwards.
void TKivVarContainer::ReverseUpdateDataLevel(TKivLevel* Level)
{
    ForEachAt(Level, [](TKivVar* Var) { Var->ReverseUpdate(); });
}

// Passes the level to all totals, whatever their own update level; what to do with it is left to
// each total.
void TKivVarContainer::ResetTotalLevel(TKivLevel* Level)
{
    for (std::size_t I = 0; Level && I < FTotalVars.size(); ++I)
        FTotalVars[I]->ResetLevel(Level);
}

// All totals are reset for the level before the first one is updated at it.
void TKivVarContainer::BringTotalsToLevel(TKivLevel* Level)
{
    ResetTotalLevel(Level);
    for (std::size_t I = 0; Level && I < FTotalVars.size(); ++I)
        FTotalVars[I]->UpdateAtlevel(Level);
}

// Updates the variables of the page regardless of level, including those without one.
void TKivVarContainer::UpdateData()
{
    for (std::size_t I = 0; I < FVarList.size(); ++I)
        FVarList[I]->UpdateData();
}

// --- TKivLevel ------------------------------------------------------------------------

KIV_PROPERTIES(TKivLevel, P) {}

TKivLevel::TKivLevel(TComponent* AOwner) : TControl(AOwner)
{
    SetVisible(false);
}

// The page does not own the level through its list, so the pointer must be taken out before the
// object is gone.
TKivLevel::~TKivLevel()
{
    if (TKivVarContainer* Container = Page())
        Container->RemoveLevel(this);
}

void TKivLevel::SetParent(TWinControl* AParent)
{
    Reparent<TKivLevel>(*this, AParent, &TKivVarContainer::InsertLevel, &TKivVarContainer::RemoveLevel);
}

void TKivLevel::DefineProperties(TFiler& Filer)
{
    TControl::DefineProperties(Filer);
    // The last argument tells whether there is something to store, so the flag is written only for
    // header levels.
    Filer.DefineProperty(
        QStringLiteral("IsHeader"), [this](TReader& R) { FIsHeader = R.ReadBoolean(); },
        [this](TWriter& W) { W.WriteBoolean(FIsHeader); }, FIsHeader);
}

// --- TKivVar --------------------------------------------------------------------------

KIV_PROPERTIES(TKivVar, P) {}

TKivVar::TKivVar(TComponent* AOwner, TKivVarId Id, TKivDataTypes DataType)
    : TControl(AOwner), FDataLast(KivNewData(DataType)), FDataNow(KivNewData(DataType)),
      FDataType(DataType), FId(Id)
{
    SetVisible(false);
}

TKivVar::~TKivVar()
{
    if (TKivVarContainer* Container = Page())
        Container->RemoveVar(this);
}

// Stopping makes fresh cells through Initialize, after FRunning is cleared so that Initialize sees
// the new state. Starting does not initialize; the caller does that, as InitializeVars shows.
void TKivVar::SetRunning(bool Value)
{
    if (Value == FRunning)
        return;
    FRunning = Value;
    if (!Value)
        Initialize();
}

// Updates on demand: a variable marked umNeedUpdate is computed at its first read. The reference
// is valid until Initialize replaces the cells.
TKivData& TKivVar::DataNow()
{
    if (FUpdateMode == umNeedUpdate)
        UpdateData();
    return *FDataNow;
}

TKivData& TKivVar::DataLast()
{
    return *FDataLast;
}

// Changes only the declared type. The existing cells keep their old type until the next
// Initialize.
void TKivVar::SetDataType(TKivDataTypes Value)
{
    if (Value == FDataType)
        return;
    FDataType = Value;
    Changed();
}

void TKivVar::SetUpdateLevel(TKivLevel* Value)
{
    if (Value == FUpdateLevel)
        return;
    SetReference(FUpdateLevel, Value);
    Changed();
}

// There is nothing to compute here, so the action is empty; derived variables pass RunUpdate the
// step that fills the cell.
void TKivVar::UpdateData()
{
    RunUpdate([] {});
}

void TKivVar::UpdateLast()
{
    // Fetched in a statement of its own, so that an update it sets off is finished before
    // FDataLast is used.
    TKivData& Now = DataNow();
    FDataLast->SetData(Now);
}

void TKivVar::ReverseUpdate()
{
    DataNow().SetData(*FDataLast);
}

// Replaces both cells with empty ones of the declared type. Both are created before either member
// is assigned, so a failure leaves the old pair in place. A variable of unknown type does not
// count as initialized.
void TKivVar::Initialize()
{
    const TKivDataTypes Type = DataType();
    std::unique_ptr<TKivData> Now = KivNewData(Type);
    FDataLast = KivNewData(Type);
    FDataNow = std::move(Now);
    FInitialized = Type != dtypeUnknown;
    // In the designer no run sets the value, so the next DataNow has to compute it.
    if (Designing() && !FRunning)
        FUpdateMode = umNeedUpdate;
}

void TKivVar::InitializeWith(const TKivValue& Value)
{
    // Qualified on purpose: an overriding Initialize may call this method, as TKivParamVar does,
    // and a virtual call would recurse.
    TKivVar::Initialize();
    FDataNow->SetValue(Value);
    UpdateLast();
}

void TKivVar::Reset()
{
    DataNow().Reset();
}

// Runs as an update of its own, which is why ResetDataLevel marks the variables first. The null
// mark is set after Reset, so it is what remains.
void TKivVar::ResetData()
{
    RunUpdate([this] {
        FDataNow->Reset();
        FDataNow->SetIsNull(true);
    });
}

void TKivVar::SetParent(TWinControl* AParent)
{
    Reparent<TKivVar>(*this, AParent, &TKivVarContainer::InsertVar, &TKivVarContainer::RemoveVar);
}

void TKivVar::SetName(const QString& NewName)
{
    const QString Old = Name();
    TControl::SetName(NewName);
    // Compares the name actually in effect after the base call, so the page manager is refreshed
    // only for a real change.
    if (Name() != Old)
        if (TKivVarContainer* Container = Page())
            Container->UpdatePageManager();
}

void TKivVar::Changed()
{
    if (TKivVarContainer* Container = Page())
        Container->VarChanged();
}

void TKivVar::Loaded()
{
    TControl::Loaded();
    // An update level read from the form is kept; otherwise the variable takes the level of its
    // default band on the page, if there is one.
    if (!FUpdateLevel)
        if (TKivVarContainer* Container = Page())
            SetUpdateLevel(Container->BandLevel(DefaultLevelBand()));
}

void TKivVar::DefineProperties(TFiler& Filer)
{
    TControl::DefineProperties(Filer);
    Filer.DefineProperty(
        QStringLiteral("AutoVar"), [this](TReader& R) { FAutovar = R.ReadBoolean(); },
        [this](TWriter& W) { W.WriteBoolean(FAutovar); }, true);
    // Stored as the name of the enumeration value, so reordering the enumeration does not change
    // what a saved form means.
    Filer.DefineProperty(
        QStringLiteral("ID"), [this](TReader& R) { ReadId(R); },
        [this](TWriter& W) { W.WriteIdent(KivEnumInfo(FId).Name(FId)); }, true);
}

// A name missing from the enumeration raises before FId is changed.
void TKivVar::ReadId(TReader& Reader)
{
    const QString Ident = Reader.ReadIdent();
    const int Ordinal = KivEnumInfo(TKivVarId{}).IndexOf(Ident);
    if (Ordinal < 0)
        throw Exception(QStringLiteral("Cannot find %1 in TKivVarId").arg(Ident));
    FId = TKivVarId(Ordinal);
}

// --- TKivExprVar ----------------------------------------------------------------------

KIV_PROPERTIES(TKivExprVar, P)
{
    P.Enum("DataType", &TKivExprVar::DataType, &TKivExprVar::SetDataType);
    P.Event("OnGetData", &TKivExprVar::OnGetData, &TKivExprVar::SetOnGetData);
    P.Component("UpdateLevel", &TKivExprVar::UpdateLevel, &TKivExprVar::SetUpdateLevel);
}

TKivExprVar::TKivExprVar(TComponent* AOwner) : TKivVar(AOwner, vidExprVar, dtypeUnknown)
{
    SetActive(!Designing());
}

// A call during the variable's own update raises instead of entering the handler again. A variable
// that is not stale returns at once, so the handler is not rerun until the next marking.
void TKivExprVar::UpdateData()
{
    if (UpdateMode() == umUpdating)
        throw Exception(KivFmtLoadStr(sKivCircularReference, Name()));
    if (UpdateMode() != umNeedUpdate)
        return;
    // The cells are made by Initialize: a handler must not write into cells of
    // another type than the declared one.
    if (Cell().DataType() != DataType())
        throw Exception(KivFmtLoadStr(sKivBadDataType, Name()));
    RunUpdate([this] {
        if (!FOnGetData)
            return;
        // Emptied first, so a handler that assigns nothing leaves an empty value instead of the
        // previous one.
        Cell().Reset();
        FOnGetData(this);
    });
}

// --- TKivStartValueVar ----------------------------------------------------------------

KIV_PROPERTIES(TKivStartValueVar, P) {}

// --- TKivDateTimeVar ------------------------------------------------------------------

KIV_PROPERTIES(TKivDateTimeVar, P)
{
    P.Component("UpdateLevel", &TKivDateTimeVar::UpdateLevel, &TKivDateTimeVar::SetUpdateLevel);
}

TKivDateTimeVar::TKivDateTimeVar(TComponent* AOwner) : TKivStartValueVar(AOwner, vidDateTimeVar, dtypeDateTime) {}

// Reads the clock at the moment the start value is asked for and passes it as a double.
TKivValue TKivDateTimeVar::StartValue() const
{
    return double(Now());
}

// --- TKivPageVar ----------------------------------------------------------------------

KIV_PROPERTIES(TKivPageVar, P)
{
    P.Component("UpdateLevel", &TKivPageVar::UpdateLevel, &TKivPageVar::SetUpdateLevel);
    P.Boolean("PerGroup", &TKivPageVar::PerGroup, &TKivPageVar::SetPerGroup, false);
}

TKivPageVar::TKivPageVar(TComponent* AOwner) : TKivPageVar(AOwner, vidPageVar) {}

TKivPageVar::TKivPageVar(TComponent* AOwner, TKivVarId Id) : TKivVar(AOwner, Id, dtypeInteger) {}

// With PerGroup the page supplies the number within the group; otherwise, or without a page, the
// variable counts by itself, from 4 to 5 for example. Its update level thus decides how often it
// counts.
void TKivPageVar::UpdateData()
{
    RunUpdate([this] {
        const TKivVarContainer* const Container = FPerGroup ? KivVarContainer(Parent()) : nullptr;
        Cell().SetValue(Container ? Container->GroupPageNumber() : Cell().AsInteger() + 1);
    });
}

// --- TKivRecordVar --------------------------------------------------------------------

KIV_PROPERTIES(TKivRecordVar, P) {}

TKivRecordVar::TKivRecordVar(TComponent* AOwner) : TKivPageVar(AOwner, vidRecordVar) {}

// --- TKivPageCountVar -----------------------------------------------------------------

KIV_PROPERTIES(TKivPageCountVar, P)
{
    P.Component("UpdateLevel", &TKivPageCountVar::UpdateLevel, &TKivPageCountVar::SetUpdateLevel);
    P.Boolean("PerGroup", &TKivPageCountVar::PerGroup, &TKivPageCountVar::SetPerGroup, false);
}

TKivPageCountVar::TKivPageCountVar(TComponent* AOwner) : TKivStartValueVar(AOwner, vidPageCountVar, dtypeInteger) {}

// A count for the whole run is a start value, handled by the base class. A group's count is
// instead read from the page at each update, and is 0 without a page.
void TKivPageCountVar::UpdateData()
{
    if (!FPerGroup) {
        TKivStartValueVar::UpdateData();
        return;
    }
    RunUpdate([this] {
        const TKivVarContainer* const Container = Page();
        Cell().SetValue(std::int32_t(Container ? Container->GroupPageCount() : 0));
    });
}

TKivValue TKivPageCountVar::StartValue() const
{
    const TKivVarContainer* const Container = Page();
    return std::int32_t(Container ? Container->PageCount() : 0);
}

// --- TKivTitleVar ---------------------------------------------------------------------

KIV_PROPERTIES(TKivTitleVar, P)
{
    P.Component("UpdateLevel", &TKivTitleVar::UpdateLevel, &TKivTitleVar::SetUpdateLevel);
}

TKivTitleVar::TKivTitleVar(TComponent* AOwner) : TKivStartValueVar(AOwner, vidTitleVar, dtypeString) {}

TKivValue TKivTitleVar::StartValue() const
{
    const TKivVarContainer* const Container = Page();
    return Container ? Container->ReportTitle() : QString();
}

// --- TKivParamVar ---------------------------------------------------------------------

KIV_PROPERTIES(TKivParamVar, P)
{
    P.String("ParamName", &TKivParamVar::ParamName, &TKivParamVar::SetParamName);
    P.Component("UpdateLevel", &TKivParamVar::UpdateLevel, &TKivParamVar::SetUpdateLevel);
}

TKivParamVar::TKivParamVar(TComponent* AOwner) : TKivVar(AOwner, vidParamVar, dtypeString) {}

// An empty ParamName falls back to the component's own name.
QString TKivParamVar::BoundName() const
{
    return FParamName.isEmpty() ? Name() : FParamName;
}

void TKivParamVar::Bind(TKivDataTypes Type, const TKivValue& Value)
{
    // A cell of the type takes the value or refuses it before anything changes.
    KivNewData(Type)->SetValue(Value);
    // Set before SetDataType, which notifies the page when the type differs, so the new value is
    // already in place by then. The variable's own cells take it at the next Initialize.
    FBound = Value;
    SetDataType(Type);
}

// A bound value goes into both cells. Without one both become null: the mark is set on the current
// cell and UpdateLast copies it to the last.
void TKivParamVar::Initialize()
{
    if (FBound) {
        InitializeWith(*FBound);
        return;
    }
    TKivVar::Initialize();
    Cell().SetIsNull(true);
    UpdateLast();
}

} // namespace kiv
