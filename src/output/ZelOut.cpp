/*
 * Sends drawing calls either to a printer's device context or into a recorded page file, as the
 * destination says. The canvas's drawing methods pass Draw two lambdas, one for each target, and
 * Draw raises when there is no document; font, pen and brush changes go through Apply, which
 * tolerates that. The output opens the print job or page file in BeginDoc, gives the canvas its
 * handle and resolution, moves from page to page, and in EndDoc finishes the job or hands the
 * recording on. Output and canvas each hold a destination, and they differ only while the canvas
 * is switched to draw nowhere.
 */
#include "kiv/output/ZelOut.h"

#include "kiv/drawing/ZelBitmap.h"
#include "kiv/drawing/ZelCtrl.h"
#include "kiv/drawing/ZelRtfP.h"
#include "kiv/output/ZelFile.h"
#include "kiv/platform/forms/Screen.h"
#include "kiv/platform/forms/WindowFactories.h"
#include "kiv/platform/graphics/DeviceContext.h"
#include "kiv/platform/graphics/Graphic.h"
#include "kiv/platform/printer/Printer.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/platform/rtl/Rounding.h"

#include <cstdlib>

namespace kiv {

// In 300ths of an inch, whatever the printer's resolution. FixupPage calls OnPrintOffset just
// before it reads the two offsets, so a handler can set them for the page about to be printed.
int PrintOffsetX = 0;
int PrintOffsetY = 0;
TZelPrintOffsetEvent OnPrintOffset;

namespace {

// The bitmap file of a stream, read from its start; on the canvas it is drawn at once.
TZelBitmap LoadedBitmap(TStream& Bytes)
{
    TZelBitmap Bitmap;
    Bytes.SetPosition(0);
    Bitmap.LoadFromStream(Bytes);
    return Bitmap;
}

// The kind a page file records with a picture; playback finds the kind from the bytes.
TZelGraphicKind GraphicKind(const TGraphic& Graphic)
{
    return Graphic.ClassName() == QLatin1String("TBitmap") ? zgkBitmap : zgkOther;
}

// Makes a font object describe a logical font; its colour stays. A cell height is
// taken as the character height, so that the point size the page file records stays
// positive.
void AssignLogFont(TFont& Font, const LOGFONTW& Log)
{
    Font.SetName(FaceName(Log));
    Font.SetHeight(-std::abs(Log.lfHeight));
    TFontStyles Style;
    if (Log.lfWeight >= FW_BOLD)
        Style.Include(fsBold);
    if (Log.lfItalic)
        Style.Include(fsItalic);
    if (Log.lfUnderline)
        Style.Include(fsUnderline);
    if (Log.lfStrikeOut)
        Style.Include(fsStrikeOut);
    Font.SetStyle(Style);
    Font.SetCharset(Log.lfCharSet);
    // GDI keeps the pitch in the low two bits and the font family above them: 0x31 & 3 is 1,
    // FIXED_PITCH.
    const int Pitch = Log.lfPitchAndFamily & 3;
    Font.SetPitch(Pitch == FIXED_PITCH ? fpFixed : Pitch == VARIABLE_PITCH ? fpVariable : fpDefault);
}

// Pen styles share their ordinals with GDI's PS_ values.
LOGPEN LogPenOf(const TPen& Pen)
{
    // GDI takes a pen's width from the x of this point and ignores the y.
    return LOGPEN{unsigned(Pen.Style()), TPoint{Pen.Width(), 0}, ColorToRGB(Pen.Color())};
}

// GDI reads lbHatch only for a hatched brush. The hatch number counts from bsHorizontal, so
// bsHorizontal itself gives 0, which is HS_HORIZONTAL.
LOGBRUSH LogBrushOf(const TBrush& Brush)
{
    LOGBRUSH Log;
    Log.lbColor = ColorToRGB(Brush.Color());
    switch (Brush.Style()) {
    case bsSolid: Log.lbStyle = BS_SOLID; break;
    case bsClear: Log.lbStyle = BS_NULL; break;
    default:
        Log.lbStyle = BS_HATCHED;
        Log.lbHatch = unsigned(Brush.Style() - bsHorizontal);
        break;
    }
    return Log;
}

LOGFONTW StockFont(int Index)
{
    LOGFONTW Log;
    GetObject(GetStockObject(Index), Log);
    return Log;
}

} // namespace

// --- TZelCanvas -----------------------------------------------------------------------

TZelCanvas::TZelCanvas(TZelOutput& Output)
    : FZelOutput(Output),
      FPixelsPerInchX(Screen().PixelsPerInch()),
      FPixelsPerInchY(Screen().PixelsPerInch()),
      FLogFont(LogFontOf(FFont, FFont.PixelsPerInch())),
      FLogPen(LogPenOf(FPen)),
      FLogBrush(LogBrushOf(FBrush))
{
    // Callers may edit the font, pen and brush objects directly: a change notification leads to
    // the matching Update method, which rebuilds the logical object and applies it to the
    // destination.
    FFont.SetOnChange([this](TObject*) { UpdateFont(); });
    FPen.SetOnChange([this](TObject*) { UpdatePen(); });
    FBrush.SetOnChange([this](TObject*) { UpdateBrush(); });
}

TZelCanvas::~TZelCanvas()
{
    // Frees the GDI objects the canvas still holds, after taking them out of the device if there
    // is one.
    SetHandle(nullptr);
}

void TZelCanvas::SetPixelsPerInch(int X, int Y)
{
    FPixelsPerInchX = X;
    FPixelsPerInchY = Y;
}

// Null between documents, even when the output still keeps a page file: the recording of that file
// has ended and it takes no more records.
TZelZelFile* TZelCanvas::RecordingFile() const
{
    return FZelOutput.Running() ? FZelOutput.ZelFile() : nullptr;
}

// Answers whether the destination could take the action. A printer without a handle and a page
// file that is not recording give false with neither lambda run. zdNoWhere also runs neither but
// gives true, so that drawing while the canvas is switched off counts as done and Draw does not
// raise.
template <typename OnDevice, typename OnFile>
bool TZelCanvas::Apply(OnDevice&& Device, OnFile&& File)
{
    switch (FDestination) {
    case zdPrinter:
        if (!FHandle)
            return false;
        Device(*FHandle);
        return true;
    case zdZelFile:
    case zdPreview:
        if (TZelZelFile* Recording = RecordingFile()) {
            File(*Recording);
            return true;
        }
        return false;
    case zdNoWhere:
        break;
    }
    return true;
}

// For calls that make no sense without a document. Changes of font, pen and brush use Apply and
// ignore its answer, so they are allowed at any time.
template <typename OnDevice, typename OnFile>
void TZelCanvas::Draw(OnDevice&& Device, OnFile&& File)
{
    if (!Apply(Device, File))
        throw EInvalidOperation(QStringLiteral("The output has no document to draw on; BeginDoc starts one"));
}

// --- font, pen and brush ---------------------------------------------------------------

void TZelCanvas::UpdateFont()
{
    // SetHandle clears FHooked while it resets the objects; without this check each property it
    // sets would select or record an object nobody asked for.
    if (!FHooked)
        return;
    SetLogFont(LogFontOf(FFont, FFont.PixelsPerInch()));
    // SetLogFont has applied the font already; it is applied once more, as consumers
    // of page files expect (a repeated selection costs one small record).
    FontChanged();
}

// The height in Value is not used: TakeLogFont replaces it with one computed from FFont, so the
// size is changed through FFont.
void TZelCanvas::SetLogFont(const LOGFONTW& Value)
{
    FLogFont = Value;
    TakeLogFont();
}

void TZelCanvas::TakeLogFont()
{
    // The order matters. The held GDI font must be dropped after FLogFont is final and before
    // FontChanged, because SelectFont makes a new font only when none is held and would otherwise
    // return the old one.
    FLogFont.lfHeight = FontHeightAtCanvas();
    SetSelectFont(0);
    FontChanged();
}

int TZelCanvas::FontHeightAtCanvas()
{
    // Every label print sets the font again, mostly with the same height: the last
    // conversion is kept together with everything it was made of.
    TFontHeight& Last = FFontHeight;
    // Height, font resolution and canvas resolution are what the result depends on, so a change in
    // one of them forces a new conversion. A 10-point font on a 300-dpi canvas gives 10 * 300 / 72
    // = 41.67, rounded to 42 and stored as -42; GDI reads a negative height as character height,
    // not cell height.
    if (Last.Height != FFont.Height() || Last.FontPixelsPerInch != FFont.PixelsPerInch()
        || Last.CanvasPixelsPerInch != FPixelsPerInchY)
        Last = {FFont.Height(), FFont.PixelsPerInch(), FPixelsPerInchY, -MulDiv(FFont.Size(), FPixelsPerInchY, 72)};
    return Last.Result;
}

void TZelCanvas::FontChanged()
{
    // The device needs a GDI font and the text colour set separately. The page file takes the
    // colour from FFont along with the other attributes, so no GDI font is made for it here.
    Apply(
        [&](TDeviceContext& DC) {
            DC.SelectObject(SelectFont());
            DC.SetTextColor(ColorToRGB(FFont.Color()));
        },
        [&](TZelZelFile& File) { File.SetLogFont(FFont, FLogFont); });
}

void TZelCanvas::UpdatePen()
{
    if (!FHooked)
        return;
    // This drops the old GDI pen, so that SelectPen in the device branch makes one from the new
    // description.
    SetLogPen(LogPenOf(FPen));
    Apply([&](TDeviceContext& DC) { DC.SelectObject(SelectPen()); },
          [&](TZelZelFile& File) { File.SetPen(FPen); });
}

void TZelCanvas::UpdateBrush()
{
    if (!FHooked)
        return;
    SetLogBrush(LogBrushOf(FBrush));
    Apply(
        [&](TDeviceContext& DC) {
            DC.SelectObject(SelectBrush());
            // The background of text follows the brush: a solid brush puts text on its own colour,
            // a clear or hatched one lets the page show through between the letters.
            DC.SetBkColor(ColorToRGB(FBrush.Color()));
            DC.SetBkMode(FLogBrush.lbStyle == BS_SOLID ? OPAQUE : TRANSPARENT);
        },
        [&](TZelZelFile& File) { File.SetBrush(FBrush); });
}

void TZelCanvas::SetPen(const TPen& Value)
{
    FPen.Assign(&Value);
    // Called outright, so that the pen is selected whether or not Assign reports a change.
    UpdatePen();
}

void TZelCanvas::SetBrush(const TBrush& Value)
{
    FBrush.Assign(&Value);
    UpdateBrush();
}

// Drops the held pen but selects no new one; the next SelectPen makes it from FLogPen.
void TZelCanvas::SetLogPen(const LOGPEN& Value)
{
    FLogPen = Value;
    SetSelectPen(0);
}

void TZelCanvas::SetLogBrush(const LOGBRUSH& Value)
{
    FLogBrush = Value;
    SetSelectBrush(0);
}

// Made on first need and then reused until ReleaseObject deletes it, so a font that is described
// but not used on a device costs no GDI object. SelectBrush and SelectPen work the same way.
HFONT TZelCanvas::SelectFont()
{
    if (!FSelectFont)
        FSelectFont = CreateFontIndirect(FLogFont);
    return FSelectFont;
}

HBRUSH TZelCanvas::SelectBrush()
{
    if (!FSelectBrush)
        FSelectBrush = CreateBrushIndirect(FLogBrush);
    return FSelectBrush;
}

HPEN TZelCanvas::SelectPen()
{
    if (!FSelectPen)
        FSelectPen = CreatePenIndirect(FLogPen);
    return FSelectPen;
}

// Puts Value in the slot Held and deletes what was there. The slot owns its object, so Value is
// deleted in turn by the next call; 0 leaves the slot empty.
void TZelCanvas::ReleaseObject(HGDIOBJ& Held, int Stock, HGDIOBJ Value)
{
    if (Held) {
        // GDI objects must not be deleted while selected into a device context, so a stock object
        // takes the place first.
        if (FHandle)
            FHandle->SelectObject(GetStockObject(Stock));
        DeleteObject(Held);
    }
    Held = Value;
}

void TZelCanvas::SetSelectFont(HFONT Value) { ReleaseObject(FSelectFont, SYSTEM_FONT, Value); }
void TZelCanvas::SetSelectBrush(HBRUSH Value) { ReleaseObject(FSelectBrush, NULL_BRUSH, Value); }
void TZelCanvas::SetSelectPen(HPEN Value) { ReleaseObject(FSelectPen, BLACK_PEN, Value); }

// Moves the canvas to another device, or to none with null, and resets it to the system font, a
// black solid pen of width 1 and a clear brush; the font's colour stays. Nothing is selected into
// the new device here.
void TZelCanvas::SetHandle(TDeviceContext* Value)
{
    FHooked = false;
    // FHandle is still the old device during the releases, which take the objects out of it.
    // Storing the new handle earlier would leave them selected in the old device when they are
    // deleted.
    SetSelectFont(0);
    AssignLogFont(FFont, StockFont(SYSTEM_FONT));
    SetSelectPen(0);
    FPen.SetColor(clBlack);
    FPen.SetWidth(1);
    FPen.SetStyle(psSolid);
    SetSelectBrush(0);
    FBrush.SetStyle(bsClear);
    FHooked = true;
    FHandle = Value;
}

// --- drawing ----------------------------------------------------------------------------

void TZelCanvas::SetTextAlign(quint16 Flags)
{
    Draw([&](TDeviceContext& DC) { DC.SetTextAlign(Flags); },
         [&](TZelZelFile& File) { File.SetTextAlign(Flags); });
}

void TZelCanvas::Textout(int X, int Y, const QString& Text)
{
    Draw(
        [&](TDeviceContext& DC) {
            // Empty text draws nothing on a device, but it still gets its record in a page file.
            if (!Text.isEmpty())
                DC.TextOut(X, Y, Text);
        },
        [&](TZelZelFile& File) { File.Textout(X, Y, Text); });
}

void TZelCanvas::MoveTo(int X, int Y)
{
    Draw([&](TDeviceContext& DC) { DC.MoveToEx(X, Y); }, [&](TZelZelFile& File) { File.MoveTo(X, Y); });
}

void TZelCanvas::LineTo(int X, int Y)
{
    Draw([&](TDeviceContext& DC) { DC.LineTo(X, Y); }, [&](TZelZelFile& File) { File.LineTo(X, Y); });
}

void TZelCanvas::PTextOut(int X, int Y, const QChar* Text, int Count)
{
    // QString reads a negative length as "up to a NUL", past what the caller meant.
    if (Count < 0)
        throw ERangeError(QStringLiteral("PTextOut: negative character count %1").arg(Count));
    Draw([&](TDeviceContext& DC) { DC.TextOut(X, Y, QString(Text, Count)); },
         [&](TZelZelFile& File) { File.PTextout(X, Y, Text, Count); });
}

void TZelCanvas::ExtTextout(int X, int Y, quint16 Options, const TRect& Rect, const QChar* Text,
                            quint16 Count)
{
    // Count is unsigned here, so the check for a negative count in PTextOut is not needed.
    Draw([&](TDeviceContext& DC) { DC.ExtTextOut(X, Y, Options, &Rect, QString(Text, Count)); },
         [&](TZelZelFile& File) { File.ExtTextout(X, Y, Options, Rect, Text, Count); });
}

void TZelCanvas::TextRect(const TRect& Rect, int X, int Y, const QString& Text)
{
    Draw(
        [&](TDeviceContext& DC) {
            // ETO_OPAQUE fills Rect with the background colour, which UpdateBrush sets to the
            // brush's colour. With a clear brush the text is only clipped to Rect and what lies
            // beneath stays visible.
            const unsigned Options = FBrush.Style() == bsClear ? ETO_CLIPPED : ETO_CLIPPED | ETO_OPAQUE;
            DC.ExtTextOut(X, Y, Options, &Rect, Text);
        },
        [&](TZelZelFile& File) { File.TextRect(Rect, X, Y, Text); });
}

void TZelCanvas::FillRect(const TRect& Rect)
{
    // The brush is passed along and made if needed, so the fill does not depend on which brush the
    // device has selected.
    Draw([&](TDeviceContext& DC) { DC.FillRect(Rect, SelectBrush()); },
         [&](TZelZelFile& File) { File.FillRect(Rect); });
}

void TZelCanvas::Rectangle(int X1, int Y1, int X2, int Y2)
{
    Draw([&](TDeviceContext& DC) { DC.Rectangle(X1, Y1, X2, Y2); },
         [&](TZelZelFile& File) { File.Rectangle(X1, Y1, X2, Y2); });
}

void TZelCanvas::RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3)
{
    Draw([&](TDeviceContext& DC) { DC.RoundRect(X1, Y1, X2, Y2, X3, Y3); },
         [&](TZelZelFile& File) { File.RoundRect(X1, Y1, X2, Y2, X3, Y3); });
}

void TZelCanvas::Ellipse(int X1, int Y1, int X2, int Y2)
{
    Draw([&](TDeviceContext& DC) { DC.Ellipse(X1, Y1, X2, Y2); },
         [&](TZelZelFile& File) { File.Ellipse(X1, Y1, X2, Y2); });
}

void TZelCanvas::ShadeRect(const TRect& Rect, TZelShadePercent Shade)
{
    Draw([&](TDeviceContext& DC) { ZelShadeRect(DC, Rect, Shade); },
         [&](TZelZelFile& File) { File.ShadeRect(Rect, Shade); });
}

void TZelCanvas::SetFontAngle(int Angle)
{
    // Every label print sets its angle, mostly the one the font has: the record is
    // then taken as it stands instead of through a turned copy.
    FLogFont.lfEscapement = Angle * 10;
    TakeLogFont();
}

void TZelCanvas::SetBkColor(COLORREF BkColor)
{
    // On the device this lasts until the next brush change, which sets the background to the
    // brush's colour again.
    Draw([&](TDeviceContext& DC) { DC.SetBkColor(BkColor); },
         [&](TZelZelFile& File) { File.SetBkColor(BkColor); });
}

void TZelCanvas::TextJustify(const TRect& Rect, int X, int Y, const QString& Text, bool EndParagraph,
                             const TRect& FullRect)
{
    Draw([&](TDeviceContext& DC) { ZelTextJustify(DC, Rect, X, Y, Text, EndParagraph, FullRect); },
         [&](TZelZelFile& File) { File.TextJustify(Rect, X, Y, Text, EndParagraph, FullRect); });
}

void TZelCanvas::DrawCheckBox(const TRect& Rect, TZelCheckStyle CheckStyle, TColor Color, int Thickness)
{
    Draw([&](TDeviceContext& DC) { ZelDrawCheckBox(DC, Rect, CheckStyle, Color, Thickness); },
         [&](TZelZelFile& File) { File.DrawCheckBox(Rect, CheckStyle, Color, Thickness); });
}

void TZelCanvas::DrawBitmap(int X, int Y, TStream& Bitmap)
{
    // An empty picture is skipped before Draw looks for a document, so it raises nothing even when
    // none is running.
    if (Bitmap.Size() == 0)
        return;
    Draw([&](TDeviceContext& DC) { LoadedBitmap(Bitmap).Draw(DC, X, Y); },
         [&](TZelZelFile& File) { File.DrawBitmap(X, Y, Bitmap); });
}

void TZelCanvas::StretchDrawBitmap(const TRect& Rect, TStream& Bitmap)
{
    if (Bitmap.Size() == 0)
        return;
    Draw([&](TDeviceContext& DC) { LoadedBitmap(Bitmap).StretchDraw(DC, Rect); },
         [&](TZelZelFile& File) { File.StretchDrawBitmap(Rect, Bitmap); });
}

void TZelCanvas::Draw(int X, int Y, const TGraphic& Graphic)
{
    if (Graphic.Empty())
        return;
    Draw([&](TDeviceContext& DC) { ZelDrawBitMap(DC, X, Y, Graphic); },
         [&](TZelZelFile& File) {
             // The page file stores the picture in the form of its own save-to-stream, so playback
             // does not need the Graphic object, which may be gone by then.
             TMemoryStream Bytes;
             Graphic.SaveToStream(Bytes);
             File.Draw(X, Y, GraphicKind(Graphic), Bytes);
         });
}

void TZelCanvas::StretchDraw(const TRect& Rect, const TGraphic& Graphic)
{
    if (Graphic.Empty())
        return;
    Draw([&](TDeviceContext& DC) { ZelStretchDrawBitMap(DC, Rect, Graphic); },
         [&](TZelZelFile& File) {
             TMemoryStream Bytes;
             Graphic.SaveToStream(Bytes);
             File.StretchDraw(Rect, GraphicKind(Graphic), Bytes);
         });
}

void TZelCanvas::Arc(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4)
{
    DrawShapeType(dtArc, X1, Y1, X2, Y2, X3, Y3, X4, Y4);
}

void TZelCanvas::Chord(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4)
{
    DrawShapeType(dtChord, X1, Y1, X2, Y2, X3, Y3, X4, Y4);
}

void TZelCanvas::Pie(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4)
{
    DrawShapeType(dtPie, X1, Y1, X2, Y2, X3, Y3, X4, Y4);
}

// Arcs, chords and pies share this path and one kind of record, told apart by DrawType alone.
void TZelCanvas::DrawShapeType(TZelDrawType DrawType, int X1, int Y1, int X2, int Y2, int X3, int Y3,
                               int X4, int Y4)
{
    Draw([&](TDeviceContext& DC) { ZelDrawShapeType(DC, DrawType, X1, Y1, X2, Y2, X3, Y3, X4, Y4); },
         [&](TZelZelFile& File) { File.DrawShapeType(DrawType, X1, Y1, X2, Y2, X3, Y3, X4, Y4); });
}

void TZelCanvas::Polygon(const std::vector<TPoint>& Points) { PolyDrawType(ptPolygon, Points); }

void TZelCanvas::Polyline(const std::vector<TPoint>& Points) { PolyDrawType(ptPolyLine, Points); }

void TZelCanvas::PolyDrawType(TZelPolyType PolyType, const std::vector<TPoint>& Points)
{
    // The limit of 32767 points belongs to the page file's record; the device branch passes the
    // full count on.
    Draw([&](TDeviceContext& DC) { ZelPolyDrawType(DC, PolyType, Points.data(), int(Points.size())); },
         [&](TZelZelFile& File) { File.PolyDrawType(PolyType, Points); });
}

// Record is the page file's writer for this kind of bar code. The page file gets the data and
// measures in one record.
void TZelCanvas::PrintBarcode(TZelBarCode& BarCode, TBarcodeRecorder Record, int Left, int Top, int Width,
                              int Height, int NarrowWidth, int WideWidth, bool Inches, bool Vertical,
                              const QString& BarData)
{
    Draw(
        [&](TDeviceContext&) {
            BarCode.SetUp(Width, Height, NarrowWidth, WideWidth, Inches, Vertical);
            // The bar code draws itself through this same canvas, so its drawing calls come back
            // into Draw and reach the device as ordinary ones. SetUp must come first, as it
            // supplies the measures.
            BarCode.Print(*this, Left, Top, BarData);
        },
        [&](TZelZelFile& File) {
            (File.*Record)(Left, Top, Width, Height, NarrowWidth, WideWidth, Inches, Vertical, BarData);
        });
}

void TZelCanvas::Print3of9Barcode(int Left, int Top, int Width, int Height, int NarrowWidth, int WideWidth,
                                  bool Inches, bool Vertical, const QString& BarData)
{
    TZel3of9BarCode BarCode;
    PrintBarcode(BarCode, &TZelZelFile::Print3of9Barcode, Left, Top, Width, Height, NarrowWidth, WideWidth, Inches,
                 Vertical, BarData);
}

void TZelCanvas::Print2of5Barcode(int Left, int Top, int Width, int Height, int NarrowWidth, int WideWidth,
                                  bool Inches, bool Vertical, const QString& BarData)
{
    TZel2of5BarCode BarCode;
    PrintBarcode(BarCode, &TZelZelFile::Print2of5Barcode, Left, Top, Width, Height, NarrowWidth, WideWidth, Inches,
                 Vertical, BarData);
}

void TZelCanvas::PrintSymbol(int Left, int Top, int Width, int Height, int ModuleWidth, bool Inches,
                             bool Vertical, TZelSymbology Symbology, const QString& Text)
{
    TZelSymbolBarCode BarCode(Symbology);
    // Encoded before the destination is chosen, so that a device and a page file get the modules
    // of the same encoding.
    BarCode.SetSymbol(ZelEncodeSymbol(Symbology, Text));
    Draw(
        [&](TDeviceContext&) {
            // A symbol has no separate wide bars, so ModuleWidth stands for both the narrow and
            // the wide width, and then for the row height as well.
            BarCode.SetUp(Width, Height, ModuleWidth, ModuleWidth, Inches, Vertical);
            BarCode.SetRowHeight(ModuleWidth);
            BarCode.Print(*this, Left, Top, Text);
        },
        [&](TZelZelFile& File) {
            File.PrintSymbol(Left, Top, Width, Height, ModuleWidth, Inches, Vertical, BarCode.Symbol());
        });
}

void TZelCanvas::RtfDraw(const TRect& Rect, TStream& RichText, int StartPos, int EndPos, bool SetDefFont)
{
    if (RichText.Size() == 0)
        return;
    Draw(
        [&](TDeviceContext& DC) {
            TZelRtfDraw Rtf;
            Rtf.SetFont(FFont);
            Rtf.SetSetDefaultFont(SetDefFont);
            Rtf.SetRangeStart(StartPos);
            Rtf.SetRangeEnd(EndPos);
            // Rect is in canvas pixels, so the rich text is laid out at the canvas's resolution to
            // fit it.
            Rtf.SetPixelsPerInchX(FPixelsPerInchX);
            Rtf.SetPixelsPerInchY(FPixelsPerInchY);
            Rtf.SetOutRect(Rect);
            Rtf.SetHandle(&DC);
            Rtf.LoadFromStream(RichText);
            Rtf.Print();
        },
        [&](TZelZelFile& File) { File.RtfDraw(Rect, RichText, StartPos, EndPos, SetDefFont); });
}

// --- TZelOutput -------------------------------------------------------------------------

TZelOutput::TZelOutput()
    : FPrinter(kiv::Printer()),
      FZelCanvas(*this),
      FPixelsPerInchX(Screen().PixelsPerInch()),
      FPixelsPerInchY(Screen().PixelsPerInch())
{
}

TZelOutput::~TZelOutput()
{
    if (!FRunning)
        return;
    // A document left open is abandoned: a print job is aborted and a preview window
    // gets what was recorded, but no file is written.
    if (FZelFile)
        FZelFile->SetCreateFile(false);
    // An exception that leaves a destructor ends the program, so whatever Abort raises is dropped
    // here.
    try {
        Abort();
    } catch (...) {
    }
}

// Setting the current value again is allowed while a document runs, and it changes nothing, not
// even a canvas that SetDrawingDestination has switched off. A real change in mid-run would make
// EndDoc finish something other than what BeginDoc started.
void TZelOutput::SetDestination(TZelDestination Value)
{
    if (Value == FDestination)
        return;
    if (FRunning)
        throw EInvalidOperation(QStringLiteral("The destination cannot change while a document runs"));
    FDestination = Value;
    FZelCanvas.SetDestination(Value);
}

// Switches the canvas off and on again, also in the middle of a document. Another destination is
// refused because the canvas has a handle or a page file only for the one the output was started
// with.
void TZelOutput::SetDrawingDestination(TZelDestination Value)
{
    if (Value != zdNoWhere && Value != FDestination)
        throw EInvalidOperation(QStringLiteral("The canvas can only draw nowhere or to the output's destination"));
    FZelCanvas.SetDestination(Value);
}

// Gives the page file away, after which the output holds none until the next BeginDoc. While a
// document runs the answer is null, because the canvas is still recording into the file.
std::unique_ptr<TZelZelFile> TZelOutput::TakeZelFile()
{
    if (FRunning)
        return nullptr;
    return std::move(FZelFile);
}

TDeviceContext* TZelOutput::Handle() const
{
    return FDestination == zdPrinter ? FPrinter.Handle() : nullptr;
}

TDeviceContext& TZelOutput::PrinterDevice() const
{
    TDeviceContext* DC = FPrinter.Handle();
    if (!DC)
        throw EPrinter(QStringLiteral("No print job is running"));
    return *DC;
}

void TZelOutput::RequireRunning(const char* What) const
{
    if (!FRunning)
        throw EInvalidOperation(
            QStringLiteral("%1 needs a document; BeginDoc starts one").arg(QString::fromLatin1(What)));
}

// Takes the page's resolution from the printer and moves the origin to allow for the printer's
// margins. Needed at the start of the job and of each further page.
void TZelOutput::FixupPage()
{
    TDeviceContext& DC = PrinterDevice();
    const int DpiX = DC.GetDeviceCaps(LOGPIXELSX);
    const int DpiY = DC.GetDeviceCaps(LOGPIXELSY);
    FPixelsPerInchX = DpiX;
    FPixelsPerInchY = DpiY;
    FZelCanvas.SetPixelsPerInch(DpiX, DpiY);
    DC.SetMapMode(MM_ANISOTROPIC);
    if (OnPrintOffset)
        OnPrintOffset();
    const int OffsetX = MulDiv(PrintOffsetX, DpiX, 300);
    const int OffsetY = MulDiv(PrintOffsetY, DpiY, 300);
    const int MarginX = int(Round(FZelPrinterSetup.LeftPrintArea() * FPixelsPerInchX));
    const int MarginY = int(Round(FZelPrinterSetup.TopPrintArea() * FPixelsPerInchY));
    // At 600 dpi, a PrintOffsetX of 30 is 60 pixels and a LeftPrintArea of 0.25 is 150, so the
    // origin goes to 60 - 150 = -90 and x = 90 falls on the device's first column.
    DC.SetViewportOrgEx(OffsetX - MarginX, OffsetY - MarginY);
}

void TZelOutput::BeginDoc()
{
    if (FRunning)
        throw EInvalidOperation(QStringLiteral("A document is already running; EndDoc or Abort ends it"));
    FLoadPercent = 0;
    ReleaseViewer();
    switch (FDestination) {
    case zdPrinter:
        // SetData applies the settings and reads back what the printer took.
        FZelPrinterSetup.SetData();
        FPrinter.SetTitle(FDescription.isEmpty() ? QStringLiteral("Untitled Report") : FDescription);
        FPrinter.BeginDoc();
        try {
            FixupPage();
        } catch (...) {
            // An OnPrintOffset that raises leaves no job behind.
            FPrinter.Abort();
            throw;
        }
        break;
    case zdZelFile:
    case zdPreview: {
        FZelFile.reset();
        // Kept in a local until recording has begun: if a step before that raises, the half-made
        // file is freed and the output holds none.
        auto File = std::make_unique<TZelZelFile>();
        // Only the file destination writes to disk, and only under a name; a preview ignores
        // FCreateFile.
        if (FDestination == zdZelFile && !FFileName.isEmpty())
            File->SetCreateFile(FCreateFile);
        File->SetFileName(FFileName);
        File->SetDescription(FDescription);
        // Must come before the copy in the next step, so that the page file records the settings
        // the printer accepted and not just those asked for.
        FZelPrinterSetup.SetData();
        File->SetZelPrinterSetup(FZelPrinterSetup);
        File->SetPixelsPerInchX(FPixelsPerInchX);
        File->SetPixelsPerInchY(FPixelsPerInchY);
        File->BeginDoc();
        FZelFile = std::move(File);
        if (FDestination == zdPreview) {
            FZelViewer = CreatePreviewWindow();
            // Without a window recording goes on all the same, and DeliverPreview finds another
            // taker at the end.
            if (FZelViewer)
                FZelViewer->StartGenerating(*FZelFile);
        }
        break;
    }
    case zdNoWhere:
        break;
    }
    // Set only when all the steps above have succeeded, so a BeginDoc that raises leaves the
    // output idle and it can be called again.
    FRunning = true;
    // The handle is null for page files. This call also resets the canvas's font, pen and brush,
    // so those for the first page have to be chosen after BeginDoc.
    FZelCanvas.SetHandle(Handle());
    FZelCanvas.SetPixelsPerInch(FPixelsPerInchX, FPixelsPerInchY);
}

void TZelOutput::NewPage()
{
    EndPage();
    StartPage();
}

void TZelOutput::EndPage()
{
    RequireRunning("EndPage");
    // A page file needs nothing here: its own NewPage both ends the current page and starts the
    // next.
    if (FDestination == zdPrinter)
        FPrinter.EndPage();
}

void TZelOutput::StartPage()
{
    RequireRunning("StartPage");
    switch (FDestination) {
    case zdPrinter:
        FPrinter.StartPage();
        FixupPage();
        // The font is selected into the device again for the new page. A page file needs no such
        // step, as its NewPage records the current selections again.
        FZelCanvas.FontChanged();
        break;
    case zdZelFile:
    case zdPreview:
        // Copied before NewPage, which records the settings with the page, so changes made to them
        // since the last page apply from this one on.
        FZelFile->SetZelPrinterSetup(FZelPrinterSetup);
        FZelFile->NewPage();
        FZelFile->SetPercentDone(FLoadPercent);
        break;
    case zdNoWhere:
        break;
    }
}

// Runs one closing step and keeps its error as text, so that the steps after it still run. When
// two steps fail, the later message replaces the earlier; exceptions of other types pass through.
template <typename F>
void TZelOutput::CatchInto(F&& Step)
{
    try {
        Step();
    } catch (const Exception& E) {
        FExceptionText = E.Message();
    } catch (const std::exception& E) {
        FExceptionText = QString::fromUtf8(E.what());
    }
}

void TZelOutput::EndDoc()
{
    FLoadPercent = 100;
    if (!FRunning)
        return;
    // Done while the print job and its device still exist, because the canvas takes its objects
    // out of the device before it deletes them.
    FZelCanvas.SetHandle(nullptr);
    // Cleared before the closing steps, so a second EndDoc, or an Abort made during them, returns
    // at once.
    FRunning = false;
    switch (FDestination) {
    case zdPrinter:
        CatchInto([&] { FPrinter.EndDoc(); });
        break;
    case zdZelFile:
    case zdPreview:
        CatchInto([&] {
            FZelFile->EndDoc();
            FZelFile->SetPercentDone(100);
        });
        // A step of its own: when finishing the recording fails, the preview still receives what
        // was recorded.
        if (FDestination == zdPreview)
            CatchInto([&] { DeliverPreview(); });
        break;
    case zdNoWhere:
        break;
    }
}

void TZelOutput::ReleaseViewer()
{
    // The window hears nothing more of the run: a window that outlives the run must
    // not call into it.
    if (TPreviewWindow* const Window = std::exchange(FZelViewer, nullptr))
        Window->SetOnAbort(nullptr);
}

void TZelOutput::DeliverPreview()
{
    // The pointer is kept in a local because ReleaseViewer clears FZelViewer. The window then owns
    // the page file and the output holds none.
    if (TPreviewWindow* const Window = FZelViewer) {
        ReleaseViewer();
        Window->FinishGenerating(std::move(FZelFile));
    }
    else if (const TPreviewReceiver& Receiver = PreviewReceiver())
        Receiver(std::move(FZelFile));
    // Without a window or a receiver the output keeps the page file.
}

// Throws the document away, where Abort on a page file ends it in the regular manner and keeps
// what was recorded.
void TZelOutput::Discard()
{
    if (!FRunning)
        return;
    // Abort ends a page file through EndDoc, which would otherwise write FileName.
    if (FZelFile)
        FZelFile->SetCreateFile(false);
    // Handled apart from Abort, whose way through EndDoc would deliver the recording to the
    // window.
    if (FDestination == zdPreview) {
        FZelCanvas.SetHandle(nullptr);
        FRunning = false;
        FZelFile.reset();
        if (TPreviewWindow* const Window = FZelViewer) {
            ReleaseViewer();
            // A null file tells the window that generating has ended with nothing to show.
            Window->FinishGenerating(nullptr);
        }
        return;
    }
    Abort();
    FZelFile.reset();
}

void TZelOutput::Abort()
{
    if (!FRunning)
        return;
    if (FDestination != zdPrinter) {
        // A page file is completed with the pages it has, and with CreateFile set it is also
        // written. Callers who want no file clear that first, as Discard and the destructor do.
        EndDoc();
        return;
    }
    // As in EndDoc, the canvas lets go of the device before the printer ends the job.
    FZelCanvas.SetHandle(nullptr);
    FRunning = false;
    FPrinter.Abort();
}

} // namespace kiv
