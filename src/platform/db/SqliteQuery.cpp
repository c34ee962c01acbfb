/*
 * Reads the rows of one SELECT through the SQLite C API and hands out the current row as typed
 * cells. Statement() opens the connection, prepares the SQL and attaches the query; Execute() then
 * binds the parameters and steps to the first row, and Step() moves on from there. LoadRow()
 * copies a row into FRow and FRowBytes, and the field readers look only at that copy, never at the
 * live statement. Counting and type detection use statements of their own, so the cursor keeps its
 * place. FreeStatement() undoes Statement(), also when the connection closes.
 */
#include "kiv/platform/db/SqliteQuery.h"

#include "kiv/platform/db/DataSource.h"
#include "kiv/platform/db/Field.h"
#include "kiv/platform/db/SqliteConnection.h"
#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <QDateTime>
#include <algorithm>
#include <functional>
#include <limits>
#include <sqlite3.h>

namespace kiv {

namespace {

} // namespace

// Splits a declared type into a base name and its arguments, then tries exact names before looser
// matches. DECIMAL(10, 2) gives the base DECIMAL and the arguments 10 and 2, so it becomes ftBCD
// with 2 as its size.
TColumnType SqliteColumnType(const char* DeclType)
{
    // SQLite reports no declared type for a computed column such as COUNT(*); ReadFieldDefs then
    // goes by the values.
    if (!DeclType)
        return {};
    const QString decl = QString::fromUtf8(DeclType).trimmed().toUpper();
    const qsizetype open = decl.indexOf(QLatin1Char('('));
    // Without a bracket open is -1, and left(-1) returns the whole text. simplified() reduces
    // inner runs of blanks to one, so that names of several words compare equal.
    const QString base = decl.left(open).simplified();
    QStringList args;
    if (open >= 0)
        args = decl.mid(open + 1).section(QLatin1Char(')'), 0, 0).split(QLatin1Char(','));
    // A missing or non-numeric argument counts as 0: DECIMAL(10) has no arg(1) and gets size 0.
    auto arg = [&](int index) { return index < args.size() ? args[index].trimmed().toInt() : 0; };
    auto is = [&](std::initializer_list<const char*> names) {
        for (const char* name : names)
            if (base == QLatin1String(name))
                return true;
        return false;
    };

    if (is({"INT", "INTEGER", "SMALLINT", "TINYINT", "MEDIUMINT"}))
        return {ftInteger};
    if (is({"BIGINT", "INT8", "UNSIGNED BIG INT"}))
        return {ftLargeint};
    if (is({"REAL", "FLOAT", "DOUBLE", "DOUBLE PRECISION"}))
        return {ftFloat};
    if (is({"NUMERIC", "DECIMAL"}))
        return {ftBCD, arg(1)};
    if (is({"MONEY", "CURRENCY"}))
        return {ftCurrency};
    if (is({"DATE"}))
        return {ftDate};
    if (is({"TIME"}))
        return {ftTime};
    if (is({"DATETIME", "TIMESTAMP"}))
        return {ftDateTime};
    if (is({"BOOL", "BOOLEAN"}))
        return {ftBoolean};
    if (is({"MEMO", "CLOB"}))
        return {ftMemo};
    if (is({"BLOB"}))
        return {ftBlob};
    if (is({"IMAGE"}))
        return {ftGraphic};
    // The substring tests must stay below the exact names: BIGINT also contains INT and would end
    // up as ftInteger instead of ftLargeint.
    if (base.contains(QLatin1String("INT")))
        return {ftInteger};
    if (base.contains(QLatin1String("CLOB")))
        return {ftMemo};
    // VARCHAR(40) comes here and gives ftString of size 40; plain TEXT gives size 0.
    if (base.contains(QLatin1String("CHAR")) || base.contains(QLatin1String("TEXT")))
        return {ftString, arg(0)};
    if (base.contains(QLatin1String("BLOB")))
        return {ftBlob};
    return {};
}

namespace {

// Chooses a field type from a value when the column declares none. Integers become ftLargeint
// because an SQLite integer may need 64 bits and the first value says nothing about the later
// ones.
TFieldType StorageFieldType(TFieldStorage Storage)
{
    switch (Storage) {
    case fsInteger:
        return ftLargeint;
    case fsFloat:
        return ftFloat;
    case fsBlob:
        return ftBlob;
    default:
        return ftString;
    }
}

// Never gives fsDateTime: SQLite has no storage class for dates, so they arrive as text or
// numbers.
TFieldStorage ValueStorage(sqlite3_value* Value)
{
    switch (sqlite3_value_type(Value)) {
    case SQLITE_INTEGER:
        return fsInteger;
    case SQLITE_FLOAT:
        return fsFloat;
    case SQLITE_TEXT:
        return fsText;
    case SQLITE_BLOB:
        return fsBlob;
    default:
        return fsNull;
    }
}

TFieldStorage ColumnStorage(sqlite3_stmt* Stmt, int Column)
{
    return ValueStorage(sqlite3_column_value(Stmt, Column));
}

/// The text SQLite's date functions use for a moment of the given kind.
QString SqliteDateTimeText(const QDateTime& Moment, TFieldType Type)
{
    if (Type == ftDate)
        return Moment.date().toString(Qt::ISODate);
    // Milliseconds are written only when there are some. SQLite compares texts character by
    // character by default, so 08:30:00.000 would not equal a stored 08:30:00.
    const QString time = Moment.time().toString(
        Moment.time().msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
    if (Type == ftTime)
        return time;
    return Moment.date().toString(Qt::ISODate) + QLatin1Char(' ') + time;
}

} // namespace

// Turns a field of the master record into a value to bind here. Moments leave as text in the form
// that suits the field's type: 2000-01-01 for ftDate, 2000-01-01 08:30:00 for ftDateTime.
QVariant TSqliteQuery::MasterFieldValue(const TField& Field) const
{
    switch (Field.Storage()) {
    case fsNull:
        return {};
    case fsInteger:
        return Field.AsLargeInt();
    case fsFloat:
        return Field.AsFloat();
    case fsDateTime:
        return SqliteDateTimeText(DateTimeToQDateTime(Field.AsDateTime()), Field.DataType());
    case fsBlob:
        return Field.AsBytes();
    case fsText:
        break;
    }
    return Field.AsString();
}

namespace {

/// Binds Value to parameter Index; texts and blobs are copied by SQLite.
int BindValue(sqlite3_stmt* Stmt, int Index, const QVariant& Value)
{
    switch (VariantStorage(Value)) {
    case fsNull:
        return sqlite3_bind_null(Stmt, Index);
    case fsInteger:
        return sqlite3_bind_int64(Stmt, Index, Value.toLongLong());
    case fsFloat:
        return sqlite3_bind_double(Stmt, Index, Value.toDouble());
    case fsBlob: {
        const QByteArray bytes = Value.toByteArray();
        // SQLITE_TRANSIENT has SQLite take its copy during the call; bytes is gone when this block
        // ends, so a kept pointer would dangle.
        return sqlite3_bind_blob64(Stmt, Index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                   SQLITE_TRANSIENT);
    }
    case fsDateTime:
        // Each branch makes a text and calls BindValue again, which then ends in the text binding
        // below.
        switch (Value.typeId()) {
        case QMetaType::QDate:
            return BindValue(Stmt, Index, SqliteDateTimeText(Value.toDate().startOfDay(), ftDate));
        case QMetaType::QTime:
            // The date only completes the QDateTime; the ftTime form prints just the time.
            return BindValue(Stmt, Index,
                             SqliteDateTimeText(QDateTime(QDate(2000, 1, 1), Value.toTime()), ftTime));
        default:
            // A moment in another time zone is converted first, so 12:00 UTC is bound as 14:00:00
            // where local time is two hours ahead.
            return BindValue(Stmt, Index, SqliteDateTimeText(Value.toDateTime().toLocalTime(), ftDateTime));
        }
    case fsText:
        break;
    }
    const QByteArray text = Value.toString().toUtf8();
    return sqlite3_bind_text64(Stmt, Index, text.constData(), sqlite3_uint64(text.size()),
                               SQLITE_TRANSIENT, SQLITE_UTF8);
}

/// Owns a statement prepared for a side pass (counting, type detection).
struct TStatementHolder {
    // Holders must not be copied, since both would finalize the same statement. A null Stmt is
    // fine: finalizing it does nothing.
    sqlite3_stmt* Stmt = nullptr;
    ~TStatementHolder() { sqlite3_finalize(Stmt); }
};

} // namespace

KIV_PROPERTIES(TSqliteQuery, P)
{
    P.Component("Connection", &TSqliteQuery::Connection, &TSqliteQuery::SetConnection);
    P.StringList("SQL", &TParamQuery::SQL, &TParamQuery::SetSQL);
    P.Component("DataSource", &TParamQuery::DataSource, &TParamQuery::SetDataSource);
}

TSqliteQuery::TSqliteQuery(TComponent* AOwner) : TParamQuery(AOwner) {}

TSqliteQuery::~TSqliteQuery()
{
    // Both calls belong here rather than in a base destructor, where virtual calls no longer reach
    // this class's overrides. FreeStatement also takes the query off the connection's list, which
    // would otherwise keep a dangling pointer.
    Close();
    FreeStatement();
}

void TSqliteQuery::SetConnection(TSqliteConnection* Value)
{
    ReplaceConnection(FConnection, Value);
}

void TSqliteQuery::Notification(TComponent* AComponent, TOperation Operation)
{
    // The connection closed this query while it was destroyed, and the source detached
    // the master link: forget them before the base clears the published references
    // through the setters, which would call into them.
    if (Operation == opRemove && AComponent == FConnection)
        FConnection = nullptr;
    TParamQuery::Notification(AComponent, Operation);
}

bool TSqliteQuery::InternalOpen()
{
    // Execute uses FStatement unchecked, so Statement() has to come first. The field types are
    // read after the run so that the first row can settle columns without a declared type.
    sqlite3_stmt* stmt = Statement();
    const bool hasRow = Execute();
    ReadFieldDefs(stmt, FieldDefsRef(), hasRow);
    return hasRow;
}

void TSqliteQuery::InternalClose()
{
    if (FStatement)
        sqlite3_reset(FStatement); // ends the read; the statement stays prepared
    FRow.clear();
    FRowBytes.clear();
    RowChanged();
    RunEnded();
}

// Counts on a separate statement with the same parameter values, leaving the current row alone.
// Only a failure to prepare the wrapped SQL leads to the slow count; errors in binding or reading
// are raised.
int TSqliteQuery::CountRows() const
{
    // The line breaks keep a trailing comment of the SQL from swallowing the bracket.
    const QString CountSql = QStringLiteral("SELECT COUNT(*) FROM (\n%1\n)").arg(SQLText());
    sqlite3_stmt* Counting = nullptr;
    try {
        Counting = Prepare(0, CountSql);
    } catch (const EDatabaseError&) {
        // SQL that cannot stand in a subquery (a trailing semicolon, say) is counted
        // by stepping through it.
        TStatementHolder copy{PrepareCopy()};
        int count = 0;
        while (StepCopy(copy.Stmt))
            ++count;
        return count;
    }
    TStatementHolder count{Counting};
    BindParams(count.Stmt);
    if (!StepCopy(count.Stmt))
        return 0;
    const qint64 rows = sqlite3_column_int64(count.Stmt, 0);
    // Larger counts are capped to fit the result: 3000000000 rows are reported as 2147483647.
    return int(std::min<qint64>(rows, std::numeric_limits<int>::max()));
}

void TSqliteQuery::InternalInitFieldDefs()
{
    // Known from the last run as long as the statement is.
    if (FStatement && FieldDefsRef().Count() > 0)
        return;
    // ReadFieldDefs only appends, so old definitions must go first. Passing false makes it ignore
    // FRow and take missing types from a copy, without running the query's own statement.
    FieldDefsRef().Clear();
    ReadFieldDefs(Statement(), FieldDefsRef(), false);
}

TFieldStorage TSqliteQuery::FieldStorage(int FieldNo) const
{
    return FRow[size_t(FieldNo)].Storage;
}

// Holds the value only for an fsInteger cell; for text and blobs the same member is the length in
// bytes.
qint64 TSqliteQuery::FieldInteger(int FieldNo) const
{
    return FRow[size_t(FieldNo)].Integer;
}

double TSqliteQuery::FieldFloat(int FieldNo) const
{
    return FRow[size_t(FieldNo)].Float;
}

namespace {

bool IsAscii(QByteArrayView Bytes)
{
    return std::all_of(Bytes.begin(), Bytes.end(), [](char c) { return (c & 0x80) == 0; });
}

} // namespace

QString TSqliteQuery::FieldText(int FieldNo) const
{
    // Most stored text is ASCII, which Latin-1 widening reads as UTF-8 would, only
    // quicker.
    const QByteArrayView bytes = CellBytes(FieldNo);
    return IsAscii(bytes) ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
}

// True means equal, but false may only mean undecided. A cell holding é has two bytes against one
// character in Text, so the answer is false even when the two match.
bool TSqliteQuery::FieldTextIs(int FieldNo, const QString& Text) const
{
    // ASCII bytes read as Latin-1 are what FieldText makes of them; other bytes would
    // need decoding, and the text is made afresh.
    const QByteArrayView bytes = CellBytes(FieldNo);
    return bytes.size() == Text.size() && IsAscii(bytes) && QLatin1StringView(bytes) == Text;
}

// Makes a deep copy, so the result outlives the move to the next row.
QByteArray TSqliteQuery::FieldBytes(int FieldNo) const
{
    return CellBytes(FieldNo).toByteArray();
}

std::optional<TDateTime> TSqliteQuery::FieldTextDateTime(int FieldNo) const
{
    return IsoUtf8ToDateTime(CellBytes(FieldNo));
}

// Valid only for text and blob cells, as other cells set neither offset nor length. The view
// points into FRowBytes and dies with the next LoadRow or InternalClose, so callers must convert
// it at once.
QByteArrayView TSqliteQuery::CellBytes(int FieldNo) const
{
    const TCell& cell = FRow[size_t(FieldNo)];
    return QByteArrayView(FRowBytes.data() + cell.Offset, qsizetype(cell.Integer));
}

sqlite3_stmt* TSqliteQuery::Statement()
{
    if (FStatement)
        return FStatement;
    if (!FConnection)
        throw EDatabaseError(QStringLiteral("%1: no Connection is set").arg(DisplayName()));
    FConnection->Open();
    // The flag tells SQLite that the statement will be kept and reused for a long time.
    sqlite3_stmt* stmt = Prepare(SQLITE_PREPARE_PERSISTENT);
    // A statement without result columns, such as an INSERT, is refused before it is ever stepped,
    // so it changes nothing.
    if (sqlite3_column_count(stmt) == 0) {
        sqlite3_finalize(stmt);
        throw EDatabaseError(QStringLiteral("%1: the SQL gives no rows (only a SELECT can be "
                                            "opened):\n%2")
                                 .arg(DisplayName(), SQLText()));
    }
    // Stored only after the check, so a refused statement is never kept. Attaching lets
    // TSqliteConnection::Close find this query and free its statement before the handle goes.
    FStatement = stmt;
    FConnection->AttachQuery(this);
    return FStatement;
}

sqlite3_stmt* TSqliteQuery::Prepare(unsigned Flags, const QString& Sql) const
{
    sqlite3* db = FConnection->Handle();
    const QByteArray sql = (Sql.isEmpty() ? SQLText() : Sql).toUtf8();
    auto invalid = [&](const QString& problem) {
        throw EDatabaseError(
            QStringLiteral("%1: invalid SQL: %2\nSQL: %3").arg(DisplayName(), problem, SQLText()));
    };
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v3(db, sql.constData(), int(sql.size()), Flags, &stmt, &tail) != SQLITE_OK) {
        QString problem = QString::fromUtf8(sqlite3_errmsg(db));
        const int offset = sqlite3_error_offset(db);
        // SQLite gives the offset in bytes, while the message counts characters from 1. If one
        // two-byte letter comes before the error, offset 9 means 8 characters before it and is
        // shown as character 9.
        if (offset >= 0)
            problem += QStringLiteral(" (at character %1)")
                           .arg(QString::fromUtf8(sql.constData(), offset).size() + 1);
        invalid(problem);
    }
    // SQLite reports success but returns no statement for text that is empty or holds only
    // comments.
    if (!stmt)
        invalid(QStringLiteral("there is no statement"));
    // Only blanks, comments and semicolons may follow the statement.
    const char* end = sql.constData() + sql.size();
    while (tail && tail < end) {
        sqlite3_stmt* next = nullptr;
        const char* rest = nullptr;
        sqlite3_prepare_v2(db, tail, int(end - tail), &next, &rest);
        if (next || rest == tail) {
            sqlite3_finalize(next);
            sqlite3_finalize(stmt);
            invalid(QStringLiteral("it holds more than one statement"));
        }
        tail = rest;
    }
    return stmt;
}

sqlite3_stmt* TSqliteQuery::PrepareCopy() const
{
    sqlite3_stmt* stmt = Prepare(0);
    BindParams(stmt);
    return stmt;
}

// Anything but a row or the normal end raises, so a loop over StepCopy cannot take a failed read
// for the last row.
bool TSqliteQuery::StepCopy(sqlite3_stmt* Stmt) const
{
    const int rc = sqlite3_step(Stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        RaiseSqliteError(QStringLiteral("reading failed"));
    return false;
}

// Does nothing without a statement, so repeated calls are harmless. The field definitions go too,
// which makes InternalInitFieldDefs read them again. DetachQuery changes the connection's list,
// which is why TSqliteConnection::Close walks a copy of it.
void TSqliteQuery::FreeStatement()
{
    if (!FStatement)
        return;
    sqlite3_finalize(FStatement);
    FStatement = nullptr;
    FieldDefsRef().Clear();
    if (FConnection)
        FConnection->DetachQuery(this);
}

void TSqliteQuery::BindParams(sqlite3_stmt* Stmt) const
{
    const int count = sqlite3_bind_parameter_count(Stmt);
    // SQLite numbers parameters from 1, and a name used several times has one number.
    for (int i = 1; i <= count; ++i) {
        const char* rawName = sqlite3_bind_parameter_name(Stmt, i);
        if (!rawName)
            throw EDatabaseError(QStringLiteral("%1: parameter %2 has no name; write :NAME")
                                     .arg(DisplayName(), QString::number(i)));
        // The name SQLite returns includes its prefix, so :ID is looked up as ID.
        if (BindValue(Stmt, i, ParamValue(QString::fromUtf8(rawName + 1))) != SQLITE_OK)
            RaiseSqliteError(QStringLiteral("binding parameter %1 failed")
                                 .arg(QString::fromUtf8(rawName)));
    }
}

// Needs the prepared statement, so asking for the names opens the connection and can raise. SQLite
// treats :ID and :id as two parameters; the list keeps only the first spelling.
QStringList TSqliteQuery::ParamNames()
{
    sqlite3_stmt* const Stmt = Statement();
    QStringList Names;
    for (int i = 1; i <= sqlite3_bind_parameter_count(Stmt); ++i)
        if (const char* rawName = sqlite3_bind_parameter_name(Stmt, i)) {
            const QString Name = QString::fromUtf8(rawName + 1);
            if (!Names.contains(Name, Qt::CaseInsensitive))
                Names << Name;
        }
    return Names;
}

bool TSqliteQuery::Execute()
{
    // The reset must come before binding, because SQLite refuses to bind to a statement that is
    // still running. It leaves old bindings in place, hence the separate clearing.
    sqlite3_reset(FStatement);
    sqlite3_clear_bindings(FStatement);
    BindParams(FStatement);
    RunStarted();
    FRow.resize(size_t(sqlite3_column_count(FStatement)));
    // If the new run finds no row, the cells read as null instead of showing values from the
    // previous run.
    for (TCell& cell : FRow)
        cell.Storage = fsNull;
    RowChanged();
    return Step();
}

// At the end of the rows FRow is left untouched, so the last row stays readable.
bool TSqliteQuery::Step()
{
    const int rc = sqlite3_step(FStatement);
    if (rc == SQLITE_ROW) {
        LoadRow();
        return true;
    }
    if (rc != SQLITE_DONE)
        RaiseSqliteError(QStringLiteral("reading failed"));
    return false;
}

void TSqliteQuery::LoadRow()
{
    sqlite3_stmt* stmt = FStatement;
    RowChanged();
    FRowBytes.clear();
    for (int i = 0; i < int(FRow.size()); ++i) {
        TCell& cell = FRow[size_t(i)];
        // Read through the column's value: the connection is used by one thread only,
        // and sqlite3_value_* skip the per-call checks of sqlite3_column_*.
        sqlite3_value* value = sqlite3_column_value(stmt, i);
        cell.Storage = ValueStorage(value);
        switch (cell.Storage) {
        case fsInteger:
            cell.Integer = sqlite3_value_int64(value);
            break;
        case fsFloat:
            cell.Float = sqlite3_value_double(value);
            break;
        case fsText:
        case fsBlob: {
            // Text first, then its length, as SQLite asks (no conversion in between).
            const void* bytes = cell.Storage == fsText ? static_cast<const void*>(sqlite3_value_text(value))
                                                       : sqlite3_value_blob(value);
            const int length = sqlite3_value_bytes(value);
            // An offset is kept rather than a pointer because FRowBytes may move as it grows. The
            // texts AB and xyz get offsets 0 and 2 with lengths 2 and 3.
            cell.Offset = FRowBytes.size();
            cell.Integer = length;
            // SQLite may return a null pointer for an empty blob, so nothing is appended then.
            if (length > 0)
                FRowBytes.append(static_cast<const char*>(bytes), size_t(length));
            break;
        }
        default:
            break;
        }
    }
}

// Settles each column's type in order of preference: the declared type, the value in the current
// row, the first non-null value further on, and finally ftString.
void TSqliteQuery::ReadFieldDefs(sqlite3_stmt* Stmt, TFieldDefs& Defs, bool HasRow)
{
    const int count = sqlite3_column_count(Stmt);
    std::vector<TColumnType> types(static_cast<size_t>(count));
    std::vector<int> undecided;
    for (int i = 0; i < count; ++i) {
        types[size_t(i)] = SqliteColumnType(sqlite3_column_decltype(Stmt, i));
        if (types[size_t(i)].Type != ftUnknown)
            continue;
        if (HasRow && FRow[size_t(i)].Storage != fsNull)
            types[size_t(i)].Type = StorageFieldType(FRow[size_t(i)].Storage);
        else
            undecided.push_back(i);
    }
    if (!undecided.empty()) {
        // Look further for the first non-null value of each column still open.
        TStatementHolder copy{PrepareCopy()};
        // This runs the query a second time from its first row and stops once every column is
        // settled. A column that is null throughout makes it read all rows.
        while (!undecided.empty() && StepCopy(copy.Stmt))
            std::erase_if(undecided, [&](int column) {
                const TFieldStorage storage = ColumnStorage(copy.Stmt, column);
                if (storage == fsNull)
                    return false;
                types[size_t(column)].Type = StorageFieldType(storage);
                return true;
            });
        for (int column : undecided)
            types[size_t(column)].Type = ftString;
    }
    for (int i = 0; i < count; ++i) {
        // Columns of the same name (a.ID, b.ID) become ID, ID_1, ...
        const QString name = QString::fromUtf8(sqlite3_column_name(Stmt, i));
        QString unique = name;
        // The number rises until the name is free: for the columns ID, ID_1, ID the third finds
        // ID_1 taken and becomes ID_2.
        for (int n = 1; Defs.IndexOf(unique) >= 0; ++n)
            unique = name + QLatin1Char('_') + QString::number(n);
        Defs.Add(unique, types[size_t(i)].Type, types[size_t(i)].Size);
    }
}

// sqlite3_errmsg describes the connection's most recent call, so this must run right after the
// failing one, before any other SQLite call.
void TSqliteQuery::RaiseSqliteError(const QString& What) const
{
    sqlite3* db = FConnection ? FConnection->Handle() : nullptr;
    throw EDatabaseError(QStringLiteral("%1: %2: %3")
                             .arg(DisplayName(), What,
                                  db ? QString::fromUtf8(sqlite3_errmsg(db))
                                     : QStringLiteral("not connected")));
}

} // namespace kiv
