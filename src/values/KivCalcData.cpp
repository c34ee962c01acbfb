/*
 * Presents one figure of a running calculator as a data cell. Reads as text, integer, float or
 * boolean all pass through ValueFloat, which takes the figure chosen by FTotalType. Writes go to
 * the calculator's NewVal, so they add a value to the running figures instead of overwriting the
 * chosen one: with ttSum, writing 3 and then 4 after a reset reads back 7.
 */
#include "kiv/values/KivCalcData.h"

#include "kiv/platform/rtl/Conversions.h"

#include <type_traits>
#include <typeinfo>

namespace kiv {

namespace {

double ToFloat(double Value)
{
    return Value;
}

// Overloads on the amount type let ValueFloat serve both calculators with the same code.
double ToFloat(Currency Value)
{
    return Value.ToDouble();
}

template <class TAmount>
TAmount FromFloat(double Value)
{
    if constexpr (std::is_same_v<TAmount, Currency>)
        return Currency::FromDouble(Value);
    else
        return Value;
}

template <class TAmount>
TAmount FromCount(std::int32_t Count)
{
    if constexpr (std::is_same_v<TAmount, Currency>)
        return Currency::FromInt64(Count);
    else
        return Count;
}

} // namespace

template <class TCalc>
typename TKivCalcData<TCalc>::TAmount TKivCalcData<TCalc>::Figure() const
{
    switch (FTotalType) {
    case ttSum: return FCalc.Sum();
    case ttCount: return FromCount<TAmount>(FCalc.Count());
    case ttMax: return FCalc.Max();
    case ttMin: return FCalc.Min();
    case ttAverage: return FCalc.Average();
    case ttValue: break;
    }
    // Reached for ttValue and for any ordinal without a case, so the last value is the fallback.
    return FCalc.Value();
}

template <class TCalc>
double TKivCalcData<TCalc>::ValueFloat() const
{
    return ToFloat(Figure());
}

template <class TCalc>
void TKivCalcData<TCalc>::SetValueFloat(double Value)
{
    FCalc.NewVal(FromFloat<TAmount>(Value));
}

template <class TCalc>
QString TKivCalcData<TCalc>::AsString() const
{
    return FloatToStr(ValueFloat());
}

template <class TCalc>
std::int32_t TKivCalcData<TCalc>::AsInteger() const
{
    return TruncToInteger(ValueFloat());
}

template <class TCalc>
double TKivCalcData<TCalc>::AsFloat() const
{
    return ValueFloat();
}

template <class TCalc>
bool TKivCalcData<TCalc>::AsBoolean() const
{
    return ValueFloat() != 0.0;
}

template <class TCalc>
void TKivCalcData<TCalc>::SetAsString(const QString& Value)
{
    SetValueFloat(StrToFloat(Value));
}

template <class TCalc>
void TKivCalcData<TCalc>::SetAsInteger(std::int32_t Value)
{
    SetValueFloat(Value);
}

template <class TCalc>
void TKivCalcData<TCalc>::SetAsFloat(double Value)
{
    SetValueFloat(Value);
}

template <class TCalc>
void TKivCalcData<TCalc>::SetAsBoolean(bool Value)
{
    SetValueFloat(Value ? 1.0 : 0.0);
}

template <class TCalc>
void TKivCalcData<TCalc>::SetValue(const TKivValue& Value)
{
    // Asks for the value in the calculator's own type, so this method puts no double between an
    // exact amount and its total, unlike the SetAs methods.
    FCalc.NewVal(Native<TAmount>(Value));
}

template <class TCalc>
void TKivCalcData<TCalc>::SetData(const TKivData& Data)
{
    // Totals copy their cells level by level on every record, nearly always between
    // cells of one class, which a type comparison confirms far quicker than a cast.
    const auto* Source = typeid(Data) == typeid(*this) ? static_cast<const TKivCalcData*>(&Data)
                                                       : dynamic_cast<const TKivCalcData*>(&Data);
    // AssignError must not return, because the next line dereferences Source.
    if (!Source)
        AssignError(Data);
    // Copies the whole calculator, not just the visible figure, so the receiving cell can go on
    // counting from the same sum, count and extremes. Nothing passes through NewVal, so no value
    // is added.
    FCalc = Source->FCalc;
    TKivData::SetData(Data);
}

template <class TCalc>
void TKivCalcData<TCalc>::Reset()
{
    FCalc.Reset();
    TKivData::Reset();
}

template class TKivCalcData<TKivCalc>;
template class TKivCalcData<TKivCurrCalc>;

} // namespace kiv
