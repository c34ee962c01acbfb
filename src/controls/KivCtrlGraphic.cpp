// Lines, shapes, barcodes, vertical dividers and custom labels of unit KivCtrl.
#include "kiv/controls/KivCtrlGraphic.h"

#include "kiv/drawing/ZelCtrl.h"
#include "kiv/drawing/ZelSymbol.h"
#include "kiv/engine/KivRep.h"
#include "kiv/output/ZelOut.h"
#include "kiv/platform/graphics/Brush.h"
#include "kiv/platform/graphics/LoggingDeviceContext.h"
#include "kiv/platform/graphics/Pen.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/resources/KivStrings.h"
#include "kiv/values/KivVar.h"

#include <algorithm>

namespace kiv {

// --- TKivGraphicLabel ------------------------------------------------------------------

void TKivGraphicLabel::PrintTab(TKivPage&, TKivRtfFile&, int) {}

void TKivGraphicLabel::PrintRtf(TKivPage&, TKivRtfFile&, int)
{
    // Ends on the first call whatever row is asked for, as a graphic label has no rows to write.
    SetEndPrint(true);
}

// --- TKivLine --------------------------------------------------------------------------

void TKivLine::PrintLabel(TZelCanvas& ZelCanvas, const TRect& Rect, int)
{
    InitPrint(ZelCanvas, Rect);
    // Used by the two diagonal cases alone; horizontal and vertical lines take just the pen's
    // width and colour and are filled with a brush.
    ZelCanvas.SetPen(*Pen());
    const int P = Pen()->Width();
    const auto FillLine = [&](const TRect& Line) {
        // A pen of width 0 draws no straight line: a screen would show an empty fill
        // as a hairline.
        if (P <= 0)
            return;
        TBrush Solid;
        Solid.SetColor(Pen()->Color());
        Solid.SetStyle(bsSolid);
        ZelCanvas.SetBrush(Solid);
        ZelCanvas.FillRect(Line);
    };
    switch (FLineType) {
    case ltHorizontal: {
        // Top alignment is the fallback for any value not tested below. Middle puts the upper edge
        // of the rule at half height: with Height 20 and a pen of 4, the fill starts at Top + 10
        // and is 4 thick.
        int Y = Rect.Top;
        if (AlignVertical() == laMiddle || AlignVertical() == laCenterVert)
            Y += Height() / 2;
        else if (AlignVertical() == laBottom)
            Y = Rect.Bottom - P;
        // Bounds takes a width, not a right edge, so the + 1 counts both end columns: Left 10 and
        // Right 109 give 100.
        FillLine(Bounds(Rect.Left, Y, Rect.Right - Rect.Left + 1, P));
        break;
    }
    case ltVertical: {
        int X = Rect.Left;
        if (AlignHorizontal() == laCenter)
            X += Width() / 2;
        else if (AlignHorizontal() == laRight)
            X = Rect.Right - P;
        FillLine(Bounds(X, Rect.Top, P, Rect.Bottom - Rect.Top + 1));
        break;
    }
    case ltDiagonalLeft:
        ZelCanvas.MoveTo(Rect.Left, Rect.Top);
        ZelCanvas.LineTo(Rect.Right, Rect.Bottom);
        break;
    case ltDiagonalRight:
        ZelCanvas.MoveTo(Rect.Right, Rect.Top);
        ZelCanvas.LineTo(Rect.Left, Rect.Bottom);
        break;
    }
    // Comes last so that the border lies over the line.
    PrintBorder(ZelCanvas, Rect);
}

// --- TKivShape -------------------------------------------------------------------------

void TKivShape::PrintLabel(TZelCanvas& ZelCanvas, const TRect& Rect, int)
{
    InitPrint(ZelCanvas, Rect);
    ZelCanvas.SetBrush(*Brush());
    ZelCanvas.SetPen(*Pen());
    const int P = Pen()->Width();
    // Half the pen lies on each side of an outline, so the figure is moved in by P / 2 and shrunk
    // by P - 1. With Width 100 and a pen of 3, DX is 1 and W is 98.
    int DX = P / 2;
    int DY = P / 2;
    int W = Width() - P + 1;
    int H = Height() - P + 1;
    const int M = std::min(W, H);
    // These three need equal sides: the shorter side wins and the spare room is split in two. For
    // W 100, H 60 and DX 0, M is 60 and DX becomes 20.
    if (FShapeType == sstCircle || FShapeType == sstRoundSquare || FShapeType == sstSquare) {
        DX += (W - M) / 2;
        DY += (H - M) / 2;
        W = H = M;
    }
    const int X = Rect.Left + DX;
    const int Y = Rect.Top + DY;
    switch (FShapeType) {
    case sstCircle:
    case sstEllipse: ZelCanvas.Ellipse(X, Y, X + W, Y + H); break;
    case sstRectangle: ZelCanvas.Rectangle(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom); break;
    case sstSquare: ZelCanvas.Rectangle(X, Y, X + W, Y + H); break;
    case sstRoundRect:
    // Both corner measures come from the shorter side, so corners stay even in a long figure: M 60
    // gives 15 by 15.
    case sstRoundSquare: ZelCanvas.RoundRect(X, Y, X + W, Y + H, M / 4, M / 4); break;
    }
}

// --- TKivBarCodeLabel ------------------------------------------------------------------

namespace {

// Relies on the order of TKivBarCodeType: a new type drawn by the library itself must be declared
// before bctCode128, an encoded one after it.
bool IsSymbol(TKivBarCodeType Type)
{
    return Type >= bctCode128;
}

// Maps by position, so TZelSymbology must list its values in the same order as the types from
// bctCode128 on: bctEan13 becomes value 1. Call it only when IsSymbol holds, since earlier types
// give a negative number.
TZelSymbology SymbologyOf(TKivBarCodeType Type)
{
    return TZelSymbology(Type - bctCode128);
}

std::unique_ptr<TZelBarCode> MakeBarCode(TKivBarCodeType Type)
{
    if (IsSymbol(Type))
        return std::make_unique<TZelSymbolBarCode>(SymbologyOf(Type));
    if (Type == bct2of5)
        return std::make_unique<TZel2of5BarCode>();
    return std::make_unique<TZel3of9BarCode>();
}

} // namespace

TKivBarCodeLabel::TKivBarCodeLabel(TComponent* AOwner)
    : TKivGraphicLabel(AOwner), FBarCodeBrush(std::make_unique<TBrush>())
{
    FBarCodeBrush->SetColor(clBlack);
    FBarCodeBrush->SetStyle(bsSolid);
}

// Defined here because the header only forward-declares TBrush, and unique_ptr needs the complete
// type to delete it.
TKivBarCodeLabel::~TKivBarCodeLabel() = default;

void TKivBarCodeLabel::SetBarCodeBrush(const TBrush* Value)
{
    // Assigns into the brush the constructor made instead of replacing it, so a pointer taken from
    // BarCodeBrush() stays valid.
    FBarCodeBrush->Assign(Value);
}

int TKivBarCodeLabel::BarCodeLength(const QString& Text) const
{
    // Measured at the report's resolution, which is what widths in inches convert to.
    const int Ppi = PixelsPerInch();
    const TLoggingDeviceContext Measure(TDeviceCaps::Display(1, 1, Ppi, Ppi));
    const std::unique_ptr<TZelBarCode> BarCode = MakeBarCode(FBarCodeType);
    BarCode->SetUp(0, 0, FNarrowWidth, FWideWidth, FWidthInInches_1000, FDirection == bdVertical);
    return BarCode->BarCodeLength(Measure, Text);
}

void TKivBarCodeLabel::PrintLabel(TZelCanvas& ZelCanvas, const TRect& Rect, int Space)
{
    InitPrint(ZelCanvas, Rect);
    if (!FVariable || !FVariable->Active()) {
        TKivLabel::PrintLabel(ZelCanvas, Rect, Space);
        return;
    }
    // Upper-casing is limited to the two types the library draws; in a QR code, for instance, it
    // would change the content.
    const QString Code = IsSymbol(FBarCodeType) ? FVariable->AsString() : ZelAsciiUpper(FVariable->AsString());
    if (Code.isEmpty()) {
        // No symbology encodes nothing; the label stays empty.
        PrintBorder(ZelCanvas, Rect);
        return;
    }
    // A text the symbology cannot encode raises EConvertError with the encoder's reason,
    // which fails the run.
    const int Length = BarCodeLength(Code);
    const int Margin = BorderMargin();
    const bool Vertical = FDirection == bdVertical;
    // Alignment acts only along the direction of the code; across it the offset stays at the
    // margin. With Width 200, Length 120 and Margin 2, a horizontal code starts at 2, 40 or 78 for
    // left, centre or right.
    int XOffset = Margin;
    int YOffset = Margin;
    if (!Vertical && AlignHorizontal() == laCenter)
        XOffset = (Width() - Length) / 2;
    else if (!Vertical && AlignHorizontal() == laRight)
        XOffset = Width() - Length - Margin;
    else if (Vertical && (AlignVertical() == laMiddle || AlignVertical() == laCenterVert))
        YOffset = (Height() - Length) / 2;
    else if (Vertical && AlignVertical() == laBottom)
        YOffset = Height() - Length - Margin;
    // Across its direction the code fills the label less both margins. The extent along it is
    // passed as 0, because that length follows from the text and the element widths.
    const int BarWidth = Vertical ? Width() - 2 * Margin : 0;
    const int BarHeight = Vertical ? 0 : Height() - 2 * Margin;
    ZelCanvas.SetBrush(*FBarCodeBrush);
    const int X = Rect.Left + XOffset;
    const int Y = Rect.Top + YOffset;
    if (IsSymbol(FBarCodeType)) {
        ZelCanvas.PrintSymbol(X, Y, BarWidth, BarHeight, FNarrowWidth, FWidthInInches_1000, Vertical,
                              SymbologyOf(FBarCodeType), Code);
    } else {
        // Both methods share one parameter list, so a member pointer picks the symbology and the
        // arguments are written once.
        const auto Print = FBarCodeType == bct2of5 ? &TZelCanvas::Print2of5Barcode : &TZelCanvas::Print3of9Barcode;
        (ZelCanvas.*Print)(X, Y, BarWidth, BarHeight, FNarrowWidth, FWideWidth, FWidthInInches_1000, Vertical, Code);
    }
    PrintBorder(ZelCanvas, Rect);
}

bool TKivBarCodeLabel::UsesVariable(const TKivVar* Var) const
{
    // The null test matters: without it, a null Var would match a label that has no variable.
    return Var && Var == FVariable;
}

QString TKivBarCodeLabel::GetDisplayText() const
{
    return FVariable ? FVariable->Name() : KivLoadStr(sKivFillInVariable);
}

// --- TKivVerticalDivider ---------------------------------------------------------------

TKivVerticalDivider::TKivVerticalDivider(TComponent* AOwner) : TKivGraphicLabel(AOwner)
{
    // Virtual calls made in a base constructor don't reach this class, so the forced size has to
    // be applied here.
    SetBounds(Left(), Top(), Width(), Height());
}

void TKivVerticalDivider::SetDividerWidth(int Value)
{
    FDividerWidth = Value;
    // Only the left edge counts in this call; it is made to recompute the width from the new
    // FDividerWidth.
    SetBounds(Left(), Top(), Width(), Height());
}

// The last three arguments are ignored. A divider of width 3 in a band 50 high becomes 4 wide and
// 49 high; without a band it gets 2 by 1000. The band's height is read at the time of the call.
void TKivVerticalDivider::SetBounds(int ALeft, int, int, int)
{
    if (Band())
        TKivGraphicLabel::SetBounds(ALeft, 1, FDividerWidth + 1, Band()->Height() - 1);
    else
        TKivGraphicLabel::SetBounds(ALeft, 1, 2, 1000);
}

void TKivVerticalDivider::SetParent(TWinControl* AParent)
{
    // The base must run first, so that SetBounds measures the new band and not the former one.
    TKivGraphicLabel::SetParent(AParent);
    SetBounds(Left(), Top(), Width(), Height());
}

int TKivVerticalDivider::SpendHeight(TKivPage&, int)
{
    return Height();
}

int TKivVerticalDivider::PrintHeight(TKivPage& Page, int, int Taking)
{
    // The previous call left the label ended, so the flag is cleared before each slice and set
    // again after it. The divider thus prints in every slice but never asks for another.
    SetEndPrint(false);
    // Taking stands in for Space too, so the rule follows the height the band really takes; the
    // base's result is dropped in favour of 0.
    TKivGraphicLabel::PrintHeight(Page, Taking, Taking);
    SetEndPrint(true);
    return 0;
}

void TKivVerticalDivider::PrintLabel(TZelCanvas& ZelCanvas, const TRect& Rect, int Space)
{
    if (FDividerWidth != 0) {
        TBrush Solid;
        Solid.SetColor(FDividerColor);
        Solid.SetStyle(bsSolid);
        ZelCanvas.SetBrush(Solid);
        // The label's top is forced to 1, so Rect.Top - 1 is the upper edge of the band and the
        // rule starts there without a gap.
        ZelCanvas.FillRect(Bounds(Rect.Left, Rect.Top - 1, FDividerWidth, Space));
    } else {
        TPen Hairline;
        // Read before SetPen replaces the canvas's pen; FDividerColor plays no part at width 0.
        Hairline.SetColor(ZelCanvas.Pen().Color());
        Hairline.SetWidth(0);
        ZelCanvas.SetPen(Hairline);
        ZelCanvas.MoveTo(Rect.Left, Rect.Top - 1);
        ZelCanvas.LineTo(Rect.Left, Rect.Top + Space);
    }
}

// --- TKivCustomLabel -------------------------------------------------------------------

void TKivCustomLabel::PrintLabel(TZelCanvas& ZelCanvas, const TRect& Rect, int Space)
{
    InitPrint(ZelCanvas, Rect);
    // A virtual step, so a derived class can draw without a handler and still get the background
    // and border from PrintLabel.
    DrawLabel(ZelCanvas, Rect, Space);
    PrintBorder(ZelCanvas, Rect);
}

void TKivCustomLabel::DrawLabel(TZelCanvas& ZelCanvas, const TRect& Rect, int)
{
    // Calling an empty std::function throws, so a label without a handler skips the drawing.
    if (FOnDraw)
        FOnDraw(this, ZelCanvas, Rect);
}

} // namespace kiv
