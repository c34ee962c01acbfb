#pragma once

#include "kiv/platform/db/DataLink.h"
#include "kiv/platform/db/DataSet.h"

#include <QMap>
#include <QStringList>
#include <QVariant>

namespace kiv {

class TDataSource;

/// What the read-only SQL queries share: parameters written :NAME, always bound and
/// never put into the text, and master-detail through DataSource.
///
/// A parameter's value comes from the master dataset's current field NAME when a
/// DataSource is set (the query then runs again whenever the master moves), else from
/// SetParamValue.
class TParamQuery : public TDataSet {
    KIV_PERSISTENT(TParamQuery, TDataSet)
public:
    explicit TParamQuery(TComponent* AOwner = nullptr);
    ~TParamQuery() override;

    const QStringList& SQL() const { return FSQL; }
    /// Closes the query and frees its statement when the text changes.
    void SetSQL(const QStringList& Value);

    /// The master whose current record gives the parameter values.
    TDataSource* DataSource() const { return FMasterLink.DataSource(); }
    void SetDataSource(TDataSource* Value);

    /// The value of parameter Name (without its ':') when the master has no field of
    /// that name; takes effect when the query runs next.
    void SetParamValue(const QString& Name, const QVariant& Value);
    /// The names of the SQL's parameters (without ':'), each once, in the order they
    /// first appear. May open the connection.
    virtual QStringList ParamNames() = 0;

    /// Counting runs the query once more.
    bool IsRecordCountCheap() const override { return false; }

protected:
    QString SQLText() const { return FSQL.join(QLatin1Char('\n')); }
    /// Frees the prepared statement, which the SQL or the connection no longer fit.
    virtual void FreeStatement() = 0;
    /// Called after SetSQL changed the text.
    virtual void SQLChanged() {}
    /// For the SetConnection of a query: unless Value is the connection already, closes
    /// the query, frees its statement and moves the free notification from the old
    /// connection to Value.
    template <class TConnection>
    void ReplaceConnection(TConnection*& Connection, TConnection* Value)
    {
        if (Value == Connection)
            return;
        Close();
        FreeStatement();
        if (Connection)
            RemoveFreeNotification(Connection);
        Connection = Value;
        if (Connection)
            FreeNotification(Connection);
    }
    /// A run of the statement begins: the cursor is on its first row, the count is
    /// not known.
    void RunStarted()
    {
        FAtFirstRow = true;
        FRecordCount = -1;
    }
    /// The query closed.
    void RunEnded()
    {
        FAtFirstRow = false;
        FRecordCount = -1;
    }
    /// Steps to the next row of the run; false at its end.
    virtual bool NextRow() = 0;
    /// The number of rows the query gives now, found without moving the cursor.
    virtual int CountRows() const = 0;

    /// Right after a run began the cursor is on the first row; later the query runs
    /// again (a forward cursor).
    bool InternalFirst() final;
    bool InternalNext() final;
    /// Counted once per run.
    int InternalRecordCount() final;

    /// The value parameter Name is bound to: the master's field (in the form
    /// MasterFieldValue gives), else the value set, else null while a master is set
    /// but closed. Raises EDatabaseError when there is none.
    QVariant ParamValue(const QString& Name) const;
    /// A master field's current value in the form the database binds it.
    virtual QVariant MasterFieldValue(const TField& Field) const = 0;
    /// Runs the query again for a new master record and positions on its first row;
    /// answers whether there is one.
    virtual bool Rerun() = 0;

private:
    /// Hears the master dataset and runs the query again when it moves.
    class TMasterLink : public TDataLink {
    public:
        explicit TMasterLink(TParamQuery& Query) : FQuery(Query) {}

    protected:
        void ActiveChanged() override;
        /// Reached for every move and change of the master.
        void RecordChanged(TField* Field) override;

    private:
        TParamQuery& FQuery;
    };

    void MasterChanged();

    QStringList FSQL;
    TMasterLink FMasterLink{*this};
    QMap<QString, QVariant> FParamValues;
    bool FRunningForMaster = false;
    bool FAtFirstRow = false;
    int FRecordCount = -1;
};

} // namespace kiv
