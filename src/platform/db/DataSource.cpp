#include "kiv/platform/db/DataSource.h"

#include "kiv/platform/db/DataLink.h"
#include "kiv/platform/db/DataSet.h"

#include "kiv/platform/classes/PropertyTable.h"

#include <QVarLengthArray>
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
        // The links leave the old dataset first, even when the new one is open as
        // well: a field link drops the field it found there.
        FDataSet = nullptr;
        UpdateLinkStates();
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
    ++FLinksVersion;
}

void TDataSource::RemoveDataLink(TDataLink* Link)
{
    std::erase(FDataLinks, Link);
    ++FLinksVersion;
    Link->FDataSource = nullptr;
    Link->UpdateState();
}

void TDataSource::UpdateLinkStates()
{
    DataEvent(deUpdateState, nullptr);
}

void TDataSource::DataEvent(TDataEvent Event, TField* Field)
{
    // A link's hook may attach or detach links: walk a copy, skipping links gone (which
    // only needs a look while the list is changing). The copy lies on the stack; this
    // runs for every move of the cursor.
    QVarLengthArray<TDataLink*, 16> links;
    links.append(FDataLinks.data(), qsizetype(FDataLinks.size()));
    const quint64 version = FLinksVersion;
    for (TDataLink* link : links)
        if (FLinksVersion == version || std::find(FDataLinks.begin(), FDataLinks.end(), link) != FDataLinks.end())
            link->DataEvent(Event, Field);
}

} // namespace kiv
