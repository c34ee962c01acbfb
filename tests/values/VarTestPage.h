#pragma once

#include "kiv/platform/classes/Control.h"
#include "kiv/values/KivVar.h"

#include <vector>

namespace kiv::test {

/// A report page as far as its variables see it: the member lists, the default
/// levels of its main bands (published, so that form files set them) and a data-source
/// manager that opens a closed dataset once per run and remembers what it opened.
class TVarTestPage : public TWinControl, public TKivVarContainer {
    KIV_PERSISTENT(TVarTestPage, TWinControl)
public:
    explicit TVarTestPage(TComponent* AOwner = nullptr);

    TKivLevel* ReportHeaderLevel() const { return FReportHeaderLevel; }
    void SetReportHeaderLevel(TKivLevel* Value) { SetReference(FReportHeaderLevel, Value); }
    TKivLevel* PageHeaderLevel() const { return FPageHeaderLevel; }
    void SetPageHeaderLevel(TKivLevel* Value) { SetReference(FPageHeaderLevel, Value); }
    TKivLevel* DetailLevel() const { return FDetailLevel; }
    void SetDetailLevel(TKivLevel* Value) { SetReference(FDetailLevel, Value); }

    TKivLevel* BandLevel(TKivLevelBand Band) const override;
    bool ActivateDataSource(TDataSource* DataSource) override;
    void VarChanged() override { ++VarChanges; }
    int PageCount() const override { return Pages; }
    QString ReportTitle() const override { return Title; }
    /// The dataset of Source.
    TDataSet* DataSet() const override;

    /// The data sources asked for, in order, and those whose dataset this page opened.
    std::vector<TDataSource*> Activated;
    std::vector<TDataSource*> Opened;
    int VarChanges = 0;
    int Pages = 0;
    QString Title;
    /// The page's data source, whose fields expressions read.
    TDataSource* Source = nullptr;

private:
    TKivLevel* FReportHeaderLevel = nullptr;
    TKivLevel* FPageHeaderLevel = nullptr;
    TKivLevel* FDetailLevel = nullptr;
};

/// A new level on `Page`, owned by `Owner`.
TKivLevel* NewLevel(TComponent& Owner, TVarTestPage& Page, bool IsHeader = false);

/// A new variable of class V on `Page` at `Level`, owned by `Owner`.
template <class V>
V* NewVar(TComponent& Owner, TVarTestPage& Page, TKivLevel* Level)
{
    auto* Var = new V(&Owner);
    Var->SetParent(&Page);
    Var->SetUpdateLevel(Level);
    return Var;
}

} // namespace kiv::test
