#pragma once

#include "kiv/platform/rtl/Currency.h"

#include <cstdint>

namespace kiv {

/// A running calculator: the last value given, and the sum, count, minimum and maximum
/// of every value given since the last reset. TKivCalc works on doubles, TKivCurrCalc
/// on exact amounts (whose sums overflow with EOverflow rather than lose digits).
template <class TAmount>
class TKivCalculator {
public:
    using TValueType = TAmount;

    TKivCalculator() = default;
    TKivCalculator(const TKivCalculator&) = default;
    TKivCalculator& operator=(const TKivCalculator&) = default;
    virtual ~TKivCalculator() = default;

    /// The last value given; writing it gives a value (NewVal).
    TAmount Value() const { return FValue; }
    void SetValue(TAmount Value) { NewVal(Value); }
    TAmount Sum() const { return FSum; }
    void SetSum(TAmount Value) { FSum = Value; }
    std::int32_t Count() const { return FCount; }
    void SetCount(std::int32_t Value) { FCount = Value; }
    TAmount Min() const { return FMin; }
    void SetMin(TAmount Value) { FMin = Value; }
    TAmount Max() const { return FMax; }
    void SetMax(TAmount Value) { FMax = Value; }
    /// Sum / Count, 0 without values; an amount is rounded to four decimals, ties to even.
    TAmount Average() const;

    /// Makes `Value` the last value and adds it to the running figures. When that fails
    /// (a sum out of range), nothing changes.
    void NewVal(TAmount Value);
    /// Adds the last value to the sum, count, minimum and maximum; the first value after
    /// a reset sets both extremes.
    virtual void Update();
    /// All figures become 0.
    void Reset();

private:
    TAmount FValue{};
    TAmount FSum{};
    TAmount FMin{};
    TAmount FMax{};
    std::int32_t FCount = 0;
};

extern template class TKivCalculator<double>;
extern template class TKivCalculator<Currency>;

using TKivCalc = TKivCalculator<double>;
using TKivCurrCalc = TKivCalculator<Currency>;

} // namespace kiv
