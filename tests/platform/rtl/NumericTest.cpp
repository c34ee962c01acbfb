/*
 * Checks the rounding and range rules of Round, Trunc, MulDiv and Currency. The rules differ:
 * Round and Currency take ties to the even neighbour, while MulDiv takes them away from zero.
 * Amounts are compared through Raw(), a 64-bit count of ten-thousandths, so that no floating-point
 * comparison blurs the result.
 */
#include "QStringPrinter.h"
#include "kiv/platform/rtl/Currency.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/platform/rtl/Rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace kiv;

TEST(Rounding, RoundTiesToEvenTruncTowardZero)
{
    // 2^53 + 1 has no double of its own: the literal 9007199254740993.0 is already ...992 before
    // Round or Trunc sees it.
    const struct {
        double Value;
        std::int64_t Round;
        std::int64_t Trunc;
    } cases[] = {
        {0.5, 0, 0},
        {1.5, 2, 1},
        {2.5, 2, 2},
        {3.5, 4, 3},
        {-0.5, 0, 0},
        {-1.5, -2, -1},
        {-2.5, -2, -2},
        {2.4999, 2, 2},
        {-2.7, -3, -2},
        {-0.0, 0, 0},
        {9007199254740993.0, 9007199254740992, 9007199254740992},
        {-9223372036854775808.0, INT64_MIN, INT64_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Round(c.Value), c.Round) << c.Value;
        EXPECT_EQ(Trunc(c.Value), c.Trunc) << c.Value;
    }
    // 2^63 is one more than INT64_MAX and must be refused, while -2^63 in the table above is
    // exactly INT64_MIN and passes.
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(), 9223372036854775808.0, -1e19}) {
        EXPECT_THROW(Round(bad), EInvalidOp) << bad;
        EXPECT_THROW(Trunc(bad), EInvalidOp) << bad;
    }
}

TEST(Rounding, MulDivRoundsHalfAwayFromZero)
{
    // A result of -1 stands for both failures, an overflowing quotient and a zero divisor. Only
    // the quotient has to fit 32 bits, not the product.
    const struct {
        int A, B, C, Result;
    } cases[] = {
        {10, 3, 4, 8},   // 7.5 -> 8
        {-10, 3, 4, -8}, // -7.5 -> -8
        {10, -3, -4, 8},
        {5, 1, 2, 3},                     // 2.5 -> 3, not 2
        {7, 1, 3, 2},                     // 2.33 -> 2
        {100000, 100000, 1000, 10000000}, // the product exceeds 32 bits
        {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
        {INT32_MIN, 1, -1, -1}, // 2^31 has no 32-bit form
        {96, 600, 96, 600},
        {1, 2, 0, -1}, // zero divisor
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.A, c.B, c.C), c.Result) << c.A << "*" << c.B << "/" << c.C;
}

TEST(Currency, FromDoubleRoundsHalfToEvenAndChecksTheRange)
{
    // 0.03125 is 312.5 units and goes down to 312; 0.09375 is 937.5 and goes up to 938. In the
    // last row the product lies where doubles are 1024 apart and is not one of them, so
    // multiplying in double would miss it.
    const struct {
        double Value;
        qint64 Raw;
    } cases[] = {
        // exact ties (1/32, 3/32) go to even; a decimal written as a tie rounds by its
        // binary value: 0.00005 lies above the tie, 0.00015 below it
        {0.03125, 312},
        {0.09375, 938},
        {-0.03125, -312},
        {0.00005, 1},
        {0.00015, 1},
        {-0.00015, -1},
        {1.25, 12500},
        {9.99, 99900},
        {-0.0, 0},
        {0.12344999, 1234},
        {922337203685477.0, 9223372036854770000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Currency::FromDouble(c.Value).Raw(), c.Raw) << c.Value;
    for (const double bad :
         {1e20, -1e15, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_THROW(Currency::FromDouble(bad), ERangeError) << bad;

    EXPECT_EQ(Currency::FromInt64(922337203685477).Raw(), 9223372036854770000);
    // One more whole unit would need the raw value 9223372036854780000, which is above INT64_MAX.
    EXPECT_THROW(Currency::FromInt64(922337203685478), ERangeError);
    EXPECT_EQ(Currency::FromRaw(12345).ToDouble(), 1.2345);  // the nearest double, exactly
}

TEST(Currency, FromDoubleIsTheNearestAmountToTheExactProduct)
{
    // The reference: the product in extended precision is exact for any double.
    const auto Nearest = [](double Value) {
        // The scale 10000 is 625 * 16, so the product needs at most 63 significant bits, which a
        // 64-bit significand holds. nearbyintl then takes ties to even under the default rounding
        // mode.
        return qint64(std::nearbyintl(static_cast<long double>(Value) * Currency::Scale));
    };
    // The fixed seed makes a failure repeatable.
    std::mt19937_64 Random(7);
    std::uniform_real_distribution<double> Mantissa(-1.0, 1.0);
    for (int I = 0; I < 200000; ++I) {
        // half-way amounts and their neighbours, at every magnitude up to the range
        const double Tie = (double(Random() % 2000000) - 1000000 + 0.5) / Currency::Scale *
                           std::ldexp(1.0, int(Random() % 40));
        for (const double Value : {Tie, std::nextafter(Tie, 0.0), std::nextafter(Tie, 1e300),
                                   Mantissa(Random) * std::ldexp(1.0, int(Random() % 60) - 10)})
            if (std::fabs(Value) < 9e14) {
                // The bound of 9e14 keeps values inside the range of about 9.22e14, so FromDouble
                // has no reason to throw. ASSERT stops at the first mismatch, and hexfloat shows
                // the exact double.
                ASSERT_EQ(Currency::FromDouble(Value).Raw(), Nearest(Value)) << std::hexfloat << Value;
            }
    }
}

TEST(Currency, CheckedArithmetic)
{
    const Currency a = Currency::FromRaw(15000); // 1.5
    const Currency b = Currency::FromRaw(-2500); // -0.25
    EXPECT_EQ((a + b).Raw(), 12500);
    EXPECT_EQ((a - b).Raw(), 17500);
    // The raw product 15000 * -2500 is -37500000 and is divided once by the scale, giving -3750,
    // which is -0.375.
    EXPECT_EQ((a * b).Raw(), -3750);
    EXPECT_EQ((a / b).Raw(), -60000);
    EXPECT_EQ((Currency::FromRaw(1) * Currency::FromRaw(5000)).Raw(), 0); // 0.00005 -> even 0
    EXPECT_EQ((Currency::FromRaw(3) * Currency::FromRaw(5000)).Raw(), 2); // 0.00015 -> even 0.0002
    EXPECT_EQ((Currency::FromRaw(10000) / Currency::FromRaw(30000)).Raw(), 3333);
    EXPECT_EQ((Currency::FromRaw(20000) / Currency::FromRaw(30000)).Raw(), 6667);
    EXPECT_LT(b, a);
    EXPECT_EQ(a, Currency::FromDouble(1.5));

    EXPECT_THROW(Currency::Max() + Currency::FromRaw(1), EOverflow);
    EXPECT_THROW(Currency::Min() - Currency::FromRaw(1), EOverflow);
    // The lowest amount has no positive counterpart in 64 bits.
    EXPECT_THROW(-Currency::Min(), EOverflow);
    EXPECT_THROW(Currency::Max() * Currency::FromInt64(2), EOverflow);
    EXPECT_THROW(a / Currency(), EZeroDivide);
    // The raw product INT64_MAX * 10000 does not fit 64 bits although the result does, so the
    // range check must apply to the result and not to the intermediate product.
    EXPECT_EQ((Currency::Max() * Currency::FromInt64(1)).Raw(), INT64_MAX);
}
