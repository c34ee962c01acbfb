#pragma once

#include <QString>

#include <compare>
#include <cstdint>

namespace kiv {

/// A fixed-point amount: a signed 64-bit count of ten-thousandths. Arithmetic is exact
/// and checked; a result beyond the range raises EOverflow, a division by zero
/// EZeroDivide. Conversions from outside values raise ERangeError when out of range.
class Currency {
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Currency() = default;

    /// The amount with the given number of ten-thousandths.
    static constexpr Currency FromRaw(std::int64_t Units) { return Currency(Units); }
    /// A whole amount; raises ERangeError beyond +-922337203685477.
    static Currency FromInt64(std::int64_t Whole);
    /// The nearest amount, ties to even at the fourth decimal; raises ERangeError for
    /// NaN, infinities and values beyond the range.
    static Currency FromDouble(double Value);
    static constexpr Currency Max() { return Currency(INT64_MAX); }
    static constexpr Currency Min() { return Currency(INT64_MIN); }

    constexpr std::int64_t Raw() const { return FUnits; }
    double ToDouble() const;

    Currency operator-() const;
    /// Inline: running totals add an amount for every record.
    Currency operator+(Currency Other) const
    {
        std::int64_t Units = 0;
        if (__builtin_add_overflow(FUnits, Other.FUnits, &Units))
            OverflowError();
        return Currency(Units);
    }
    Currency operator-(Currency Other) const;
    /// The exact product rounded to the fourth decimal, ties to even.
    Currency operator*(Currency Other) const;
    /// The quotient rounded to the fourth decimal, ties to even.
    Currency operator/(Currency Other) const;
    Currency& operator+=(Currency Other) { return *this = *this + Other; }
    Currency& operator-=(Currency Other) { return *this = *this - Other; }
    Currency& operator*=(Currency Other) { return *this = *this * Other; }
    Currency& operator/=(Currency Other) { return *this = *this / Other; }

    constexpr auto operator<=>(const Currency&) const = default;

private:
    constexpr explicit Currency(std::int64_t Units) : FUnits(Units) {}
    /// Raises EOverflow.
    [[noreturn]] static void OverflowError();

    std::int64_t FUnits = 0;
};

} // namespace kiv
