#pragma once

#include "platform/db/DataLink.h"
#include "platform/db/DataSet.h"

#include <QByteArrayView>
#include <QMap>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <string>
#include <vector>

struct sqlite3_stmt;

namespace kiv {

class TSqliteConnection;
class TDataSource;

/// A read-only query over a TSqliteConnection: a forward cursor that streams the rows
/// of one SELECT statement.
///
/// Parameters are written :NAME (also @NAME and $NAME) and always bound, never put
/// into the text. A value comes from the master dataset's current field NAME when a
/// DataSource is set (the query then runs again whenever the master moves), else from
/// SetParamValue. The statement is prepared once and reused every time the query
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
class TSqliteQuery : public TDataSet {
    KIV_PERSISTENT(TSqliteQuery, TDataSet)
public:
    explicit TSqliteQuery(TComponent* AOwner = nullptr);
    ~TSqliteQuery() override;

    TSqliteConnection* Connection() const { return FConnection; }
    void SetConnection(TSqliteConnection* Value);
    const QStringList& SQL() const { return FSQL; }
    /// Closes the query when the text changes.
    void SetSQL(const QStringList& Value);
    /// The master whose current record gives the parameter values.
    TDataSource* DataSource() const { return FMasterLink.DataSource(); }
    void SetDataSource(TDataSource* Value);

    /// The value of parameter Name (without its ':') when the master has no field of
    /// that name; takes effect when the query runs next.
    void SetParamValue(const QString& Name, const QVariant& Value);
    /// The names of the SQL's parameters (without ':'), each once, in the order they
    /// first appear. Prepares the statement, which opens the connection.
    QStringList ParamNames();

    /// Counting runs the statement once more to its end.
    bool IsRecordCountCheap() const override { return false; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

    bool InternalOpen() override;
    void InternalClose() override;
    bool InternalFirst() override;
    bool InternalNext() override;
    int InternalRecordCount() override;
    void InternalInitFieldDefs() override;

    TFieldStorage FieldStorage(int FieldNo) const override;
    qint64 FieldInteger(int FieldNo) const override;
    double FieldFloat(int FieldNo) const override;
    QString FieldText(int FieldNo) const override;
    QByteArray FieldBytes(int FieldNo) const override;
    std::optional<TDateTime> FieldTextDateTime(int FieldNo) const override;

private:
    friend class TSqliteConnection;

    /// Hears the master dataset and runs the query again when it moves.
    class TMasterLink : public TDataLink {
    public:
        explicit TMasterLink(TSqliteQuery& Query) : FQuery(Query) {}

    protected:
        void ActiveChanged() override;
        /// Reached for every move and change of the master.
        void RecordChanged(TField* Field) override;

    private:
        TSqliteQuery& FQuery;
    };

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
    void FreeStatement();
    /// Prepares `Sql` (the query's own SQL when empty); raises naming its problem.
    sqlite3_stmt* Prepare(unsigned Flags, const QString& Sql = {}) const;
    /// The number of rows the query gives: SQLite counts them without producing them
    /// when the SQL can be wrapped in a count, else every row is stepped through.
    int CountRows() const;
    /// A second statement over the same SQL and parameters, for a pass of its own.
    sqlite3_stmt* PrepareCopy() const;
    bool StepCopy(sqlite3_stmt* Stmt) const;
    void BindParams(sqlite3_stmt* Stmt) const;
    QVariant ParamValue(const QString& Name) const;
    /// Runs the statement from its start and steps to the first row.
    bool Execute();
    bool Step();
    void LoadRow();
    /// HasRow: FRow holds the statement's first row.
    void ReadFieldDefs(sqlite3_stmt* Stmt, TFieldDefs& Defs, bool HasRow);
    void MasterChanged();
    [[noreturn]] void RaiseSqliteError(const QString& What) const;
    QString SQLText() const { return FSQL.join(QLatin1Char('\n')); }

    TSqliteConnection* FConnection = nullptr;
    QStringList FSQL;
    TMasterLink FMasterLink{*this};
    QMap<QString, QVariant> FParamValues;
    sqlite3_stmt* FStatement = nullptr;
    std::vector<TCell> FRow;
    std::string FRowBytes;
    bool FAtFirstRow = false;
    bool FRunningForMaster = false;
    int FRecordCount = -1;
};

} // namespace kiv
