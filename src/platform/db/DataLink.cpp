/*
 * Connects a receiver to a data source and turns the dataset's events into virtual hooks. The link
 * caches whether its source is active; only a change of that state calls ActiveChanged, and the
 * other events are dropped while it is inactive. The field link adds a field pointer, looked up
 * again by name at each such change.
 */
#include "kiv/platform/db/DataLink.h"

#include "kiv/platform/db/DataSet.h"
#include "kiv/platform/db/DataSource.h"

namespace kiv {

TDataLink::~TDataLink()
{
    if (FDataSource)
        FDataSource->RemoveDataLink(this);
}

void TDataLink::SetDataSource(TDataSource* Value)
{
    if (Value == FDataSource)
        return;
    if (FDataSource)
        FDataSource->RemoveDataLink(this);
    FDataSource = Value;
    if (FDataSource)
        FDataSource->AddDataLink(this);
    UpdateState();
}

TDataSet* TDataLink::DataSet() const
{
    return FDataSource ? FDataSource->DataSet() : nullptr;
}

void TDataLink::DataSetScrolled(int /*Distance*/)
{
    DataSetChanged();
}

void TDataLink::RecordChanged(TField* /*Field*/) {}

void TDataLink::UpdateState()
{
    const bool active = FDataSource && FDataSource->IsLinkedActive();
    if (active == FActive)
        return;
    // Stored before the hook runs, because overrides such as TFieldDataLink::UpdateField ask
    // Active().
    FActive = active;
    ActiveChanged();
}

void TDataLink::DataEvent(TDataEvent Event, TField* Field)
{
    switch (Event) {
    case deUpdateState:
        UpdateState();
        break;
    case deDataSetChange:
        if (FActive)
            DataSetChanged();
        break;
    case deDataSetScroll:
        // The distance is 1 because TDataSet::Next, which sends this event, moves one record at a
        // time.
        if (FActive)
            DataSetScrolled(1);
        break;
    case deRecordChange:
        if (FActive)
            RecordChanged(Field);
        break;
    }
}

void TFieldDataLink::SetFieldName(const QString& Value)
{
    if (Value == FFieldName)
        return;
    FFieldName = Value;
    UpdateField();
}

void TFieldDataLink::ActiveChanged()
{
    UpdateField();
    if (OnActiveChange)
        OnActiveChange(this);
}

void TFieldDataLink::RecordChanged(TField* Field)
{
    if ((!Field || Field == FField) && OnDataChange)
        OnDataChange(this);
}

void TFieldDataLink::UpdateField()
{
    // The dataset owns the field and frees it on closing, so the pointer must be looked up again
    // or cleared whenever the active state changes.
    FField = Active() && !FFieldName.isEmpty() ? DataSet()->FindField(FFieldName) : nullptr;
}

} // namespace kiv
