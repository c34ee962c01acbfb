#pragma once

#include "kiv/platform/db/ParamQuery.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

class QSqlQuery;

namespace kiv {

class TSqlConnection;

/// A read-only query over a TSqlConnection: a forward cursor over the rows of one
/// SELECT statement, run through Qt's SQL driver.
///
/// Parameters are written :NAME (see TParamQuery for where their values come from);
/// a ':' inside quotes, or doubled as in PostgreSQL's '::' casts, starts none. The
/// statement is prepared once and run again for every new master record. Each query
/// reads through a database session of its own, and counting opens one more.
///
/// Field types follow the type the driver reports for each column: Booleans
/// ftBoolean, integers ftInteger (64-bit ones ftLargeint), floating point ftFloat,
/// dates ftDate, times ftTime, moments ftDateTime, bytes ftBlob, text ftString. A
/// column the driver gives no type for takes its type from its first value, as in
/// TSqliteQuery.
class TSqlQuery : public TParamQuery {
    KIV_PERSISTENT(TSqlQuery, TParamQuery)
public:
    explicit TSqlQuery(TComponent* AOwner = nullptr);
    ~TSqlQuery() override;

    TSqlConnection* Connection() const { return FConnection; }
    void SetConnection(TSqlConnection* Value);

    /// Reads the SQL text only; opens nothing.
    QStringList ParamNames() override { return FParamNames; }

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

    QVariant MasterFieldValue(const TField& Field) const override;
    bool Rerun() override { return Execute(); }
    bool NextRow() override { return Step(); }
    /// Finds the parameter names of the new text.
    void SQLChanged() override;

private:
    friend class TSqlConnection;

    /// The query's own statement, prepared on first use.
    QSqlQuery& Statement();
    void FreeStatement() override;
    /// A statement over Sql, prepared and with the parameters bound; raises naming
    /// the problem.
    std::unique_ptr<QSqlQuery> Prepare(const QSqlDatabase& Session, const QString& Sql) const;
    void BindParams(QSqlQuery& Query) const;
    /// Runs the statement from its start and steps to the first row.
    bool Execute();
    bool Step();
    void ReadFieldDefs();
    /// The number of rows: the server counts them when the SQL can be wrapped in a
    /// count, else every row is stepped through.
    int CountRows() const override;
    [[noreturn]] void RaiseError(const QString& What, const QSqlQuery& Query) const;

    TSqlConnection* FConnection = nullptr;
    QStringList FParamNames;
    /// The session the statement reads through (see TSqlConnection::OpenSession).
    QSqlDatabase FSession;
    std::unique_ptr<QSqlQuery> FStatement;
    /// The current row, copied out so that it stays readable after the last step.
    std::vector<QVariant> FRow;
};

} // namespace kiv
