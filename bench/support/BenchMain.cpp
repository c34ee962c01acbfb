// Entry point of every benchmark executable: a GUI application object on the
// offscreen platform (fonts and painting need one), then Google Benchmark.
#include "platform/forms/Application.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    kiv::PrepareGuiEnvironment();
    QGuiApplication App(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
