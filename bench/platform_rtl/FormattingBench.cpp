// Throughput of the formatting routines that print every number and date of a report.

#include "kiv/platform/rtl/Conversions.h"

#include <QLocale>
#include <benchmark/benchmark.h>

using namespace kiv;

namespace {

/// Values that walk through magnitudes and fractions, so that no single path is cached.
double NextValue(double Value)
{
    Value = Value * 1.618033 + 0.37;
    return Value > 1e9 ? Value / 7.3e8 : Value;
}

void BM_FormatFloatGrouped(benchmark::State& State)
{
    const TFormatSettings settings;
    const QString format = QStringLiteral("#,##0.00");
    double value = 1234.5678;
    for (auto _ : State) {
        benchmark::DoNotOptimize(FormatFloat(format, value, settings));
        value = NextValue(value);
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_FormatFloatGrouped);

// Reference on the same machine at the same moment: Qt's own fixed-point number text
// of the same values. The ratio to it holds where absolute times drift with the host.
void BM_QtFixedReference(benchmark::State& State)
{
    const QLocale Locale = QLocale::c();
    double value = 1234.5678;
    for (auto _ : State) {
        benchmark::DoNotOptimize(Locale.toString(value, 'f', 2));
        value = NextValue(value);
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_QtFixedReference);

void BM_FormatDateTimeShortDate(benchmark::State& State)
{
    const TFormatSettings settings;
    const QString format = QStringLiteral("dd/mm/yyyy");
    TDateTime value = 45352.25;
    for (auto _ : State) {
        benchmark::DoNotOptimize(FormatDateTime(format, value, settings));
        value = value > 60000 ? 1000.5 : value + 1.37;
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_FormatDateTimeShortDate);

void BM_FloatToStr(benchmark::State& State)
{
    const TFormatSettings settings;
    double value = 1234.5678;
    for (auto _ : State) {
        benchmark::DoNotOptimize(FloatToStr(value, settings));
        value = NextValue(value);
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_FloatToStr);

void BM_StrToFloat(benchmark::State& State)
{
    const TFormatSettings settings;
    const QString text = QStringLiteral("-12345.678");
    for (auto _ : State)
        benchmark::DoNotOptimize(StrToFloat(text, settings));
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_StrToFloat);

} // namespace
