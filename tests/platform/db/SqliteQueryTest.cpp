/*
 * Checks the SQLite query component against small database files: how declared and stored types
 * become fields, how values, nulls and blobs read, and how records are streamed and counted.
 * Further tests cover details that follow their master, deleted components, error messages and the
 * read-only mode. Exec writes each file through its own SQLite handle, apart from the connection
 * under test, which is read-only unless a test changes that. Queries come closed from Query or
 * Detail and belong to FOwner, so a test sets its data and parameters first and then opens them.
 */
#include "kiv/platform/classes/Streams.h"
#include "kiv/platform/db/DataSource.h"
#include "kiv/platform/db/Field.h"
#include "platform/db/RecordingLink.h"
#include "kiv/platform/db/SqliteConnection.h"
#include "kiv/platform/db/SqliteQuery.h"
#include "kiv/platform/rtl/Conversions.h"
#include "kiv/platform/rtl/DateTime.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <sqlite3.h>

using namespace kiv;

namespace {

/// A database file made for one test, written through the SQLite API directly.
class SqliteQueryTest : public ::testing::Test {
protected:
    // Sets just the path. The file itself comes into being with the first Exec, so a test has to
    // call that before it opens a query on the database.
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FPath = FDir.filePath(QStringLiteral("test.db"));
        FConnection.SetDatabase(FPath);
    }

    // Opens and closes a handle of its own for each call, creating the file if needed. Sql may
    // hold several statements, which sqlite3_exec runs in turn.
    void Exec(const QString& Sql)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(FPath).constData(), &db), SQLITE_OK);
        char* error = nullptr;
        const int rc = sqlite3_exec(db, Sql.toUtf8().constData(), nullptr, nullptr, &error);
        // The message is copied before sqlite3_free releases it, and the result is asserted last,
        // so a failing statement leaves neither the text nor the handle behind.
        const QString message = QString::fromUtf8(error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << message.toStdString();
    }

    /// A query on the test database, not yet open.
    TSqliteQuery& Query(const QString& Sql)
    {
        auto* query = new TSqliteQuery(&FOwner);
        query->SetConnection(&FConnection);
        query->SetSQL(QStringList{Sql});
        return *query;
    }

    /// A detail query, not yet open, whose parameters come from Master's current record.
    TSqliteQuery& Detail(TSqliteQuery& Master, const QString& Sql)
    {
        auto* source = new TDataSource(&FOwner);
        source->SetDataSet(&Master);
        TSqliteQuery& detail = Query(Sql);
        detail.SetDataSource(source);
        return detail;
    }

    // Gives the message of an EDatabaseError. Other exceptions pass through and fail the test.
    QString ErrorOf(const std::function<void()>& Action)
    {
        try {
            Action();
        } catch (const EDatabaseError& e) {
            return e.Message();
        }
        // Marks the test as failed without ending it when Action throws nothing.
        ADD_FAILURE() << "no EDatabaseError";
        return {};
    }

    // Members are destroyed in reverse order, so the connection and the queries are gone before
    // the directory with the database file is removed.
    QTemporaryDir FDir;
    QString FPath;
    TComponent FOwner;
    TSqliteConnection FConnection{&FOwner};
};

// SQLite lets a column hold values of different storage classes, so the field types asked for here
// follow the declaration. The untyped column is the exception and takes its type from the stored
// 42.
TEST_F(SqliteQueryTest, DeclaredTypesGiveFieldTypes)
{
    Exec(QStringLiteral(
        "CREATE TABLE t(c_int INT, c_integer INTEGER, c_smallint SMALLINT, c_tinyint TINYINT,"
        " c_mediumint MEDIUMINT, c_bigint BIGINT, c_int8 INT8, c_real REAL, c_float FLOAT,"
        " c_double DOUBLE, c_numeric NUMERIC(10,2), c_decimal DECIMAL(8,3), c_money MONEY,"
        " c_currency CURRENCY, c_date DATE, c_time TIME, c_datetime DATETIME,"
        " c_timestamp TIMESTAMP, c_bool BOOL, c_boolean BOOLEAN, c_text TEXT,"
        " c_char CHAR(10), c_varchar VARCHAR(30), c_nvarchar NVARCHAR(5), c_memo MEMO,"
        " c_clob CLOB, c_blob BLOB, c_image IMAGE, c_unsigned UNSIGNED INT, c_untyped,"
        " c_json JSON);"
        "INSERT INTO t VALUES(1, 2, 3, 4, 5, 6, 7, 1.5, 2.5, 3.5, 12.25, 1.125, 9.99, 19.99,"
        " '2024-03-01', '13:45:10', '2024-03-01 13:45:10', '2024-03-01T08:00:00', 1, 0,"
        " 'text', 'char', 'varchar', 'nv', 'memo', 'clob', x'00ff', x'89504e47', 8, 42,"
        " '{\"a\":1}');"));
    TSqliteQuery& query = Query(QStringLiteral("SELECT * FROM t"));
    query.Open();

    // Text is null for columns whose text depends on date formats or whose content is binary.
    // Those are checked one by one after the loop.
    struct TCase {
        const char* Column;
        TFieldType Type;
        int Size;
        const char* Text;
    };
    // Size is the scale for exact numbers and the length for texts: NUMERIC(10,2) gives 2,
    // DECIMAL(8,3) gives 3 and VARCHAR(30) gives 30. BIGINT and INT8 become large integers while
    // the smaller kinds stay ftInteger, and an unknown name such as JSON falls back to a string.
    const TCase cases[] = {
        {"c_int", ftInteger, 0, "1"},           {"c_integer", ftInteger, 0, "2"},
        {"c_smallint", ftInteger, 0, "3"},      {"c_tinyint", ftInteger, 0, "4"},
        {"c_mediumint", ftInteger, 0, "5"},     {"c_bigint", ftLargeint, 0, "6"},
        {"c_int8", ftLargeint, 0, "7"},         {"c_real", ftFloat, 0, "1.5"},
        {"c_float", ftFloat, 0, "2.5"},         {"c_double", ftFloat, 0, "3.5"},
        {"c_numeric", ftBCD, 2, "12.25"},       {"c_decimal", ftBCD, 3, "1.125"},
        {"c_money", ftCurrency, 0, "9.99"},     {"c_currency", ftCurrency, 0, "19.99"},
        {"c_date", ftDate, 0, nullptr},         {"c_time", ftTime, 0, nullptr},
        {"c_datetime", ftDateTime, 0, nullptr}, {"c_timestamp", ftDateTime, 0, nullptr},
        {"c_bool", ftBoolean, 0, "True"},       {"c_boolean", ftBoolean, 0, "False"},
        {"c_text", ftString, 0, "text"},        {"c_char", ftString, 10, "char"},
        {"c_varchar", ftString, 30, "varchar"}, {"c_nvarchar", ftString, 5, "nv"},
        {"c_memo", ftMemo, 0, "memo"},          {"c_clob", ftMemo, 0, "clob"},
        {"c_blob", ftBlob, 0, nullptr},         {"c_image", ftGraphic, 0, nullptr},
        {"c_unsigned", ftInteger, 0, "8"},      {"c_untyped", ftLargeint, 0, "42"},
        {"c_json", ftString, 0, "{\"a\":1}"},
    };
    // Guards against a column added to the table but not to the cases.
    ASSERT_EQ(query.FieldCount(), int(std::size(cases)));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Column);
        // The name is looked up in capitals although the columns are in small letters, so the
        // search has to ignore case.
        TField* field = query.FindField(QString::fromLatin1(c.Column).toUpper());
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->DataType(), c.Type) << FieldTypeName(field->DataType()).toStdString();
        EXPECT_EQ(field->Size(), c.Size);
        // The definition and the field must agree at the same index.
        EXPECT_EQ(query.FieldDefs().Items(field->Index()).DataType(), c.Type);
        if (c.Text) {
            EXPECT_EQ(field->AsString(), QString::fromUtf8(c.Text));
        }
        // Holds in both directions: a blob type needs a TBlobField, and another type must not have
        // one. Callers use that class to save a value to a stream.
        EXPECT_EQ(IsBlobFieldType(c.Type), dynamic_cast<TBlobField*>(field) != nullptr);
    }

    EXPECT_EQ(query.FieldByName("c_date")->AsDateTime(), EncodeDate(2024, 3, 1));
    // The expected text is made with DateToStr, so the check holds for whatever date format is in
    // force.
    EXPECT_EQ(query.FieldByName("c_date")->AsString(), DateToStr(EncodeDate(2024, 3, 1)));
    EXPECT_DOUBLE_EQ(query.FieldByName("c_time")->AsDateTime(), EncodeTime(13, 45, 10, 0));
    EXPECT_EQ(query.FieldByName("c_time")->AsString(), TimeToStr(EncodeTime(13, 45, 10, 0)));
    // A moment is the sum of its date and its time of day, as the day is the unit of a TDateTime.
    const TDateTime moment = EncodeDate(2024, 3, 1) + EncodeTime(13, 45, 10, 0);
    EXPECT_DOUBLE_EQ(query.FieldByName("c_datetime")->AsDateTime(), moment);
    EXPECT_EQ(query.FieldByName("c_datetime")->AsString(), DateTimeToStr(moment));
    EXPECT_EQ(query.FieldByName("c_money")->AsCurrency(), Currency::FromDouble(9.99));
    EXPECT_TRUE(query.FieldByName("c_bool")->AsBoolean());
    // The length is passed because the first byte is zero and would end a C string.
    EXPECT_EQ(query.FieldByName("c_blob")->AsBytes(), QByteArray("\x00\xff", 2));
    EXPECT_EQ(query.FieldByName("c_image")->DisplayText(), QStringLiteral("(GRAPHIC)"));
}

TEST_F(SqliteQueryTest, DatesAsIsoTextJulianDaysOrUnixSeconds)
{
    // Rows 1 to 4 name the same midnight in different ways. 2460370.5 is the start of 2024-03-01
    // as a Julian day, and 1709251200 is that midnight in UTC as Unix seconds.
    Exec(QStringLiteral("CREATE TABLE d(k INTEGER, day DATE);"
                        "INSERT INTO d VALUES(1, '2024-03-01'), (2, 2460370.5), (3, 1709251200),"
                        " (4, '2024-03-01T00:00:00Z'), (5, 'soon');"));
    TSqliteQuery& query = Query(QStringLiteral("SELECT day FROM d ORDER BY k"));
    query.Open();
    TField* day = query.Fields(0);
    // Unix seconds and a text ending in Z are moments in UTC and read as local time. Working the
    // value out here keeps the test true in any time zone, while the first two rows have no zone
    // and stay as written.
    const TDateTime local = DateTimeFromQDateTime(QDateTime::fromSecsSinceEpoch(1709251200).toLocalTime());
    const TDateTime expected[] = {EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 1), local, local};
    // Four steps of Next leave the query on the fifth row, which the lines below read.
    for (TDateTime value : expected) {
        EXPECT_DOUBLE_EQ(day->AsDateTime(), value);
        query.Next();
    }
    // A text that is no date still reads as text. It fails when a date is asked for, instead of
    // turning into some default day.
    EXPECT_EQ(day->AsString(), QStringLiteral("soon"));
    EXPECT_THROW(day->AsDateTime(), EConvertError);
}

TEST_F(SqliteQueryTest, NullsReadAsEmptyValues)
{
    Exec(QStringLiteral("CREATE TABLE t(i INTEGER, r REAL, s TEXT, d DATE, b BOOLEAN, m MEMO,"
                        " x BLOB); INSERT INTO t VALUES(NULL, NULL, NULL, NULL, NULL, NULL, NULL);"));
    TSqliteQuery& query = Query(QStringLiteral("SELECT * FROM t"));
    query.Open();
    // IsNull tells a null apart from a stored zero or empty text, which the converted values below
    // cannot do.
    for (int i = 0; i < query.FieldCount(); ++i) {
        const TField* field = query.Fields(i);
        SCOPED_TRACE(field->FieldName().toStdString());
        EXPECT_TRUE(field->IsNull());
        EXPECT_EQ(field->AsString(), QString());
        EXPECT_TRUE(field->AsBytes().isEmpty());
    }
    EXPECT_EQ(query.FieldByName("i")->AsInteger(), 0);
    EXPECT_EQ(query.FieldByName("r")->AsFloat(), 0.0);
    EXPECT_EQ(query.FieldByName("d")->AsDateTime(), 0.0);
    EXPECT_FALSE(query.FieldByName("b")->AsBoolean());
    EXPECT_EQ(query.FieldByName("s")->DisplayText(), QString());
    // The declared type is written in mixed case for a null and in capitals for a value, so a grid
    // can show which records hold something. Compare "(MEMO)" in the test of long memos.
    EXPECT_EQ(query.FieldByName("m")->DisplayText(), QStringLiteral("(Memo)"));
    EXPECT_EQ(query.FieldByName("x")->DisplayText(), QStringLiteral("(Blob)"));
    TMemoryStream stream;
    static_cast<TBlobField*>(query.FieldByName("x"))->SaveToStream(stream);
    // A null blob writes nothing to the stream and raises no error.
    EXPECT_EQ(stream.Size(), 0);
}

// A column declared INT gives an ftInteger field, yet SQLite stores up to 64 bits in it. The field
// must keep the whole value and refuse only the reading that is too narrow.
TEST_F(SqliteQueryTest, IntegerBeyond32BitsReadsThroughAsLargeInt)
{
    Exec(QStringLiteral("CREATE TABLE t(i INT, n INT); INSERT INTO t VALUES(5000000000, -2147483648);"));
    TSqliteQuery& query = Query(QStringLiteral("SELECT i, n FROM t"));
    query.Open();
    TField* big = query.FieldByName("i");
    EXPECT_EQ(big->DataType(), ftInteger);
    EXPECT_EQ(big->AsLargeInt(), 5000000000LL);
    EXPECT_EQ(big->AsString(), QStringLiteral("5000000000"));
    try {
        // Must throw rather than cut the value: the low 32 bits of 5000000000 would read as
        // 705032704.
        big->AsInteger();
        FAIL() << "no range error";
    } catch (const ERangeError& e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("AsLargeInt"))) << e.what();
        EXPECT_TRUE(e.Message().contains(QLatin1String("'i'"))) << e.what();
    }
    // The smallest 32-bit value is still in range. It is written as a difference because
    // 2147483648 does not fit an int before the minus sign is applied.
    EXPECT_EQ(query.FieldByName("n")->AsInteger(), -2147483647 - 1);
}

TEST_F(SqliteQueryTest, UntypedColumnsTakeTheFirstNonNullStorageClass)
{
    // The first v is null, so the type has to come from the 7 in the second row. The text in the
    // third row then no longer fits that type.
    Exec(QStringLiteral("CREATE TABLE u(k INTEGER, v); INSERT INTO u VALUES(1, NULL), (2, 7), (3, 'x');"));
    TSqliteQuery& query = Query(QStringLiteral(
        "SELECT v, k + 1 AS sum, 'a' || 'b' AS text, k * 1.5 AS real, x'01' AS bytes,"
        " NULL AS empty FROM u ORDER BY k"));
    // One type for each column of the SELECT, in order. The last column holds nothing but nulls
    // and falls back to a string.
    const TFieldType expected[] = {ftLargeint, ftLargeint, ftString, ftFloat, ftBlob, ftString};
    // The same types whether the field definitions are read before or after opening.
    const TFieldDefs& defs = query.FieldDefs();
    ASSERT_EQ(defs.Count(), int(std::size(expected)));
    for (int i = 0; i < defs.Count(); ++i)
        EXPECT_EQ(defs.Items(i).DataType(), expected[i]) << defs.Items(i).Name().toStdString();
    query.Open();
    for (int i = 0; i < query.FieldCount(); ++i)
        EXPECT_EQ(query.Fields(i)->DataType(), expected[i]);
    // Looking ahead for a type must not move the query: it still stands on the first record, whose
    // v is null.
    EXPECT_TRUE(query.FieldByName("v")->IsNull());
    query.Next();
    EXPECT_EQ(query.FieldByName("v")->AsInteger(), 7);
    query.Next();
    // A text in a column typed from an integer still reads as the text it is.
    EXPECT_EQ(query.FieldByName("v")->AsString(), QStringLiteral("x"));
    EXPECT_THROW(query.FieldByName("v")->AsInteger(), EConvertError);
}

TEST_F(SqliteQueryTest, BlobAndLongMemoKeepEveryByte)
{
    Exec(QStringLiteral("CREATE TABLE t(id INTEGER, picture BLOB, notes MEMO);"));
    // The 1000 bytes run through the values 0 to 255 again and again, so zero bytes and bytes that
    // are not valid text are among them.
    QByteArray blob;
    for (int i = 0; i < 1000; ++i)
        blob.append(char(i % 256));
    QString memo;
    // Each piece is two UTF-16 units long, so 5000 pieces give exactly 10000. Every fiftieth is a
    // line break, which has to survive unchanged; the others take five bytes in UTF-8, so counting
    // characters as bytes would cut the text.
    for (int i = 0; memo.size() < 10000; ++i)
        memo += i % 50 == 49 ? QStringLiteral("\r\n") : QStringLiteral("\u00e9\u4e2d");
    memo.truncate(10000);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(FPath).constData(), &db), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES(1, ?, ?)", -1, &stmt, nullptr);
        const QByteArray text = memo.toUtf8();
        // The values are bound because Exec takes its SQL as text and could not carry raw bytes.
        // Parameter numbers start at 1, and the lengths are in bytes.
        sqlite3_bind_blob(stmt, 1, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
        // The statement has to be finalized first, since sqlite3_close refuses to close a
        // connection that still has one.
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    TSqliteQuery& query = Query(QStringLiteral("SELECT picture, notes FROM t"));
    query.Open();
    auto* picture = dynamic_cast<TBlobField*>(query.FieldByName("picture"));
    auto* notes = dynamic_cast<TBlobField*>(query.FieldByName("notes"));
    ASSERT_TRUE(picture && notes);

    TMemoryStream stream;
    // With something already in the stream, the check below shows that SaveToStream writes on from
    // the current position and does not start over.
    stream.WriteBytes("head");
    picture->SaveToStream(stream);
    EXPECT_EQ(stream.Bytes(), QByteArray("head") + blob);
    EXPECT_EQ(picture->BlobSize(), blob.size());
    EXPECT_EQ(picture->DisplayText(), QStringLiteral("(BLOB)"));

    EXPECT_TRUE(notes->IsMemo());
    EXPECT_EQ(notes->AsString(), memo);
    TMemoryStream memoStream;
    notes->SaveToStream(memoStream);
    // A memo is saved to a stream as UTF-8.
    EXPECT_EQ(QString::fromUtf8(memoStream.Bytes()), memo);
    EXPECT_EQ(notes->DisplayText(), QStringLiteral("(MEMO)"));
}

TEST_F(SqliteQueryTest, StreamsForwardAndKeepTheLastRecordAtTheEnd)
{
    Exec(QStringLiteral("CREATE TABLE t(id INTEGER, name TEXT);"
                        "INSERT INTO t VALUES(1, 'one'), (2, 'two'), (3, 'three');"));
    TSqliteQuery& query = Query(QStringLiteral("SELECT id, name FROM t ORDER BY id"));
    // The rows are fetched as the query moves forward, so a caller should ask for the count only
    // when it needs it.
    EXPECT_FALSE(query.IsRecordCountCheap());
    EXPECT_EQ(query.RecordCount(), 0); // closed
    query.Open();
    EXPECT_TRUE(query.Bof());
    QStringList names;
    while (!query.Eof()) {
        names << query.FieldByName("name")->AsString();
        query.Next();
    }
    EXPECT_EQ(names, (QStringList{"one", "two", "three"}));
    EXPECT_FALSE(query.Bof());
    // At Eof the fields keep the last record, so a caller can still print from it after its loop.
    EXPECT_EQ(query.FieldByName("name")->AsString(), QStringLiteral("three"));
    query.Next(); // at the end: nothing happens
    EXPECT_EQ(query.FieldByName("id")->AsInteger(), 3);
    // Counting still works at the end and gives the whole result, not the rows left.
    EXPECT_EQ(query.RecordCount(), 3);

    query.First();
    EXPECT_TRUE(query.Bof());
    EXPECT_FALSE(query.Eof());
    EXPECT_EQ(query.FieldByName("id")->AsInteger(), 1);

    query.Close();
    // Close removes the fields, so a field pointer must not be used after it.
    EXPECT_EQ(query.FieldCount(), 0);
    EXPECT_THROW(query.Next(), EDatabaseError);

    TSqliteQuery& empty = Query(QStringLiteral("SELECT id FROM t WHERE id > 10"));
    empty.Open();
    EXPECT_TRUE(empty.Eof());
    EXPECT_TRUE(empty.IsEmpty());
    // An open query without rows still has its fields, and they read as null.
    EXPECT_TRUE(empty.FieldByName("id")->IsNull());
    EXPECT_EQ(empty.RecordCount(), 0);
}

TEST_F(SqliteQueryTest, CountsRowsOfEveryFormOfSelect)
{
    Exec(QStringLiteral("CREATE TABLE t(id INTEGER);"
                        "INSERT INTO t VALUES(1), (2), (3), (4), (5);"));
    struct Case {
        const char* Sql;
        int Rows;
    };
    // The trailing comment is a trap for counting by wrapping the text in a subquery, where it
    // would swallow a closing bracket on the same line. With low set to 3, the last case keeps the
    // ids 4 and 5.
    const Case Cases[] = {
        {"SELECT id FROM t ORDER BY id DESC", 5},
        {"SELECT id FROM t -- a trailing comment", 5},
        {"SELECT id FROM t;", 5}, // cannot stand in a subquery: stepped through
        {"WITH big AS (SELECT id FROM t WHERE id > 2) SELECT id FROM big", 3},
        {"SELECT id FROM t WHERE id > :low", 2},
    };
    for (const Case& C : Cases) {
        TSqliteQuery& query = Query(QString::fromLatin1(C.Sql));
        // Set on each query, though just the last one has :low. A value that the SQL does not use
        // must do no harm.
        query.SetParamValue(QStringLiteral("low"), 3);
        query.Open();
        EXPECT_EQ(query.RecordCount(), C.Rows) << C.Sql;
    }
}

// Follows a detail through three customers and checks its rows, its prepared statements and the
// events that a link on it receives.
TEST_F(SqliteQueryTest, DetailParametersComeFromTheMovingMaster)
{
    Exec(QStringLiteral(
        "CREATE TABLE customers(id INTEGER, name TEXT);"
        "INSERT INTO customers VALUES(1, 'Ann'), (2, 'Bob'), (3, 'x'' OR ''1''=''1');"
        "CREATE TABLE orders(id INTEGER, customer_id INTEGER, customer TEXT, amount REAL);"
        "INSERT INTO orders VALUES(10, 1, 'Ann', 5.5), (11, 1, 'Ann', 6), (12, 2, 'Bob', 7);"));
    TSqliteQuery& master = Query(QStringLiteral("SELECT id, name FROM customers ORDER BY id"));
    // :ID and :Name find the master's fields id and name without regard to case.
    TSqliteQuery& detail = Detail(master, QStringLiteral(
        "SELECT id FROM orders WHERE customer_id = :ID AND customer = :Name ORDER BY id"));
    TDataSource detailSource(&FOwner);
    detailSource.SetDataSet(&detail);
    TRecordingLink link;
    link.SetDataSource(&detailSource);

    master.Open();
    detail.Open();
    // Reads on from the current record without calling First, so it also shows that a new run puts
    // the detail on its first row.
    auto detailIds = [&] {
        QStringList ids;
        for (; !detail.Eof(); detail.Next())
            ids << detail.FieldByName("id")->AsString();
        return ids.join(QLatin1Char(' '));
    };
    QStringList perMaster;
    std::set<sqlite3_stmt*> statements;
    for (; !master.Eof(); master.Next()) {
        perMaster << detailIds();
        // Walks the statements that SQLite holds open on the connection. The set collects their
        // addresses over all master records, so a statement prepared anew at another address would
        // raise the count above two.
        for (sqlite3_stmt* s = sqlite3_next_stmt(FConnection.Handle(), nullptr); s;
             s = sqlite3_next_stmt(FConnection.Handle(), s))
            statements.insert(s);
    }
    // The third name would match every row if it were spliced into the SQL.
    EXPECT_EQ(perMaster, (QStringList{"10 11", "12", ""}));
    // One prepared statement per query, reused on every run.
    EXPECT_EQ(statements.size(), 2u);
    EXPECT_EQ(link.Events.first(), QStringLiteral("open"));
    // The moves to customers 2 and 3 each run the open detail again, and the link hears of it as a
    // change, not as a close and an open.
    EXPECT_GE(link.Events.count(QStringLiteral("changed")), 2);

    // A master that opens later makes an open detail run again.
    master.Close();
    // The detail was not closed in between. Opening the master alone has to bring back the orders
    // of customer 1.
    master.Open();
    EXPECT_EQ(detailIds(), QStringLiteral("10 11"));
}

// Fields keep the text and the date they converted until the record changes: each
// read of a record must agree, and every move or new run must show the new values.
TEST_F(SqliteQueryTest, ConvertedValuesFollowTheRecord)
{
    // The second order has a date that cannot be converted, and customer 3 has no orders. A date
    // or text kept too long would show up at either place.
    Exec(QStringLiteral(
        "CREATE TABLE customers(id INTEGER); INSERT INTO customers VALUES(1), (2), (3);"
        "CREATE TABLE orders(customer_id INTEGER, note TEXT, day DATE);"
        "INSERT INTO orders VALUES(1, 'first', '2024-03-01'), (1, 'second', 'soon'),"
        " (2, 'tiers \u2013 \u00e9t\u00e9', '2024-03-03');"));
    TSqliteQuery& master = Query(QStringLiteral("SELECT id FROM customers ORDER BY id"));
    TSqliteQuery& detail =
        Detail(master, QStringLiteral("SELECT note, day FROM orders WHERE customer_id = :ID ORDER BY rowid"));
    master.Open();
    detail.Open();
    // The pointers are fetched once and used through several runs, which is allowed because a new
    // run for another master record keeps the field objects.
    TField* note = detail.Fields(0);
    TField* day = detail.Fields(1);
    // Reads the record twice, as the report engine does.
    auto expectRecord = [&](const char* Note, std::optional<TDateTime> Day, const QString& DayText) {
        // The second pass may be answered from the value kept by the first. A failed conversion
        // must fail again and not leave behind a date that looks valid.
        for (int read = 0; read < 2; ++read) {
            SCOPED_TRACE(read);
            EXPECT_EQ(note->AsString(), QString::fromUtf8(Note));
            EXPECT_EQ(day->AsString(), DayText);
            if (Day) {
                EXPECT_DOUBLE_EQ(day->AsDateTime(), *Day);
            } else {
                EXPECT_THROW(day->AsDateTime(), EConvertError);
            }
        }
    };
    const TDateTime march1 = EncodeDate(2024, 3, 1);
    const TDateTime march3 = EncodeDate(2024, 3, 3);

    expectRecord("first", march1, DateToStr(march1));
    detail.Next();
    expectRecord("second", std::nullopt, QStringLiteral("soon"));
    detail.Next(); // past the end the last record stays
    expectRecord("second", std::nullopt, QStringLiteral("soon"));
    detail.First();
    expectRecord("first", march1, DateToStr(march1));

    master.Next(); // the detail runs again, with the same fields
    ASSERT_EQ(detail.Fields(0), note);
    // The text is given as UTF-8 bytes because expectRecord decodes its argument with fromUtf8.
    expectRecord("tiers \xe2\x80\x93 \xc3\xa9t\xc3\xa9", march3, DateToStr(march3));
    master.Next(); // no orders: the fields are null
    EXPECT_TRUE(note->IsNull());
    // A null date reads as 0.0 and does not throw, unlike the text "soon".
    expectRecord("", 0.0, QString());
}

// A text equal to the record before keeps that record's QString; any other text,
// including bytes that are not ASCII and would read differently as Latin-1, is decoded
// afresh.
TEST_F(SqliteQueryTest, TextOfTheRecordBeforeIsKeptOnlyWhenItIsTheSame)
{
    // X'E9' alone is not valid UTF-8 and decodes to U+FFFD, though as Latin-1 it would be the same
    // letter as the rows beside it. "South" is as long as "North", so equal length is not enough
    // to keep the old text.
    Exec(QStringLiteral("CREATE TABLE t(region TEXT);"
                        "INSERT INTO t VALUES('North'), ('North'), ('South'), ('Nort'), (''), (''),"
                        " ('\u00e9'), (CAST(X'E9' AS TEXT)), (CAST(X'E9' AS TEXT)), ('\u00e9'),"
                        " (NULL), ('North');"));
    TSqliteQuery& query = Query(QStringLiteral("SELECT region FROM t ORDER BY rowid"));
    query.Open();
    TField* region = query.Fields(0);
    const struct {
        QString Text;
        // A false entry is not asserted: the loop checks sharing only where it is expected, and
        // the text itself in each row.
        bool Shared; // the same QString as the record before
    } Expected[] = {
        {u"North"_qs, false}, {u"North"_qs, true},   {u"South"_qs, false},   {u"Nort"_qs, false},
        {u""_qs, false},      {u""_qs, false},        {u"\u00e9"_qs, false},  {u"\ufffd"_qs, false},
        {u"\ufffd"_qs, false}, {u"\u00e9"_qs, false}, {QString(), false},    {u"North"_qs, false},
    };
    QString before;
    for (const auto& Record : Expected) {
        SCOPED_TRACE(Record.Text.toStdString());
        ASSERT_FALSE(query.Eof());
        const QString text = region->AsString();
        EXPECT_EQ(text, Record.Text);
        // An empty text and a null compare equal as QStrings, so this separates them: the two
        // empty rows must not be null strings, and the NULL row must be one.
        EXPECT_EQ(text.isNull(), region->IsNull());
        if (Record.Shared) {
            // Tests for the same buffer, not just equal text. The variable before keeps the
            // previous string alive, so its buffer cannot be freed and used again in the meantime.
            EXPECT_TRUE(text.isSharedWith(before));
        }
        before = text;
        query.Next();
    }
    EXPECT_TRUE(query.Eof());
}

TEST_F(SqliteQueryTest, DeletingTheConnectionOrTheMasterClearsTheReferences)
{
    Exec(QStringLiteral("CREATE TABLE t(id INTEGER); INSERT INTO t VALUES(1), (2);"));
    // Made with new because the test deletes it while the queries live on. FConnection is a member
    // of the fixture and cannot be used for that.
    auto* connection = new TSqliteConnection(&FOwner);
    connection->SetDatabase(FPath);
    TSqliteQuery& master = Query(QStringLiteral("SELECT id FROM t"));
    master.SetConnection(connection);
    auto* source = new TDataSource(&FOwner);
    source->SetDataSet(&master);
    TSqliteQuery& detail = Query(QStringLiteral("SELECT id FROM t WHERE id = :id"));
    detail.SetConnection(connection);
    detail.SetDataSource(source);
    master.Open();
    detail.Open();
    EXPECT_EQ(detail.FieldByName("id")->AsInteger(), 1);

    // Losing its source takes the parameters' origin from the detail but does not close it, so the
    // record already read stays.
    delete source;
    EXPECT_EQ(detail.DataSource(), nullptr);
    EXPECT_TRUE(detail.Active());
    // Both queries must drop the pointer and close, since their statements cannot outlive the
    // connection. A later Open then reports the lack of a connection instead of using the deleted
    // one.
    delete connection;
    EXPECT_EQ(master.Connection(), nullptr);
    EXPECT_EQ(detail.Connection(), nullptr);
    EXPECT_FALSE(master.Active());
    EXPECT_FALSE(detail.Active());
    EXPECT_TRUE(ErrorOf([&] { master.Open(); }).contains(QLatin1String("no Connection")));
}

TEST_F(SqliteQueryTest, QueriesThatAreEachOthersMastersDoNotLoop)
{
    Exec(QStringLiteral("CREATE TABLE t(id INTEGER); INSERT INTO t VALUES(1), (2);"));
    TSqliteQuery& a = Query(QStringLiteral("SELECT id FROM t WHERE id >= :id"));
    TSqliteQuery& b = Query(QStringLiteral("SELECT id FROM t WHERE id >= :id"));
    TDataSource sourceA(&FOwner);
    TDataSource sourceB(&FOwner);
    sourceA.SetDataSet(&a);
    sourceB.SetDataSet(&b);
    // A query cannot be its own master, and this is refused when the source is set.
    EXPECT_THROW(a.SetDataSource(&sourceA), EDatabaseError);
    // A ring of two queries is accepted here, so the guard against endless runs has to work while
    // they open and move.
    a.SetDataSource(&sourceB);
    b.SetDataSource(&sourceA);
    a.Open(); // b is closed: a gets null for :id, no rows
    EXPECT_TRUE(a.IsEmpty());
    b.Open();
    // Each move of a could run b, which could run a again. Coming back from these calls is already
    // the main result; the last line adds that both queries are still open.
    a.First();
    a.Next();
    EXPECT_TRUE(a.Active() && b.Active());
}

TEST_F(SqliteQueryTest, ParametersWithoutAMaster)
{
    Exec(QStringLiteral("CREATE TABLE t(id INTEGER, day DATE); INSERT INTO t VALUES(1, '2024-03-01'), (2, '2024-03-02');"));
    TSqliteQuery& query = Query(QStringLiteral("SELECT id FROM t WHERE day = :Day"));
    // Opening fails with the parameter's name as written in the SQL, and the query stays closed so
    // it can be opened once the value is set.
    EXPECT_TRUE(ErrorOf([&] { query.Open(); }).contains(QLatin1String("no value for parameter :Day")));
    EXPECT_FALSE(query.Active());
    // The column holds the text 2024-03-02, so finding record 2 shows that a QDate is bound in
    // that same ISO form.
    query.SetParamValue(QStringLiteral("day"), QDate(2024, 3, 2));
    query.Open();
    EXPECT_EQ(query.FieldByName("id")->AsInteger(), 2);
}

TEST_F(SqliteQueryTest, OpeningErrorsNameTheFileAndTheReason)
{
    FConnection.SetDatabase(FDir.filePath(QStringLiteral("missing.db")));
    // Opening a query opens its connection too, so the failure to open the file comes out of the
    // query's Open.
    QString message = ErrorOf([&] { Query(QStringLiteral("SELECT 1")).Open(); });
    EXPECT_TRUE(message.contains(FDir.filePath(QStringLiteral("missing.db")))) << message.toStdString();
    EXPECT_TRUE(message.contains(QLatin1String("unable to open database file (the file does not exist)")))
        << message.toStdString();
    FConnection.SetReadOnly(false); // not created either when it may be written
    // The message is not needed, but ErrorOf still demands that Open fails. SQLite itself would
    // create a missing file when allowed to, so the connection has to prevent that.
    ErrorOf([&] { FConnection.Open(); });
    EXPECT_FALSE(QFile::exists(FDir.filePath(QStringLiteral("missing.db"))));

    QFile junk(FDir.filePath(QStringLiteral("junk.db")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // 4096 bytes without SQLite's header. sqlite3_open alone does not look at the content, so Open
    // must read from the file for the error to appear here and not at the first query.
    junk.write(QByteArray(4096, 'j'));
    junk.close();
    FConnection.SetDatabase(junk.fileName());
    message = ErrorOf([&] { FConnection.Open(); });
    EXPECT_TRUE(message.contains(junk.fileName())) << message.toStdString();
    EXPECT_TRUE(message.contains(QLatin1String("not a database"))) << message.toStdString();
    // A failed Open must not leave a half-open connection behind.
    EXPECT_FALSE(FConnection.Connected());
}

TEST_F(SqliteQueryTest, InvalidSqlNamesTheProblem)
{
    Exec(QStringLiteral("CREATE TABLE t(id INTEGER); INSERT INTO t VALUES(1);"));
    struct TCase {
        const char* Sql;
        const char* Problem;
    };
    // The fourth text begins with a valid SELECT, so checking just the first statement would miss
    // the DELETE after it. The fifth is valid SQL and is refused because it gives no rows.
    const TCase cases[] = {
        {"SELEC id FROM t", "syntax error"},
        {"SELECT id FROM nosuch", "no such table: nosuch"},
        {"SELECT nosuch FROM t", "no such column: nosuch"},
        {"SELECT id FROM t; DELETE FROM t", "more than one statement"},
        {"DELETE FROM t", "gives no rows"},
        {"", "no statement"},
    };
    // Made writable so that a DELETE that did run would really remove the row. Read-only mode
    // would hide that from the count at the end.
    FConnection.SetReadOnly(false);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Sql);
        TSqliteQuery& query = Query(QString::fromUtf8(c.Sql));
        const QString message = ErrorOf([&] { query.Open(); });
        EXPECT_TRUE(message.contains(QLatin1String(c.Problem))) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.Sql))) << message.toStdString();
        EXPECT_FALSE(query.Active());
    }
    // A comment after the semicolon is not a second statement, so this text is accepted where the
    // one with the DELETE is not.
    TSqliteQuery& count = Query(QStringLiteral("SELECT count(*) AS n FROM t; -- trailing comment"));
    count.Open();
    EXPECT_EQ(count.FieldByName("n")->AsInteger(), 1); // nothing was deleted
}

TEST_F(SqliteQueryTest, ReadOnlyByDefaultAndRelativePaths)
{
    Exec(QStringLiteral("CREATE TABLE t(id INTEGER);"));
    EXPECT_TRUE(FConnection.ReadOnly());
    FConnection.Open();
    // sqlite3_db_readonly gives 1 for a read-only database and 0 for a writable one, so the mode
    // is confirmed by SQLite and not just by the property.
    EXPECT_EQ(sqlite3_db_readonly(FConnection.Handle(), "main"), 1);
    FConnection.SetReadOnly(false);
    EXPECT_FALSE(FConnection.Connected()); // a change of mode closes
    FConnection.Open();
    EXPECT_EQ(sqlite3_db_readonly(FConnection.Handle(), "main"), 0);

    TSqliteConnection relative;
    relative.SetDatabase(QStringLiteral("sub/../test.db"));
    // Without a base directory a relative path starts at the current directory. The path is also
    // cleaned: "sub/.." drops out, and no such folder has to exist.
    EXPECT_EQ(relative.FileName(), QDir::current().absoluteFilePath(QStringLiteral("test.db")));
    relative.SetBaseDirectory(FDir.path());
    // The base directory takes the place of the current one, and the name is worked out again from
    // the same relative path.
    EXPECT_EQ(relative.FileName(), FPath);
    relative.Open();
    EXPECT_TRUE(relative.Connected());
}

} // namespace
