// Page-file playback: a 1,000-page text-heavy report converted to PDF and to images.
#include "output/ZelConvert.h"
#include "output/ZelFile.h"
#include "platform/graphics/PdfDeviceContext.h"
#include "platform/graphics/RasterDeviceContext.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace kiv;

namespace {

constexpr int Pages = 1000;
constexpr int LinesPerPage = 60;

TZelLogFont Font(const QString& Face, quint16 Size, quint16 Weight)
{
    TZelLogFont F;
    F.Size = Size;
    F.Weight = Weight;
    F.SetFaceName(Face);
    return F;
}

// Letter pages at 96 pixels per inch: 60 lines of text in two alternating fonts, a
// rule under the heading and a box around the body. Every line carries its page
// number, so no two pages hold the same texts.
TZelZelFile& TextReport()
{
    static TZelZelFile File;
    if (File.PageCount() > 0)
        return File;
    File.SetPixelsPerInchX(96);
    File.SetPixelsPerInchY(96);
    File.BeginDoc();
    const TZelLogFont Body = Font(QStringLiteral("Liberation Sans"), 9, 400);
    const TZelLogFont Heading = Font(QStringLiteral("Liberation Serif"), 10, 700);
    for (int Page = 1; Page <= Pages; ++Page) {
        if (Page > 1)
            File.NewPage();
        File.SetPen(TZelLogPen{0, 0, 1, 4});
        File.MoveTo(48, 60);
        File.LineTo(768, 60);
        File.Rectangle(48, 70, 768, 70 + LinesPerPage * 15 + 10);
        for (int Line = 0; Line < LinesPerPage; ++Line) {
            File.SetLogFont(Line % 2 ? Body : Heading);
            File.Textout(60, 75 + Line * 15,
                         QStringLiteral("Order %1-%2  Customer Main Street %3  Total 1,234.56").arg(Page).arg(Line).arg(Line * 7));
        }
    }
    File.EndDoc();
    return File;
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
BENCHMARK(BM_PlayToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

// All pages through one PDF writer on one thread, as each part of a conversion is.
void BM_PlayToPdfOneWriter(benchmark::State& State)
{
    TZelZelFile& File = TextReport();
    QTemporaryDir Dir;
    const QString Pdf = Dir.filePath(QStringLiteral("report.pdf"));
    for (auto _ : State) {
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
    TRasterDeviceContext DC(816, 1056, 96);
    for (auto _ : State) {
        for (int Page = 1; Page <= Pages; ++Page) {
            DC.Clear(RGB(255, 255, 255));
            File.PlayPage(DC, Page);
        }
    }
    State.counters["pages/s"] = benchmark::Counter(double(Pages) * double(State.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlayIntoOneImage96)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
