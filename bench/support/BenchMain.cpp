// Entry point of every benchmark executable: a GUI application object on the
// offscreen platform (fonts and painting need one), then Google Benchmark. Benchmarks
// of windows (KIV_BENCH_WIDGETS) get a widget application.
#include "kiv/platform/forms/Application.h"

#include <QGuiApplication>
#ifdef KIV_BENCH_WIDGETS
#include <QApplication>
#endif
#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    kiv::PrepareGuiEnvironment();
#ifdef KIV_BENCH_WIDGETS
    QApplication App(argc, argv);
#else
    QGuiApplication App(argc, argv);
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
