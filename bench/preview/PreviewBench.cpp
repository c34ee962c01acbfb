// The viewer: moving to another page of a long page file and painting it at 100 %,
// how soon the first page of a generating report is on the screen, and what the
// viewer's memory does with the page count.
#include "kiv/engine/KivRep.h"
#include "kiv/library/KivLibrary.h"
#include "kiv/output/ZelFile.h"
#include "kiv/platform/db/MemDataSet.h"
#include "kiv/platform/forms/Form.h"
#include "kiv/platform/forms/WindowFactories.h"
#include "kiv/preview/ZelPreview.h"
#include "kiv/preview/ZelViewer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <functional>

using namespace kiv;

namespace {

constexpr int Pages = 1614;
constexpr int LinesPerPage = 60;

// Letter pages at 96 pixels per inch with 60 lines of text each, every page its own.
std::unique_ptr<TZelZelFile> TextReport(int Pages = ::Pages)
{
    auto File = std::make_unique<TZelZelFile>();
    File->SetPixelsPerInchX(96);
    File->SetPixelsPerInchY(96);
    TZelLogFont Body;
    Body.Size = 9;
    Body.Weight = 400;
    Body.SetFaceName(QStringLiteral("Liberation Sans"));
    File->BeginDoc();
    for (int Page = 1; Page <= Pages; ++Page) {
        if (Page > 1)
            File->NewPage();
        File->SetLogFont(Body);
        File->SetPen(TZelLogPen{0, 0, 1, 4});
        File->Rectangle(48, 70, 768, 70 + LinesPerPage * 15 + 10);
        for (int Line = 0; Line < LinesPerPage; ++Line)
            File->Textout(60, 75 + Line * 15,
                          QStringLiteral("Order %1-%2  Customer Main Street %3  Total 1,234.56").arg(Page).arg(Line).arg(Line * 7));
    }
    File->EndDoc();
    return File;
}

void BM_PreviewNextPageAt100(benchmark::State& State)
{
    TZelPreview Preview;
    Preview.AdoptZelFile(TextReport());
    Preview.resize(840, 1000);
    Preview.show();
    int Page = 1;
    for (auto _ : State) {
        Page = Page % Pages + 1;
        Preview.SetPage(Page);
        // Paints the viewport now, as an expose would.
        benchmark::DoNotOptimize(Preview.viewport()->grab());
    }
}
BENCHMARK(BM_PreviewNextPageAt100)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// From Run to the first page painted in the viewer, for a report over 100,000 rows:
// the engine opens the viewer through the window factory, as kiv run does, and the
// first page is painted once it is complete (the second has begun). The run is
// stopped there.
void BM_FirstPageOf100000Rows(benchmark::State& State)
{
    KivInitialize();
    TForm Form;
    Form.LoadFromFile(QStringLiteral(KIV_SCREEN_FORM));
    QStringList Rows;
    for (int N = 1; N <= 100000; ++N)
        Rows << QString::number(N);
    static_cast<TMemDataSet*>(Form.FindComponent(QStringLiteral("Rows")))->SetRows(Rows);
    auto* Report = static_cast<TKivReport*>(Form.FindComponent(QStringLiteral("Report")));
    TKivPage* Page = Report->Pages().front();
    for (auto _ : State) {
        std::unique_ptr<TZelViewer> Viewer;
        SetPreviewWindowFactory([&] {
            Viewer = std::make_unique<TZelViewer>();
            Viewer->resize(840, 1000);
            Viewer->show();
            return Viewer.get();
        });
        QElapsedTimer Clock;
        double Seconds = 0;
        Page->SetOnUpdateStatus([&](TKivPage* P, TKivStatus) {
            if (Seconds != 0 || !Viewer || Viewer->LeftPreview()->PageCount() < 2)
                return;
            Viewer->UpdatePage();
            const QImage Shown = Viewer->LeftPreview()->viewport()->grab().toImage();
            Seconds = double(Clock.nsecsElapsed()) / 1e9;
            // The page is really there: the number of its first row is drawn in black.
            bool Ink = false;
            for (int Y = 0; Y < Shown.height() && !Ink; ++Y)
                for (int X = 0; X < Shown.width() && !Ink; ++X)
                    Ink = qGray(Shown.pixel(X, Y)) < 64;
            if (!Ink)
                State.SkipWithError("the first page painted blank");
            State.counters["page"] = P->PgNum();
            Report->SetCancelPrintJob(true);
            P->SetAbortPrinting(true);
        });
        Clock.start();
        Report->Run();
        if (Seconds == 0)
            State.SkipWithError("the first page was never shown");
        State.SetIterationTime(Seconds);
        SetPreviewWindowFactory({});
        Page->SetOnUpdateStatus({});
    }
}
BENCHMARK(BM_FirstPageOf100000Rows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);

// Bytes of the heap in use. The resident size of the process cannot tell the
// viewer's memory: the heap keeps what earlier benchmarks freed and hands it out
// again without the resident size moving.
double HeapKb()
{
    const struct mallinfo2 Info = mallinfo2();
    return double(Info.uordblks + Info.hblkhd) / 1024;
}

// Shows File in a viewer and paints its Count pages one after the other; AfterPage
// runs after each, AtEnd before the viewer closes.
void ShowEveryPage(std::unique_ptr<TZelZelFile> File, int Count, const std::function<void()>& AfterPage = {},
                   const std::function<void()>& AtEnd = {})
{
    TZelViewer Viewer;
    Viewer.resize(840, 1000);
    Viewer.show();
    Viewer.LeftPreview()->AdoptZelFile(std::move(File));
    for (int Page = 1; Page <= Count; ++Page) {
        Viewer.GotoPage(Page);
        benchmark::DoNotOptimize(Viewer.LeftPreview()->viewport()->grab());
        if (AfterPage)
            AfterPage();
    }
    if (AtEnd)
        AtEnd();
}

// The viewer's memory against the page count: the page file is made first (its
// record stream is the file's, not the viewer's), then the viewer shows and paints
// every page in turn. file_kb is the heap the page file takes, viewer_peak_kb the
// most heap in use above that while the viewer shows page after page, viewer_kb what
// it still holds after the last page.
void BM_ViewerMemory(benchmark::State& State)
{
    const int Count = int(State.range(0));
    // What any first showing makes once (fonts, glyphs, style) is not the page count's.
    ShowEveryPage(TextReport(3), 3);
    for (auto _ : State) {
        const double Before = HeapKb();
        std::unique_ptr<TZelZelFile> File = TextReport(Count);
        const double WithFile = HeapKb();
        double Peak = 0;
        ShowEveryPage(std::move(File), Count, [&] { Peak = std::max(Peak, HeapKb() - WithFile); },
                      [&] { State.counters["viewer_kb"] = HeapKb() - WithFile; });
        State.counters["file_kb"] = WithFile - Before;
        State.counters["viewer_peak_kb"] = Peak;
    }
}
BENCHMARK(BM_ViewerMemory)->Arg(100)->Arg(Pages)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
