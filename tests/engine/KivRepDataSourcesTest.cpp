// One report over the same rows in different databases: SQLite, SQLite through Qt's
// driver, a private PostgreSQL server, a CSV and a JSON file. Each prints the same
// page texts.
#include "RunFixture.h"

#include "platform/db/CsvDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/JsonDataSet.h"
#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/SqliteQuery.h"
#include "support/PgServer.h"
#include "values/KivVar.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <functional>

#include <gtest/gtest.h>

using namespace kiv;
using namespace kiv::test;

namespace {

const char* const Rows[] = {
    "DROP TABLE IF EXISTS orders",
    "DROP TABLE IF EXISTS customers",
    "CREATE TABLE customers(id INTEGER, name VARCHAR(20), credit DOUBLE PRECISION)",
    "INSERT INTO customers VALUES (1, 'Ann', 12.5), (2, 'Bob', NULL), (3, 'Cy', -3.25)",
    "CREATE TABLE orders(customer_id INTEGER, amount DOUBLE PRECISION)",
    "INSERT INTO orders VALUES (1, 5), (1, 7.5), (3, 2)",
};

const char* const MasterSql = "SELECT id, name, credit FROM customers ORDER BY id";
// Runs again for every customer the report moves to.
const char* const DetailSql = "SELECT count(*) AS n, sum(amount) AS total FROM orders WHERE customer_id = :id";

/// Makes a query over SQL, owned by Owner, on the database under test.
using TQueryFactory = std::function<TDataSet*(TComponent* Owner, const char* Sql)>;

class KivRepDataSources : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        FServer = new TPgServer;
        FServerError = FServer->Start();
    }
    static void TearDownTestSuite()
    {
        delete FServer;
        FServer = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FSqliteFile = QDir(FDir.path()).filePath(QStringLiteral("rows.db"));
    }

    /// Writes the rows through Connection, opened.
    static void MakeRows(TSqlConnection& Connection)
    {
        Connection.Open();
        QSqlQuery query(Connection.Database());
        for (const char* sql : Rows)
            ASSERT_TRUE(query.exec(QString::fromUtf8(sql))) << query.lastError().text().toStdString();
        Connection.Close();
    }

    void UseSqlite(TSqlConnection& Connection)
    {
        Connection.SetDriverName(QStringLiteral("QSQLITE"));
        Connection.SetDatabaseName(FSqliteFile);
    }

    void UsePostgres(TSqlConnection& Connection)
    {
        ASSERT_TRUE(FServerError.isEmpty()) << "the PostgreSQL server did not start: " << FServerError.toStdString();
        Connection.SetHostName(TPgServer::Host());
        Connection.SetPort(FServer->Port());
        Connection.SetUserName(TPgServer::User());
        Connection.SetDatabaseName(TPgServer::Database());
        // The driver's own convention: libpq reads PGPASSWORD.
        qputenv("PGPASSWORD", TPgServer::Password().toUtf8());
    }

    /// The page texts of a list of customers, each with the count and sum of its
    /// orders from a detail query when WithDetail, and a footer with the total credit.
    /// (A null number shows as 0 on the test label.)
    static QStringList RunReport(const TQueryFactory& NewQuery, bool WithDetail = true)
    {
        TRunReport R;
        TDataSet* Master = NewQuery(&R.Form, MasterSql);
        auto* MasterSource = new TDataSource(&R.Form);
        MasterSource->SetDataSet(Master);
        auto* DetailSource = new TDataSource(&R.Form);
        if (WithDetail) {
            TDataSet* Detail = NewQuery(&R.Form, DetailSql);
            dynamic_cast<TParamQuery&>(*Detail).SetDataSource(MasterSource);
            DetailSource->SetDataSet(Detail);
        }
        R.Page->SetDataSource(MasterSource);

        TKivBand* Band = R.NewBand(20, "D");
        R.Page->SetDetail(Band);
        TKivBand* Foot = R.NewBand(20, "RF");
        R.Page->SetFoot(Foot);
        const auto FieldVar = [&](TDataSource* Source, const QString& Field) {
            auto* Var = new TKivDBVar(&R.Form);
            Var->SetParent(R.Page);
            Var->SetDataSource(Source);
            Var->SetDataField(Field);
            Var->SetUpdateLevel(Band->Updatelevel());
            return Var;
        };
        R.LabelOf(Band)->SetVariable(FieldVar(MasterSource, "name"));
        int Left = 100;
        for (const auto& [Caption, Source, Field] :
             {std::tuple{"C", MasterSource, "credit"}, {"N", DetailSource, "n"}, {"T", DetailSource, "total"}}) {
            if (!Source->DataSet())
                continue;
            auto* Label = new TTestLabel(&R.Form, Band, QString::fromLatin1(Caption));
            Label->SetLeft(Left += 100);
            Label->SetVariable(FieldVar(Source, QString::fromLatin1(Field)));
        }
        auto* Total = new TKivTotalvar(&R.Form);
        Total->SetParent(R.Page);
        Total->SetVariable(FieldVar(MasterSource, "credit"));
        Total->SetUpdateLevel(Band->Updatelevel());
        R.LabelOf(Foot)->SetTotal(Total, Foot->Updatelevel());
        QStringList Texts = R.RunTexts();
        EXPECT_TRUE(R.Capture.Errors.isEmpty()) << R.Capture.Errors.join('\n').toStdString();
        return Texts;
    }

    static TSqlQuery* NewSqlQuery(TSqlConnection& Connection, TComponent* Owner, const char* Sql)
    {
        auto* Query = new TSqlQuery(Owner);
        Query->SetConnection(&Connection);
        Query->SetSQL({QString::fromUtf8(Sql)});
        return Query;
    }

    static inline TPgServer* FServer = nullptr;
    static inline QString FServerError;
    QTemporaryDir FDir;
    QString FSqliteFile;
};

TEST_F(KivRepDataSources, TheSameRowsGiveTheSamePagesOverEveryDatabase)
{
    const QStringList Expected{"1: 48,48 D=Ann", "1: 248,48 C=12.5", "1: 348,48 N=2", "1: 448,48 T=12.5",
                               "1: 48,68 D=Bob", "1: 248,68 C=0",    "1: 348,68 N=0", "1: 448,68 T=0",
                               "1: 48,88 D=Cy",  "1: 248,88 C=-3.25", "1: 348,88 N=1", "1: 448,88 T=2",
                               "1: 48,108 RF=9.25"};

    TSqlConnection Qt;
    UseSqlite(Qt);
    MakeRows(Qt);
    EXPECT_EQ(RunReport([&](TComponent* Owner, const char* Sql) { return NewSqlQuery(Qt, Owner, Sql); }), Expected)
        << "SQLite through QtSql";

    TSqliteConnection Sqlite;
    Sqlite.SetDatabase(FSqliteFile);
    EXPECT_EQ(RunReport([&](TComponent* Owner, const char* Sql) {
                  auto* Query = new TSqliteQuery(Owner);
                  Query->SetConnection(&Sqlite);
                  Query->SetSQL({QString::fromUtf8(Sql)});
                  return Query;
              }),
              Expected)
        << "SQLite";

    TSqlConnection Postgres;
    UsePostgres(Postgres);
    MakeRows(Postgres);
    EXPECT_EQ(RunReport([&](TComponent* Owner, const char* Sql) { return NewSqlQuery(Postgres, Owner, Sql); }),
              Expected)
        << "PostgreSQL";

    // CSV and JSON files holding the same customers give the same list.
    QStringList MasterOnly = Expected.filter(QRegularExpression(QStringLiteral(" [DCR]")));
    const QString CsvFile = QDir(FDir.path()).filePath(QStringLiteral("customers.csv"));
    QFile File(CsvFile);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write("id,name,credit\n1,Ann,12.5\n2,Bob,\n3,Cy,-3.25\n");
    File.close();
    EXPECT_EQ(RunReport(
                  [&](TComponent* Owner, const char*) {
                      auto* Csv = new TCsvDataSet(Owner);
                      Csv->SetFileName(CsvFile);
                      return Csv;
                  },
                  false),
              MasterOnly)
        << "CSV";
    const QString JsonFile = QDir(FDir.path()).filePath(QStringLiteral("customers.json"));
    QFile Json(JsonFile);
    ASSERT_TRUE(Json.open(QIODevice::WriteOnly));
    Json.write(R"({"customers": [{"id": 1, "name": "Ann", "credit": 12.5}, {"id": 2, "name": "Bob", "credit": null},
                                 {"id": 3, "name": "Cy", "credit": -3.25}]})");
    Json.close();
    EXPECT_EQ(RunReport(
                  [&](TComponent* Owner, const char*) {
                      auto* Data = new TJsonDataSet(Owner);
                      Data->SetFileName(JsonFile);
                      Data->SetPointer(QStringLiteral("/customers"));
                      return Data;
                  },
                  false),
              MasterOnly)
        << "JSON";
    EXPECT_EQ(RunReport([&](TComponent* Owner, const char* Sql) { return NewSqlQuery(Postgres, Owner, Sql); }, false),
              MasterOnly)
        << "PostgreSQL without the detail";
}

} // namespace
