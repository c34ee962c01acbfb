// Large CSV files: streaming a 1 GB file through TCsvDataSet, every field read as text,
// and a whole report run over such files by the command line. In both the peak
// resident memory stays flat as the input grows.
#include "kiv/platform/db/CsvDataSet.h"
#include "kiv/platform/db/Field.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

using namespace kiv;

namespace {

constexpr qint64 MiB = qint64(1) << 20;
constexpr qint64 FileBytes = qint64(1) << 30;

/// A peak resident size as ru_maxrss gives it (KiB), in MiB.
double InMiB(long MaxRss)
{
    return double(MaxRss) / 1024.0;
}

/// The process's peak resident memory so far, in MiB.
double PeakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return InMiB(usage.ru_maxrss);
}

/// Writes a CSV file of about `Bytes` bytes: six columns of the usual kinds (those of
/// the customers list form among them), some quoted with separators and quotes
/// inside, some null. Answers the number of records.
qint64 WriteFile(const QString& Path, qint64 Bytes)
{
    QFile file(Path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the benchmark file");
    static const char* const cities[] = {"Amsterdam", "\"Berlin, Mitte\"", "Chicago", "", "\"Dublin \"\"Port\"\"\""};
    std::string block = "id,name,credit,quantity,city,since\n";
    qint64 i = 1;
    for (; file.size() + qint64(block.size()) < Bytes; ++i) {
        block += std::to_string(i) + ",Customer " + std::to_string(i % 5000) + ',' + std::to_string(i % 100000)
                 + '.' + std::to_string(i % 100) + ',' + std::to_string(i % 97) + ',' + cities[i % 5] + ",2024-0"
                 + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10) + '\n';
        if (block.size() > (1 << 20)) {
            if (file.write(block.data(), qint64(block.size())) != qint64(block.size()))
                throw std::runtime_error("cannot write the benchmark file");
            block.clear();
        }
    }
    if (file.write(block.data(), qint64(block.size())) != qint64(block.size()))
        throw std::runtime_error("cannot write the benchmark file");
    return i - 1;
}

void BM_CsvDataSetStreamsAGigabyte(benchmark::State& State)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.csv"));
    WriteFile(path, FileBytes);
    qint64 records = 0;
    double peakEarly = 0;
    for (auto _ : State) {
        TCsvDataSet data;
        data.SetFileName(path);
        data.Open();
        qint64 chars = 0;
        for (records = 0; !data.Eof(); data.Next()) {
            for (int i = 0; i < data.FieldCount(); ++i)
                chars += data.Fields(i)->AsString().size();
            if (++records == 100000)
                peakEarly = PeakRssMiB();
        }
        benchmark::DoNotOptimize(chars);
    }
    State.SetBytesProcessed(State.iterations() * FileBytes);
    State.SetItemsProcessed(State.iterations() * records);
    State.counters["peak_rss_after_100k_records_MiB"] = peakEarly;
    State.counters["peak_rss_at_end_MiB"] = PeakRssMiB();
}

/// How a child process ended: its wall time, its peak resident memory and its exit
/// status (as waitpid gives it).
struct TChildRun {
    double Seconds = 0;
    double PeakRssMiB = 0;
    int Status = 0;
};

/// Runs `Arguments` (the program first) as a child process, its standard output and
/// error into `OutputFile`, and waits for it.
TChildRun RunChild(const std::vector<std::string>& Arguments, const std::string& OutputFile)
{
    std::vector<char*> argv;
    for (const std::string& Argument : Arguments)
        argv.push_back(const_cast<char*>(Argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, OutputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        throw std::runtime_error("cannot start " + Arguments[0]);
    TChildRun run;
    rusage usage{};
    if (wait4(pid, &run.Status, 0, &usage) != pid)
        throw std::runtime_error("lost the child process " + Arguments[0]);
    run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.PeakRssMiB = InMiB(usage.ru_maxrss);
    return run;
}

/// `kiv run` of `Form` (a list over the customers columns) with its dataset replaced by
/// a generated CSV file of `range(0)` MiB, to a page file. The child's peak resident
/// memory is the figure: the dataset streams and the page stream spills to a temporary
/// file, so it should not grow with the input.
void BM_KivRunReportsALargeCsvFile(benchmark::State& State, const char* Form)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("big.csv"));
    const qint64 records = WriteFile(csv, State.range(0) * MiB);
    const std::string out = dir.filePath(QStringLiteral("out.zel")).toStdString();
    const std::string log = dir.filePath(QStringLiteral("kiv.log")).toStdString();
    TChildRun run;
    qint64 pageFileBytes = 0;
    for (auto _ : State) {
        run = RunChild({KIV_EXECUTABLE, "run", Form, "--data", "Customers=" + csv.toStdString(), "-o", out}, log);
        if (!WIFEXITED(run.Status) || WEXITSTATUS(run.Status) != 0) {
            QFile messages(QString::fromStdString(log));
            messages.open(QIODevice::ReadOnly);
            State.SkipWithError(("kiv run failed after " + std::to_string(run.Seconds) + " s at a peak of "
                                 + std::to_string(run.PeakRssMiB) + " MiB: " + messages.read(4096).toStdString())
                                    .c_str());
            return;
        }
        State.SetIterationTime(run.Seconds);
        pageFileBytes = QFile(QString::fromStdString(out)).size();
        QFile::remove(QString::fromStdString(out));
    }
    State.SetBytesProcessed(State.iterations() * State.range(0) * MiB);
    State.SetItemsProcessed(State.iterations() * records);
    State.counters["records"] = double(records);
    State.counters["child_peak_rss_MiB"] = run.PeakRssMiB;
    State.counters["page_file_MiB"] = double(pageFileBytes) / double(MiB);
}

/// One run each: a run over 1 GiB takes a minute.
void OneRun(benchmark::internal::Benchmark* Bench)
{
    Bench->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1)->Repetitions(1);
}

} // namespace

BENCHMARK(BM_CsvDataSetStreamsAGigabyte)->Unit(benchmark::kSecond)->Iterations(1);
// The list prints every record; a page file holds at most 2 GiB of records, which this
// list reaches at about 490 MiB of input.
BENCHMARK_CAPTURE(BM_KivRunReportsALargeCsvFile, list, KIV_LIST_FORM)->Arg(100)->Arg(400)->Apply(OneRun);
// The same columns printing every hundredth record, reading and totalling all of them.
BENCHMARK_CAPTURE(BM_KivRunReportsALargeCsvFile, sampled, KIV_SAMPLED_FORM)->Arg(100)->Arg(1024)->Apply(OneRun);
