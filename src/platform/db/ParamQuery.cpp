/*
 * Keeps what SQL queries share apart from running the statement: the text, the parameter values
 * and the tie to a master dataset. A master event reaches MasterChanged through the link, which
 * calls Rerun and passes its answer on to the dataset. ParamValue settles a parameter's value when
 * a derived class binds it. FAtFirstRow and FRecordCount describe the current run, so a derived
 * class has to call RunStarted and RunEnded around it.
 */
#include "kiv/platform/db/ParamQuery.h"

#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/db/DataSource.h"
#include "kiv/platform/db/Field.h"
#include "kiv/platform/rtl/Exceptions.h"

namespace kiv {

void TParamQuery::TMasterLink::ActiveChanged()
{
    if (Active())
        FQuery.MasterChanged();
}

void TParamQuery::TMasterLink::RecordChanged(TField* /*Field*/)
{
    FQuery.MasterChanged();
}

// DataSource is published by each query class, after its own properties.
KIV_PROPERTIES(TParamQuery, P) {}

TParamQuery::TParamQuery(TComponent* AOwner) : TDataSet(AOwner) {}

TParamQuery::~TParamQuery()
{
    FMasterLink.SetDataSource(nullptr);
}

void TParamQuery::SetSQL(const QStringList& Value)
{
    if (Value == FSQL)
        return;
    // The old statement goes before FSQL changes, and SQLChanged comes last so that an override
    // reads the new text.
    Close();
    FreeStatement();
    FSQL = Value;
    SQLChanged();
}

bool TParamQuery::InternalFirst()
{
    if (FAtFirstRow)
        return !IsEmpty();
    return Rerun();
}

bool TParamQuery::InternalNext()
{
    FAtFirstRow = false;
    return NextRow();
}

int TParamQuery::InternalRecordCount()
{
    // -1 stands for not counted yet; 0 is a valid count and is kept for the rest of the run.
    if (FRecordCount < 0)
        FRecordCount = CountRows();
    return FRecordCount;
}

void TParamQuery::SetDataSource(TDataSource* Value)
{
    if (Value && Value->DataSet() == this)
        throw EDatabaseError(
            QStringLiteral("%1: a query cannot be its own master").arg(DisplayName()));
    if (TDataSource* old = FMasterLink.DataSource())
        RemoveFreeNotification(old);
    FMasterLink.SetDataSource(Value);
    if (Value)
        FreeNotification(Value);
}

void TParamQuery::SetParamValue(const QString& Name, const QVariant& Value)
{
    // Upper-case keys make :Id and :ID share one value.
    FParamValues.insert(Name.toUpper(), Value);
}

QVariant TParamQuery::ParamValue(const QString& Name) const
{
    // An active master's field wins over a value set under the same name.
    if (FMasterLink.Active())
        if (const TField* field = FMasterLink.DataSet()->FindField(Name))
            return MasterFieldValue(*field);
    const auto given = FParamValues.constFind(Name.toUpper());
    if (given != FParamValues.constEnd())
        return *given;
    if (FMasterLink.DataSource() && !FMasterLink.Active())
        return {}; // a master that is closed has no record: no detail rows
    if (FMasterLink.DataSet())
        throw EDatabaseError(QStringLiteral("%1: no value for parameter :%2 (the master %3 has "
                                            "no field of that name)")
                                 .arg(DisplayName(), Name, FMasterLink.DataSet()->Name()));
    throw EDatabaseError(
        QStringLiteral("%1: no value for parameter :%2").arg(DisplayName(), Name));
}

void TParamQuery::MasterChanged()
{
    // Queries that are each other's masters would run each other again without end.
    if (!Active() || FRunningForMaster)
        return;
    FRunningForMaster = true;
    try {
        DataSetChangedAt(Rerun());
    } catch (...) {
        // Without this reset a failed run would leave the query ignoring its master from then on.
        FRunningForMaster = false;
        throw;
    }
    FRunningForMaster = false;
}

} // namespace kiv
