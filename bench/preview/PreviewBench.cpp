// The viewer: moving to another page of a long page file and painting it at 100 %,
// and how soon the first page of a generating report can be shown.
#include "engine/KivRep.h"
#include "library/KivLibrary.h"
#include "output/ZelFile.h"
#include "platform/db/MemDataSet.h"
#include "platform/forms/Form.h"
#include "platform/forms/WindowFactories.h"
#include "preview/ZelPreview.h"
#include "preview/ZelViewer.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>

using namespace kiv;

namespace {

constexpr int Pages = 1614;
constexpr int LinesPerPage = 60;

// Letter pages at 96 pixels per inch with 60 lines of text each, every page its own.
std::unique_ptr<TZelZelFile> TextReport()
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

// From Run to the moment the viewer can paint the first page (the second has begun)
// for a report over 100,000 rows; the run is stopped there.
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
        TZelViewer Viewer;
        SetPreviewWindowFactory([&] { return &Viewer; });
        QElapsedTimer Clock;
        double Seconds = 0;
        Page->SetOnUpdateStatus([&](TKivPage* P, TKivStatus) {
            if (Seconds == 0 && Viewer.LeftPreview()->PageCount() > 1) {
                Viewer.UpdatePage();
                Seconds = double(Clock.nsecsElapsed()) / 1e9;
                State.counters["page"] = P->PgNum();
                Report->SetCancelPrintJob(true);
                P->SetAbortPrinting(true);
            }
        });
        Clock.start();
        Report->Run();
        State.SetIterationTime(Seconds);
        SetPreviewWindowFactory({});
    }
}
BENCHMARK(BM_FirstPageOf100000Rows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace
