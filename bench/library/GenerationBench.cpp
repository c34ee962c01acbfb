// Report generation: a list report over a 6-column SQLite table of 10,000, 100,000 and
// 1,000,000 rows, run to a page file. Reports records and pages per second, the time
// until the first page is complete and the peak resident memory of the run; then the
// page file of the smallest run converted to PDF.
//
// The table's key is its order, as an index would give it for a sorted report (else
// SQLite sorts every row before the first one comes).
// The report: a page header and a page footer with the page number, a group on every
// 50 rows with a footer total of the amounts, and a detail band with 6 variable labels.
// A second benchmark gives the detail band two more columns, once as plain fields and
// once as expressions, for the cost of expressions against fields.
#include "kiv/controls/KivCtrl.h"
#include "kiv/engine/KivRep.h"
#include "kiv/library/KivLibrary.h"
#include "kiv/output/ZelConvert.h"
#include "kiv/output/ZelFile.h"
#include "kiv/platform/db/DataSource.h"
#include "kiv/platform/db/SqliteConnection.h"
#include "kiv/platform/db/SqliteQuery.h"
#include "kiv/platform/forms/Form.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/printing/PSetup.h"
#include "support/PeakMemory.h"
#include "kiv/values/KivVar.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

using namespace kiv;
using kiv::bench::ResetPeakMemory;
using kiv::bench::StatusKb;

namespace {

using Clock = std::chrono::steady_clock;

QTemporaryDir& WorkDir()
{
    static QTemporaryDir Dir;
    return Dir;
}

void Exec(sqlite3* Db, const char* Sql)
{
    if (sqlite3_exec(Db, Sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw Exception(QString::fromUtf8(sqlite3_errmsg(Db)));
}

/// The database of `Rows` rows, made once per process.
QString Database(int Rows)
{
    const QString Path = WorkDir().filePath(QStringLiteral("rows-%1.sqlite").arg(Rows));
    if (QFile::exists(Path))
        return Path;
    sqlite3* Db = nullptr;
    sqlite3_open(Path.toUtf8().constData(), &Db);
    Exec(Db, "CREATE TABLE items (id INTEGER PRIMARY KEY, grp TEXT, name TEXT, qty INTEGER, amount CURRENCY, "
             "day DATE)");
    Exec(Db, "BEGIN");
    sqlite3_stmt* Insert = nullptr;
    sqlite3_prepare_v2(Db, "INSERT INTO items VALUES (?, ?, ?, ?, ?, ?)", -1, &Insert, nullptr);
    for (int Id = 1; Id <= Rows; ++Id) {
        const std::string Group = "Group " + std::to_string(Id / 50);
        const std::string Name = "Item number " + std::to_string(std::int64_t(Id) * 7919 % 100000);
        char Day[16];
        std::snprintf(Day, sizeof Day, "2026-%02d-%02d", 1 + Id % 12, 1 + Id % 28);
        sqlite3_bind_int(Insert, 1, Id);
        sqlite3_bind_text(Insert, 2, Group.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(Insert, 3, Name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(Insert, 4, Id % 97);
        sqlite3_bind_double(Insert, 5, (Id % 10007) / 100.0);
        sqlite3_bind_text(Insert, 6, Day, -1, SQLITE_TRANSIENT);
        sqlite3_step(Insert);
        sqlite3_reset(Insert);
    }
    sqlite3_finalize(Insert);
    Exec(Db, "COMMIT");
    sqlite3_close(Db);
    return Path;
}

/// Two columns the detail band adds to its six: none, two more fields, or two
/// expressions (a discounted amount and a status text).
enum TExtraColumns : std::uint8_t { ecNone, ecFields, ecExpressions };

/// The list report of the benchmark, built in code over `DatabasePath`.
class TListReport {
public:
    TListReport(const QString& DatabasePath, bool CountRecords, TExtraColumns Extra = ecNone)
    {
        auto* Connection = new TSqliteConnection(&Form);
        Connection->SetDatabase(DatabasePath);
        auto* Query = new TSqliteQuery(&Form);
        Query->SetConnection(Connection);
        Query->SetSQL({QStringLiteral("SELECT id, grp, name, qty, amount, day FROM items ORDER BY id")});
        auto* Source = new TDataSource(&Form);
        Source->SetDataSet(Query);

        Report = new TKivReport(&Form);
        Report->SetPrompt(false);
        Report->SetSuppressStatus(true);
        Report->SetPixelsPerInch(96);
        Page = Report->ToolAddPage();
        Page->SetDataSource(Source);
        Page->SetNoRecordCount(!CountRecords);
        Page->PageSetup()->SetDestination(destFile);
        Page->SetZelFileName(WorkDir().filePath(QStringLiteral("run.zel")));

        auto* DetailLevel = NewLevel();
        auto* PageLevel = NewLevel();
        auto* PageHead = NewBand(20, PageLevel);
        auto* Detail = NewBand(16, DetailLevel);
        auto* PageFoot = NewBand(20, NewLevel());
        Page->SetPageHead(PageHead);
        Page->SetDetail(Detail);
        Page->SetPageFoot(PageFoot);

        auto* PageNumber = new TKivPageVar(&Form);
        PageNumber->SetParent(Page);
        PageNumber->SetUpdateLevel(PageLevel);
        NewLabel(PageHead, PageNumber, 600);
        NewLabel(PageFoot, PageNumber, 600);

        const char* Columns[] = {"id", "grp", "name", "qty", "amount", "day"};
        TKivDBVar* Amount = nullptr;
        TKivDBVar* Group = nullptr;
        int Left = 0;
        for (const char* Column : Columns) {
            TKivDBVar* const Var = NewField(Source, Column, DetailLevel);
            NewLabel(Detail, Var, Left);
            Left += 110;
            if (QLatin1String(Column) == QLatin1String("amount"))
                Amount = Var;
            if (QLatin1String(Column) == QLatin1String("grp"))
                Group = Var;
        }

        if (Extra == ecFields)
            for (const char* Column : {"amount", "day"}) {
                NewLabel(Detail, NewField(Source, Column, DetailLevel), Left);
                Left += 110;
            }
        if (Extra == ecExpressions)
            for (const char* Expression : {"round(amount * 0.9, 2)", "if(day < date(2026, 6, 1), 'overdue', 'open')"}) {
                auto* Var = new TKivFormulaVar(&Form);
                Var->SetParent(Page);
                Var->SetExpression(QString::fromLatin1(Expression));
                Var->SetUpdateLevel(DetailLevel);
                NewLabel(Detail, Var, Left);
                Left += 110;
            }

        auto* Grouping = new TKivGroup(&Form);
        Grouping->SetParent(Page);
        Grouping->SetVariable(Group);
        Grouping->AddBands(Page);
        auto* Total = new TKivTotalvar(&Form);
        Total->SetParent(Page);
        Total->SetVariable(Amount);
        Total->SetUpdateLevel(DetailLevel);
        auto* TotalLabel = new TKivTotalvarLabel(&Form);
        TotalLabel->SetTotalVariable(Total);
        TotalLabel->SetBounds(440, 0, 110, 16);
        TotalLabel->SetParent(Grouping->Footer());

        // A run whose progress is seen counts its records before the first one; one
        // that shows nothing puts the count off until something asks for it.
        if (CountRecords)
            Page->SetOnUpdateStatus([](TKivPage* Shown, TKivStatus) { benchmark::DoNotOptimize(Shown->PercentDone()); });

        Page->SetOnNewPage([this](TKivGrouppage*, TZelOutput*, int) {
            if (FirstPageAt == Clock::time_point())
                FirstPageAt = Clock::now();
        });
    }

    /// Runs the report; answers the seconds from Run until the first page was complete.
    double Run()
    {
        FirstPageAt = {};
        const Clock::time_point Start = Clock::now();
        Report->Run();
        const Clock::time_point End = FirstPageAt == Clock::time_point() ? Clock::now() : FirstPageAt;
        return std::chrono::duration<double>(End - Start).count();
    }

    int Pages() const { return Page->PageCount(); }
    QString PageFile() const { return Page->ZelFileName(); }

private:
    TKivLevel* NewLevel()
    {
        auto* Level = new TKivLevel(&Form);
        Level->SetParent(Page);
        return Level;
    }

    TKivBand* NewBand(int Height, TKivLevel* Level)
    {
        auto* Band = new TKivBand(&Form);
        Band->SetParent(Page);
        Band->SetHeight(Height);
        Band->SetUpdatelevel(Level);
        return Band;
    }

    TKivDBVar* NewField(TDataSource* Source, const char* Column, TKivLevel* Level)
    {
        auto* Var = new TKivDBVar(&Form);
        Var->SetParent(Page);
        Var->SetDataSource(Source);
        Var->SetDataField(QString::fromLatin1(Column));
        Var->SetUpdateLevel(Level);
        return Var;
    }

    void NewLabel(TKivBand* Band, TKivVar* Var, int Left)
    {
        auto* Label = new TKivvarlabel(&Form);
        Label->SetVariable(Var);
        Label->SetBounds(Left, 0, 100, 16);
        Label->SetParent(Band);
    }

    TForm Form;
    TKivReport* Report = nullptr;
    TKivGrouppage* Page = nullptr;
    Clock::time_point FirstPageAt;
};

void BM_ListReportToPageFile(benchmark::State& State)
{
    KivInitialize();
    const int Rows = int(State.range(0));
    TListReport Report(Database(Rows), State.range(1) != 0);
    double FirstPage = 0;
    long PeakKb = 0;
    long GrowthKb = 0;
    for (auto _ : State) {
        ResetPeakMemory();
        const long BeforeKb = StatusKb("VmRSS");
        FirstPage = Report.Run();
        PeakKb = StatusKb("VmHWM");
        GrowthKb = PeakKb - BeforeKb;
    }
    State.counters["records/s"] = benchmark::Counter(Rows, benchmark::Counter::kIsIterationInvariantRate);
    State.counters["pages/s"] =
        benchmark::Counter(Report.Pages(), benchmark::Counter::kIsIterationInvariantRate);
    State.counters["pages"] = Report.Pages();
    State.counters["first_page_ms"] = FirstPage * 1000;
    State.counters["peak_rss_MB"] = PeakKb / 1024.0;
    State.counters["run_growth_MB"] = GrowthKb / 1024.0;
}
// Second argument: 1 shows progress, so the records are counted first; 0 sets
// NoRecordCount.
BENCHMARK(BM_ListReportToPageFile)
    ->ArgsProduct({{10'000, 100'000, 1'000'000}, {1, 0}})
    ->ArgNames({"rows", "counted"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Records per second of the list report with two more columns: 1 as fields, 2 as
// expressions over the same fields.
void BM_ListReportExtraColumns(benchmark::State& State)
{
    KivInitialize();
    const int Rows = 100'000;
    TListReport Report(Database(Rows), false, TExtraColumns(State.range(0)));
    for (auto _ : State)
        Report.Run();
    State.counters["records/s"] = benchmark::Counter(Rows, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ListReportExtraColumns)->Arg(ecFields)->Arg(ecExpressions)->ArgName("extra")->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PageFileToPdf(benchmark::State& State)
{
    KivInitialize();
    TListReport Report(Database(10'000), true);
    Report.Run();
    TZelZelFile File;
    File.LoadFromFile(Report.PageFile());
    const QString Pdf = WorkDir().filePath(QStringLiteral("run.pdf"));
    for (auto _ : State)
        ZelConvertToPdf(File, Pdf, 1, File.PageCount());
    State.counters["pages/s"] = benchmark::Counter(File.PageCount(), benchmark::Counter::kIsIterationInvariantRate);
}
// Real time: the conversion plays page ranges on worker threads.
BENCHMARK(BM_PageFileToPdf)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
