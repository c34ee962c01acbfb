#pragma once

#include <cstdint>

namespace kiv {

/// The nearest integer, ties to the even one (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
/// Raises EInvalidOp for NaN, infinities and values beyond the 64-bit range.
std::int64_t Round(double Value);

/// The integer part, rounded toward zero. Raises EInvalidOp as Round does.
std::int64_t Trunc(double Value);

/// Value * Numerator / Denominator with a 64-bit intermediate product, rounded half
/// away from zero. Answers -1 when Denominator is 0 or the result leaves the 32-bit range.
int MulDiv(int Value, int Numerator, int Denominator);

} // namespace kiv
