// A million rows of a six-column SQLite table through database variables at the
// detail level: per record the page's level step (save, mark, update) and every
// variable read as text, as a label reads it. bench/platform_db reads the same rows
// straight from the query.

#include "kiv/platform/classes/Control.h"
#include "kiv/platform/db/DataSource.h"
#include "kiv/platform/db/Field.h"
#include "kiv/platform/db/SqliteConnection.h"
#include "kiv/platform/db/SqliteQuery.h"
#include "kiv/values/KivVar.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdexcept>

using namespace kiv;

namespace {

// This number goes into the file name, the generated rows and the item count, so a new value
// builds a new database instead of reusing one of another size.
constexpr int RowCount = 1000000;

/// The table of bench/platform_db (same columns and rows), made once in the temporary
/// folder.
QString VarBenchDatabase()
{
    // The name is the whole check: after a change to the SQL below with the same row count, an
    // existing file is still used until it is deleted.
    const QString Path = QDir::temp().filePath(QStringLiteral("kiv_bench_var_rows_%1.db").arg(RowCount));
    if (QFile::exists(Path))
        return Path;
    // Built under another name and renamed at the end, so an interrupted build is not taken for a
    // finished table. A leftover is removed first because CREATE TABLE would fail on it.
    const QString Building = Path + QStringLiteral(".part");
    QFile::remove(Building);
    sqlite3* Db = nullptr;
    sqlite3_open(QFile::encodeName(Building).constData(), &Db);
    // Only %1 is a place marker for arg(); the modulo signs are followed by a space and stay as
    // they are. Row 7 becomes 'Customer 7', 0.07, 7, 'Chicago', 'C1000007'.
    const QByteArray Sql = QStringLiteral(
        "CREATE TABLE orders(id INTEGER PRIMARY KEY, customer TEXT, amount REAL, quantity INTEGER,"
        " city VARCHAR(30), code CHAR(8));"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)"
        " INSERT INTO orders SELECT i, 'Customer ' || (i % 5000), (i % 100000) / 100.0, i % 97,"
        " CASE i % 5 WHEN 0 THEN 'Amsterdam' WHEN 1 THEN 'Berlin' WHEN 2 THEN 'Chicago'"
        " WHEN 3 THEN 'Dublin' ELSE 'Edinburgh' END, 'C' || (1000000 + i) FROM n;")
                               .arg(RowCount)
                               .toUtf8();
    char* Error = nullptr;
    if (sqlite3_exec(Db, Sql.constData(), nullptr, nullptr, &Error) != SQLITE_OK) {
        // Copied before the next two calls, since sqlite3_free releases the text.
        const std::string Message = Error ? Error : "unknown error";
        sqlite3_free(Error);
        sqlite3_close(Db);
        throw std::runtime_error(Message);
    }
    sqlite3_close(Db);
    QFile::rename(Building, Path);
    return Path;
}

/// A page as far as its variables need one.
class TBenchPage : public TWinControl, public TKivVarContainer {
public:
    TKivLevel* BandLevel(TKivLevelBand) const override { return nullptr; }
    // Reports whether the dataset is already open and opens nothing, so the benchmark opens the
    // query itself.
    bool ActivateDataSource(TDataSource* Source) override
    {
        return Source && Source->DataSet() && Source->DataSet()->Active();
    }
};

void BM_DBVarUpdateAndReadAtDetailLevel(benchmark::State& State)
{
    TSqliteConnection Connection;
    Connection.SetDatabase(VarBenchDatabase());
    TSqliteQuery Query;
    Query.SetConnection(&Connection);
    Query.SetSQL({QStringLiteral("SELECT * FROM orders")});
    TDataSource Source;
    Source.SetDataSet(&Query);
    TBenchPage Page;
    TKivLevel Detail;
    Detail.SetParent(&Page);
    Query.Open();
    // Declared after the page, level and source they point to, so they are destroyed before them.
    std::vector<std::unique_ptr<TKivDBVar>> Vars;
    for (int I = 0; I < Query.FieldCount(); ++I) {
        auto& Var = Vars.emplace_back(std::make_unique<TKivDBVar>());
        Var->SetParent(&Page);
        Var->SetUpdateLevel(&Detail);
        Var->SetDataSource(&Source);
        Var->SetDataField(Query.Fields(I)->FieldName());
    }
    qint64 Fields = 0;
    for (auto _ : State) {
        Query.First();
        Page.InitializeVars(TKivVarContainer::vpData, true);
        qsizetype Characters = 0;
        for (; !Query.Eof(); Query.Next()) {
            // The update comes before the reads, so that the texts belong to the current record.
            Page.UpdateDataLevel(&Detail);
            for (const auto& Var : Vars)
                Characters += Var->AsString().size();
        }
        benchmark::DoNotOptimize(Characters);
        // Calculated, not counted: six variables give 6,000,000 per pass, so the reported rate is
        // in field values, not records.
        Fields += qint64(RowCount) * qint64(Vars.size());
        Page.StopVars();
    }
    State.SetItemsProcessed(Fields);
}
BENCHMARK(BM_DBVarUpdateAndReadAtDetailLevel)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
