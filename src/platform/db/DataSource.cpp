#include "platform/db/DataSource.h"

#include "platform/db/DataLink.h"
#include "platform/db/DataSet.h"

#include "platform/classes/PropertyTable.h"

#include <algorithm>

namespace kiv {

KIV_PROPERTIES(TDataSource, P)
{
    P.Component("DataSet", &TDataSource::DataSet, &TDataSource::SetDataSet);
    P.Boolean("Enabled", &TDataSource::Enabled, &TDataSource::SetEnabled, true);
}

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

TDataSource::~TDataSource()
{
    SetDataSet(nullptr);
    while (!FDataLinks.empty())
        FDataLinks.back()->SetDataSource(nullptr);
}

void TDataSource::SetDataSet(TDataSet* Value)
{
    if (Value == FDataSet)
        return;
    if (FDataSet) {
        std::erase(FDataSet->FDataSources, this);
        RemoveFreeNotification(FDataSet);
    }
    FDataSet = Value;
    if (FDataSet) {
        FDataSet->FDataSources.push_back(this);
        FreeNotification(FDataSet);
    }
    UpdateLinkStates();
}

void TDataSource::SetEnabled(bool Value)
{
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    UpdateLinkStates();
}

bool TDataSource::IsLinkedActive() const
{
    return FEnabled && FDataSet && FDataSet->Active();
}

void TDataSource::AddDataLink(TDataLink* Link)
{
    FDataLinks.push_back(Link);
}

void TDataSource::RemoveDataLink(TDataLink* Link)
{
    std::erase(FDataLinks, Link);
    Link->FDataSource = nullptr;
    Link->UpdateState();
}

void TDataSource::UpdateLinkStates()
{
    DataEvent(deUpdateState, nullptr);
}

void TDataSource::DataEvent(TDataEvent Event, TField* Field)
{
    // A link's hook may attach or detach links: walk a copy, skipping links gone.
    const std::vector<TDataLink*> links = FDataLinks;
    for (TDataLink* link : links)
        if (std::find(FDataLinks.begin(), FDataLinks.end(), link) != FDataLinks.end())
            link->DataEvent(Event, Field);
}

} // namespace kiv
