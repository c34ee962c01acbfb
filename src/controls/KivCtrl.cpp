// The label base of unit KivCtrl, and the published properties of every label class.
#include "kiv/controls/KivCtrl.h"

#include "kiv/controls/KivCtrlGraphic.h"
#include "kiv/controls/ZelRtfC.h"

#include "kiv/export/KivRtf.h"
#include "kiv/output/ZelOut.h"
#include "kiv/platform/classes/Filer.h"
#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/forms/Screen.h"
#include "kiv/platform/graphics/Brush.h"
#include "kiv/platform/graphics/Color.h"
#include "kiv/platform/graphics/Font.h"
#include "kiv/platform/graphics/GdiObjects.h"
#include "kiv/platform/graphics/Pen.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/platform/rtl/Rounding.h"
#include "kiv/values/KivExpr.h"
#include "kiv/values/KivVar.h"
#include "kiv/values/KivVarExprContext.h"

#include <cstdlib>

namespace kiv {

// --- published properties ----------------------------------------------------------

namespace {

/// How the text of a label looks: published alike by the text and the total labels.
template <class T>
void PublishTextLook(TPropertyBuilder<T>& P, TKivHorizontalAlign DefaultAlign)
{
    P.Boolean("Transparent", &TKivLabel::Transparent, &TKivLabel::SetTransparent, true);
    P.Enum("ClipType", &TKivLabel::ClipType, &TKivLabel::SetClipType, ctDefault);
    P.Enum("AlignVertical", &TKivLabel::AlignVertical, &TKivLabel::SetAlignVertical, laBottom);
    // The default comes from the caller: laLeft for TKivTVLabel, laRight for TKivTotalvarLabel.
    P.Enum("AlignHorizontal", &TKivLabel::AlignHorizontal, &TKivLabel::SetAlignHorizontal, DefaultAlign);
    P.Enum("BorderType", &TKivLabel::BorderType, &TKivLabel::SetBorderType, btNone);
    P.Integer("RotateFont", &TKivLabel::RotateFont, &TKivLabel::SetRotateFont, 0);
    P.Enum("Shade", &TKivLabel::Shade, &TKivLabel::SetShade, spNone);
    P.Integer("BorderMargin", &TKivLabel::BorderMargin, &TKivLabel::SetBorderMargin, 2)
        .Range(MinCoordinate, MaxCoordinate);
}

// Lets the calls of PublishControl say WithFont or NoFont instead of a bare true or false; it
// converts to bool in the tests there.
enum TWithFont : bool { NoFont = false, WithFont = true };

/// The control properties a label publishes.
template <class T>
void PublishControl(TPropertyBuilder<T>& P, TWithFont Font)
{
    P.Enum("Align", &TKivLabel::Align, &TKivLabel::SetAlign, alNone);
    P.Color("Color", ColorIdents(), &TKivLabel::Color, &TKivLabel::SetColor, clWindow)
        .Stored(&TKivLabel::IsColorStored);
    // Font and ParentFont are published together or not at all. The check and bar code labels pass
    // NoFont.
    if (Font)
        P.Object("Font", &TKivLabel::Font).Stored(&TKivLabel::IsFontStored);
    P.Boolean("ParentColor", &TKivLabel::ParentColor, &TKivLabel::SetParentColor, true);
    if (Font)
        P.Boolean("ParentFont", &TKivLabel::ParentFont, &TKivLabel::SetParentFont, true);
}

} // namespace

KIV_PROPERTIES(TKivLabel, P)
{
    // PrintWhen and LabelPrintWhen are separate conditions, and a label prints only if both allow
    // it; see PrintOk.
    P.String("PrintWhen", &TKivLabel::PrintWhen, &TKivLabel::SetPrintWhen);
    P.Event("LabelPrintWhen", &TKivLabel::LabelPrintWhen, &TKivLabel::SetLabelPrintWhen);
    P.Event("OnBeforePrint", &TKivLabel::OnBeforePrint, &TKivLabel::SetOnBeforePrint);
    P.Event("OnAfterPrint", &TKivLabel::OnAfterPrint, &TKivLabel::SetOnAfterPrint);
    // The row of RTF output the label belongs to, compared with PrintRow in PrintTab and PrintRtf.
    P.Integer("Row", &TKivLabel::Row, &TKivLabel::SetRow, 0).Range(MinCoordinate, MaxCoordinate);
    P.Boolean("RtfPrint", &TKivLabel::RtfPrint, &TKivLabel::SetRtfPrint, true);
}

KIV_PROPERTIES(TKivTVLabel, P)
{
    PublishTextLook(P, laLeft);
    P.Boolean("WrapText", &TKivTVLabel::WrapText, &TKivTVLabel::SetWrapText, false);
    P.Boolean("Stretch", &TKivTVLabel::Stretch, &TKivTVLabel::SetStretch, false);
    P.Integer("WrapHeightPercent", &TKivTVLabel::WrapHeightPercent, &TKivTVLabel::SetWrapHeightPercent, 100);
    P.Boolean("JustifyMemo", &TKivTVLabel::JustifyMemo, &TKivTVLabel::SetJustifyMemo, false);
    P.StringList("Lines", &TKivTVLabel::Lines, &TKivTVLabel::SetLines);
    P.Boolean("SuppressBlankLines", &TKivTVLabel::SuppressBlankLines, &TKivTVLabel::SetSuppressBlankLines, false);
    P.Boolean("SuppressWhiteSpace", &TKivTVLabel::SuppressWhiteSpace, &TKivTVLabel::SetSuppressWhiteSpace, false);
    PublishControl(P, WithFont);
}

KIV_PROPERTIES(TKivTextLabel, P)
{
    P.String("Caption", &TKivTextLabel::Caption, &TKivTextLabel::SetCaption);
    P.Boolean("AutoSize", &TKivTextLabel::AutoSize, &TKivTextLabel::SetAutoSize, false);
}

KIV_PROPERTIES(TKivvarlabel, P)
{
    P.String("Caption", &TKivvarlabel::Caption, &TKivvarlabel::SetCaption);
    P.Component("Variable", &TKivvarlabel::Variable, &TKivvarlabel::SetVariable);
    P.Object("DataFormat", &TKivvarlabel::DataFormat);
    P.Boolean("SuppressRepeats", &TKivvarlabel::SuppressRepeats, &TKivvarlabel::SetSuppressRepeats, false);
    P.Boolean("UseDisplayText", &TKivvarlabel::UseDisplayText, &TKivvarlabel::SetUseDisplayText, false);
}

KIV_PROPERTIES(TKivTotalvarLabel, P)
{
    P.Component("TotalVariable", &TKivTotalvarLabel::TotalVariable, &TKivTotalvarLabel::SetTotalVariable);
    P.Component("Level", &TKivTotalvarLabel::Level, &TKivTotalvarLabel::SetLevel);
    P.Boolean("AutoLevel", &TKivTotalvarLabel::AutoLevel, &TKivTotalvarLabel::SetAutoLevel, true);
    P.Enum("TotalType", &TKivTotalvarLabel::TotalType, &TKivTotalvarLabel::SetTotalType, ttSum);
    P.Object("DataFormat", &TKivTotalvarLabel::DataFormat);
    PublishTextLook(P, laRight);
    PublishControl(P, WithFont);
}

KIV_PROPERTIES(TKivCheckLabel, P)
{
    P.Component("Variable", &TKivCheckLabel::Variable, &TKivCheckLabel::SetVariable);
    P.Boolean("Transparent", &TKivCheckLabel::Transparent, &TKivCheckLabel::SetTransparent, true);
    P.Object("Pen", &TKivCheckLabel::Pen);
    P.Enum("CheckStyle", &TKivCheckLabel::CheckStyle, &TKivCheckLabel::SetCheckStyle, csCross);
    P.Enum("BorderType", &TKivCheckLabel::BorderType, &TKivCheckLabel::SetBorderType, btNone);
    P.Enum("Shade", &TKivCheckLabel::Shade, &TKivCheckLabel::SetShade, spNone);
    PublishControl(P, NoFont);
}

// Publishes nothing of its own.
KIV_PROPERTIES(TKivGraphicLabel, P) {}

KIV_PROPERTIES(TKivLine, P)
{
    P.Object("Pen", &TKivLine::Pen);
    P.Enum("AlignVertical", &TKivLine::AlignVertical, &TKivLine::SetAlignVertical, laBottom);
    P.Enum("AlignHorizontal", &TKivLine::AlignHorizontal, &TKivLine::SetAlignHorizontal, laLeft);
    P.Enum("LineType", &TKivLine::LineType, &TKivLine::SetLineType, ltHorizontal);
    P.Boolean("Transparent", &TKivLine::Transparent, &TKivLine::SetTransparent, true);
}

KIV_PROPERTIES(TKivShape, P)
{
    P.Object("Brush", &TKivShape::Brush);
    P.Object("Pen", &TKivShape::Pen);
    P.Enum("ShapeType", &TKivShape::ShapeType, &TKivShape::SetShapeType, sstRectangle);
}

KIV_PROPERTIES(TKivBarCodeLabel, P)
{
    using C = TKivBarCodeLabel;
    P.Component("Variable", &C::Variable, &C::SetVariable);
    P.Boolean("Transparent", &C::Transparent, &C::SetTransparent, true);
    P.Enum("BorderType", &C::BorderType, &C::SetBorderType, btNone);
    P.Enum("Direction", &C::Direction, &C::SetDirection, bdHorizontal);
    P.Integer("NarrowWidth", &C::NarrowWidth, &C::SetNarrowWidth, 1);
    P.Integer("WideWidth", &C::WideWidth, &C::SetWideWidth, 3);
    P.Object("BarCodeBrush", &C::BarCodeBrush);
    P.Enum("AlignVertical", &C::AlignVertical, &C::SetAlignVertical, laBottom);
    P.Enum("AlignHorizontal", &C::AlignHorizontal, &C::SetAlignHorizontal, laLeft);
    P.Integer("BorderMargin", &C::BorderMargin, &C::SetBorderMargin, 2);
    P.Enum("BarCodeType", &C::BarCodeType, &C::SetBarCodeType, bct3of9);
    P.Boolean("WidthInInches_1000", &C::WidthInInches_1000, &C::SetWidthInInches_1000, false);
    PublishControl(P, NoFont);
}

KIV_PROPERTIES(TKivRichTextLabel, P)
{
    using C = TKivRichTextLabel;
    P.Component("Variable", &C::Variable, &C::SetVariable);
    P.Boolean("Transparent", &C::Transparent, &C::SetTransparent, true);
    P.Enum("ClipType", &C::ClipType, &C::SetClipType, ctDefault);
    P.Enum("AlignVertical", &C::AlignVertical, &C::SetAlignVertical, laBottom);
    P.Enum("AlignHorizontal", &C::AlignHorizontal, &C::SetAlignHorizontal, laLeft);
    P.Boolean("Stretch", &C::Stretch, &C::SetStretch, false);
    P.Enum("BorderType", &C::BorderType, &C::SetBorderType, btNone);
    P.Enum("Shade", &C::Shade, &C::SetShade, spNone);
    P.Integer("BorderMargin", &C::BorderMargin, &C::SetBorderMargin, 2).Range(MinCoordinate, MaxCoordinate);
    P.Integer("BottomMargin", &C::BottomMargin, &C::SetBottomMargin).Range(MinCoordinate, MaxCoordinate);
    // The property itself is called SetDefaultFont, so its getter has that name and its setter is
    // SetSetDefaultFont.
    P.Boolean("SetDefaultFont", &C::SetDefaultFont, &C::SetSetDefaultFont, false);
    PublishControl(P, WithFont);
}

KIV_PROPERTIES(TKivVerticalDivider, P)
{
    using C = TKivVerticalDivider;
    P.Integer("DividerWidth", &C::DividerWidth, &C::SetDividerWidth, 1);
    P.Color("DividerColor", ColorIdents(), &C::DividerColor, &C::SetDividerColor, clBlack);
    // Written out here instead of calling PublishControl, which would publish Align as well.
    P.Color("Color", ColorIdents(), &C::Color, &C::SetColor, clWindow).Stored(&C::IsColorStored);
    P.Boolean("ParentColor", &C::ParentColor, &C::SetParentColor, true);
}

KIV_PROPERTIES(TKivCustomLabel, P)
{
    P.Event("OnDraw", &TKivCustomLabel::OnDraw, &TKivCustomLabel::SetOnDraw);
    P.Boolean("Transparent", &TKivCustomLabel::Transparent, &TKivCustomLabel::SetTransparent, true);
    P.Enum("BorderType", &TKivCustomLabel::BorderType, &TKivCustomLabel::SetBorderType, btNone);
    P.Enum("Shade", &TKivCustomLabel::Shade, &TKivCustomLabel::SetShade, spNone);
}

// --- TKivLabel -----------------------------------------------------------------------

TKivLabel::TKivLabel(TComponent* AOwner)
    : TKivBandControl(AOwner), FBrush(std::make_unique<TBrush>()), FBrushSet(std::make_unique<TBrush>()),
      FPen(std::make_unique<TPen>())
{
    SetBounds(Left(), Top(), 65, 17);
}

TKivLabel::~TKivLabel() = default;

void TKivLabel::DefineProperties(TFiler& Filer)
{
    // Reads an AutoSize value from a form file and drops it, so that a file holding one still
    // loads. There is no writer and the last argument is false, so nothing is written back.
    Filer.DefineProperty(
        QStringLiteral("AutoSize"), [](TReader& Reader) { Reader.ReadBoolean(); }, {}, false);
    TKivBandControl::DefineProperties(Filer);
}

// Turning wrapping on also turns Stretch on, but not while a form file loads: there the Stretch
// value of the file must stand, whichever of the two properties is read first. Turning wrapping
// off leaves Stretch as it is.
void TKivLabel::SetWrapText(bool Value)
{
    FWrapText = Value;
    if (Value && !ComponentState().Contains(csLoading))
        SetStretch(true);
}

void TKivLabel::SetRotateFont(TKivRotateFont Value)
{
    // Both 0 and 360 are accepted. The test comes before the assignment, so a refused angle leaves
    // the old one in place.
    if (Value > 360)
        throw ERangeError(QStringLiteral("%1: RotateFont %2 is not an angle from 0 to 360")
                              .arg(Name(), QString::number(Value)));
    FRotateFont = Value;
}

void TKivLabel::SetShade(TZelShadePercent Value)
{
    FShade = Value;
    // InitPrint returns before it reaches the shading when the label is transparent, so a shade
    // needs an opaque label. Going back to spNone does not make the label transparent again.
    if (Value != spNone)
        SetTransparent(false);
}

void TKivLabel::SetBrush(const TBrush* Value)
{
    // Copies the settings into the label's own brush; the caller keeps its object.
    FBrush->Assign(Value);
}

void TKivLabel::SetPen(const TPen* Value)
{
    FPen->Assign(Value);
}

int TKivLabel::PixelsPerInch() const
{
    // A label without a band falls back to the resolution of the screen. Twips and Loaded both
    // build on this value.
    return Band() ? Band()->PixelsPerInch() : Screen().PixelsPerInch();
}

bool TKivLabel::ClipRect() const
{
    // ctDefault leaves the choice to the page, and without a page it means no clipping.
    return FClipType == ctClip || (FClipType == ctDefault && Page() && Page()->ClipLabels());
}

// Combines one vertical and one horizontal flag, which tell the canvas what part of the text lies
// on the point that GetXSpot and GetYSpot give. The two sides must agree: laCenterVert uses TA_TOP
// because GetYSpot has already moved up by half the text height, while laMiddle puts the baseline
// at half the label's height.
quint16 TKivLabel::AlignFlags() const
{
    quint16 Flags = 0;
    switch (FVerticalAlign) {
    case laMiddle: Flags = TA_BASELINE; break;
    case laBottom: Flags = TA_BOTTOM; break;
    case laTop:
    case laCenterVert: Flags = TA_TOP; break;
    }
    switch (FHorizontalAlign) {
    case laCenter: return Flags | TA_CENTER;
    case laRight: return Flags | TA_RIGHT;
    case laLeft: break;
    }
    return Flags | TA_LEFT;
}

// The anchor in the coordinates of the label's parent, with a fixed inset of one pixel where
// GetXSpot uses BorderMargin. With Left 10 and Width 65 it is 11 for laLeft, 42 for laCenter and
// 74 for laRight.
int TKivLabel::XPos() const
{
    switch (FHorizontalAlign) {
    case laCenter: return Left() + Width() / 2;
    case laRight: return Left() + Width() - 1;
    case laLeft: break;
    }
    return Left() + 1;
}

// The vertical counterpart of XPos; laMiddle and laCenterVert give the same point here, unlike in
// GetYSpot. With Top 10 and Height 17 the results are 11, 18 and 26 from top to bottom.
int TKivLabel::YPos() const
{
    switch (FVerticalAlign) {
    case laTop: break;
    case laMiddle:
    case laCenterVert: return Top() + Height() / 2;
    case laBottom: return Top() + Height() - 1;
    }
    return Top() + 1;
}

QString TKivLabel::GetDataNow()
{
    return DisplayText();
}

QString TKivLabel::GetDisplayText() const
{
    return Caption();
}

void TKivLabel::SetPrintWhen(const QString& Value)
{
    FPrintWhen = Value;
    // Drops the expression compiled from the old text. The new text is compiled when it is first
    // tested, so a faulty condition is reported by PrintWhenHolds and not by this setter.
    FPrintWhenExpression.reset();
}

void TKivLabel::StartPass()
{
    // Makes each pass compile the condition afresh; the context it is compiled against is kept.
    FPrintWhenExpression.reset();
}

// Compiles the condition on first use and evaluates it on each call. An empty condition, or a
// label without a page, holds.
bool TKivLabel::PrintWhenHolds()
{
    if (FPrintWhen.isEmpty() || !Page())
        return true;
    try {
        if (!FPrintWhenExpression) {
            // Created once and reused by later compilations. The lambda asks for the page when it
            // is called, so the context follows a label that moves to another page.
            if (!FPrintWhenContext)
                FPrintWhenContext = std::make_unique<TKivVarExprContext>([this] { return Page(); }, nullptr);
            // Stays local until its type has been checked. A condition that is not Boolean is
            // therefore never stored, and the next test reports it again.
            auto Compiled = std::make_unique<TKivExpression>(FPrintWhen, *FPrintWhenContext);
            // The type belongs to the text as a whole, so the error points at column 1.
            if (Compiled->Type() != dtypeBoolean)
                throw EKivExprError(1, QStringLiteral("expected a condition, not a value of type %1")
                                           .arg(KivEnumInfo(Compiled->Type()).Name(Compiled->Type())));
            FPrintWhenExpression = std::move(Compiled);
        }
        const TKivExprValue& Value = FPrintWhenExpression->Evaluate();
        // A null result counts as a condition that does not hold.
        return !Value.Null && Value.Boolean;
    } catch (const EKivExprError& Error) {
        // Both compile and evaluation errors arrive here and leave with the label named, by its
        // class if it has no name, so that the user can find the condition.
        throw Exception(QStringLiteral("The PrintWhen condition of the label %1, column %2: %3")
                            .arg(Name().isEmpty() ? ClassName() : Name())
                            .arg(Error.Column())
                            .arg(Error.What()));
    }
}

// Decides whether the label prints now, cheapest test first; the event is asked only when
// visibility, EndPrint and PrintWhen have all let the label through. While EndPrint is set the
// answer is false, so callers that want a fresh decision must clear it first. One print can call
// this several times, so a handler should not count its calls.
bool TKivLabel::PrintOk()
{
    if (!FIsVisible || EndPrint())
        return false;
    if (!PrintWhenHolds())
        return false;
    if (!FLabelPrintWhen)
        return true;
    // A handler that leaves the argument alone keeps the label from printing.
    bool Result = false;
    FLabelPrintWhen(this, Result);
    return Result;
}

void TKivLabel::StartPrint()
{
    // EndPrint is left set by the previous print; it must not decide this one.
    SetEndPrint(false);
    // A label that is not to print is marked as finished right away.
    SetEndPrint(!PrintOk());
}

// Measures without drawing: the result is the lower edge of the label in its band, or 0 if it does
// not print. Top 20 and Height 17 give 37.
int TKivLabel::SpendHeight(TKivPage&, int)
{
    return PrintOk() ? Top() + Height() : 0;
}

// Prints the label and returns the lower edge it reached, or 0 if it did not print. EndPrint is
// set in either case, so a further call in the same print draws nothing.
int TKivLabel::PrintHeight(TKivPage& Page, int Space, int)
{
    int Reached = 0;
    if (PrintOk()) {
        Print(Page, Space);
        Reached = Top() + Height();
    }
    SetEndPrint(true);
    return Reached;
}

void TKivLabel::Print(TKivPage& Page, int Space)
{
    // Cleared because PrintOk would refuse otherwise, and set again at the end so that the label
    // counts as finished.
    SetEndPrint(false);
    if (PrintOk()) {
        // Runs before the space, rectangle and text are worked out, so changes the handler makes
        // to the label take effect in this print.
        BeforePrint();
        const int LabelSpace = BeginPrint(Space);
        PrintLabel(CanvasOf(Page), PageRect(Page, Top()), LabelSpace);
        AfterPrint();
    }
    SetEndPrint(true);
}

void TKivLabel::PrintLabel(TZelCanvas& ZelCanvas, const TRect& Rect, int)
{
    PrintText(ZelCanvas, Rect, DataNow());
}

// Draws in layers: background first, then the text, then the border. InitPrint fills the rectangle
// of an opaque label, so text drawn before it would be covered.
void TKivLabel::PrintText(TZelCanvas& ZelCanvas, const TRect& Rect, const QString& Text)
{
    const int X = GetXSpot(Rect.Left);
    const int Y = GetYSpot(Rect.Top);
    InitPrint(ZelCanvas, Rect);
    ZelCanvas.SetFont(*Font());
    ZelCanvas.SetTextAlign(AlignFlags());
    ZelCanvas.SetFontAngle(FRotateFont);
    // Only TextRect limits the text to the label; Textout lets long text run past its edges.
    if (ClipRect())
        ZelCanvas.TextRect(Rect, X, Y, Text);
    else
        ZelCanvas.Textout(X, Y, Text);
    PrintBorder(ZelCanvas, Rect);
}

void TKivLabel::PrintTab(TKivPage&, TKivRtfFile& Rtf, int PrintRow)
{
    // Takes the same row and RtfPrint conditions as PrintRtf, since each cell written there moves
    // to a tab stop defined here. EndPrint is left alone, because PrintRtf still has to write the
    // cell.
    if (PrintOk() && PrintRow == FRow && FRtfPrint)
        DefineOwnTab(Rtf);
}

void TKivLabel::PrintRtf(TKivPage&, TKivRtfFile& Rtf, int PrintRow)
{
    if (!PrintOk())
        return;
    // A label kept out of RTF ends at once, whatever its row, so that its band does not wait for
    // it.
    if (!FRtfPrint) {
        SetEndPrint(true);
        return;
    }
    // With Row 2, the calls for rows 0 and 1 write nothing and leave EndPrint clear; the call for
    // row 2 writes the cell and ends the label.
    if (PrintRow == FRow)
        WriteRtfCell(Rtf, DataNow());
    // A row that has passed never comes back: a label with a negative Row must still
    // end, or its band would write rows forever.
    if (PrintRow >= FRow)
        SetEndPrint(true);
}

void TKivLabel::BeforePrint()
{
    if (FOnBeforePrint)
        FOnBeforePrint(this);
}

void TKivLabel::AfterPrint()
{
    if (FOnAfterPrint)
        FOnAfterPrint(this);
}

// The x of the text anchor for a label whose left edge is at X. With X 100, Width 65 and
// BorderMargin 2 it is 102, 132 or 163 for left, centre and right. Centred text ignores the
// margin.
int TKivLabel::GetXSpot(int X) const
{
    switch (FHorizontalAlign) {
    case laCenter: return X + Width() / 2;
    case laRight: return X + Width() - FBorderMargin;
    case laLeft: break;
    }
    return X + FBorderMargin;
}

int TKivLabel::GetYSpot(int Y) const
{
    switch (FVerticalAlign) {
    case laTop: break;
    case laMiddle: return Y + Height() / 2;
    case laBottom: return Y + Height() - FBorderMargin;
    // Estimates the text height as four thirds of the font height and centres that. The font
    // height can be negative, hence the abs. A height of -12 gives 16, so in a label 40 high the
    // text starts 12 below Y. Text taller than the label starts above it.
    case laCenterVert: return Y + (Height() - (std::abs(Font()->Height()) * 4) / 3) / 2;
    }
    return Y + FBorderMargin;
}

void TKivLabel::InitPrint(TZelCanvas& ZelCanvas, const TRect& Rect)
{
    // Every branch sets both colour and style of the working brush, so it takes
    // nothing from the label's own brush.
    if (FTransparent) {
        // A clear brush and no fill, so whatever lies under the label stays visible.
        FBrushSet->SetColor(clWhite);
        FBrushSet->SetStyle(bsClear);
        ZelCanvas.SetBrush(*FBrushSet);
        return;
    }
    FBrushSet->SetStyle(bsSolid);
    // A shade is laid over white and takes the place of the label's own colour, which is used only
    // for spNone.
    if (FShade != spNone) {
        FBrushSet->SetColor(clWhite);
        ZelCanvas.SetBrush(*FBrushSet);
        ZelCanvas.ShadeRect(Rect, FShade);
    } else {
        FBrushSet->SetColor(Color());
        ZelCanvas.SetBrush(*FBrushSet);
        ZelCanvas.FillRect(Rect);
    }
    // Leaves the canvas with a clear brush, as the transparent case does, so that the text and
    // border drawn next do not fill over the background.
    ZelCanvas.Brush().SetStyle(bsClear);
}

void TKivLabel::PrintBorder(TZelCanvas& ZelCanvas, const TRect& Rect)
{
    KivDrawBorder(ZelCanvas, Rect, FBorderType, false);
}

void TKivLabel::Loaded()
{
    TKivBandControl::Loaded();
    // Runs after the base class has finished loading, and not in a designer, where the font is
    // left as loaded.
    if (!ComponentState().Contains(csDesigning))
        KivKeepFontPixels(*this, PixelsPerInch());
}

// Moves the label's rectangle from band to page coordinates, starting at the page's current
// position. The caller supplies the vertical offset; Print passes Top.
TRect TKivLabel::PageRect(const TKivPage& Page, int TopOffset) const
{
    return Bounds(Page.XPos() + Left(), Page.YPos() + TopOffset, Width(), Height());
}

TZelCanvas& TKivLabel::CanvasOf(const TKivPage& Page) const
{
    TZelCanvas* Canvas = Page.Canvas();
    // Stops here with the label's name in the message instead of dereferencing a null canvas.
    if (!Canvas)
        throw EInvalidOperation(QStringLiteral("%1: the page has no output to draw on").arg(Name()));
    return *Canvas;
}

int TKivLabel::Twips(int Pixels) const
{
    // There are 1440 twips to an inch, so 48 pixels at 96 per inch give 720. The division is done
    // in double, since whole numbers would lose the fraction of an inch.
    return int(Round(double(Pixels) / PixelsPerInch() * 1440));
}

TKivTabAlignment TKivLabel::TabAlignment() const
{
    switch (FHorizontalAlign) {
    case laCenter: return taCenter;
    case laRight: return taRight;
    case laLeft: break;
    }
    return taLeft;
}

void TKivLabel::DefineOwnTab(TKivRtfFile& Rtf) const
{
    // The stop sits at the edge or middle that the text is aligned to, matching TabAlignment. With
    // Left 10 and Width 65 a right-aligned label has its stop at pixel 75, which is 1125 twips at
    // 96 pixels per inch.
    int X = Left();
    if (FHorizontalAlign == laCenter)
        X += Width() / 2;
    else if (FHorizontalAlign == laRight)
        X += Width();
    Rtf.DefineTab(Twips(X), TabAlignment());
}

void TKivLabel::WriteTabbedText(TKivRtfFile& Rtf, const QString& Text) const
{
    // The tab is written in a copy of the font without underline, because an underlined font would
    // draw a line across the gap before the text. The label's own font is set again for the text
    // and is never changed.
    TFont Plain;
    Plain.Assign(Font());
    Plain.SetStyle(Plain.Style() - TFontStyles{fsUnderline});
    Rtf.SetFont(Plain);
    Rtf.Tab();
    Rtf.SetFont(*Font());
    Rtf.TextOut(Text);
}

void TKivLabel::WriteRtfCell(TKivRtfFile& Rtf, const QString& Text)
{
    // The same events surround an RTF cell as surround a drawn label in Print.
    BeforePrint();
    WriteTabbedText(Rtf, Text);
    AfterPrint();
}

} // namespace kiv
