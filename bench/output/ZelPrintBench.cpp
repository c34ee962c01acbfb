// Printing a long page file through CUPS: a private cupsd with the test queue, the
// pages rendered to PDF and streamed to it. Reports pages per second until the
// server holds the whole job, the time until the first job is accepted, and the
// peak memory of the process after printing (which must not grow with the length).
#include "kiv/output/ZelFile.h"
#include "kiv/output/ZelPrinter.h"
#include "kiv/platform/printer/CupsPrinterBackend.h"
#include "kiv/platform/printer/Printer.h"
#include "support/PrivateCupsd.h"
#include "support/TextReport.h"

#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace kiv;

namespace {

// A4 pages at 96 pixels per inch, each with a heading and 50 lines of its own text.
void RecordStatement(TZelZelFile& File, int Pages)
{
    File.SetPixelsPerInchX(96);
    File.SetPixelsPerInchY(96);
    File.ZelPrinterSetup().SetPaperSize(9);
    TZelLogFont Font;
    Font.Size = 9;
    Font.Weight = 400;
    Font.SetFaceName(QStringLiteral("Liberation Sans"));
    File.BeginDoc();
    for (int Page = 1; Page <= Pages; ++Page) {
        if (Page > 1)
            File.NewPage();
        File.SetLogFont(Font);
        File.Textout(60, 50, QStringLiteral("Statement of account, page %1").arg(Page));
        for (int Line = 0; Line < 50; ++Line)
            File.Textout(60, 80 + Line * 18, QStringLiteral("%1  Invoice %2-%3  settled  1,234.%4").arg(Line).arg(Page).arg(Line).arg(Line % 100, 2, 10, QLatin1Char('0')));
    }
    File.EndDoc();
}

TZelZelFile& Report(int Pages)
{
    return bench::CachedPageFile(Pages, RecordStatement);
}

double PeakMegabytes()
{
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    return Usage.ru_maxrss / 1024.0;
}

void BM_PrintToCups(benchmark::State& State)
{
    const int Pages = int(State.range(0));
    // Both lengths are recorded first, so that the peaks compare printing alone.
    Report(200);
    Report(1614);
    static testing::TPrivateCupsd Cupsd;
    if (!Cupsd.Error().isEmpty()) {
        State.SkipWithError(qPrintable(Cupsd.Error()));
        return;
    }
    static const bool Installed = [] {
        Printer().SetBackend(std::make_unique<TCupsPrinterBackend>());
        return true;
    }();
    (void)Installed;
    TZelZelFile& File = Report(Pages);
    double FirstJob = 0;
    for (auto _ : State) {
        TZelPrinter Consumer;
        QElapsedTimer Clock;
        int Statuses = 0;
        // The second status comes right after the job was created on the server.
        Consumer.SetOnStatus([&](TZelPrinter&) {
            if (++Statuses == 2)
                FirstJob = Clock.nsecsElapsed() / 1e9;
        });
        Clock.start();
        File.SendPages(Consumer, 1, Pages);
        State.SetIterationTime(Clock.nsecsElapsed() / 1e9);
        if (!Consumer.ExceptionText().isEmpty()) {
            State.SkipWithError(qPrintable(Consumer.ExceptionText()));
            return;
        }
        // The server's filters finish the job before the next one (not timed).
        for (const QString& Spooled : Cupsd.WaitForJobs(1, std::chrono::minutes(5)))
            QFile::remove(Spooled);
    }
    State.counters["pages_per_s"] = benchmark::Counter(double(Pages) * double(State.iterations()), benchmark::Counter::kIsRate);
    State.counters["first_job_s"] = FirstJob;
    State.counters["peak_MB"] = PeakMegabytes();
}

BENCHMARK(BM_PrintToCups)->Arg(200)->Arg(1614)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
