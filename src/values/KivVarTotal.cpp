/*
 * Keeps running figures of another variable, one entry per level of the page. An entry has a
 * current cell, a saved copy and a reset mark for each. AddLevels builds the entries at
 * initialisation, UpdateData feeds the variable's value to them, UpdateLast saves their state and
 * ReverseUpdate puts it back. ResetLevel only marks a level; the reset is carried out later, at
 * the latest before the next value goes in, so the finished figures can still be read until then.
 */
#include "kiv/values/KivVar.h"

#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/resources/KivStrings.h"
#include "kiv/values/KivCurr.h"
#include "kiv/values/KivFloat.h"

namespace kiv {

KIV_PROPERTIES(TKivTotalvar, P)
{
    P.Component("Variable", &TKivTotalvar::Variable, &TKivTotalvar::SetVariable);
    P.Component("UpdateLevel", &TKivTotalvar::UpdateLevel, &TKivTotalvar::SetUpdateLevel);
    P.Boolean("IgnoreNulls", &TKivTotalvar::IgnoreNulls, &TKivTotalvar::SetIgnoreNulls, false);
}

TKivTotalvar::TKivTotalvar(TComponent* AOwner) : TKivVar(AOwner, vidTotalVar, dtypeFloat) {}

TKivTotalvar::~TKivTotalvar()
{
    // While it is still a total, so that the page drops it from its totals too.
    if (TKivVarContainer* Container = Page())
        Container->RemoveVar(this);
}

void TKivTotalvar::SetVariable(TKivVar* Value)
{
    if (Value == FVariable)
        return;
    SetReference(FVariable, Value);
    Changed();
}

TKivDataTypes TKivTotalvar::DataType() const
{
    // Once initialised, the type fixed with the cells applies, even if the variable's own type
    // changes later.
    bool Currency = FIsCurrency;
    if (!Initialized() && FVariable)
        Currency = FVariable->DataType() == dtypeCurrency;
    return Currency ? dtypeCurrency : dtypeFloat;
}

bool TKivTotalvar::Active() const
{
    return FVariable && FVariable->Active();
}

void TKivTotalvar::InvalidAccess() const
{
    throw Exception(KivFmtLoadStr(sKivInvalidTotalAccess, Name()));
}

TKivData& TKivTotalvar::DataNow()
{
    InvalidAccess();
}

TKivData& TKivTotalvar::DataLast()
{
    InvalidAccess();
}

const TKivTotalvar::TLevelCells& TKivTotalvar::Entry(const TKivLevel* Level) const
{
    if (!Level)
        throw ERangeError(QStringLiteral("Total variable %1 was asked for its figures without a level")
                              .arg(Name()));
    const std::int32_t Index = Level->Level();
    // The index alone is not enough: a level of another page can have the same number, so the
    // pointer must match too. The entry of a removed level holds nullptr and no longer matches.
    if (Index < 0 || Index >= LevelCount() || FLevels[std::size_t(Index)].Level != Level)
        throw ERangeError(QStringLiteral("Level %1 (index %2) is not one of the %3 levels that total "
                                         "variable %4 was initialised with")
                              .arg(Level->Name(), QString::number(Index), QString::number(LevelCount()), Name()));
    return FLevels[std::size_t(Index)];
}

TKivTotalvar::TLevelCells& TKivTotalvar::Entry(TKivLevel* Level)
{
    return const_cast<TLevelCells&>(std::as_const(*this).Entry(static_cast<const TKivLevel*>(Level)));
}

namespace {

// The chosen total type stays in the cell. Two references taken from the same cell for different
// total types are one object, and the later call decides for both.
TKivData& WithTotalType(TKivData& Cell, bool IsCurrency, TKivTotalType TotalType)
{
    if (IsCurrency)
        static_cast<TKivCurrency&>(Cell).SetTotalType(TotalType);
    else
        static_cast<TKivFloat&>(Cell).SetTotalType(TotalType);
    return Cell;
}

} // namespace

TKivData& TKivTotalvar::GetLevelNow(TKivLevel* Level, TKivTotalType TotalType)
{
    // Looked up before the update, so a wrong level raises without changing any figures.
    TLevelCells& Cells = Entry(Level);
    if (UpdateMode() == umNeedUpdate)
        UpdateData();
    return WithTotalType(*Cells.Now, FIsCurrency, TotalType);
}

TKivData& TKivTotalvar::GetLevelLast(TKivLevel* Level, TKivTotalType TotalType)
{
    return WithTotalType(*Entry(Level).Last, FIsCurrency, TotalType);
}

void TKivTotalvar::ResetLevel(TKivLevel* Level)
{
    Entry(Level).ResetNow = true;
}

bool TKivTotalvar::ResetPending(TKivLevel* Level) const
{
    return Entry(Level).ResetNow;
}

void TKivTotalvar::ResetMarkedLevel(TKivLevel* Level)
{
    Entry(Level).CarryOutReset();
}

void TKivTotalvar::ResetAtlevel(TKivLevel* Level)
{
    // Resets at once and leaves a mark standing, whereas ResetMarkedLevel does nothing without a
    // mark.
    Entry(Level).Now->Reset();
}

void TKivTotalvar::UpdateAtlevel(TKivLevel* Level)
{
    TLevelCells& Cells = Entry(Level);
    // Copies the figures only; UpdateLast saves the reset mark as well.
    Cells.Last->SetData(*Cells.Now);
}

void TKivTotalvar::AddLevels()
{
    DeleteLevels();
    TKivVarContainer* const Container = Page();
    if (!Container)
        return;
    // Fixed together with the cells, because the casts to TKivCurrency and TKivFloat rely on it.
    FIsCurrency = FVariable && FVariable->DataType() == dtypeCurrency;
    const TKivDataTypes Type = FIsCurrency ? dtypeCurrency : dtypeFloat;
    // Entry finds a level by its number, so the list must be in the order of those numbers,
    // starting at 0.
    for (TKivLevel* Level : Container->Levels()) {
        FLevels.push_back(TLevelCells{Level, KivNewData(Type), KivNewData(Type)});
        // A level of another owner would not tell this total that it is going.
        if (Level->Owner() != Owner())
            FreeNotification(Level);
    }
}

void TKivTotalvar::DeleteLevels()
{
    FLevels.clear();
    FIsCurrency = false;
}

void TKivTotalvar::Initialize()
{
    AddLevels();
    // Leaves an update pending in the designer, so the first GetLevelNow fetches a value.
    if (Designing() && !Running())
        SetUpdateMode(umNeedUpdate);
    SetInitialized(true);
}

TKivTotalvar::TContribution TKivTotalvar::Contribution()
{
    TContribution Result;
    if (!FVariable)
        return Result;
    if (Designing()) {
        if (!FVariable->Initialized())
            FVariable->Initialize();
        if (!FVariable->Active())
            return Result;
    }
    Result.IsNull = FVariable->IsNull();
    // Numbers fill both forms, and UpdateData takes the one that fits its cells. A boolean gives 1
    // or 0: true, false, true feeds 1, 0, 1, which sums to 2. Other types leave the figures
    // untouched but still report whether they are null.
    switch (FVariable->DataType()) {
    case dtypeFloat:
    case dtypeInteger:
    case dtypeCurrency:
        Result.Float = FVariable->AsFloat();
        Result.Amount = FVariable->AsCurrency();
        break;
    case dtypeBoolean:
        Result.Float = FVariable->AsBoolean() ? 1.0 : 0.0;
        break;
    default:
        break;
    }
    return Result;
}

void TKivTotalvar::UpdateData()
{
    if (UpdateMode() == umUpdating)
        throw Exception(KivFmtLoadStr(sKivCircularReference, Name()));
    TContribution Value;
    // Only reading the totalled variable can fail before a cell changes; the update
    // is then still pending.
    if (!RunUpdate([&] { Value = Contribution(); }))
        return;
    for (TLevelCells& Cells : FLevels) {
        // Comes before the tests that skip a level, so a marked level starts afresh even when this
        // value is left out.
        Cells.CarryOutReset();
        if ((Cells.Level && Cells.Level->IsHeader()) || (FIgnoreNulls && Value.IsNull))
            continue;
        // The cells are the ones AddLevels made for the type.
        if (FIsCurrency)
            static_cast<TKivCurrency&>(*Cells.Now).SetValueCurrency(Value.Amount);
        else
            static_cast<TKivFloat&>(*Cells.Now).SetValueFloat(Value.Float);
    }
}

void TKivTotalvar::UpdateLast()
{
    for (TLevelCells& Cells : FLevels) {
        Cells.Last->SetData(*Cells.Now);
        Cells.ResetLast = Cells.ResetNow;
    }
}

void TKivTotalvar::ReverseUpdate()
{
    // Restoring the mark with the figures also undoes a reset. If a level was saved at 50 and
    // marked, and the next value 7 replaced the 50, this brings back 50 with the mark set, ready
    // to be reset again.
    for (TLevelCells& Cells : FLevels) {
        Cells.Now->SetData(*Cells.Last);
        Cells.ResetNow = Cells.ResetLast;
    }
}

void TKivTotalvar::TLevelCells::CarryOutReset()
{
    if (!ResetNow)
        return;
    Now->Reset();
    // Left set, the mark would wipe the figures again at the following value.
    ResetNow = false;
}

void TKivTotalvar::ResetData()
{
    // Carries out the pending resets without feeding a value.
    RunUpdate([this] {
        for (TLevelCells& Cells : FLevels)
            Cells.CarryOutReset();
    });
}

void TKivTotalvar::Notification(TComponent* AComponent, TOperation Operation)
{
    TKivVar::Notification(AComponent, Operation);
    // The entry itself stays, because removing it would shift the entries behind it away from
    // their level numbers.
    if (Operation == opRemove)
        for (TLevelCells& Cells : FLevels)
            if (Cells.Level == AComponent)
                Cells.Level = nullptr;
}

} // namespace kiv
