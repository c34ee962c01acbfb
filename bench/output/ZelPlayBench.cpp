// Page-file playback: a 1,000-page text-heavy report converted to PDF and to images.
#include "kiv/output/ZelConvert.h"
#include "kiv/output/ZelFile.h"
#include "kiv/platform/graphics/PdfDeviceContext.h"
#include "kiv/platform/graphics/RasterDeviceContext.h"
#include "support/TextReport.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace kiv;

namespace {

// Times four ways of playing one report: the full PDF conversion, a single PDF writer, one image
// made per page, and one image reused for every page. Each benchmark fetches the report before its
// timed loop, so building it stays out of the figures, and gives its result as pages per second.
// The first two together show what the conversion gains from its threads, the last two what a
// separate image for each page costs.
constexpr int Pages = 1000;

TZelZelFile& TextReport()
{
    return bench::TextReport(Pages);
}

void BM_PlayToPdf(benchmark::State& State)
{
    TZelZelFile& File = TextReport();
    QTemporaryDir Dir;
    const QString Pdf = Dir.filePath(QStringLiteral("report.pdf"));
    for (auto _ : State)
        ZelConvertToPdf(File, Pdf, 1, Pages);
    State.counters["pages/s"] = benchmark::Counter(double(Pages) * double(State.iterations()), benchmark::Counter::kIsRate);
}
// The rate follows wall-clock time; the default, CPU time of the main thread, would leave out work
// done on other threads.
BENCHMARK(BM_PlayToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

// All pages through one PDF writer on one thread, as each part of a conversion is.
void BM_PlayToPdfOneWriter(benchmark::State& State)
{
    TZelZelFile& File = TextReport();
    QTemporaryDir Dir;
    const QString Pdf = Dir.filePath(QStringLiteral("report.pdf"));
    for (auto _ : State) {
        // A new writer for each iteration, so starting and finishing the document count towards
        // the rate.
        TPdfDeviceContext DC(Pdf);
        DC.StartDoc(File.Description());
        for (int Page = 1; Page <= Pages; ++Page) {
            DC.StartPage();
            File.PlayPage(DC, Page);
            DC.EndPage();
        }
        DC.EndDoc();
    }
    State.counters["pages/s"] = benchmark::Counter(double(Pages) * double(State.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlayToPdfOneWriter)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlayToImages96(benchmark::State& State)
{
    TZelZelFile& File = TextReport();
    for (auto _ : State) {
        for (int Page = 1; Page <= Pages; ++Page)
            benchmark::DoNotOptimize(ZelPageToImage(File, Page, 96));
    }
    State.counters["pages/s"] = benchmark::Counter(double(Pages) * double(State.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlayToImages96)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same pages played one after the other into one image, as a preview does.
void BM_PlayIntoOneImage96(benchmark::State& State)
{
    TZelZelFile& File = TextReport();
    // 816 by 1056 pixels at 96 per inch is 8.5 by 11 inches. Made before the loop, so its creation
    // is not timed.
    TRasterDeviceContext DC(816, 1056, 96);
    for (auto _ : State) {
        for (int Page = 1; Page <= Pages; ++Page) {
            // The image still holds the page before, which would show through without this; the
            // clearing is part of the measured time.
            DC.Clear(RGB(255, 255, 255));
            File.PlayPage(DC, Page);
        }
    }
    State.counters["pages/s"] = benchmark::Counter(double(Pages) * double(State.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlayIntoOneImage96)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
