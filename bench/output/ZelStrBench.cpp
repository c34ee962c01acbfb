// Throughput of the page stream: appending small records (the recording case) and
// reading them back in order through the read window (the playback case).
#include "kiv/output/ZelStr.h"

#include <benchmark/benchmark.h>

#include <array>

namespace kiv {
namespace {

constexpr qint64 StreamBytes = 64 << 20;
constexpr int RecordBytes = 40;

void FillStream(TZelStream& Stream)
{
    std::array<char, RecordBytes> Record{};
    for (qint64 Done = 0; Done < StreamBytes; Done += RecordBytes)
        Stream.Write(Record.data(), RecordBytes);
}

void BM_ZelStreamAppend(benchmark::State& State)
{
    for (auto _ : State) {
        TZelStream Stream;
        FillStream(Stream);
        benchmark::DoNotOptimize(Stream.Size());
    }
    State.SetBytesProcessed(State.iterations() * StreamBytes);
}
BENCHMARK(BM_ZelStreamAppend)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_ZelStreamSequentialRead(benchmark::State& State)
{
    TZelStream Stream;
    FillStream(Stream);
    std::array<char, RecordBytes> Record{};
    for (auto _ : State) {
        Stream.SetPosition(0);
        while (Stream.Read(Record.data(), RecordBytes) == RecordBytes)
            benchmark::DoNotOptimize(Record);
    }
    State.SetBytesProcessed(State.iterations() * Stream.Size());
}
BENCHMARK(BM_ZelStreamSequentialRead)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

} // namespace
} // namespace kiv
