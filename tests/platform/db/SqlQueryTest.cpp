/*
 * Puts one set of expectations on the SQL query component over two Qt SQL drivers: column types,
 * bound parameters, master and detail, error texts and loading from a form file. The PostgreSQL
 * server is started once and shared through static members, while each test gets its own
 * connection, owner and temporary directory. SetUp first configures the connection for the driver
 * under test and then rebuilds the fixture tables through that same connection. The tests make
 * their queries with Query and Detail, and read results back as one joined text with Column or as
 * an error message with ErrorOf.
 */
#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/db/DataSource.h"
#include "kiv/platform/db/DbRegistration.h"
#include "kiv/platform/db/Field.h"
#include "kiv/platform/db/SqlConnection.h"
#include "kiv/platform/db/SqlQuery.h"
#include "kiv/platform/forms/Form.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "support/PgServer.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace kiv;
using kiv::test::TPgServer;

namespace {

// The connection is given the name of this environment variable, not the password. The variable
// therefore has to be set whenever a PostgreSQL connection opens.
const char* const PasswordVariable = "KIV_TEST_PG_PASSWORD";

/// The same tables on every database: types, nulls, a quote and a non-ASCII text.
const char* const Fixture[] = {
    "DROP TABLE IF EXISTS orders",
    "DROP TABLE IF EXISTS customers",
    "CREATE TABLE customers(id INTEGER PRIMARY KEY, name VARCHAR(40), credit DOUBLE PRECISION, "
    "since DATE, vip BOOLEAN, big BIGINT)",
    "INSERT INTO customers VALUES (1, 'Ann', 12.5, '2024-01-05', TRUE, 5000000000), "
    "(2, 'O''Brien', NULL, NULL, FALSE, NULL), (3, 'Zo\xc3\xab', -3.25, '2023-12-31', NULL, 7)",
    "CREATE TABLE orders(id INTEGER, customer_id INTEGER, amount DOUBLE PRECISION)",
    "INSERT INTO orders VALUES (1, 1, 5), (2, 1, 7), (3, 3, 2.5)",
};

/// Runs each test over Qt's SQLite driver and over a private PostgreSQL server.
class SqlQueryTest : public ::testing::TestWithParam<const char*> {
protected:
    // Runs once for both drivers. A failed start is kept as text instead of being asserted here,
    // so the SQLite tests can still run; SetUp turns it into a failure for PostgreSQL alone.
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

    // The parameter is a plain char pointer, so it is wrapped to compare the characters and not
    // the addresses.
    bool IsPostgres() const { return QLatin1String(GetParam()) == QLatin1String("QPSQL"); }

    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FConnection.SetDriverName(QString::fromLatin1(GetParam()));
        if (IsPostgres()) {
            ASSERT_TRUE(FServerError.isEmpty()) << "the PostgreSQL server did not start: "
                                                << FServerError.toStdString();
            FConnection.SetHostName(TPgServer::Host());
            FConnection.SetPort(FServer->Port());
            FConnection.SetUserName(TPgServer::User());
            FConnection.SetDatabaseName(TPgServer::Database());
            FConnection.SetPasswordVariable(QString::fromLatin1(PasswordVariable));
            // This must come before the fixture loop, because the first Exec opens the connection
            // and needs the password by then.
            qputenv(PasswordVariable, TPgServer::Password().toUtf8());
        } else {
            FConnection.SetDatabaseName(FDir.filePath(QStringLiteral("test.db")));
        }
        // The DROP statements matter on PostgreSQL, whose database outlives a single test. The
        // SQLite file lies in a directory made afresh for each test.
        for (const char* sql : Fixture)
            Exec(QString::fromUtf8(sql));
    }

    // The variable belongs to the whole process, so it is removed here and cannot reach a later
    // test.
    void TearDown() override
    {
        FConnection.Close();
        qunsetenv(PasswordVariable);
    }

    // Opens the connection on each call, which relies on Open being harmless when it is already
    // open. A failed ASSERT leaves just this helper, so the calling test goes on after it.
    void Exec(const QString& Sql)
    {
        FConnection.Open();
        QSqlQuery query(FConnection.Database());
        ASSERT_TRUE(query.exec(Sql)) << query.lastError().text().toStdString() << "\n" << Sql.toStdString();
    }

    // The query is returned closed and belongs to FOwner, so a test may hold the reference until
    // it ends without deleting anything.
    TSqlQuery& Query(const QString& Sql)
    {
        auto* query = new TSqlQuery(&FOwner);
        query->SetConnection(&FConnection);
        query->SetSQL(QStringList{Sql});
        return *query;
    }

    // Links the two queries through a data source: the detail takes its parameters by name from
    // the fields of Master's current record and runs again when that record changes.
    TSqlQuery& Detail(TSqlQuery& Master, const QString& Sql)
    {
        auto* source = new TDataSource(&FOwner);
        source->SetDataSet(&Master);
        TSqlQuery& detail = Query(Sql);
        detail.SetDataSource(source);
        return detail;
    }

    /// The values of Column over all records, from the first, as texts ("null" for null).
    static QString Column(TDataSet& Data, const QString& Column)
    {
        QStringList values;
        // Starts at the first record wherever Data stood and leaves it at Eof. Callers that need a
        // certain record afterwards have to move there again.
        for (Data.First(); !Data.Eof(); Data.Next()) {
            TField* field = Data.FieldByName(Column);
            values << (field->IsNull() ? QStringLiteral("null") : field->AsString());
        }
        return values.join(QLatin1Char(' '));
    }

    // Returns the message of the expected EDatabaseError. An exception of another type passes
    // through and fails the test.
    static QString ErrorOf(const std::function<void()>& Action)
    {
        try {
            Action();
        } catch (const EDatabaseError& e) {
            return e.Message();
        }
        // Without an exception the test is marked as failed but goes on, with an empty message for
        // the caller to check.
        ADD_FAILURE() << "no EDatabaseError";
        return {};
    }

    static inline TPgServer* FServer = nullptr;
    static inline QString FServerError;
    QTemporaryDir FDir;
    TComponent FOwner;
    // Declared after FOwner and so destroyed before it, while the owner still exists.
    TSqlConnection FConnection{&FOwner};
};

// SQLite keeps these dates as text and the Booleans as integers, while PostgreSQL has real types
// for them. One table of expectations for both shows that the query hides the difference.
TEST_P(SqlQueryTest, ColumnsAreTypedAndValuesAndNullsReadAsStored)
{
    TSqlQuery& query = Query(QStringLiteral("SELECT id, name, credit, since, vip, big FROM customers ORDER BY id"));
    // The column definitions are known before the query is opened.
    const TFieldDefs& defs = query.FieldDefs();
    // Fatal on purpose, since the loop below indexes six definitions.
    ASSERT_EQ(defs.Count(), 6);
    const struct {
        const char* Name;
        TFieldType Type;
    } expected[] = {{"id", ftInteger}, {"name", ftString}, {"credit", ftFloat},
                    {"since", ftDate}, {"vip", ftBoolean}, {"big", ftLargeint}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(defs.Items(i).Name(), QLatin1String(expected[i].Name));
        // Compares the type names rather than the enum values, so that a failure prints something
        // readable.
        EXPECT_EQ(FieldTypeName(defs.Items(i).DataType()), FieldTypeName(expected[i].Type))
            << expected[i].Name;
    }
    // The size is the length declared in VARCHAR(40), not that of the longest stored name.
    EXPECT_EQ(defs.Items(1).Size(), 40);

    query.Open();
    EXPECT_EQ(query.RecordCount(), 3);
    // 5000000000 is above 2147483647, the largest 32-bit integer, so a value cut to 32 bits would
    // show here.
    EXPECT_EQ(query.FieldByName("big")->AsLargeInt(), 5000000000LL);
    EXPECT_TRUE(query.FieldByName("vip")->AsBoolean());
    EXPECT_EQ(query.FieldByName("since")->AsDateTime(), EncodeDate(2024, 1, 5));
    EXPECT_DOUBLE_EQ(query.FieldByName("credit")->AsFloat(), 12.5);
    // The fixture writes the last letter as the UTF-8 bytes C3 AB, which is U+00EB here. A driver
    // that read them as Latin-1 would give two characters.
    EXPECT_EQ(Column(query, QStringLiteral("name")), QStringLiteral("Ann O'Brien Zo\u00eb"));
    EXPECT_EQ(Column(query, QStringLiteral("credit")), QStringLiteral("12.5 null -3.25"));
    EXPECT_EQ(Column(query, QStringLiteral("big")), QStringLiteral("5000000000 null 7"));
    EXPECT_EQ(Column(query, QStringLiteral("vip")), QStringLiteral("True False null"));
    // Past the end the last record stays readable, as footers read it.
    EXPECT_TRUE(query.Eof());
    EXPECT_EQ(query.FieldByName("id")->AsInteger(), 3);

    TSqlQuery& none = Query(QStringLiteral("SELECT id FROM customers WHERE id < 0"));
    none.Open();
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(none.RecordCount(), 0);
}

TEST_P(SqlQueryTest, ParametersAreBoundNeverWrittenIntoTheText)
{
    // The colon inside the quoted text must not start a parameter. The names found keep the order
    // and spelling of the SQL, hence "Id" with a capital.
    TSqlQuery& query = Query(QStringLiteral("SELECT id, ':skipped' AS note FROM customers "
                                            "WHERE name = :name OR id = :Id ORDER BY id"));
    EXPECT_EQ(query.ParamNames(), (QStringList{QStringLiteral("name"), QStringLiteral("Id")}));
    EXPECT_TRUE(ErrorOf([&] { query.Open(); }).contains(QLatin1String("no value for parameter :name")));

    // Parameter names match without regard to case: NAME fills :name and id fills :Id. The quote
    // in O'Brien needs no doubling, and the two conditions give records 2 and 3.
    query.SetParamValue(QStringLiteral("NAME"), QStringLiteral("O'Brien"));
    query.SetParamValue(QStringLiteral("id"), 3);
    query.Open();
    EXPECT_EQ(Column(query, QStringLiteral("id")), QStringLiteral("2 3"));
    EXPECT_EQ(query.FieldByName("note")->AsString(), QStringLiteral(":skipped"));
    EXPECT_EQ(query.RecordCount(), 2);
    query.Close();

    // A value that would end the string and add a condition, were it put in the text.
    query.SetParamValue(QStringLiteral("name"), QStringLiteral("x' OR '1'='1"));
    // A null QVariant counts as a value, so the query opens. A comparison with null holds for no
    // row, which leaves the name condition alone to decide.
    query.SetParamValue(QStringLiteral("id"), QVariant());
    query.Open();
    EXPECT_TRUE(query.IsEmpty());

    if (IsPostgres()) {
        // The double colon is PostgreSQL's cast, so "text" must not be listed as a parameter
        // beside id.
        TSqlQuery& cast = Query(QStringLiteral("SELECT id::text AS t FROM customers WHERE id = :id"));
        EXPECT_EQ(cast.ParamNames(), QStringList{QStringLiteral("id")});
        cast.SetParamValue(QStringLiteral("id"), 2);
        cast.Open();
        EXPECT_EQ(cast.FieldByName("t")->AsString(), QStringLiteral("2"));
    }
}

TEST_P(SqlQueryTest, ADetailRunsAgainWhenItsMasterMoves)
{
    TSqlQuery& master = Query(QStringLiteral("SELECT id, since, vip FROM customers ORDER BY id"));
    TSqlQuery& detail = Detail(master, QStringLiteral("SELECT amount FROM orders WHERE customer_id = :id "
                                                      "ORDER BY amount"));
    master.Open();
    detail.Open();
    QStringList perMaster;
    // Each Next on the master runs the detail again before Column reads it. Customer 1 has the
    // amounts 5 and 7, customer 2 has no orders and gives empty brackets, and customer 3 has 2.5.
    for (; !master.Eof(); master.Next())
        perMaster << QStringLiteral("%1:[%2]").arg(master.FieldByName("id")->AsString(),
                                                   Column(detail, QStringLiteral("amount")));
    EXPECT_EQ(perMaster.join(QLatin1Char(' ')), QStringLiteral("1:[5 7] 2:[] 3:[2.5]"));

    // Dates and Booleans of the master are bound with their types.
    TSqlQuery& byDate = Detail(master, QStringLiteral("SELECT id FROM customers WHERE since = :since"));
    TSqlQuery& byFlag = Detail(master, QStringLiteral("SELECT count(*) AS n FROM customers WHERE vip = :vip"));
    // The loop left the master on customer 3, whose vip is null. Back on customer 1, the date
    // 2024-01-05 and the flag TRUE each match that one customer.
    master.First();
    byDate.Open();
    byFlag.Open();
    EXPECT_EQ(byDate.FieldByName("id")->AsInteger(), 1);
    EXPECT_EQ(byFlag.FieldByName("n")->AsInteger(), 1);
    // The detail stayed open all along and followed the master back to customer 1, with its two
    // orders.
    EXPECT_EQ(detail.RecordCount(), 2);
}

TEST_P(SqlQueryTest, FailuresNameTheQueryAndTheReason)
{
    TSqlQuery& wrong = Query(QStringLiteral("SELECT nosuchcolumn FROM customers"));
    wrong.SetName(QStringLiteral("Wrong"));
    const QString message = ErrorOf([&] { wrong.Open(); });
    EXPECT_TRUE(message.startsWith(QLatin1String("Wrong: "))) << message.toStdString();
    EXPECT_TRUE(message.contains(QLatin1String("nosuchcolumn"))) << message.toStdString();
    EXPECT_FALSE(wrong.Active());

    // The condition matches no row, so the table would stay as it is even if the statement were
    // run.
    TSqlQuery& update = Query(QStringLiteral("UPDATE customers SET name = 'x' WHERE id < 0"));
    EXPECT_TRUE(ErrorOf([&] { update.Open(); }).contains(QLatin1String("only a SELECT")));

    TSqlConnection other;
    other.SetName(QStringLiteral("Other"));
    other.SetDriverName(QStringLiteral("QNOSUCH"));
    EXPECT_TRUE(ErrorOf([&] { other.Open(); }).contains(QLatin1String("no such Qt SQL driver")));
    if (IsPostgres()) {
        // Closed first, so that the next Open has to connect anew and look the password up again.
        FConnection.Close();
        qunsetenv(PasswordVariable);
        EXPECT_TRUE(ErrorOf([&] { FConnection.Open(); }).contains(QLatin1String("KIV_TEST_PG_PASSWORD")));
        qputenv(PasswordVariable, "wrong");
        const QString refused = ErrorOf([&] { FConnection.Open(); });
        EXPECT_TRUE(refused.contains(QLatin1String("password"))) << refused.toStdString();
        // The password tried is the word "wrong" itself, so this shows that the message does not
        // repeat it.
        EXPECT_FALSE(refused.contains(QLatin1String("wrong"))) << refused.toStdString();
    }
}

TEST_P(SqlQueryTest, AFormFileHoldsConnectionAndQueriesButNoPassword)
{
    // The reader can create the components named in the text only once their classes are
    // registered.
    RegisterDbComponents();
    QString text = QStringLiteral(R"(object Report: TForm
  object Sales: TSqlConnection
    DriverName = '%1'
    HostName = '%2'
    Port = %3
    DatabaseName = '%4'
    UserName = '%5'
    PasswordVariable = '%6'
  end
  object Customers: TSqlQuery
    Connection = Sales
    SQL.Strings = (
      'SELECT id FROM customers ORDER BY id')
    Active = True
  end
  object CustomersSource: TDataSource
    DataSet = Customers
  end
  object Orders: TSqlQuery
    Connection = Sales
    DataSource = CustomersSource
    SQL.Strings = (
      'SELECT amount FROM orders WHERE customer_id = :id ORDER BY amount')
    Active = True
  end
end
)");
    // The form of arg with several texts replaces the markers in one pass, so a percent sign and
    // digit inside a path is not taken for a marker.
    text = text.arg(FConnection.DriverName(), FConnection.HostName(), QString::number(FConnection.Port()),
                    FConnection.DatabaseName(), FConnection.UserName(), FConnection.PasswordVariable());
    const QString file = FDir.filePath(QStringLiteral("report.kfm"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text.toUtf8());
    // Closing writes out the buffered text before the form reads the file.
    out.close();
    TForm form;
    form.LoadFromFile(file);
    auto* orders = dynamic_cast<TSqlQuery*>(form.FindComponent(QStringLiteral("Orders")));
    ASSERT_TRUE(orders && orders->Active());
    // The loaded master stands on customer 1, so the detail has found its parameter through the
    // data source named in the file.
    EXPECT_EQ(Column(*orders, QStringLiteral("amount")), QStringLiteral("5 7"));
    // The form-file reader knows no password property.
    EXPECT_EQ(TSqlConnection::StaticClassInfo().FindProperty(QStringLiteral("Password")), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Drivers, SqlQueryTest, ::testing::Values("QSQLITE", "QPSQL"),
                         [](const ::testing::TestParamInfo<const char*>& Info) {
                             // Skips the leading Q, so the tests are listed under SQLITE and PSQL.
                             return std::string(Info.param + 1);
                         });

} // namespace
