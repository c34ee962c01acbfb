/*
 * Loads a form file holding a connection, a master and a detail query, a data source and an
 * in-memory table, then checks that they find each other and open. The fixture builds a temporary
 * folder with a real SQLite database beside the form, and Load writes the text there before the
 * form reads it. One test follows master and detail and writes the form back out; the other breaks
 * the database path and expects a clear error and an empty form.
 */
#include "kiv/platform/classes/Filer.h"
#include "kiv/platform/classes/FormWriter.h"
#include "kiv/platform/db/DataSource.h"
#include "kiv/platform/db/DbRegistration.h"
#include "kiv/platform/db/Field.h"
#include "kiv/platform/db/MemDataSet.h"
#include "kiv/platform/db/SqliteConnection.h"
#include "kiv/platform/db/SqliteQuery.h"
#include "kiv/platform/forms/Form.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace kiv;

namespace {

// The detail comes before its master's data source, so the reference is resolved only
// after the whole file is read; the rows of the table come before its columns.
const char* const FormText = R"(object Report: TForm
  object Sales: TSqliteConnection
    Database = 'data/sales.db'
  end
  object Customers: TSqliteQuery
    Connection = Sales
    SQL.Strings = (
      'SELECT id, name FROM customers'
      'ORDER BY id')
    Active = True
  end
  object Orders: TSqliteQuery
    Connection = Sales
    SQL.Strings = (
      'SELECT amount FROM orders WHERE customer_id = :id ORDER BY amount')
    DataSource = CustomersSource
    Active = True
  end
  object CustomersSource: TDataSource
    DataSet = Customers
  end
  object Rates: TMemDataSet
    Rows.Strings = (
      'EUR,1.25'
      'USD,')
    Columns.Strings = (
      'Code:ftString:3'
      'Rate:ftFloat')
    Active = True
  end
end
)";

// Holds the temporary folder, which is removed with the fixture, and the one form path that every
// Load overwrites.
class DbFormFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The form text names its classes, so they must be registered before a load can create
        // them.
        RegisterDbComponents();
        ASSERT_TRUE(FDir.isValid());
        // The database goes below the folder of the form, so 'data/sales.db' is found only when it
        // is resolved from there.
        ASSERT_TRUE(QDir(FDir.path()).mkpath(QStringLiteral("forms/data")));
        FFormFile = FDir.filePath(QStringLiteral("forms/report.kfm"));
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(FDir.filePath(QStringLiteral("forms/data/sales.db"))).constData(), &db),
                  SQLITE_OK);
        // Customer 1 has the amounts 5 and 7 and customer 2 has 3, so the detail rows reveal which
        // master record is current.
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE customers(id INTEGER, name TEXT);"
                               "INSERT INTO customers VALUES(1, 'Ann'), (2, 'Bob');"
                               "CREATE TABLE orders(customer_id INTEGER, amount REAL);"
                               "INSERT INTO orders VALUES(1, 5), (1, 7), (2, 3);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }

    /// Writes Text as the form file and loads it into Form.
    void Load(const QString& Text, TForm& Form)
    {
        QFile file(FFormFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(Text.toUtf8());
        // Closing flushes the text to disk before the form opens the same path.
        file.close();
        Form.LoadFromFile(FFormFile);
    }

    QTemporaryDir FDir;
    QString FFormFile;
};

TEST_F(DbFormFile, LoadsConnectionQueriesAndTablesAndResolvesThem)
{
    // The database path is relative to the form file, not to the working directory.
    ASSERT_NE(QDir::current().absolutePath(), QDir(FDir.filePath(QStringLiteral("forms"))).absolutePath());
    TForm root;
    Load(QString::fromUtf8(FormText), root);

    auto* sales = dynamic_cast<TSqliteConnection*>(root.FindComponent(QStringLiteral("Sales")));
    auto* customers = dynamic_cast<TSqliteQuery*>(root.FindComponent(QStringLiteral("Customers")));
    auto* orders = dynamic_cast<TSqliteQuery*>(root.FindComponent(QStringLiteral("Orders")));
    auto* source = dynamic_cast<TDataSource*>(root.FindComponent(QStringLiteral("CustomersSource")));
    auto* rates = dynamic_cast<TMemDataSet*>(root.FindComponent(QStringLiteral("Rates")));
    ASSERT_TRUE(sales && customers && orders && source && rates);
    EXPECT_EQ(sales->FileName(), QDir::cleanPath(FDir.filePath(QStringLiteral("forms/data/sales.db"))));
    // The form text does not mention ReadOnly, so true is what the connection starts with.
    EXPECT_TRUE(sales->ReadOnly());
    EXPECT_EQ(customers->Connection(), sales);
    EXPECT_EQ(orders->DataSource(), source);
    EXPECT_EQ(source->DataSet(), customers);

    ASSERT_TRUE(customers->Active() && orders->Active() && rates->Active());
    // Walks the detail query from its first row and joins the amounts. It leaves that query at its
    // end, and the next call starts over with First.
    auto amounts = [&] {
        QStringList list;
        for (orders->First(); !orders->Eof(); orders->Next())
            list << orders->FieldByName("amount")->AsString();
        return list.join(QLatin1Char(' '));
    };
    EXPECT_EQ(amounts(), QStringLiteral("5 7"));
    // Moving the master from Ann to Bob must rerun the detail with :id = 2, without any call on
    // orders itself.
    customers->Next();
    EXPECT_EQ(amounts(), QStringLiteral("3"));

    // 'USD,' has an empty rate but still counts as a record.
    EXPECT_EQ(rates->RecordCount(), 2);
    EXPECT_DOUBLE_EQ(rates->FieldByName("Rate")->AsFloat(), 1.25);
    EXPECT_EQ(rates->FieldByName("Code")->Size(), 3);

    // Written again, the file reads back to the same text.
    TWriter writer;
    const QString written = TFormWriter::Format(writer.WriteRootComponent(root));
    // The path is written as the form gave it, although FileName returns the absolute one.
    EXPECT_TRUE(written.contains(QLatin1String("Database = 'data/sales.db'"))) << written.toStdString();
    EXPECT_FALSE(written.contains(QLatin1String("ReadOnly"))) << written.toStdString();
    TForm again;
    // The same file is overwritten, so the relative database path still leads to the same
    // database.
    Load(written, again);
    TWriter second;
    EXPECT_EQ(TFormWriter::Format(second.WriteRootComponent(again)), written);
}

TEST_F(DbFormFile, AQueryThatCannotOpenFailsTheLoadNamingTheFile)
{
    QString text = QString::fromUtf8(FormText);
    text.replace(QLatin1String("data/sales.db"), QLatin1String("data/missing.db"));
    TForm root;
    try {
        Load(text, root);
        // FAIL returns from the test, so the check after the handler runs only when the load has
        // thrown.
        FAIL() << "loaded";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("missing.db"))) << e.what();
        EXPECT_TRUE(e.Message().contains(QLatin1String("does not exist"))) << e.what();
        // The first query to open names its place in the form file.
        EXPECT_TRUE(e.Message().contains(QLatin1String("report.kfm:5:"))) << e.what();
    }
    // A failed load must not leave the components it had already created in the form.
    EXPECT_EQ(root.ComponentCount(), 0);
}

} // namespace
