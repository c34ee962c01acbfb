/*
 * Ties a guide to a page, an update level and a data source, and lets go of the page and level
 * when they are deleted. SetParent moves the guide between the pages' lists. When a set update
 * level is cleared or deleted, the page's detail level takes its place through FallbackLevel,
 * which both SetUpdateLevel and Notification use.
 */
#include "kiv/engine/KivDSGuide.h"

#include "kiv/engine/KivRep.h"
#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/db/DataSource.h"
#include "kiv/platform/rtl/Exceptions.h"

namespace kiv {

KIV_PROPERTIES(TKivDSGuide, P)
{
    P.Boolean("CreateVariables", &TKivDSGuide::CreateVariables, &TKivDSGuide::SetCreateVariables);
    P.Component("UpdateLevel", &TKivDSGuide::UpdateLevel, &TKivDSGuide::SetUpdateLevel);
    P.Component("DataSource", &TKivDSGuide::DataSource, &TKivDSGuide::SetDataSource);
}

TKivDSGuide::TKivDSGuide(TComponent* AOwner) : TControl(AOwner)
{
    TControl::SetVisible(false);
}

TKivDSGuide::~TKivDSGuide() = default;

void TKivDSGuide::SetParent(TWinControl* AParent)
{
    KivSetGrouppageParent(this, AParent, FPage, &TKivPage::RemoveDataSourceGuide, &TKivPage::InsertDataSourceGuide);
}

TKivLevel* TKivDSGuide::FallbackLevel() const
{
    // A page in destruction is not asked for its level, so the guide then ends up without one.
    if (!FPage || FPage->ComponentState().Contains(csDestroying))
        return nullptr;
    return FPage->BandLevel(lbDetail);
}

void TKivDSGuide::SetUpdateLevel(TKivLevel* Value)
{
    if (Value == FUpdateLevel)
        return;
    SetReference(FUpdateLevel, Value ? Value : FallbackLevel());
}

void TKivDSGuide::SetDataSource(TDataSource* Value)
{
    FDataLink.SetDataSource(Value);
    if (Value)
        FreeNotification(Value);
}

void TKivDSGuide::Notification(TComponent* AComponent, TOperation Operation)
{
    // The level is taken off before the base clears references through the setter,
    // which would fall back to a detail level that may be the one going away.
    const bool LevelGoes = Operation == opRemove && AComponent == FUpdateLevel;
    if (LevelGoes)
        FUpdateLevel = nullptr;
    TControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FPage)
        FPage = nullptr;
    // The level going away may itself be the page's detail level; the guide then keeps nullptr
    // instead of taking up the departing component again.
    if (LevelGoes)
        if (TKivLevel* const Detail = FallbackLevel(); Detail && Detail != AComponent)
            SetReference(FUpdateLevel, Detail);
}

} // namespace kiv
