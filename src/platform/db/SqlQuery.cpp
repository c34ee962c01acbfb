/*
 * Runs a SELECT through a Qt SQL driver and presents its rows as a forward-only dataset. Statement
 * prepares the SQL on first use in a session of the query's own, Execute binds the parameters and
 * starts a run, and Step copies one row at a time into FRow, from which the field getters read.
 * ReadFieldDefs needs an executed statement, so opening goes through these in that order.
 * InternalClose ends the run but keeps the statement prepared; FreeStatement drops it together
 * with its session and field definitions. Counting uses a separate session and leaves the cursor
 * alone.
 */
#include "kiv/platform/db/SqlQuery.h"

#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/db/DataSource.h"
#include "kiv/platform/db/Field.h"
#include "kiv/platform/db/SqlConnection.h"
#include "kiv/platform/db/SqliteQuery.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <algorithm>
#include <limits>
#include <sqlite3.h>

namespace kiv {

namespace {

// Letters and digits count only within ASCII, so an accented letter ends a parameter name.
bool IsNameChar(QChar C)
{
    return C == QLatin1Char('_') || (C.unicode() < 128 && C.isLetterOrNumber());
}

/// The :NAME placeholders of Sql, each once, found as Qt's drivers find them: outside
/// quotes and backquotes, and not right after another ':'.
QStringList ScanParamNames(const QString& Sql)
{
    // In "SELECT ':x', a::int FROM t WHERE id = :ID" only ID is found: :x stands in quotes, the
    // first colon of :: has no name character after it, and the second follows another colon.
    QStringList names;
    QChar quote;
    for (qsizetype i = 0; i < Sql.size(); ++i) {
        const QChar c = Sql[i];
        if (!quote.isNull()) {
            // A doubled quote needs no case of its own: in 'it''s :x' the second quote closes the
            // text and the third opens it again, so :x stays quoted.
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            quote = c;
        } else if (c == QLatin1Char(':') && (i == 0 || Sql[i - 1] != QLatin1Char(':'))
                   && i + 1 < Sql.size() && IsNameChar(Sql[i + 1])) {
            qsizetype end = i + 1;
            while (end < Sql.size() && IsNameChar(Sql[end]))
                ++end;
            const QString name = Sql.mid(i + 1, end - i - 1);
            if (!names.contains(name, Qt::CaseInsensitive))
                names << name;
            // The loop's own increment then lands on the character after the name: for :ID at 4,
            // end is 7, i becomes 6 and the scan goes on at 7.
            i = end - 1;
        }
    }
    return names;
}

TFieldType MetaFieldType(QMetaType Type)
{
    switch (Type.id()) {
    case QMetaType::Bool:
        return ftBoolean;
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
        return ftInteger;
    // An unsigned int can exceed the signed 32-bit range, and long is 64 bits wide on some
    // platforms, so these take the large type.
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return ftLargeint;
    case QMetaType::Float:
    case QMetaType::Double:
        return ftFloat;
    case QMetaType::QDate:
        return ftDate;
    case QMetaType::QTime:
        return ftTime;
    case QMetaType::QDateTime:
        return ftDateTime;
    case QMetaType::QByteArray:
        return ftBlob;
    case QMetaType::QString:
        return ftString;
    default:
        // ftUnknown makes ReadFieldDefs fall back on the first row's value.
        return ftUnknown;
    }
}

/// The type of a column the driver gave no type for, from its first value.
TFieldType ValueFieldType(const QVariant& Value)
{
    switch (VariantStorage(Value)) {
    case fsInteger:
        // Booleans share the integer storage, so the variant's own type has to tell them apart.
        return Value.typeId() == QMetaType::Bool ? ftBoolean : ftLargeint;
    case fsFloat:
        return ftFloat;
    case fsBlob:
        return ftBlob;
    case fsDateTime:
        return MetaFieldType(Value.metaType());
    default:
        return ftString;
    }
}

/// The Qt connection name of a session of Query.
QString SessionName(const TSqlQuery* Query, const char* Use)
{
    // The address separates queries and Use separates the sessions of one query, so its reading
    // and counting sessions can be open side by side.
    return QStringLiteral("kiv-%1-%2").arg(quintptr(Query), 0, 16).arg(QLatin1String(Use));
}

} // namespace

KIV_PROPERTIES(TSqlQuery, P)
{
    P.Component("Connection", &TSqlQuery::Connection, &TSqlQuery::SetConnection);
    P.StringList("SQL", &TParamQuery::SQL, &TParamQuery::SetSQL);
    P.Component("DataSource", &TParamQuery::DataSource, &TParamQuery::SetDataSource);
}

TSqlQuery::TSqlQuery(TComponent* AOwner) : TParamQuery(AOwner) {}

TSqlQuery::~TSqlQuery()
{
    // Both calls belong here: once this destructor is done, the base class can no longer reach
    // this class's overrides or its statement.
    Close();
    FreeStatement();
}

void TSqlQuery::SetConnection(TSqlConnection* Value)
{
    ReplaceConnection(FConnection, Value);
}

void TSqlQuery::SQLChanged()
{
    // The names change only with the text, so they are scanned here once and not at every run.
    FParamNames = ScanParamNames(SQLText());
}

void TSqlQuery::Notification(TComponent* AComponent, TOperation Operation)
{
    // The connection closed this query while it was destroyed: forget it before the
    // base clears the published references through the setters.
    if (Operation == opRemove && AComponent == FConnection)
        FConnection = nullptr;
    TParamQuery::Notification(AComponent, Operation);
}

bool TSqlQuery::InternalOpen()
{
    Statement();
    const bool hasRow = Execute();
    // Comes after Execute because the columns, and the first row's values for columns without a
    // type, are known only then.
    ReadFieldDefs();
    return hasRow;
}

void TSqlQuery::InternalClose()
{
    if (FStatement)
        FStatement->finish(); // ends the read; the statement stays prepared
    FRow.clear();
    RowChanged();
    RunEnded();
}

void TSqlQuery::InternalInitFieldDefs()
{
    // The driver describes the columns of a statement that ran.
    if (FStatement && FieldDefsRef().Count() > 0)
        return;
    // Learning the columns of a closed query takes a real run, which is ended again below; the
    // statement stays prepared for a later open.
    Statement();
    Execute();
    ReadFieldDefs();
    InternalClose();
}

TFieldStorage TSqlQuery::FieldStorage(int FieldNo) const
{
    // Judged by the value in the current row and not by the column's declared type, so it can
    // differ from row to row.
    return VariantStorage(FRow[size_t(FieldNo)]);
}

qint64 TSqlQuery::FieldInteger(int FieldNo) const
{
    return FRow[size_t(FieldNo)].toLongLong();
}

double TSqlQuery::FieldFloat(int FieldNo) const
{
    const QVariant& value = FRow[size_t(FieldNo)];
    switch (value.typeId()) {
    case QMetaType::QDate:
        // A date has no time part, so the first moment of its day stands for it.
        return DateTimeFromQDateTime(value.toDate().startOfDay());
    case QMetaType::QTime:
        return EncodeTime(value.toTime().hour(), value.toTime().minute(), value.toTime().second(),
                          value.toTime().msec());
    case QMetaType::QDateTime:
        return DateTimeFromQDateTime(value.toDateTime());
    default:
        return value.toDouble();
    }
}

QString TSqlQuery::FieldText(int FieldNo) const
{
    return FRow[size_t(FieldNo)].toString();
}

QByteArray TSqlQuery::FieldBytes(int FieldNo) const
{
    const QVariant& value = FRow[size_t(FieldNo)];
    // A value that is not a byte array is given as the UTF-8 bytes of its text form.
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
}

QVariant TSqlQuery::MasterFieldValue(const TField& Field) const
{
    // By the declared type first: an SQLite master keeps its dates as text.
    if (Field.IsNull())
        return {};
    switch (Field.DataType()) {
    case ftBoolean:
        return Field.AsBoolean();
    case ftDate:
        return DateTimeToQDateTime(Field.AsDateTime()).date();
    case ftTime:
        return DateTimeToQDateTime(Field.AsDateTime()).time();
    case ftDateTime:
    case ftTimeStamp:
        return DateTimeToQDateTime(Field.AsDateTime());
    default:
        break;
    }
    // For the remaining declared types the form in which the master actually holds the value
    // decides.
    switch (Field.Storage()) {
    case fsInteger:
        return Field.AsLargeInt();
    case fsFloat:
        return Field.AsFloat();
    case fsDateTime:
        return DateTimeToQDateTime(Field.AsDateTime());
    case fsBlob:
        return Field.AsBytes();
    default:
        return Field.AsString();
    }
}

QSqlQuery& TSqlQuery::Statement()
{
    // FStatement, the open FSession and the entry in the connection's query list come and go
    // together, so testing the first answers for all three.
    if (FStatement)
        return *FStatement;
    if (!FConnection)
        throw EDatabaseError(QStringLiteral("%1: no Connection is set").arg(DisplayName()));
    FSession = FConnection->OpenSession(SessionName(this, "query"));
    try {
        FStatement = Prepare(FSession, SQLText());
    } catch (...) {
        // By now Prepare has destroyed its own query object, so no query uses the session any
        // more. With FStatement still null, the next call starts afresh.
        TSqlConnection::CloseSession(FSession);
        throw;
    }
    // From here on the connection's Close can find this query and free its statement before the
    // connection itself goes.
    FConnection->AttachQuery(this);
    return *FStatement;
}

std::unique_ptr<QSqlQuery> TSqlQuery::Prepare(const QSqlDatabase& Session, const QString& Sql) const
{
    auto query = std::make_unique<QSqlQuery>(Session);
    // Lets the driver hand over rows without keeping those already read; the price is that going
    // back to the first row means running the query again.
    query->setForwardOnly(true);
    if (!query->prepare(Sql))
        throw EDatabaseError(QStringLiteral("%1: invalid SQL: %2\nSQL: %3")
                                 .arg(DisplayName(), query->lastError().text(), SQLText()));
    return query;
}

void TSqlQuery::FreeStatement()
{
    if (!FStatement)
        return;
    // The statement has to go before its session, since Qt wants no query left on a connection
    // that is removed.
    FStatement.reset();
    TSqlConnection::CloseSession(FSession);
    // The definitions describe the freed statement; clearing them makes InternalInitFieldDefs read
    // them anew.
    FieldDefsRef().Clear();
    if (FConnection)
        FConnection->DetachQuery(this);
}

void TSqlQuery::BindParams(QSqlQuery& Query) const
{
    // Values are looked up at each run, so a moved master or a new SetParamValue takes effect with
    // the next one. ParamValue raises for a name without a value, which stops the run before it
    // reaches the database.
    for (const QString& name : FParamNames)
        Query.bindValue(QLatin1Char(':') + name, ParamValue(name));
}

bool TSqlQuery::Execute()
{
    QSqlQuery& query = *FStatement;
    BindParams(query);
    if (!query.exec())
        RaiseError(QStringLiteral("the query failed"), query);
    if (!query.isSelect())
        throw EDatabaseError(QStringLiteral("%1: the SQL gives no rows (only a SELECT can be "
                                            "opened):\n%2")
                                 .arg(DisplayName(), SQLText()));
    RunStarted();
    // One null per column, so that field reads stay in range even when the result has no rows.
    FRow.assign(size_t(query.record().count()), QVariant());
    RowChanged();
    return Step();
}

bool TSqlQuery::Step()
{
    QSqlQuery& query = *FStatement;
    // next() answers false both at the end and on failure; only lastError tells them apart. In
    // either case FRow keeps the last row read.
    if (!query.next()) {
        if (query.lastError().isValid())
            RaiseError(QStringLiteral("reading failed"), query);
        return false;
    }
    RowChanged();
    for (int i = 0; i < int(FRow.size()); ++i)
        FRow[size_t(i)] = query.value(i);
    return true;
}

void TSqlQuery::ReadFieldDefs()
{
    TFieldDefs& defs = FieldDefsRef();
    defs.Clear();
    const QSqlRecord record = FStatement->record();
    // Qt's SQLite driver reads few of the declared types: the query reads them itself,
    // as TSqliteQuery does, so that both give a column the same type.
    sqlite3_stmt* statement = nullptr;
    const QVariant handle = FStatement->result()->handle();
    // The handle's type name tells whether the driver is Qt's SQLite one. The variant holds the
    // pointer itself, so constData points to a pointer, hence the extra dereference.
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3_stmt*") == 0)
        statement = *static_cast<sqlite3_stmt* const*>(handle.constData());
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField column = record.field(i);
        TColumnType type;
        if (statement) {
            type = SqliteColumnType(sqlite3_column_decltype(statement, i));
        } else {
            type.Type = MetaFieldType(column.metaType());
            // Qt gives a negative length when the driver does not know it; that becomes 0.
            type.Size = type.Type == ftString ? std::max(column.length(), 0) : 0;
        }
        if (type.Type == ftUnknown)
            type.Type = ValueFieldType(i < int(FRow.size()) ? FRow[size_t(i)] : QVariant());
        // Columns of the same name (a.ID, b.ID) become ID, ID_1, ...
        QString unique = column.name();
        // Each made-up name is tested as well: for the columns ID, ID_1, ID the third finds ID_1
        // taken and becomes ID_2.
        for (int n = 1; defs.IndexOf(unique) >= 0; ++n)
            unique = column.name() + QLatin1Char('_') + QString::number(n);
        defs.Add(unique, type.Type, type.Size);
    }
}

int TSqlQuery::CountRows() const
{
    // The query's own session still streams its rows: count in another.
    QSqlDatabase session = FConnection->OpenSession(SessionName(this, "count"));
    // Declared before the queries below, so it runs after they are destroyed, on a normal return
    // as well as on an exception.
    const auto closeSession = qScopeGuard([&] { TSqlConnection::CloseSession(session); });
    // The line breaks keep a trailing comment of the SQL from swallowing the bracket.
    std::unique_ptr<QSqlQuery> counting;
    try {
        counting = Prepare(session, QStringLiteral("SELECT COUNT(*) FROM (\n%1\n) AS kiv_rows").arg(SQLText()));
        BindParams(*counting);
        if (!counting->exec() || !counting->next())
            counting.reset();
    } catch (const EDatabaseError&) {
        // A missing parameter value ends up here too; the fallback binds the same names and raises
        // the error again.
        counting.reset();
    }
    // A count beyond the int range is cut to its maximum: 3000000000 rows are reported as
    // 2147483647.
    if (counting)
        return int(std::min<qint64>(counting->value(0).toLongLong(), std::numeric_limits<int>::max()));
    // SQL that cannot stand in a subquery (a trailing semicolon, say) is counted by
    // stepping through it.
    std::unique_ptr<QSqlQuery> copy = Prepare(session, SQLText());
    BindParams(*copy);
    if (!copy->exec())
        RaiseError(QStringLiteral("counting the rows failed"), *copy);
    int count = 0;
    while (copy->next())
        ++count;
    // The loop also stops when reading fails, and the count so far would then be too small.
    if (copy->lastError().isValid())
        RaiseError(QStringLiteral("counting the rows failed"), *copy);
    return count;
}

void TSqlQuery::RaiseError(const QString& What, const QSqlQuery& Query) const
{
    // The driver's reason is taken from Query, so it has to be the very object whose call failed.
    throw EDatabaseError(
        QStringLiteral("%1: %2: %3").arg(DisplayName(), What, Query.lastError().text()));
}

} // namespace kiv
