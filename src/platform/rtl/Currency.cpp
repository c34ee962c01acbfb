#include "kiv/platform/rtl/Currency.h"

#include "kiv/platform/rtl/Exceptions.h"

#include <cmath>
#include <optional>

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

namespace {

/// The nearest whole number of units to Value * Scale, ties to even, or nothing when
/// the product is too large for the double arithmetic below to be exact.
std::optional<std::int64_t> NearestUnits(double Value)
{
    // Product + Error is Value * Scale exactly. Below 2^52 the rounded product is on a
    // grid of at most half a unit, so only a product that lies exactly half-way can
    // have its nearest whole number moved by the error, and the error's sign decides.
    constexpr double Limit = 4503599627370496.0; // 2^52
    const double Product = Value * double(Currency::Scale);
    if (!(std::fabs(Product) < Limit))
        return std::nullopt;
    const double Error = std::fma(Value, double(Currency::Scale), -Product);
    double Units = std::nearbyint(Product); // ties to even, as the exact product's tie
    const double Fraction = Product - Units;
    if (Fraction == 0.5 && Error > 0)
        Units += 1;
    else if (Fraction == -0.5 && Error < 0)
        Units -= 1;
    return std::int64_t(Units);
}

} // namespace

Currency Currency::FromDouble(double Value)
{
    // The nearest amount to the double's own binary value, exact ties (such as 1/32)
    // going to even. Everyday amounts take the fast path of NearestUnits; the rest
    // multiply in extended precision, where the product is exact.
    if (const std::optional<std::int64_t> Units = NearestUnits(Value))
        return Currency(*Units);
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
