#include "kiv/engine/KivBandControl.h"

#include "kiv/engine/KivRep.h"
#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/rtl/Exceptions.h"

namespace kiv {

KIV_PROPERTIES(TKivBandControl, P) {}

TKivBandControl::TKivBandControl(TComponent* AOwner) : TGraphicControl(AOwner) {}

TKivBandControl::~TKivBandControl() = default;

void TKivBandControl::SetParent(TWinControl* AParent)
{
    if (AParent == Parent())
        return;
    auto* const NewBand = dynamic_cast<TKivBand*>(AParent);
    // Still the silent refusal, but one that tells a form file's author what is wrong.
    if (AParent && !NewBand)
        throw EAbort(QStringLiteral("%1: labels belong on bands, not on %2 (%3)")
                         .arg(Name().isEmpty() ? ClassName() : Name(),
                              AParent->Name().isEmpty() ? QStringLiteral("a parent") : AParent->Name(),
                              AParent->ClassName()));
    TGraphicControl::SetParent(AParent);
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
