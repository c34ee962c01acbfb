#pragma once

#include "kiv/platform/classes/Component.h"
#include "kiv/platform/rtl/EnumInfo.h"
#include "kiv/platform/graphics/Color.h"
#include "kiv/platform/graphics/Geometry.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace kiv {

class TFont;
class TWinControl;

/// Where a control sits in its parent; stored, not laid out here.
KIV_ENUM(TAlign, std::uint8_t, alNone, alTop, alBottom, alLeft, alRight, alClient);

/// A control as data: bounds, visibility, alignment, colour, font, caption, hint.
/// There is no widget behind it.
///
/// Parent is the visual container; it does not own the control (the Owner does). A
/// control set to follow its parent (ParentColor, ParentFont) takes the parent's
/// colour or font now and whenever the parent's changes; setting its own colour or
/// font ends that.
///
/// SetParent is virtual: a subclass may refuse a parent by raising EAbort before it
/// calls the base (the tree stays as it was), and keeps its container's typed lists in
/// step there. When a parent goes away its children are left without parent; when a
/// control goes away its parent forgets it. Both hear of it through Notification, the
/// place to clear other pointers.
class TControl : public TComponent {
    KIV_PERSISTENT(TControl, TComponent)
public:
    explicit TControl(TComponent* AOwner = nullptr);
    ~TControl() override;

    TWinControl* Parent() const { return FParent; }
    /// Moves the control into `AParent` (nullptr: out of any). Raises
    /// EInvalidOperation when `AParent` is the control or lies inside it.
    virtual void SetParent(TWinControl* AParent);
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* AParent) override;

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
    void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
    void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
    void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    /// Left, Top, Left + Width, Top + Height.
    TRect BoundsRect() const;

    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign Value) { FAlign = Value; }

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool Value);
    /// The colour is stored only when it is the control's own.
    bool IsColorStored() const { return !FParentColor; }

    TFont* Font() const { return FFont.get(); }
    /// Copies `Value` into the control's font.
    void SetFont(const TFont* Value);
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);
    /// The font is stored only when it is the control's own.
    bool IsFontStored() const { return !FParentFont; }

    /// Caption and Text are the same string, as in the host library.
    const QString& Caption() const { return FText; }
    void SetCaption(const QString& Value) { SetText(Value); }
    const QString& Text() const { return FText; }
    void SetText(const QString& Value) { FText = Value; }
    const QString& Hint() const { return FHint; }
    void SetHint(const QString& Value) { FHint = Value; }

protected:
    /// The colour or the font changed (set here or taken from the parent).
    virtual void ColorChanged();
    virtual void FontChanged();

private:
    friend class TWinControl;
    void FollowParentColor();
    void FollowParentFont();
    void FontObjectChanged();

    TWinControl* FParent = nullptr;
    int FLeft = 0;
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
    bool FVisible = true;
    bool FEnabled = true;
    TAlign FAlign = alNone;
    TColor FColor = clWindow;
    bool FParentColor = true;
    std::unique_ptr<TFont> FFont;
    bool FParentFont = true;
    bool FFollowingParent = false;
    QString FText;
    QString FHint;
};

/// A control that contains other controls, in order.
class TWinControl : public TControl {
    KIV_PERSISTENT(TWinControl, TControl)
public:
    explicit TWinControl(TComponent* AOwner = nullptr);
    ~TWinControl() override;

    int ControlCount() const { return int(FControls.size()); }
    /// The child at `Index`; raises EListError out of range.
    TControl* Controls(int Index) const;
    const std::vector<TControl*>& ControlList() const { return FControls; }
    /// Moves the child `Control` to position `Order` (clamped) among the children.
    void SetChildOrder(TControl* Control, int Order);

    /// The children owned by `Root`, in order (after, for the root itself, its owned
    /// components without parent).
    void GetChildren(const TGetChildProc& Proc, const TComponent* Root) const override;

protected:
    void ColorChanged() override;
    void FontChanged() override;

private:
    friend class TControl;
    std::vector<TControl*> FControls;
};

/// A control without children of its own (labels and the like).
class TGraphicControl : public TControl {
    KIV_PERSISTENT(TGraphicControl, TControl)
public:
    explicit TGraphicControl(TComponent* AOwner = nullptr);
};

/// A panel: a container with the face colour (clBtnFace) and 185 x 41 pixels. Its
/// subclasses publish what they use.
class TCustomPanel : public TWinControl {
    KIV_PERSISTENT(TCustomPanel, TWinControl)
public:
    explicit TCustomPanel(TComponent* AOwner = nullptr);
};

/// A scrolling container, 185 x 41 pixels; publishes Align, Color, Font,
/// ParentColor, ParentFont and Visible.
class TScrollBox : public TWinControl {
    KIV_PERSISTENT(TScrollBox, TWinControl)
public:
    explicit TScrollBox(TComponent* AOwner = nullptr);
};

} // namespace kiv
