#pragma once
// The graphic labels of unit KivCtrl: lines, shapes, barcodes, vertical dividers and
// labels an application draws. None of them writes anything in rich-text output.

#include "kiv/controls/KivCtrl.h"
#include "kiv/platform/graphics/Color.h"

#include <functional>
#include <memory>

namespace kiv {

class TBrush;

KIV_ENUM(TKivLineType, std::uint8_t, ltHorizontal, ltVertical, ltDiagonalLeft, ltDiagonalRight);
KIV_ENUM(TKivShapeType, std::uint8_t, sstCircle, sstEllipse, sstRectangle, sstRoundRect, sstRoundSquare, sstSquare);
/// The way a barcode runs: bdHorizontal left to right, bdVertical top to bottom.
KIV_ENUM(TKivDirection, std::uint8_t, bdVertical, bdHorizontal);
/// The symbology of a barcode label: the two drawn by the library itself, then those
/// libzint encodes (NarrowWidth is their module width; WideWidth does not apply).
KIV_ENUM(TKivBarCodeType, std::uint8_t, bct3of9, bct2of5, bctCode128, bctEan13, bctQrCode, bctDataMatrix);

/// Draws a custom label: `Rect` is the label's rectangle in page pixels, and the
/// handler draws with the canvas's operations.
using TKivOnDrawEvent = std::function<void(TKivLabel* lb, TZelCanvas& ZelCanvas, const TRect& Rect)>;

/// The common part of the graphic labels: nothing in rich-text output.
class TKivGraphicLabel : public TKivLabel {
    KIV_PERSISTENT(TKivGraphicLabel, TKivLabel)
public:
    explicit TKivGraphicLabel(TComponent* AOwner = nullptr) : TKivLabel(AOwner) {}

    /// Nothing.
    void PrintTab(TKivPage& Page, TKivRtfFile& Rtf, int PrintRow) override;
    /// Only ends the label.
    void PrintRtf(TKivPage& Page, TKivRtfFile& Rtf, int PrintRow) override;
};

/// A line through the label: horizontal and vertical ones are filled rectangles as
/// thick as the pen (pen styles do not apply; a pen of width 0 draws none), diagonal
/// ones are drawn with the pen from corner to corner.
class TKivLine : public TKivGraphicLabel {
    KIV_PERSISTENT(TKivLine, TKivGraphicLabel)
public:
    explicit TKivLine(TComponent* AOwner = nullptr) : TKivGraphicLabel(AOwner) {}

    TKivLineType LineType() const { return FLineType; }
    void SetLineType(TKivLineType Value) { FLineType = Value; }

    void PrintLabel(TZelCanvas& ZelCanvas, const TRect& Rect, int Space) override;

private:
    TKivLineType FLineType = ltHorizontal;
};

/// A rectangle, square, ellipse, circle or rounded figure drawn with the label's pen
/// and filled with its brush. Squares and circles are centred in the label.
class TKivShape : public TKivGraphicLabel {
    KIV_PERSISTENT(TKivShape, TKivGraphicLabel)
public:
    explicit TKivShape(TComponent* AOwner = nullptr) : TKivGraphicLabel(AOwner) {}

    TKivShapeType ShapeType() const { return FShapeType; }
    void SetShapeType(TKivShapeType Value) { FShapeType = Value; }

    /// Rectangles take the label's whole rectangle; the other figures are inset by
    /// half the pen width.
    void PrintLabel(TZelCanvas& ZelCanvas, const TRect& Rect, int Space) override;

private:
    TKivShapeType FShapeType = sstRectangle;
};

/// A barcode of a variable's text, placed inside the border margin by the alignment
/// along its direction. Code 39 and Interleaved 2 of 5 print the text in upper case,
/// the other symbologies as it is. Without an active variable it prints its display
/// text; so it does, after reporting the error to the application, for a text the
/// symbology cannot encode.
class TKivBarCodeLabel : public TKivGraphicLabel {
    KIV_PERSISTENT(TKivBarCodeLabel, TKivGraphicLabel)
public:
    explicit TKivBarCodeLabel(TComponent* AOwner = nullptr);
    ~TKivBarCodeLabel() override;

    TKivVar* Variable() const { return FVariable; }
    void SetVariable(TKivVar* Value) { SetReference(FVariable, Value); }
    TKivDirection Direction() const { return FDirection; }
    void SetDirection(TKivDirection Value) { FDirection = Value; }
    /// Element widths in report pixels, or thousandths of an inch with
    /// WidthInInches_1000.
    int NarrowWidth() const { return FNarrowWidth; }
    void SetNarrowWidth(int Value) { FNarrowWidth = Value; }
    int WideWidth() const { return FWideWidth; }
    void SetWideWidth(int Value) { FWideWidth = Value; }
    bool WidthInInches_1000() const { return FWidthInInches_1000; }
    void SetWidthInInches_1000(bool Value) { FWidthInInches_1000 = Value; }
    /// The bars' brush; solid black at first.
    TBrush* BarCodeBrush() const { return FBarCodeBrush.get(); }
    void SetBarCodeBrush(const TBrush* Value);
    TKivBarCodeType BarCodeType() const { return FBarCodeType; }
    void SetBarCodeType(TKivBarCodeType Value) { FBarCodeType = Value; }

    /// Length of the code of Text along its direction, report pixels.
    int BarCodeLength(const QString& Text) const;
    void PrintLabel(TZelCanvas& ZelCanvas, const TRect& Rect, int Space) override;
    bool UsesVariable(const TKivVar* Var) const override;

protected:
    /// The variable's name, or "Fill in variable.".
    QString GetDisplayText() const override;

private:
    TKivVar* FVariable = nullptr;
    TKivDirection FDirection = bdHorizontal;
    int FNarrowWidth = 1;
    int FWideWidth = 3;
    std::unique_ptr<TBrush> FBarCodeBrush;
    TKivBarCodeType FBarCodeType = bct3of9;
    bool FWidthInInches_1000 = false;
};

/// A rule through the whole height a band takes in a pass, however far it stretches.
/// Its own bounds are forced: top 1, width DividerWidth + 1, the band's height - 1.
class TKivVerticalDivider : public TKivGraphicLabel {
    KIV_PERSISTENT(TKivVerticalDivider, TKivGraphicLabel)
public:
    explicit TKivVerticalDivider(TComponent* AOwner = nullptr);

    /// Width of the rule; 0 draws a one-pixel line in the canvas's pen colour.
    int DividerWidth() const { return FDividerWidth; }
    void SetDividerWidth(int Value);
    TColor DividerColor() const { return FDividerColor; }
    void SetDividerColor(TColor Value) { FDividerColor = Value; }

    /// Keeps the left edge; the rest follows the divider's rules.
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    /// Takes the height of the new band.
    void SetParent(TWinControl* AParent) override;
    /// Height: the divider never makes its band taller.
    int SpendHeight(TKivPage& Page, int Space) override;
    /// Prints over the height Taking and answers 0.
    int PrintHeight(TKivPage& Page, int Space, int Taking) override;
    void PrintLabel(TZelCanvas& ZelCanvas, const TRect& Rect, int Space) override;

private:
    int FDividerWidth = 1;
    TColor FDividerColor = clBlack;
};

/// A label its OnDraw handler draws, over the label's background and under its
/// border.
class TKivCustomLabel : public TKivGraphicLabel {
    KIV_PERSISTENT(TKivCustomLabel, TKivGraphicLabel)
public:
    explicit TKivCustomLabel(TComponent* AOwner = nullptr) : TKivGraphicLabel(AOwner) {}

    const TKivOnDrawEvent& OnDraw() const { return FOnDraw; }
    void SetOnDraw(TKivOnDrawEvent Value) { FOnDraw = std::move(Value); }

    void PrintLabel(TZelCanvas& ZelCanvas, const TRect& Rect, int Space) override;
    /// Calls OnDraw when it is assigned.
    virtual void DrawLabel(TZelCanvas& ZelCanvas, const TRect& Rect, int Space);

private:
    TKivOnDrawEvent FOnDraw;
};

} // namespace kiv
