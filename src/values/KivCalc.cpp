/*
 * Keeps running figures over a series of values. NewVal stores the value and lets the virtual
 * Update add it to the figures, putting the old value back if that throws.
 */
#include "kiv/values/KivCalc.h"

#include "kiv/platform/rtl/Exceptions.h"

#include <limits>
#include <type_traits>

namespace kiv {

template <class TAmount>
TAmount TKivCalculator<TAmount>::Average() const
{
    if (FCount == 0)
        return TAmount{};
    // The count becomes an amount first, so that the division stays in Currency.
    if constexpr (std::is_same_v<TAmount, Currency>)
        return FSum / Currency::FromInt64(FCount);
    else
        return FSum / FCount;
}

template <class TAmount>
void TKivCalculator<TAmount>::NewVal(TAmount Value)
{
    const TAmount Previous = FValue;
    FValue = Value;
    try {
        Update();
    } catch (...) {
        FValue = Previous;
        throw;
    }
}

template <class TAmount>
void TKivCalculator<TAmount>::Update()
{
    if (FCount == std::numeric_limits<std::int32_t>::max())
        throw EIntOverflow(QStringLiteral("A running total cannot count more than %1 values")
                               .arg(FCount));
    // The sum is the one step that can fail; it goes first so that a failure changes
    // nothing.
    FSum = FSum + FValue;
    // The count test is needed because a reset leaves both extremes at 0: a first value of -5
    // would otherwise give a maximum of 0.
    if (FCount == 0 || FValue > FMax)
        FMax = FValue;
    if (FCount == 0 || FValue < FMin)
        FMin = FValue;
    ++FCount;
}

template <class TAmount>
void TKivCalculator<TAmount>::Reset()
{
    FValue = FSum = FMin = FMax = TAmount{};
    FCount = 0;
}

// The bodies are visible only here, so another amount type needs its own instantiation.
template class TKivCalculator<double>;
template class TKivCalculator<Currency>;

} // namespace kiv
