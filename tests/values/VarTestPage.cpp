/*
 * Gives report variables under test a page that supplies band levels and opens datasets on demand.
 * Levels come in through the published properties or their setters, and BandLevel hands them out.
 * ActivateDataSource logs requests in Activated, which also decides whether a dataset may still be
 * opened.
 */
#include "VarTestPage.h"

#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/db/DataSet.h"
#include "kiv/platform/db/DataSource.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <algorithm>

namespace kiv::test {

KIV_PROPERTIES(TVarTestPage, P)
{
    P.Component("ReportHeaderLevel", &TVarTestPage::ReportHeaderLevel, &TVarTestPage::SetReportHeaderLevel);
    P.Component("PageHeaderLevel", &TVarTestPage::PageHeaderLevel, &TVarTestPage::SetPageHeaderLevel);
    P.Component("DetailLevel", &TVarTestPage::DetailLevel, &TVarTestPage::SetDetailLevel);
}

TVarTestPage::TVarTestPage(TComponent* AOwner) : TWinControl(AOwner) {}

TDataSet* TVarTestPage::DataSet() const
{
    return Source ? Source->DataSet() : nullptr;
}

TKivLevel* TVarTestPage::BandLevel(TKivLevelBand Band) const
{
    switch (Band) {
    case lbReportHeader:
        return FReportHeaderLevel;
    case lbPageHeader:
        return FPageHeaderLevel;
    case lbDetail:
        return FDetailLevel;
    }
    // Bands other than these three have no default level.
    return nullptr;
}

bool TVarTestPage::ActivateDataSource(TDataSource* DataSource)
{
    if (!DataSource)
        return false;
    // Looked up before the push below, or each source would find itself and no dataset would be
    // opened.
    const bool Known = std::find(Activated.begin(), Activated.end(), DataSource) != Activated.end();
    Activated.push_back(DataSource);
    TDataSet* DataSet = DataSource->DataSet();
    if (!DataSet)
        return false;
    // A repeat request only reports the state: after a failed open, a second call adds another
    // entry to Activated but does not retry.
    if (Known || DataSet->Active())
        return DataSet->Active();
    try {
        DataSet->Open();
    } catch (const Exception&) {
        return false;
    }
    Opened.push_back(DataSource);
    return DataSet->Active();
}

TKivLevel* NewLevel(TComponent& Owner, TVarTestPage& Page, bool IsHeader)
{
    auto* Level = new TKivLevel(&Owner);
    Level->SetParent(&Page);
    Level->SetIsHeader(IsHeader);
    return Level;
}

} // namespace kiv::test
