// What a label pays per record for a value: the cell's write (with its running
// calculator) and the format's text or stream. The runtime's own formatting routines
// are measured in bench/platform_rtl.

#include "kiv/values/KivCurr.h"
#include "kiv/values/KivData.h"
#include "kiv/values/KivFloat.h"

#include <benchmark/benchmark.h>

using namespace kiv;

namespace {

void BM_FloatCellWriteAndFormat(benchmark::State& State)
{
    TKivFloat Cell;
    TKivFormat Format;
    Format.SetDisplayFormat(QStringLiteral("#,##0.00"));
    double Value = 1234.5678;
    for (auto _ : State) {
        Cell.SetAsFloat(Value);
        benchmark::DoNotOptimize(Format.FormatAsString(Cell));
        Value = Value > 1e7 ? 0.25 : Value * 3.7 + 0.37;
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_FloatCellWriteAndFormat);

void BM_TotalCellDefaultFormat(benchmark::State& State)
{
    TKivCurrency Cell;
    Cell.SetTotalType(ttSum);
    TKivFloatFormat Format;
    for (auto _ : State) {
        Cell.SetValueCurrency(Currency::FromRaw(12345));
        benchmark::DoNotOptimize(Format.FormatAsString(Cell));
        // The equality test relies on the count going up one at a time; a write that counted by
        // more could step over the million and the cell would not be reset.
        if (Cell.Calc().Count() == 1000000)
            Cell.Reset();
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_TotalCellDefaultFormat);

void BM_DateCellShortDate(benchmark::State& State)
{
    TKivDateTime Cell;
    TKivFormat Format;
    TDateTime Value = 45352.25;
    for (auto _ : State) {
        Cell.SetAsDateTime(Value);
        benchmark::DoNotOptimize(Format.FormatAsString(Cell));
        // Starting from 45352.25 it takes about 10,700 steps to pass 60000, after which the walk
        // goes on from 1000.5. The step of 1.37 also moves the time of day.
        Value = Value > 60000 ? 1000.5 : Value + 1.37;
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_DateCellShortDate);

void BM_TextCellFormatAsStream(benchmark::State& State)
{
    TKivString Cell;
    Cell.SetAsString(QStringLiteral("Customer 10042, Main Street 12"));
    TKivFormat Format;
    // The text is written once before the loop, so only the formatting is timed here.
    for (auto _ : State)
        benchmark::DoNotOptimize(Format.FormatAsStream(Cell).Size());
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_TextCellFormatAsStream);

} // namespace
