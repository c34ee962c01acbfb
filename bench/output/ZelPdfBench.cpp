// The PDF conversion of long page files: pages per second and peak resident memory
// for 1,614, 10,000 and 16,130 pages on 1, 2 and 15 cores. The conversion draws on as many
// threads as the process may use cores, so the cores are set by CPU affinity, as
// taskset would.
//
// Measured (Release, shared 15-core machine at load 8; pages/s, peak MB):
//   pages    1 core       2 cores      15 cores
//   1,614    1,396  40    1,847  68    2,717  83
//   10,000   1,219  39    1,825 173    2,634 157
//   16,130   1,193  40    1,238 173*   1,263 156*  (one writer; * the heap kept
//                                                   from the 10,000-page join)
#include "kiv/output/ZelConvert.h"
#include "kiv/output/ZelFile.h"
#include "support/PeakMemory.h"
#include "support/TextReport.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sched.h>

#include <algorithm>

using namespace kiv;

namespace {

// The process (and the threads it starts) runs on the first Cores cores while it lives.
class TCores {
public:
    explicit TCores(int Cores)
    {
        sched_getaffinity(0, sizeof(FSaved), &FSaved);
        cpu_set_t Set;
        CPU_ZERO(&Set);
        for (int Core = 0; Core < Cores; ++Core)
            CPU_SET(Core, &Set);
        sched_setaffinity(0, sizeof(Set), &Set);
    }
    ~TCores() { sched_setaffinity(0, sizeof(FSaved), &FSaved); }
    TCores(const TCores&) = delete;
    TCores& operator=(const TCores&) = delete;

private:
    cpu_set_t FSaved;
};

// Arguments: pages, cores.
void BM_ConvertToPdf(benchmark::State& State)
{
    const int Pages = int(State.range(0));
    TZelZelFile& File = bench::TextReport(Pages);
    QTemporaryDir Dir;
    const QString Pdf = Dir.filePath(QStringLiteral("report.pdf"));
    const TCores Cores(int(State.range(1)));
    long PeakKb = 0;
    for (auto _ : State) {
        bench::ResetPeakMemory();
        ZelConvertToPdf(File, Pdf, 1, Pages);
        PeakKb = std::max(PeakKb, bench::StatusKb("VmHWM"));
    }
    State.counters["pages/s"] = benchmark::Counter(double(Pages) * double(State.iterations()), benchmark::Counter::kIsRate);
    State.counters["peak_rss_MB"] = double(PeakKb) / 1024.0;
    State.counters["pdf_MB"] = double(QFileInfo(Pdf).size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ConvertToPdf)
    ->ArgsProduct({{1614, 10000, 16130}, {1, 2, 15}})
    ->ArgNames({"pages", "cores"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace
