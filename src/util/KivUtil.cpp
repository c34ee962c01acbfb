/*
 * Converts lengths between the three layout units and derives valid component names from class
 * names or other text. All the unit methods end in one conversion routine. The naming functions
 * build on each other: a text is stripped of its class prefix, cleaned into an identifier, then
 * tried on the component with rising numbers until one is accepted. Failures come back as 0 or
 * false, though a component must always be supplied, as its pointer is used unchecked.
 */
#include "kiv/util/KivUtil.h"

#include "kiv/platform/classes/Component.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/util/KivConst.h"

#include <algorithm>

namespace kiv {

namespace {

// One conversion serves all six directions; it multiplies or divides by the factor
// as written, so that 25.4 mm come out as exactly 1 inch.
double Convert(double Value, TKivUnits From, TKivUnits To)
{
    // Indexed by the ordinal of the unit, so the order must follow TKivUnits.
    constexpr double PerInch[] = {1.0, KivMillimetresPerInch, KivCentimetresPerInch};
    // The underlying type is unsigned, so the upper bound alone is enough. The test guards the
    // array index below against ordinals read from elsewhere.
    const auto Valid = [](TKivUnits U) { return U <= unitCentiMeters; };
    if (!Valid(From) || !Valid(To))
        return 0;
    if (From == To)
        return Value;
    if (From == unitInches)
        return Value * PerInch[To];
    if (To == unitInches)
        return Value / PerInch[From];
    // Only the two metric units are left here, and they convert directly rather than through
    // inches: 2.5 cm gives 25 mm.
    return From == unitCentiMeters ? Value * KivMillimetresPerCentimetre
                                   : Value / KivMillimetresPerCentimetre;
}

} // namespace

double TKivUnitMaster::ToIn(double Value, TKivUnits From) const { return Convert(Value, From, unitInches); }
double TKivUnitMaster::ToMM(double Value, TKivUnits From) const { return Convert(Value, From, unitMiliMeters); }
double TKivUnitMaster::ToCM(double Value, TKivUnits From) const { return Convert(Value, From, unitCentiMeters); }
double TKivUnitMaster::InTo(double Value, TKivUnits UTo) const { return Convert(Value, unitInches, UTo); }
double TKivUnitMaster::MMTo(double Value, TKivUnits UTo) const { return Convert(Value, unitMiliMeters, UTo); }
double TKivUnitMaster::CMTo(double Value, TKivUnits UTo) const { return Convert(Value, unitCentiMeters, UTo); }

double TKivUnitMaster::UnitToUnit(double Value, TKivUnits From, TKivUnits UTo) const
{
    // Goes through the virtual methods, so a derived class that overrides InTo, MMTo or CMTo also
    // changes this conversion. An ordinal outside the enumeration matches no case and reaches the
    // final 0.
    switch (From) {
    case unitInches: return InTo(Value, UTo);
    case unitMiliMeters: return MMTo(Value, UTo);
    case unitCentiMeters: return CMTo(Value, UTo);
    }
    return 0;
}

bool KivEmpty(const QString& S)
{
    return std::all_of(S.begin(), S.end(), [](QChar C) { return C == u' '; });
}

QString KivRightTrim(const QString& S)
{
    qsizetype Length = S.size();
    while (Length > 0 && S[Length - 1] == u' ')
        --Length;
    return S.left(Length);
}

QString KivStripFirst(const QString& S)
{
    // The length test keeps a bare "TKiv" from becoming empty; it falls to the next rule and gives
    // "Kiv". A lone "T" likewise stays whole.
    if (S.size() > 4 && S.startsWith(QLatin1String("TKIV"), Qt::CaseInsensitive))
        return S.mid(4);
    if (S.size() > 1 && (S[0] == u'T' || S[0] == u't'))
        return S.mid(1);
    return S;
}

QString KivMakeValidIDent(const QString& S, bool Strip)
{
    QString Result = Strip ? KivStripFirst(S) : S;
    for (qsizetype I = 0; I < Result.size(); ++I) {
        const bool Allowed = I == 0 ? IsIdentStart(Result[I]) : IsIdentChar(Result[I]);
        if (!Allowed)
            Result[I] = u'_';
    }
    return Result;
}

bool KivSetComponentName(TComponent* Component, const QString& Name)
{
    if (KivEmpty(Name) || !IsValidIdent(Name))
        return false;
    // A refusal by the component arrives as an Exception and becomes false; exceptions of other
    // types pass through to the caller.
    try {
        Component->SetName(Name);
    } catch (const Exception&) {
        return false;
    }
    return true;
}

bool KivAutoSetComponentName(TComponent* Component, const QString& S, bool Strip)
{
    const QString Base = KivMakeValidIDent(S, Strip);
    if (KivEmpty(Base) || !IsValidIdent(Base))
        return false;
    const TComponent* Owner = Component->Owner();
    // With siblings named "Label" and "Label1", the base "Label" is refused twice and "Label2" is
    // taken.
    for (int Suffix = 0;; ++Suffix) {
        const QString Candidate = Suffix == 0 ? Base : Base + QString::number(Suffix);
        if (KivSetComponentName(Component, Candidate))
            return true;
        // Only a clash with a sibling is worth another number; any other refusal
        // would refuse every candidate alike.
        const TComponent* Holder = Owner ? Owner->FindComponent(Candidate) : nullptr;
        // Without an owner there is no sibling to clash with, so the first refusal ends the
        // search. Finding the component itself under the name is no clash either.
        if (!Holder || Holder == Component)
            return false;
    }
}

} // namespace kiv
