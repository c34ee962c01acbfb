/*
 * Keeps the tree of controls and lets colour and font flow down it. SetParent keeps both sides of
 * a link in step, the child's FParent and the container's FControls, and then makes the child
 * follow its new parent. A change in a container runs ColorChanged or FontChanged, which asks its
 * children to follow; a child that takes the new value runs the same hook, so the change descends
 * level by level and stops at a control that has its own.
 */
#include "kiv/platform/classes/Control.h"

#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/graphics/Font.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <algorithm>

namespace kiv {

KIV_PROPERTIES(TControl, P)
{
    // These setters go through the virtual SetBounds with the other three values unchanged, so an
    // override runs once for each of the four properties set.
    P.Integer("Left", &TControl::Left, &TControl::SetLeft).Range(MinCoordinate, MaxCoordinate);
    P.Integer("Top", &TControl::Top, &TControl::SetTop).Range(MinCoordinate, MaxCoordinate);
    P.Integer("Width", &TControl::Width, &TControl::SetWidth).Range(MinCoordinate, MaxCoordinate);
    P.Integer("Height", &TControl::Height, &TControl::SetHeight).Range(MinCoordinate, MaxCoordinate);
}

KIV_PROPERTIES(TWinControl, P) {}
KIV_PROPERTIES(TGraphicControl, P) {}
KIV_PROPERTIES(TCustomPanel, P) {}

KIV_PROPERTIES(TScrollBox, P)
{
    P.Enum("Align", &TScrollBox::Align, &TScrollBox::SetAlign, alNone);
    P.Color("Color", ColorIdents(), &TScrollBox::Color, &TScrollBox::SetColor).Stored(&TScrollBox::IsColorStored);
    P.Object("Font", &TScrollBox::Font).Stored(&TScrollBox::IsFontStored);
    P.Boolean("ParentColor", &TScrollBox::ParentColor, &TScrollBox::SetParentColor, true);
    P.Boolean("ParentFont", &TScrollBox::ParentFont, &TScrollBox::SetParentFont, true);
    P.Boolean("Visible", &TScrollBox::Visible, &TScrollBox::SetVisible, true);
}

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), FFont(std::make_unique<TFont>())
{
    FFont->SetOnChange([this](TObject*) { FontObjectChanged(); });
}

TControl::~TControl()
{
    // A parent destroyed earlier has already set FParent to null, so this never reaches into a
    // dead container.
    if (FParent)
        std::erase(FParent->FControls, this);
}

void TControl::SetParent(TWinControl* AParent)
{
    if (AParent == FParent)
        return;
    // Walks from the new parent up to the top before anything changes, so a refused move leaves
    // the tree as it was. A null parent skips the loop.
    for (const TControl* Up = AParent; Up; Up = Up->FParent)
        if (Up == this)
            throw EInvalidOperation(AParent == this ? QStringLiteral("A control cannot have itself as its parent")
                                                    : QStringLiteral("A control cannot be placed inside itself"));
    if (FParent)
        std::erase(FParent->FControls, this);
    FParent = AParent;
    if (!AParent)
        return;
    AParent->FControls.push_back(this);
    // Components of other owners do not hear of each other's removal otherwise.
    if (AParent->Owner() != Owner())
        FreeNotification(AParent);
    FollowParentColor();
    FollowParentFont();
}

TComponent* TControl::GetParentComponent() const
{
    return FParent;
}

void TControl::SetParentComponent(TComponent* AParent)
{
    // A null or non-container parent is ignored: the control stays where it is.
    if (auto* Container = dynamic_cast<TWinControl*>(AParent))
        SetParent(Container);
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
}

TRect TControl::BoundsRect() const
{
    // A control at 10, 20 sized 185 x 41 gives 10, 20, 195, 61.
    return TRect{FLeft, FTop, FLeft + FWidth, FTop + FHeight};
}

void TControl::SetVisible(bool Value)
{
    FVisible = Value;
}

void TControl::SetColor(TColor Value)
{
    if (Value == FColor)
        return;
    FColor = Value;
    FParentColor = false;
    ColorChanged();
}

void TControl::SetParentColor(bool Value)
{
    // Turning this off keeps the current colour; turning it on takes the parent's at once.
    FParentColor = Value;
    FollowParentColor();
}

void TControl::FollowParentColor()
{
    if (!FParentColor || !FParent || FParent->FColor == FColor)
        return;
    FColor = FParent->FColor;
    ColorChanged();
}

void TControl::SetFont(const TFont* Value)
{
    FFont->Assign(Value);
}

void TControl::SetParentFont(bool Value)
{
    FParentFont = Value;
    FollowParentFont();
}

void TControl::FollowParentFont()
{
    if (!FParentFont || !FParent)
        return;
    // Assigning the font can call FontObjectChanged, which would take the copy for the control's
    // own font and clear FParentFont. The flag must drop on an exception too, or later changes of
    // its own would not end the following.
    FFollowingParent = true;
    try {
        FFont->Assign(FParent->Font());
    } catch (...) {
        FFollowingParent = false;
        throw;
    }
    FFollowingParent = false;
}

void TControl::FontObjectChanged()
{
    if (!FFollowingParent)
        FParentFont = false;
    FontChanged();
}

void TControl::ColorChanged() {}
void TControl::FontChanged() {}

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl()
{
    // The children stay (their owner deletes them) but lose their parent. Their
    // own SetParent is not called: this object is half gone already.
    for (TControl* Child : FControls)
        Child->FParent = nullptr;
}

TControl* TWinControl::Controls(int Index) const
{
    if (Index < 0 || Index >= ControlCount())
        throw EListError(QStringLiteral("Control index out of bounds (%1)").arg(Index));
    return FControls[size_t(Index)];
}

void TWinControl::SetChildOrder(TControl* Control, int Order)
{
    auto It = std::find(FControls.begin(), FControls.end(), Control);
    if (It == FControls.end())
        return;
    FControls.erase(It);
    // Clamped after the removal: with A, B, C, moving A to 5 leaves two children, gives index 2
    // and yields B, C, A.
    const auto Index = std::clamp<qsizetype>(Order, 0, qsizetype(FControls.size()));
    FControls.insert(FControls.begin() + Index, Control);
}

void TWinControl::GetChildren(const TGetChildProc& Proc, const TComponent* Root) const
{
    TControl::GetChildren(Proc, Root);
    for (TControl* Child : FControls)
        if (Child->Owner() == Root)
            Proc(Child);
}

void TWinControl::ColorChanged()
{
    TControl::ColorChanged();
    // A child's ColorChanged may run inside this loop, so an override must not add or remove
    // children of this container there.
    for (TControl* Child : FControls)
        Child->FollowParentColor();
}

void TWinControl::FontChanged()
{
    TControl::FontChanged();
    for (TControl* Child : FControls)
        Child->FollowParentFont();
}

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) {}

TCustomPanel::TCustomPanel(TComponent* AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 185, 41);
    // Differs from the initial clWindow, so this also ends ParentColor and the panel keeps its
    // face colour inside any parent.
    SetColor(clBtnFace);
}

TScrollBox::TScrollBox(TComponent* AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 185, 41);
}

} // namespace kiv
