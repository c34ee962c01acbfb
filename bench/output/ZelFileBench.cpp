// Page files: recording and saving a long report, and finding a page of a large file.
#include "kiv/output/ZelFile.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace kiv;

namespace {

constexpr int TextRecords = 1000000;
constexpr int FontChanges = 100;
constexpr int RecordsPerPage = 100;

TZelLogFont Font(int Index)
{
    TZelLogFont F;
    F.Size = quint16(8 + Index % 10);
    F.Weight = Index % 2 ? 700 : 400;
    F.SetFaceName(Index % 3 ? QStringLiteral("Liberation Sans") : QStringLiteral("Liberation Serif"));
    return F;
}

const QString Texts[] = {QStringLiteral("Customer 000123"), QStringLiteral("1,234.56"),
                         QStringLiteral("Main Street 17"), QStringLiteral("Total")};

// 1,000,000 text records with 100 font changes on 10,000 pages.
void RecordTexts(TZelZelFile& F)
{
    F.BeginDoc();
    for (int I = 0; I < TextRecords; ++I) {
        if (I % (TextRecords / FontChanges) == 0)
            F.SetLogFont(Font(I / (TextRecords / FontChanges)));
        if (I > 0 && I % RecordsPerPage == 0)
            F.NewPage();
        F.Textout(100 + I % 7 * 90, 100 + I % RecordsPerPage * 10, Texts[I % 4]);
    }
    F.EndDoc();
}

// Recording, with EndDoc writing the file (atomically: temporary file, fdatasync,
// rename); the rate is bytes of page file per second of wall-clock time.
void BM_RecordAndSave(benchmark::State& State)
{
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("bench.zel"));
    qint64 FileSize = 0;
    for (auto _ : State) {
        TZelZelFile F;
        F.SetCreateFile(true);
        F.SetFileName(Name);
        RecordTexts(F);
        FileSize = QFileInfo(Name).size();
    }
    State.SetBytesProcessed(State.iterations() * FileSize);
    State.counters["file_MB"] = double(FileSize) / 1e6;
}
BENCHMARK(BM_RecordAndSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

// The same, saved into memory: the page-file code without the disk's commit.
void BM_RecordAndSaveToMemory(benchmark::State& State)
{
    qint64 FileSize = 0;
    for (auto _ : State) {
        TZelZelFile F;
        RecordTexts(F);
        TMemoryStream Out;
        F.SaveToStream(Out);
        FileSize = Out.Size();
    }
    State.SetBytesProcessed(State.iterations() * FileSize);
}
BENCHMARK(BM_RecordAndSaveToMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

// Finding page 9,999 of a loaded 10,000-page file: its page-table entry and its
// printer settings, read from the record stream.
void BM_FindPageAfterLoad(benchmark::State& State)
{
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("pages.zel"));
    {
        TZelZelFile F;
        F.BeginDoc();
        F.SetLogFont(Font(0));
        for (int Page = 1; Page <= 10000; ++Page) {
            if (Page > 1)
                F.NewPage();
            for (int Line = 0; Line < 20; ++Line)
                F.Textout(100, 100 + Line * 20, QStringLiteral("Page %1 line %2").arg(Page).arg(Line));
        }
        F.EndDoc();
        F.SaveToFile(Name);
    }
    TZelZelFile F;
    F.LoadFromFile(Name);
    TZelPrinterSetup Settings;
    for (auto _ : State) {
        benchmark::DoNotOptimize(F.GetPagePrinterInfo(Settings, 9999));
        benchmark::DoNotOptimize(F.Pages()[9998].Pos);
    }
}
BENCHMARK(BM_FindPageAfterLoad)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Loading the same 10,000-page file, for scale.
void BM_LoadTenThousandPages(benchmark::State& State)
{
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("pages.zel"));
    {
        TZelZelFile F;
        F.BeginDoc();
        for (int Page = 1; Page <= 10000; ++Page) {
            if (Page > 1)
                F.NewPage();
            F.Textout(100, 100, QStringLiteral("Page %1").arg(Page));
        }
        F.EndDoc();
        F.SaveToFile(Name);
    }
    for (auto _ : State) {
        TZelZelFile F;
        F.LoadFromFile(Name);
        benchmark::DoNotOptimize(F.PageCount());
    }
}
BENCHMARK(BM_LoadTenThousandPages)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
