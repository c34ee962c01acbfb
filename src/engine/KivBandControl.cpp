/*
 * Ties a printable control to its band: SetParent moves it between the bands' label lists, and
 * Notification drops the link when the band goes.
 */
#include "engine/KivBandControl.h"

#include "engine/KivRep.h"
#include "platform/classes/PropertyTable.h"
#include "platform/rtl/Exceptions.h"

namespace kiv {

KIV_PROPERTIES(TKivBandControl, P) {}

TKivBandControl::TKivBandControl(TComponent* AOwner) : TGraphicControl(AOwner) {}

TKivBandControl::~TKivBandControl() = default;

void TKivBandControl::SetParent(TWinControl* AParent)
{
    if (AParent == Parent())
        return;
    auto* const NewBand = dynamic_cast<TKivBand*>(AParent);
    // Raises before any state changes, so a rejected parent leaves the old link intact.
    if (AParent && !NewBand)
        Abort();
    TGraphicControl::SetParent(AParent);
    // FBand still names the old band here, whatever Parent() now answers.
    if (FBand)
        FBand->RemoveLabel(this);
    FBand = NewBand;
    if (FBand) {
        // The band must hear of the control's deletion whoever owns the two.
        FreeNotification(FBand);
        FBand->InsertLabel(this);
    }
}

TKivPage* TKivBandControl::Page() const
{
    return FBand ? FBand->Page() : nullptr;
}

bool TKivBandControl::UsesVariable(const TKivVar*) const
{
    return false;
}

void TKivBandControl::Notification(TComponent* AComponent, TOperation Operation)
{
    TGraphicControl::Notification(AComponent, Operation);
    // Without this, Page() would follow a pointer to a deleted band.
    if (Operation == opRemove && AComponent == FBand)
        FBand = nullptr;
}

} // namespace kiv
