// Streaming a large SQLite table through TSqliteQuery, every field read as text.
#include "kiv/platform/db/Field.h"
#include "kiv/platform/db/SqliteConnection.h"
#include "kiv/platform/db/SqliteQuery.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdexcept>

using namespace kiv;

namespace {

// Measures reading a whole table through a query object, with each field turned into text. The
// table comes from a database file that is built through the plain SQLite interface when it does
// not exist yet, before the timed loop starts. The rate counts fields, not rows: 1,000,000 rows of
// six columns make 6,000,000 items for each pass.
constexpr int RowCount = 1000000;

void Exec(sqlite3* Db, const char* Sql)
{
    char* error = nullptr;
    if (sqlite3_exec(Db, Sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // Copied before the free, because the text belongs to SQLite; the throw comes last so that
        // the buffer is released first.
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error(message);
    }
}

/// A table of RowCount rows and six columns of the usual kinds, made once and kept
/// in the temporary folder for later runs.
QString BenchDatabase()
{
    // The name carries the row count, so another RowCount gets its own file. A change to the
    // columns or values does not: the old file must then be deleted by hand.
    const QString path = QDir::temp().filePath(QStringLiteral("kiv_bench_rows_%1.db").arg(RowCount));
    if (QFile::exists(path))
        return path;
    // Built under a second name and renamed at the end, so an interrupted build is not taken for a
    // finished table. Its leftover is removed first, as CREATE TABLE would fail on it.
    const QString building = path + QStringLiteral(".part");
    QFile::remove(building);
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(building).constData(), &db);
    // The transaction opened here lasts until COMMIT; without it each insert would be committed on
    // its own, which is far slower.
    Exec(db, "CREATE TABLE orders(id INTEGER PRIMARY KEY, customer TEXT, amount REAL,"
             " quantity INTEGER, city VARCHAR(30), code CHAR(8)); BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO orders VALUES(?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
    static const char* const cities[] = {"Amsterdam", "Berlin", "Chicago", "Dublin", "Edinburgh"};
    // Row 100,001, for example, gets "Customer 1", amount 0.01, quantity 91, "Berlin" and
    // "C1100001".
    for (int i = 1; i <= RowCount; ++i) {
        const std::string customer = "Customer " + std::to_string(i % 5000);
        const std::string code = "C" + std::to_string(1000000 + i);
        sqlite3_bind_int(insert, 1, i);
        // SQLite copies this text, since the binding outlives the string; the city names are
        // static and need no copy.
        sqlite3_bind_text(insert, 2, customer.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 3, (i % 100000) / 100.0);
        sqlite3_bind_int(insert, 4, i % 97);
        sqlite3_bind_text(insert, 5, cities[i % 5], -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 6, code.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    // Must come before the close, which SQLite refuses while a statement is still open.
    sqlite3_finalize(insert);
    Exec(db, "COMMIT");
    sqlite3_close(db);
    QFile::rename(building, path);
    return path;
}

void BM_SqliteQueryReadAllAsText(benchmark::State& State)
{
    TSqliteConnection connection;
    connection.SetDatabase(BenchDatabase());
    TSqliteQuery query;
    query.SetConnection(&connection);
    query.SetSQL({QStringLiteral("SELECT * FROM orders")});
    qint64 fields = 0;
    for (auto _ : State) {
        // Opening and closing are timed too, so every iteration runs the query afresh.
        query.Open();
        const int count = query.FieldCount();
        qsizetype characters = 0;
        for (; !query.Eof(); query.Next())
            for (int i = 0; i < count; ++i)
                characters += query.Fields(i)->AsString().size();
        benchmark::DoNotOptimize(characters);
        fields += qint64(RowCount) * count;
        query.Close();
    }
    State.SetItemsProcessed(fields);
}
BENCHMARK(BM_SqliteQueryReadAllAsText)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
