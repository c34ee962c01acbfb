#pragma once

#include <memory>
#include <vector>

namespace kiv {

class TComponent;
class TDataSource;

/// One data source the engine was asked to activate during a run, and whether the
/// engine opened its dataset (and so closes it again).
class TZelDataSource {
public:
    explicit TZelDataSource(TDataSource* DS);
    /// Closes the dataset when the engine opened it.
    ~TZelDataSource();
    TZelDataSource(const TZelDataSource&) = delete;
    TZelDataSource& operator=(const TZelDataSource&) = delete;

    TDataSource* DataSource() const { return FDataSource; }
    /// The engine opened the dataset and must close it.
    bool CloseDataSource() const { return FCloseDataSource; }
    /// Opening the dataset failed.
    bool UnableToActivate() const { return FUnableToActivate; }

    /// Opens the dataset when it is not open. False without a dataset; the error of a
    /// dataset that fails to open is raised (and the source is not tried again during
    /// the run).
    bool OpenSource();
    /// Closes the dataset when the engine opened it.
    void CloseSource();

private:
    friend class TZelDataSourceManager;
    TDataSource* FDataSource;
    bool FCloseDataSource = false;
    bool FUnableToActivate = false;
};

/// The data sources the engine opened during a run, so that it opens each only once
/// (a dataset that failed to open is not tried again) and closes only what it opened.
class TZelDataSourceManager {
public:
    TZelDataSourceManager();
    ~TZelDataSourceManager();
    TZelDataSourceManager(const TZelDataSourceManager&) = delete;
    TZelDataSourceManager& operator=(const TZelDataSourceManager&) = delete;

    /// Opens the dataset of `DS` on the first call for it; later calls answer whether
    /// it is open, without trying again. False for no data source.
    bool ActivateDataSource(TDataSource* DS);
    /// Closes what the engine opened and forgets every data source.
    void CloseDataSources();
    /// The engine forgets `DS` without touching it: it is being destroyed (and may be
    /// half destroyed already, so only its address is compared).
    void Forget(const TComponent* DS);

    const std::vector<std::unique_ptr<TZelDataSource>>& DSList() const { return FDSList; }

private:
    std::vector<std::unique_ptr<TZelDataSource>> FDSList;
};

} // namespace kiv
