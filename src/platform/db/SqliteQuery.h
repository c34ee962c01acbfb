#pragma once

#include "kiv/platform/db/ParamQuery.h"

#include <QByteArrayView>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <string>
#include <vector>

struct sqlite3_stmt;

namespace kiv {

class TSqliteConnection;
class TDataSource;

/// A field type and size read from a column's declared type.
struct TColumnType {
    TFieldType Type = ftUnknown; // ftUnknown: decided by the stored values
    int Size = 0;
};

/// The field type of an SQLite declared column type (nullptr: none): the names
/// TSqliteQuery lists first, then SQLite's own affinity rules for names that contain
/// INT, CHAR, TEXT, CLOB, BLOB. ftUnknown when it names none of these.
TColumnType SqliteColumnType(const char* DeclType);

/// A read-only query over a TSqliteConnection: a forward cursor that streams the rows
/// of one SELECT statement.
///
/// Parameters are written :NAME (also @NAME and $NAME; see TParamQuery for where their
/// values come from). The statement is prepared once and reused every time the query
/// runs again, until SQL or Connection change or the connection closes.
///
/// Field types follow the declared column types (INT, INTEGER, SMALLINT, TINYINT,
/// MEDIUMINT: ftInteger; BIGINT, INT8: ftLargeint; REAL, FLOAT, DOUBLE: ftFloat;
/// NUMERIC, DECIMAL: ftBCD; MONEY, CURRENCY: ftCurrency; DATE, TIME; DATETIME,
/// TIMESTAMP: ftDateTime; BOOL, BOOLEAN; TEXT, CHAR, VARCHAR: ftString; MEMO, CLOB:
/// ftMemo; BLOB; IMAGE: ftGraphic). A column without a declared type, or with one none
/// of these names, takes its type from the storage class of its first non-null value
/// (integer: ftLargeint, real: ftFloat, text: ftString, blob: ftBlob), and is text
/// when all its values are null.
class TSqliteQuery : public TParamQuery {
    KIV_PERSISTENT(TSqliteQuery, TParamQuery)
public:
    explicit TSqliteQuery(TComponent* AOwner = nullptr);
    ~TSqliteQuery() override;

    TSqliteConnection* Connection() const { return FConnection; }
    void SetConnection(TSqliteConnection* Value);
    /// Prepares the statement, which opens the connection.
    QStringList ParamNames() override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

    bool InternalOpen() override;
    void InternalClose() override;
    void InternalInitFieldDefs() override;

    TFieldStorage FieldStorage(int FieldNo) const override;
    qint64 FieldInteger(int FieldNo) const override;
    double FieldFloat(int FieldNo) const override;
    QString FieldText(int FieldNo) const override;
    QByteArray FieldBytes(int FieldNo) const override;
    std::optional<TDateTime> FieldTextDateTime(int FieldNo) const override;
    bool FieldTextIs(int FieldNo, const QString& Text) const override;

    QVariant MasterFieldValue(const TField& Field) const override;
    bool Rerun() override { return Execute(); }
    bool NextRow() override { return Step(); }

private:
    friend class TSqliteConnection;

    /// A value of the current row. The row is copied out of the statement, so that it
    /// stays readable after the last step; the bytes of its texts and blobs lie one
    /// after the other in FRowBytes, whose capacity is kept from row to row.
    struct TCell {
        TFieldStorage Storage = fsNull;
        qint64 Integer = 0; // fsText, fsBlob: the length of the bytes
        double Float = 0.0;
        size_t Offset = 0; // fsText, fsBlob: where the bytes start in FRowBytes
    };

    /// The bytes of a text or blob value of the current row.
    QByteArrayView CellBytes(int FieldNo) const;
    /// The query's own statement, prepared on first use.
    sqlite3_stmt* Statement();
    void FreeStatement() override;
    /// Prepares `Sql` (the query's own SQL when empty); raises naming its problem.
    sqlite3_stmt* Prepare(unsigned Flags, const QString& Sql = {}) const;
    /// The number of rows the query gives: SQLite counts them without producing them
    /// when the SQL can be wrapped in a count, else every row is stepped through.
    int CountRows() const override;
    /// A second statement over the same SQL and parameters, for a pass of its own.
    sqlite3_stmt* PrepareCopy() const;
    bool StepCopy(sqlite3_stmt* Stmt) const;
    void BindParams(sqlite3_stmt* Stmt) const;
    /// Runs the statement from its start and steps to the first row.
    bool Execute();
    bool Step();
    void LoadRow();
    /// HasRow: FRow holds the statement's first row.
    void ReadFieldDefs(sqlite3_stmt* Stmt, TFieldDefs& Defs, bool HasRow);
    [[noreturn]] void RaiseSqliteError(const QString& What) const;

    TSqliteConnection* FConnection = nullptr;
    sqlite3_stmt* FStatement = nullptr;
    std::vector<TCell> FRow;
    std::string FRowBytes;
};

} // namespace kiv
