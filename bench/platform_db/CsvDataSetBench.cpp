// Streaming a 1 GB CSV file through TCsvDataSet, every field read as text: the peak
// resident memory stays where reading the first records left it.
#include "platform/db/CsvDataSet.h"
#include "platform/db/Field.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>

using namespace kiv;

namespace {

constexpr qint64 FileBytes = qint64(1) << 30;

/// The process's peak resident memory so far, in MiB.
double PeakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

/// Writes a CSV file of about FileBytes bytes: six columns of the usual kinds, some
/// quoted with separators and quotes inside, some null.
void WriteFile(const QString& Path)
{
    QFile file(Path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the benchmark file");
    static const char* const cities[] = {"Amsterdam", "\"Berlin, Mitte\"", "Chicago", "", "\"Dublin \"\"Port\"\"\""};
    std::string block = "id,customer,amount,quantity,city,since\n";
    for (qint64 i = 1; file.size() + qint64(block.size()) < FileBytes; ++i) {
        block += std::to_string(i) + ",Customer " + std::to_string(i % 5000) + ',' + std::to_string(i % 100000)
                 + '.' + std::to_string(i % 100) + ',' + std::to_string(i % 97) + ',' + cities[i % 5] + ",2024-0"
                 + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10) + '\n';
        if (block.size() > (1 << 20)) {
            file.write(block.data(), qint64(block.size()));
            block.clear();
        }
    }
    file.write(block.data(), qint64(block.size()));
}

void BM_CsvDataSetStreamsAGigabyte(benchmark::State& State)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.csv"));
    WriteFile(path);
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

} // namespace

BENCHMARK(BM_CsvDataSetStreamsAGigabyte)->Unit(benchmark::kSecond)->Iterations(1);
