#include "kiv/engine/ZelDS.h"

#include "kiv/platform/db/DataSet.h"
#include "kiv/platform/db/DataSource.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <algorithm>

namespace kiv {

TZelDataSource::TZelDataSource(TDataSource* DS) : FDataSource(DS) {}

TZelDataSource::~TZelDataSource()
{
    try {
        CloseSource();
    } catch (const Exception&) {
        // A dataset that fails to close in a destructor has nobody to tell.
    }
}

bool TZelDataSource::OpenSource()
{
    TDataSet* const DataSet = FDataSource ? FDataSource->DataSet() : nullptr;
    if (!DataSet)
        return false;
    if (DataSet->Active())
        return true;
    try {
        DataSet->Open();
    } catch (...) {
        // The manager does not try this source again during the run.
        FUnableToActivate = true;
        throw;
    }
    FCloseDataSource = DataSet->Active();
    FUnableToActivate = !DataSet->Active();
    return DataSet->Active();
}

void TZelDataSource::CloseSource()
{
    TDataSet* const DataSet = FDataSource ? FDataSource->DataSet() : nullptr;
    if (FCloseDataSource && DataSet && DataSet->Active()) {
        FCloseDataSource = false;
        DataSet->Close();
    }
    FCloseDataSource = false;
    FUnableToActivate = false;
}

TZelDataSourceManager::TZelDataSourceManager() = default;

TZelDataSourceManager::~TZelDataSourceManager() = default;

bool TZelDataSourceManager::ActivateDataSource(TDataSource* DS)
{
    if (!DS)
        return false;
    for (const auto& Entry : FDSList)
        if (Entry->DataSource() == DS)
            return DS->DataSet() && DS->DataSet()->Active();
    FDSList.push_back(std::make_unique<TZelDataSource>(DS));
    return FDSList.back()->OpenSource();
}

void TZelDataSourceManager::CloseDataSources()
{
    // Every entry closes its dataset as it goes; the list is empty even when one fails.
    auto List = std::move(FDSList);
    FDSList.clear();
    for (auto& Entry : List)
        Entry->CloseSource();
}

void TZelDataSourceManager::Forget(const TComponent* DS)
{
    for (auto& Entry : FDSList)
        if (static_cast<const TComponent*>(Entry->DataSource()) == DS)
            Entry->FDataSource = nullptr; // going away: closing must not touch it
    std::erase_if(FDSList, [](const auto& Entry) { return !Entry->DataSource(); });
}

} // namespace kiv
