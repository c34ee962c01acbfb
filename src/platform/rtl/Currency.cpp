#include "platform/rtl/Currency.h"

#include "platform/rtl/Exceptions.h"

#include <cmath>

namespace kiv {

namespace {

__extension__ typedef __int128 Int128;

constexpr std::int64_t MaxWhole = INT64_MAX / Currency::Scale;

[[noreturn]] void Overflow()
{
    throw EOverflow(QStringLiteral("Currency overflow"));
}

/// Numerator / Denominator rounded to the nearest integer, ties to even.
Int128 DivideHalfEven(Int128 Numerator, Int128 Denominator)
{
    Int128 quotient = Numerator / Denominator;
    const Int128 remainder = Numerator % Denominator;
    const Int128 twice = remainder < 0 ? -2 * remainder : 2 * remainder;
    const Int128 magnitude = Denominator < 0 ? -Denominator : Denominator;
    const bool negative = (Numerator < 0) != (Denominator < 0);
    if (twice > magnitude || (twice == magnitude && quotient % 2 != 0))
        quotient += negative ? -1 : 1;
    return quotient;
}

Currency Checked(Int128 Units)
{
    if (Units > INT64_MAX || Units < INT64_MIN)
        Overflow();
    return Currency::FromRaw(std::int64_t(Units));
}

} // namespace

void Currency::OverflowError()
{
    Overflow();
}

Currency Currency::FromInt64(std::int64_t Whole)
{
    if (Whole > MaxWhole || Whole < -MaxWhole)
        throw ERangeError(QStringLiteral("%1 is beyond the range of a currency value").arg(Whole));
    return Currency(Whole * Scale);
}

Currency Currency::FromDouble(double Value)
{
    // The product in extended precision: the nearest amount to the double's own binary
    // value, exact ties (such as 1/32) going to even.
    const long double units = std::nearbyintl(static_cast<long double>(Value) * Scale);
    if (!(units >= -9223372036854775808.0L && units < 9223372036854775808.0L))
        throw ERangeError(QStringLiteral("%1 is beyond the range of a currency value").arg(Value));
    return Currency(static_cast<std::int64_t>(units));
}

double Currency::ToDouble() const
{
    // Up to 2^53 units both operands are exact doubles, so one double division gives
    // the nearest double; going through long double would round twice (12345 units
    // would give 1.2344999999999999). Larger amounts keep the wider intermediate.
    constexpr std::int64_t ExactLimit = std::int64_t(1) << 53;
    if (FUnits >= -ExactLimit && FUnits <= ExactLimit)
        return static_cast<double>(FUnits) / Scale;
    return static_cast<double>(static_cast<long double>(FUnits) / Scale);
}

Currency Currency::operator-() const
{
    return Checked(-Int128(FUnits));
}

Currency Currency::operator-(Currency Other) const
{
    return Checked(Int128(FUnits) - Other.FUnits);
}

Currency Currency::operator*(Currency Other) const
{
    return Checked(DivideHalfEven(Int128(FUnits) * Other.FUnits, Scale));
}

Currency Currency::operator/(Currency Other) const
{
    if (Other.FUnits == 0)
        throw EZeroDivide(QStringLiteral("Division by zero"));
    return Checked(DivideHalfEven(Int128(FUnits) * Scale, Other.FUnits));
}

} // namespace kiv
