#include "kiv/platform/rtl/Rounding.h"

#include "kiv/platform/rtl/Exceptions.h"

#include <cmath>

namespace kiv {

namespace {

/// Every whole double in [-2^63, 2^63) has a 64-bit form.
void CheckIntegralRange(double Value)
{
    if (!(Value >= -9223372036854775808.0 && Value < 9223372036854775808.0))
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
}

} // namespace

std::int64_t Round(double Value)
{
    const double rounded = std::nearbyint(Value); // the default mode: ties to even
    CheckIntegralRange(rounded);
    return static_cast<std::int64_t>(rounded);
}

std::int64_t Trunc(double Value)
{
    const double truncated = std::trunc(Value);
    CheckIntegralRange(truncated);
    return static_cast<std::int64_t>(truncated);
}

int MulDiv(int Value, int Numerator, int Denominator)
{
    if (Denominator == 0)
        return -1;
    const std::int64_t product = std::int64_t(Value) * Numerator;
    const std::int64_t divisor = Denominator;
    std::int64_t quotient = product / divisor;
    const std::int64_t remainder = product % divisor;
    // Half away from zero: compare twice the remainder's magnitude with the divisor's.
    const std::int64_t twice = remainder < 0 ? -2 * remainder : 2 * remainder;
    if (twice >= (divisor < 0 ? -divisor : divisor))
        quotient += (product < 0) == (divisor < 0) ? 1 : -1;
    if (quotient > INT32_MAX || quotient < INT32_MIN)
        return -1;
    return int(quotient);
}

} // namespace kiv
