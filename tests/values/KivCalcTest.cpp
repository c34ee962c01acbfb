/*
 * Feeds short value sequences to the float and the currency accumulator and compares the running
 * figures: last value, sum, count, extremes and average. The later tests push a sum and a count
 * past their limits and check that the rejected value leaves the figures as they were.
 */
#include "ValuesTestSupport.h"

#include "kiv/values/KivCalc.h"

#include <limits>
#include <vector>

namespace kiv {
namespace {

TEST(TKivCalc, RunningFiguresOfValueSequences)
{
    // The comparisons are exact, so the last row repeats the additions instead of writing 0.3,
    // which is a different double. With no values every figure is 0, the average included, rather
    // than the NaN of 0 / 0.
    const struct {
        std::vector<double> Values;
        double Value, Sum;
        std::int32_t Count;
        double Min, Max, Average;
    } Cases[] = {
        {{}, 0, 0, 0, 0, 0, 0},
        {{2, 4}, 4, 6, 2, 2, 4, 3},
        {{-5}, -5, -5, 1, -5, -5, -5},
        {{3, -1, 7, 0}, 0, 9, 4, -1, 7, 2.25},
        {{-2, -8, -4}, -4, -14, 3, -8, -2, -14.0 / 3},
        {{0.1, 0.2}, 0.2, 0.1 + 0.2, 2, 0.1, 0.2, (0.1 + 0.2) / 2},
    };
    for (const auto& Case : Cases) {
        TKivCalc Calc;
        for (double V : Case.Values)
            Calc.SetValue(V);
        SCOPED_TRACE(testing::PrintToString(Case.Values));
        EXPECT_EQ(Calc.Value(), Case.Value);
        EXPECT_EQ(Calc.Sum(), Case.Sum);
        EXPECT_EQ(Calc.Count(), Case.Count);
        EXPECT_EQ(Calc.Min(), Case.Min);
        EXPECT_EQ(Calc.Max(), Case.Max);
        EXPECT_EQ(Calc.Average(), Case.Average);

        // A reset starts again from nothing: the next value is both extremes.
        Calc.Reset();
        EXPECT_EQ(Calc.Count(), 0);
        EXPECT_EQ(Calc.Average(), 0.0);
        Calc.NewVal(-1.5);
        EXPECT_EQ(Calc.Min(), -1.5);
        EXPECT_EQ(Calc.Max(), -1.5);
        EXPECT_EQ(Calc.Sum(), -1.5);
    }
}

TEST(TKivCurrCalc, AmountsAreExactAndTheAverageRoundsHalfToEven)
{
    // Units are ten-thousandths. An average between two units goes to the nearest: 50000 / 3 =
    // 16666.67 gives 16667.
    const struct {
        std::vector<std::int64_t> Units;
        std::int64_t Sum, Average;
    } Cases[] = {
        {{1, 2}, 3, 2},     // 1.5 units -> 2
        {{1, 0}, 1, 0},     // 0.5 units -> 0
        {{3, 2}, 5, 2},     // 2.5 units -> 2
        {{-3, -4}, -7, -4}, // -3.5 units -> -4
        {{10000, 20000, 20000}, 50000, 16667},
        {{1000, 2000}, 3000, 1500},
    };
    for (const auto& Case : Cases) {
        TKivCurrCalc Calc;
        for (std::int64_t U : Case.Units)
            Calc.SetValue(Currency::FromRaw(U));
        SCOPED_TRACE(testing::PrintToString(Case.Units));
        EXPECT_EQ(Calc.Sum().Raw(), Case.Sum);
        EXPECT_EQ(Calc.Average().Raw(), Case.Average);
        EXPECT_EQ(Calc.Count(), std::int32_t(Case.Units.size()));
    }
}

TEST(TKivCurrCalc, AnOverflowingSumChangesNothing)
{
    TKivCurrCalc Calc;
    Calc.NewVal(Currency::Max());
    // One more unit does not fit the sum, so the call must fail before value, count or extremes
    // are stored.
    EXPECT_THROW(Calc.NewVal(Currency::FromRaw(1)), EOverflow);
    EXPECT_EQ(Calc.Value(), Currency::Max());
    EXPECT_EQ(Calc.Sum(), Currency::Max());
    EXPECT_EQ(Calc.Count(), 1);
    EXPECT_EQ(Calc.Min(), Currency::Max());
}

TEST(TKivCalc, TheCountStopsAtItsRange)
{
    TKivCalc Calc;
    // Setting the count directly reaches the limit without two billion calls.
    Calc.SetCount(std::numeric_limits<std::int32_t>::max());
    EXPECT_THROW(Calc.NewVal(1.0), EIntOverflow);
    EXPECT_EQ(Calc.Count(), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(Calc.Value(), 0.0);
}

} // namespace
} // namespace kiv
