#pragma once

#include "kiv/drawing/ZelSymbol.h"
#include "kiv/output/ZelUtil.h"
#include "kiv/platform/graphics/Brush.h"
#include "kiv/platform/graphics/Font.h"
#include "kiv/platform/graphics/GdiObjects.h"
#include "kiv/platform/graphics/Geometry.h"
#include "kiv/platform/graphics/Pen.h"
#include "kiv/printing/ZelSetup.h"

#include <QChar>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace kiv {

class TDeviceContext;
class TGraphic;
class TPreviewWindow;
class TPrinter;
class TStream;
class TZelBarCode;
class TZelOutput;
class TStream;
class TZelZelFile;

/// Where the drawing of a run goes.
enum TZelDestination : quint8 { zdPrinter = 0, zdZelFile = 1, zdPreview = 2, zdNoWhere = 3 };

using TZelPrintOffsetEvent = std::function<void()>;

/// Extra shift of everything printed, in 1/300 inch, shared by all outputs.
extern int PrintOffsetX;
extern int PrintOffsetY;
/// Called at the start of every printed page, just before the two offsets are read,
/// so that an application can set them.
extern TZelPrintOffsetEvent OnPrintOffset;

/// The one drawing surface of a run. Every operation goes where the output's
/// destination says: at once onto the printer's device context (zdPrinter), as a
/// record appended to the output's page file (zdZelFile, zdPreview), or nowhere.
/// Coordinates are integers in the output's pixels, origin at the top left corner of
/// the sheet.
///
/// Font, pen and brush exist twice: the objects callers change (Font, Pen, Brush),
/// whose every change is applied or recorded at once, and the logical records taken
/// from them, from which device objects are made only when the printer needs them.
/// Drawing outside a document raises EInvalidOperation; changes of font, pen and brush
/// outside a document are only kept.
class TZelCanvas {
public:
    explicit TZelCanvas(TZelOutput& Output);
    ~TZelCanvas();
    TZelCanvas(const TZelCanvas&) = delete;
    TZelCanvas& operator=(const TZelCanvas&) = delete;

    TZelOutput& ZelOutput() const { return FZelOutput; }
    TZelDestination Destination() const { return FDestination; }
    int PixelsPerInchX() const { return FPixelsPerInchX; }
    int PixelsPerInchY() const { return FPixelsPerInchY; }

    // --- font, pen and brush ----------------------------------------------------------
    /// The current font; a change to it is applied or recorded at once.
    TFont& Font() { return FFont; }
    void SetFont(const TFont& Value) { FFont.Assign(&Value); }
    const LOGFONTW& LogFont() const { return FLogFont; }
    /// Takes the record with its height replaced by the font's point size at the
    /// canvas resolution, and applies or records it.
    void SetLogFont(const LOGFONTW& Value);
    TPen& Pen() { return FPen; }
    void SetPen(const TPen& Value);
    const LOGPEN& LogPen() const { return FLogPen; }
    /// Takes the record and drops the device pen; nothing is applied or recorded.
    void SetLogPen(const LOGPEN& Value);
    TBrush& Brush() { return FBrush; }
    void SetBrush(const TBrush& Value);
    const LOGBRUSH& LogBrush() const { return FLogBrush; }
    /// Takes the record and drops the device brush; nothing is applied or recorded.
    void SetLogBrush(const LOGBRUSH& Value);
    /// Selects the font into the device with its colour as text colour, or records it.
    void FontChanged();

    /// The device objects made from the logical records, created on first use.
    HFONT SelectFont();
    HBRUSH SelectBrush();
    HPEN SelectPen();
    /// Replace the held device object: the stock object is selected back into the
    /// device and the held one deleted. 0 drops it.
    void SetSelectFont(HFONT Value);
    void SetSelectBrush(HBRUSH Value);
    void SetSelectPen(HPEN Value);

    /// The device drawn on directly (printer destination); null otherwise.
    TDeviceContext* Handle() const { return FHandle; }
    /// Changes the device: drops the device objects and resets font, pen and brush to
    /// the stock system font, a black pen and a hollow brush without applying or
    /// recording them, so that the next change is applied or recorded in full.
    void SetHandle(TDeviceContext* Value);

    // --- drawing ------------------------------------------------------------------------
    void SetTextAlign(quint16 Flags);
    /// An empty text draws nothing on the printer but is recorded.
    void Textout(int X, int Y, const QString& Text);
    void MoveTo(int X, int Y);
    void LineTo(int X, int Y);
    /// Count characters from Text.
    void PTextOut(int X, int Y, const QChar* Text, int Count);
    void ExtTextout(int X, int Y, quint16 Options, const TRect& Rect, const QChar* Text, quint16 Count);
    /// Text clipped to Rect, on the background colour unless the brush is clear.
    void TextRect(const TRect& Rect, int X, int Y, const QString& Text);
    /// Fills with the canvas brush.
    void FillRect(const TRect& Rect);
    void Rectangle(int X1, int Y1, int X2, int Y2);
    void RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3);
    void Ellipse(int X1, int Y1, int X2, int Y2);
    void ShadeRect(const TRect& Rect, TZelShadePercent Shade);
    /// Turns the font's baseline by Angle degrees, keeping its other settings.
    void SetFontAngle(int Angle);
    void SetBkColor(COLORREF BkColor);
    void TextJustify(const TRect& Rect, int X, int Y, const QString& Text, bool EndParagraph,
                     const TRect& FullRect);
    void DrawCheckBox(const TRect& Rect, TZelCheckStyle CheckStyle, TColor Color, int Thickness);
    void Arc(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4);
    void Chord(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4);
    void Pie(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4);
    /// Arc, chord or pie in the box (X1, Y1)-(X2, Y2) from the radial through (X3, Y3)
    /// to the one through (X4, Y4).
    void DrawShapeType(TZelDrawType DrawType, int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4,
                       int Y4);
    void Polygon(const std::vector<TPoint>& Points);
    void Polyline(const std::vector<TPoint>& Points);
    void PolyDrawType(TZelPolyType PolyType, const std::vector<TPoint>& Points);
    /// A Code 39 barcode of BarData with its first element at (Left, Top), bars of the
    /// canvas brush Height long (horizontal) or Width long (Vertical); element widths
    /// in pixels, or thousandths of an inch with Inches.
    void Print3of9Barcode(int Left, int Top, int Width, int Height, int NarrowWidth, int WideWidth, bool Inches,
                          bool Vertical, const QString& BarData);
    /// The same as an Interleaved 2 of 5 barcode.
    void Print2of5Barcode(int Left, int Top, int Width, int Height, int NarrowWidth, int WideWidth, bool Inches,
                          bool Vertical, const QString& BarData);
    /// A barcode libzint encodes, with ModuleWidth as its module size; a matrix symbol
    /// ignores Width, Height and Vertical. Text the symbology cannot hold raises
    /// EConvertError.
    void PrintSymbol(int Left, int Top, int Width, int Height, int ModuleWidth, bool Inches, bool Vertical,
                     TZelSymbology Symbology, const QString& Text);
    /// Draws the bitmap file that Bitmap holds at (X, Y) at its physical size, or
    /// records it; an empty stream does nothing.
    void DrawBitmap(int X, int Y, TStream& Bitmap);
    /// The same stretched into Rect, whose right and bottom edges are inclusive.
    void StretchDrawBitmap(const TRect& Rect, TStream& Bitmap);
    /// Draws a picture of any kind at (X, Y) at its own size, or records it with its
    /// file; an empty picture does nothing.
    void Draw(int X, int Y, const TGraphic& Graphic);
    /// The same stretched into Rect (right and bottom excluded).
    void StretchDraw(const TRect& Rect, const TGraphic& Graphic);
    /// The characters [StartPos, EndPos) of the rich text (RTF or plain text) in RichText,
    /// laid out at the canvas resolution into Rect, with the canvas font as the
    /// document's default font (all of its attributes with SetDefFont). An empty stream
    /// draws and records nothing.
    void RtfDraw(const TRect& Rect, TStream& RichText, int StartPos, int EndPos, bool SetDefFont);

private:
    friend class TZelOutput;

    void SetDestination(TZelDestination Value) { FDestination = Value; }
    void SetPixelsPerInch(int X, int Y);

    /// Carries out a drawing operation where the destination says; raises
    /// EInvalidOperation when there is no device or page file to take it.
    template <typename OnDevice, typename OnFile>
    void Draw(OnDevice&& Device, OnFile&& File);
    /// The same for a change of font, pen or brush, which is only kept when there is
    /// nothing to take it; answers false then (zdNoWhere takes everything).
    template <typename OnDevice, typename OnFile>
    bool Apply(OnDevice&& Device, OnFile&& File);
    TZelZelFile* RecordingFile() const;
    using TBarcodeRecorder = void (TZelZelFile::*)(int, int, int, int, int, int, bool, bool, const QString&);
    void PrintBarcode(TZelBarCode& BarCode, TBarcodeRecorder Record, int Left, int Top, int Width, int Height,
                      int NarrowWidth, int WideWidth, bool Inches, bool Vertical, const QString& BarData);

    /// The font's point size as a character height at the canvas resolution.
    int FontHeightAtCanvas();
    void UpdateFont();
    /// Gives the logical font its height at the canvas resolution, drops the device
    /// font and applies or records the font.
    void TakeLogFont();
    void UpdatePen();
    void UpdateBrush();
    void ReleaseObject(HGDIOBJ& Held, int Stock, HGDIOBJ Value);

    TZelOutput& FZelOutput;
    TFont FFont;
    TBrush FBrush;
    TPen FPen;
    TDeviceContext* FHandle = nullptr;
    TZelDestination FDestination = zdPrinter;
    int FPixelsPerInchX;
    int FPixelsPerInchY;
    LOGFONTW FLogFont;
    LOGPEN FLogPen;
    LOGBRUSH FLogBrush;
    struct TFontHeight {
        int Height = 0;
        int FontPixelsPerInch = 0; // never a font's: the first conversion is made
        int CanvasPixelsPerInch = 0;
        int Result = 0;
    };
    TFontHeight FFontHeight; // the last conversion of FontHeightAtCanvas
    HFONT FSelectFont = 0;
    HBRUSH FSelectBrush = 0;
    HPEN FSelectPen = 0;
    bool FHooked = true; // change notifications of font, pen and brush are applied
};

/// The output of a run: decides where its drawing goes and runs the document and its
/// pages there. The printer destination prints at once through the printer object's
/// job; the page-file destinations record a page file (zdZelFile writes it to
/// FileName at the end, zdPreview shows it in a preview window while it grows);
/// zdNoWhere only counts.
///
/// A document is BeginDoc, pages ended and started with EndPage and StartPage (or
/// NewPage), and EndDoc or Abort; the output may then run another document.
class TZelOutput {
public:
    TZelOutput();
    ~TZelOutput();
    TZelOutput(const TZelOutput&) = delete;
    TZelOutput& operator=(const TZelOutput&) = delete;

    /// Message of an error caught while ending a document; empty when none was.
    const QString& ExceptionText() const { return FExceptionText; }
    TZelDestination Destination() const { return FDestination; }
    void SetDestination(TZelDestination Value);
    /// Where the canvas draws within the running document: zdNoWhere holds drawing
    /// back (pages a run lays out but does not print), the output's Destination
    /// resumes it. Any other value raises EInvalidOperation.
    void SetDrawingDestination(TZelDestination Value);
    TZelCanvas& ZelCanvas() { return FZelCanvas; }
    /// The printer's device context on the printer destination, else null.
    TDeviceContext* Handle() const;
    TPrinter& Printer() const { return FPrinter; }
    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& Value) { FFileName = Value; }
    /// The page file being recorded; null when there is none or a preview window has
    /// taken it.
    TZelZelFile* ZelFile() const { return FZelFile.get(); }
    /// Hands the page file over once its document has ended; null when there is none
    /// or a document is still running.
    std::unique_ptr<TZelZelFile> TakeZelFile();
    /// The preview window of the zdPreview destination; owned by the application.
    TPreviewWindow* ZelViewer() const { return FZelViewer; }
    /// Resolution of the coordinates callers draw with.
    int PixelsPerInchX() const { return FPixelsPerInchX; }
    void SetPixelsPerInchX(int Value) { FPixelsPerInchX = Value; }
    int PixelsPerInchY() const { return FPixelsPerInchY; }
    void SetPixelsPerInchY(int Value) { FPixelsPerInchY = Value; }
    TZelPrinterSetup& ZelPrinterSetup() { return FZelPrinterSetup; }
    void SetZelPrinterSetup(const TZelPrinterSetup& Value) { FZelPrinterSetup.Assign(Value); }
    /// Progress 0..100 of the run, copied into the page file at every new page.
    double LoadPercent() const { return FLoadPercent; }
    void SetLoadPercent(double Value) { FLoadPercent = Value; }
    /// Title of the document: the print job's title and the page file's description.
    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& Value) { FDescription = Value; }
    /// Whether the zdZelFile destination writes FileName when the document ends.
    bool CreateFile() const { return FCreateFile; }
    void SetCreateFile(bool Value) { FCreateFile = Value; }
    /// True between BeginDoc and EndDoc or Abort.
    bool Running() const { return FRunning; }

    /// Starts a document. Errors (no printer, a refused job) propagate; so does a
    /// BeginDoc while a document runs.
    void BeginDoc();
    /// EndPage followed by StartPage.
    void NewPage();
    /// Ends the page on the printer; nothing on the other destinations.
    void EndPage();
    /// Starts the next page: the page file's next page with the current printer
    /// settings, or the printer's next page.
    void StartPage();
    /// Ends the document: the print job goes to the printer, the page file is
    /// completed (and written, or handed to the preview window). Errors are caught
    /// into ExceptionText. Nothing when no document runs.
    void EndDoc();
    /// Abandons the document once: the print job is aborted; a page file is completed
    /// as far as it got, as EndDoc does. Nothing when no document runs.
    void Abort();
    /// Abandons the document and drops what it recorded: the print job is aborted, no
    /// file is written, nothing goes to the preview receiver, and a preview window
    /// gets a null page file. Nothing when no document runs.
    void Discard();
    /// Sets the printer's device context up for the next page: resolution, mapping,
    /// print offset and unprintable margins, so that (0, 0) is the sheet's corner.
    void FixupPage();

private:
    TDeviceContext& PrinterDevice() const;
    void RequireRunning(const char* What) const;
    /// Clears the abort handler of the preview window and forgets the window.
    void ReleaseViewer();
    void DeliverPreview();
    template <typename F>
    void CatchInto(F&& Step);

    TPrinter& FPrinter;
    TZelDestination FDestination = zdPrinter;
    TZelCanvas FZelCanvas;
    QString FFileName;
    std::unique_ptr<TZelZelFile> FZelFile;
    TZelPrinterSetup FZelPrinterSetup;
    int FPixelsPerInchX;
    int FPixelsPerInchY;
    double FLoadPercent = 0;
    TPreviewWindow* FZelViewer = nullptr;
    QString FDescription;
    bool FCreateFile = true;
    QString FExceptionText;
    bool FRunning = false;
};

} // namespace kiv
