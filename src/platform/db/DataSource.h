#pragma once

#include "kiv/platform/classes/Component.h"
#include "kiv/platform/db/DataLink.h"

#include <vector>

namespace kiv {

class TDataSet;

/// Connects data links (report variables, detail queries, bands) to a dataset. The
/// links hear of the dataset's opening, closing and moves while the source is Enabled.
/// A dataset that is destroyed detaches itself from its sources.
class TDataSource : public TComponent {
    KIV_PERSISTENT(TDataSource, TComponent)
public:
    explicit TDataSource(TComponent* AOwner = nullptr);
    ~TDataSource() override;

    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* Value);
    /// A disabled source tells its links that the dataset is inactive.
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);

    /// True when the source is enabled and its dataset is open.
    bool IsLinkedActive() const;

private:
    friend class TDataSet;
    friend class TDataLink;
    void AddDataLink(TDataLink* Link);
    void RemoveDataLink(TDataLink* Link);
    void UpdateLinkStates();
    void DataEvent(TDataEvent Event, TField* Field);

    TDataSet* FDataSet = nullptr;
    bool FEnabled = true;
    std::vector<TDataLink*> FDataLinks;
    /// Counts the changes of FDataLinks, so that DataEvent sees when a hook made one.
    quint64 FLinksVersion = 0;
};

} // namespace kiv
