// One report over the same rows in different databases: SQLite, SQLite through Qt's
// driver, a private PostgreSQL server, a CSV and a JSON file. Each prints the same
// page texts. Orders with their lines in a sub-data band (a detail query that follows
// the order) print the same over the SQL databases, with the database's own sums.
#include "RunFixture.h"

#include "kiv/platform/db/CsvDataSet.h"
#include "kiv/platform/db/DataSource.h"
#include "kiv/platform/db/JsonDataSet.h"
#include "kiv/platform/db/SqlConnection.h"
#include "kiv/platform/db/SqlQuery.h"
#include "kiv/platform/db/SqliteConnection.h"
#include "kiv/platform/db/SqliteQuery.h"
#include "support/PgServer.h"
#include "kiv/values/KivVar.h"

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

// Orders and their lines: order I has I % 4 lines (orders 4 and 8 none), line J the
// quantity 10 I + J and the price (I + J) / 4, except for one null price.
QStringList OrderRows()
{
    QStringList Sql{QStringLiteral("DROP TABLE IF EXISTS order_lines"), QStringLiteral("DROP TABLE IF EXISTS orders"),
                    QStringLiteral("CREATE TABLE orders(id INTEGER, customer VARCHAR(20))"),
                    QStringLiteral("CREATE TABLE order_lines(order_id INTEGER, line_no INTEGER, quantity INTEGER, "
                                   "price DOUBLE PRECISION)")};
    for (int I = 1; I <= 8; ++I) {
        Sql << QStringLiteral("INSERT INTO orders VALUES (%1, 'Customer %1')").arg(I);
        // Stored last line first, so that only the query's order gives the report's.
        for (int J = I % 4; J >= 1; --J)
            Sql << QStringLiteral("INSERT INTO order_lines VALUES (%1, %2, %3, %4)")
                       .arg(I)
                       .arg(J)
                       .arg(10 * I + J)
                       .arg(I == 7 && J == 2 ? QStringLiteral("NULL") : QString::number((I + J) / 4.0));
    }
    return Sql;
}

const char* const OrderSql = "SELECT id, customer FROM orders ORDER BY id";
const char* const LineSql = "SELECT line_no, quantity, price FROM order_lines WHERE order_id = :id ORDER BY line_no";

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

    /// Runs the statements through Connection, opened.
    static void Execute(TSqlConnection& Connection, const QStringList& Statements)
    {
        Connection.Open();
        QSqlQuery query(Connection.Database());
        for (const QString& sql : Statements)
            ASSERT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
        Connection.Close();
    }
    /// Writes the rows through Connection.
    static void MakeRows(TSqlConnection& Connection)
    {
        QStringList Statements;
        for (const char* sql : Rows)
            Statements << QString::fromUtf8(sql);
        Execute(Connection, Statements);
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
        const auto FieldVar = [&](TDataSource* Source, const char* Field) {
            return NewFieldVar(R, Source, Field, Band->Updatelevel());
        };
        R.LabelOf(Band)->SetVariable(FieldVar(MasterSource, "name"));
        int Left = 100;
        for (const auto& [Caption, Source, Field] :
             {std::tuple{"C", MasterSource, "credit"}, {"N", DetailSource, "n"}, {"T", DetailSource, "total"}}) {
            if (!Source->DataSet())
                continue;
            auto* Label = new TTestLabel(&R.Form, Band, QString::fromLatin1(Caption));
            Label->SetLeft(Left += 100);
            Label->SetVariable(FieldVar(Source, Field));
        }
        R.LabelOf(Foot)->SetTotal(NewTotal(R, FieldVar(MasterSource, "credit")), Foot->Updatelevel());
        QStringList Texts = R.RunTexts();
        EXPECT_TRUE(R.Capture.Errors.isEmpty()) << R.Capture.Errors.join('\n').toStdString();
        return Texts;
    }

    /// The page texts of the orders, each followed by a sub-data band with the quantity
    /// of each of its lines (from a detail query) and a data footer with their total
    /// quantity and price; the report footer has the grand totals. The bands are high
    /// enough for the report to take two pages.
    static QStringList RunOrders(const TQueryFactory& NewQuery)
    {
        TRunReport R;
        auto* OrderSource = new TDataSource(&R.Form);
        OrderSource->SetDataSet(NewQuery(&R.Form, OrderSql));
        TDataSet* Lines = NewQuery(&R.Form, LineSql);
        dynamic_cast<TParamQuery&>(*Lines).SetDataSource(OrderSource);
        auto* LineSource = new TDataSource(&R.Form);
        LineSource->SetDataSet(Lines);
        R.Page->SetDataSource(OrderSource);

        TKivBand* Order = R.NewBand(40, "D");
        R.Page->SetDetail(Order);
        auto* Line = R.NewBand<TKivSubDataBand>(40, "L", false, Order);
        Line->SetDataSource(LineSource);
        TKivBand* LineFoot = R.NewBand<TKivDataFootBand>(40, "LQ", false, Line);
        TKivBand* Foot = R.NewBand(40, "RQ");
        R.Page->SetFoot(Foot);

        R.LabelOf(Order)->SetVariable(NewFieldVar(R, OrderSource, "id", Order->Updatelevel()));
        TKivVar* Quantity = NewFieldVar(R, LineSource, "quantity", Line->Updatelevel());
        R.LabelOf(Line)->SetVariable(Quantity);
        TKivTotalvar* Quantities = NewTotal(R, Quantity);
        TKivTotalvar* Prices = NewTotal(R, NewFieldVar(R, LineSource, "price", Line->Updatelevel()));
        for (TKivBand* Band : {LineFoot, Foot}) {
            R.LabelOf(Band)->SetTotal(Quantities, Band->Updatelevel());
            auto* PriceLabel = new TTestLabel(&R.Form, Band, Band == Foot ? QStringLiteral("RP") : QStringLiteral("LP"));
            PriceLabel->SetLeft(200);
            PriceLabel->SetTotal(Prices, Band->Updatelevel());
        }
        QStringList Texts = R.RunTexts();
        EXPECT_TRUE(R.Capture.Errors.isEmpty()) << R.Capture.Errors.join('\n').toStdString();
        return Texts;
    }

    /// A variable on R's page showing Field of Source, updated at Level.
    static TKivDBVar* NewFieldVar(TRunReport& R, TDataSource* Source, const char* Field, TKivLevel* Level)
    {
        auto* Var = new TKivDBVar(&R.Form);
        Var->SetParent(R.Page);
        Var->SetDataSource(Source);
        Var->SetDataField(QString::fromLatin1(Field));
        Var->SetUpdateLevel(Level);
        return Var;
    }

    /// A total on R's page over Var, at Var's level.
    static TKivTotalvar* NewTotal(TRunReport& R, TKivVar* Var)
    {
        auto* Total = new TKivTotalvar(&R.Form);
        Total->SetParent(R.Page);
        Total->SetVariable(Var);
        Total->SetUpdateLevel(Var->UpdateLevel());
        return Total;
    }

    /// What the orders report must show, without positions, as the database through
    /// Connection answers it: each order, its lines' quantities and the database's sums
    /// of them, and the sums over all lines.
    static QStringList OrdersFromDatabase(TSqlConnection& Connection)
    {
        Connection.Open();
        QStringList Texts;
        const auto Select = [&](const char* Sql) {
            QSqlQuery Query(Connection.Database());
            EXPECT_TRUE(Query.exec(QString::fromUtf8(Sql))) << Query.lastError().text().toStdString();
            return Query;
        };
        const auto Number = [](const QVariant& Value) { return QString::number(Value.toDouble(), 'g', 15); };
        QSqlQuery Orders = Select("SELECT id FROM orders ORDER BY id");
        QSqlQuery Lines = Select("SELECT order_id, quantity FROM order_lines ORDER BY order_id, line_no");
        QSqlQuery Sums = Select("SELECT order_id, sum(quantity), sum(price) FROM order_lines "
                                "GROUP BY order_id ORDER BY order_id");
        bool MoreLines = Lines.next();
        bool MoreSums = Sums.next();
        while (Orders.next()) {
            const int Id = Orders.value(0).toInt();
            Texts << QStringLiteral("D=%1").arg(Id);
            for (; MoreLines && Lines.value(0).toInt() == Id; MoreLines = Lines.next())
                Texts << QStringLiteral("L=") + Number(Lines.value(1));
            if (MoreSums && Sums.value(0).toInt() == Id) {
                Texts << QStringLiteral("LQ=") + Number(Sums.value(1)) << QStringLiteral("LP=") + Number(Sums.value(2));
                MoreSums = Sums.next();
            }
        }
        QSqlQuery Grand = Select("SELECT sum(quantity), sum(price) FROM order_lines");
        EXPECT_TRUE(Grand.next());
        Texts << QStringLiteral("RQ=") + Number(Grand.value(0)) << QStringLiteral("RP=") + Number(Grand.value(1));
        Connection.Close();
        return Texts;
    }

    static TSqlQuery* NewSqlQuery(TSqlConnection& Connection, TComponent* Owner, const char* Sql)
    {
        auto* Query = new TSqlQuery(Owner);
        Query->SetConnection(&Connection);
        Query->SetSQL({QString::fromUtf8(Sql)});
        return Query;
    }

    static TSqliteQuery* NewSqliteQuery(TSqliteConnection& Connection, TComponent* Owner, const char* Sql)
    {
        auto* Query = new TSqliteQuery(Owner);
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
    EXPECT_EQ(RunReport([&](TComponent* Owner, const char* Sql) { return NewSqliteQuery(Sqlite, Owner, Sql); }),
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

TEST_F(KivRepDataSources, OrdersWithTheirLinesGiveTheSamePagesAndTheDatabasesTotals)
{
    TSqlConnection Qt;
    UseSqlite(Qt);
    Execute(Qt, OrderRows());
    const QStringList Pages = RunOrders([&](TComponent* Owner, const char* Sql) { return NewSqlQuery(Qt, Owner, Sql); });
    ASSERT_FALSE(Pages.isEmpty());
    EXPECT_TRUE(Pages.back().startsWith(QStringLiteral("2: "))) << "the report takes two pages";
    QStringList Shown = Pages;
    Shown.replaceInStrings(QRegularExpression(QStringLiteral("^\\d+: -?\\d+,-?\\d+ ")), QString());
    EXPECT_EQ(Shown, OrdersFromDatabase(Qt)) << "SQLite through QtSql";

    TSqliteConnection Sqlite;
    Sqlite.SetDatabase(FSqliteFile);
    EXPECT_EQ(RunOrders([&](TComponent* Owner, const char* Sql) { return NewSqliteQuery(Sqlite, Owner, Sql); }), Pages)
        << "SQLite";

    TSqlConnection Postgres;
    UsePostgres(Postgres);
    Execute(Postgres, OrderRows());
    EXPECT_EQ(OrdersFromDatabase(Postgres), Shown) << "PostgreSQL's own answers";
    EXPECT_EQ(RunOrders([&](TComponent* Owner, const char* Sql) { return NewSqlQuery(Postgres, Owner, Sql); }), Pages)
        << "PostgreSQL";
}

} // namespace
