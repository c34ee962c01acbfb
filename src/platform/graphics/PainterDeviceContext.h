#pragma once

#include "kiv/platform/graphics/DeviceContext.h"

#include <QFont>
#include <QStringList>
#include <memory>
#include <vector>

class QBrush;
class QGlyphRun;
class QImage;
class QPaintDevice;
class QPainter;
class QPainterPath;
class QPen;

namespace kiv {

struct TGdiObject;

/// What a device reports through GetDeviceCaps.
struct TDeviceCaps {
    int Technology = DT_RASDISPLAY;
    int LogPixelsX = 96;
    int LogPixelsY = 96;
    int HorzRes = 0;          ///< printable width in pixels
    int VertRes = 0;
    int PhysicalWidth = 0;    ///< sheet size in pixels; 0 on a display
    int PhysicalHeight = 0;
    int PhysicalOffsetX = 0;  ///< unprintable margin in pixels
    int PhysicalOffsetY = 0;
    int BitsPixel = 32;

    /// A display of Width x Height pixels.
    static TDeviceCaps Display(int Width, int Height, int PixelsPerInchX, int PixelsPerInchY);
    /// A raster printer whose sheet of Width x Height pixels is all printable.
    static TDeviceCaps Printer(int Width, int Height, int PixelsPerInchX, int PixelsPerInchY);
};

/// The GDI device context carried out on a QPainter, shared by every backend. It keeps
/// the whole GDI state itself and maps every coordinate to integer device pixels
/// before it draws, so that pixel rules do not depend on Qt's transformations. Without
/// an active paint device it keeps the state and measures text but draws nothing.
///
/// When a call log is attached, every call that changes the state or draws is appended
/// to it as a line like `Rectangle(10, 10, 20, 20)`; queries are not recorded.
class TPainterDeviceContext : public TDeviceContext {
public:
    ~TPainterDeviceContext() override;

    int GetDeviceCaps(int Index) const override;

    HGDIOBJ SelectObject(HGDIOBJ Object) override;
    HGDIOBJ GetCurrentObject(unsigned Kind) const override;

    unsigned SetTextAlign(unsigned Flags) override;
    unsigned GetTextAlign() const override;
    int SetBkMode(int Mode) override;
    int GetBkMode() const override;
    COLORREF SetBkColor(COLORREF Color) override;
    COLORREF GetBkColor() const override;
    COLORREF SetTextColor(COLORREF Color) override;
    COLORREF GetTextColor() const override;
    int SetROP2(int Mode) override;
    int GetROP2() const override;
    int SetStretchBltMode(int Mode) override;
    int GetStretchBltMode() const override;

    bool MoveToEx(int X, int Y, TPoint* Old = nullptr) override;
    TPoint GetCurrentPosition() const override;

    int SetMapMode(int Mode) override;
    int GetMapMode() const override;
    bool SetWindowOrgEx(int X, int Y, TPoint* Old = nullptr) override;
    bool SetViewportOrgEx(int X, int Y, TPoint* Old = nullptr) override;
    bool SetWindowExtEx(int X, int Y, TSize* Old = nullptr) override;
    bool SetViewportExtEx(int X, int Y, TSize* Old = nullptr) override;
    TPoint GetWindowOrg() const override;
    TPoint GetViewportOrg() const override;
    TSize GetWindowExt() const override;
    TSize GetViewportExt() const override;
    void LPtoDP(TPoint* Points, int Count) const override;
    void DPtoLP(TPoint* Points, int Count) const override;

    int IntersectClipRect(int Left, int Top, int Right, int Bottom) override;
    void RemoveClip() override;
    int GetClipBox(TRect& Box) const override;

    int SaveDC() override;
    bool RestoreDC(int Level) override;

    bool TextOut(int X, int Y, const QString& Text) override;
    bool ExtTextOut(int X, int Y, unsigned Options, const TRect* Rect,
                    const QString& Text) override;
    bool GetTextExtentPoint32(const QString& Text, TSize& Size) const override;
    bool GetTextMetrics(TEXTMETRICW& Metrics) const override;
    QString TakeMissingCharacters() override;

    bool LineTo(int X, int Y) override;
    bool Polyline(const TPoint* Points, int Count) override;
    bool Polygon(const TPoint* Points, int Count) override;
    bool Rectangle(int Left, int Top, int Right, int Bottom) override;
    bool RoundRect(int Left, int Top, int Right, int Bottom, int CornerWidth,
                   int CornerHeight) override;
    bool Ellipse(int Left, int Top, int Right, int Bottom) override;
    bool Arc(int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd,
             int YEnd) override;
    bool Chord(int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd,
               int YEnd) override;
    bool Pie(int Left, int Top, int Right, int Bottom, int XStart, int YStart, int XEnd,
             int YEnd) override;
    bool FillRect(const TRect& Rect, HBRUSH Brush) override;

    int StretchDIBits(int XDest, int YDest, int DestWidth, int DestHeight, int XSrc, int YSrc,
                      int SrcWidth, int SrcHeight, const QImage& Source,
                      std::uint32_t Rop = SRCCOPY) override;

    void PaintWith(const std::function<void(QPainter& Painter)>& Paint) override;

    bool StartDoc(const QString& Title) override;
    bool StartPage() override;
    bool EndPage() override;
    bool EndDoc() override;
    bool AbortDoc() override;

    /// The QFont that text is drawn and measured with for the selected font at the
    /// current mapping.
    QFont RealizedFont() const;

protected:
    /// `PixelExact`: a raster device, drawn without antialiasing on the pixel grid.
    TPainterDeviceContext(const TDeviceCaps& Caps, bool PixelExact);

    /// Starts drawing on a device (which must outlive EndPaint) or, with null, stops.
    void BeginPaint(QPaintDevice* Device);
    void EndPaint();
    bool Painting() const { return FPainter != nullptr; }
    /// Moves device pixel (0, 0) to (X, Y) of the paint device, for a printer whose
    /// device coordinates start at the corner of its printable area. Holds for the
    /// painting running and those begun later.
    void SetDeviceOrigin(int X, int Y);
    /// Replaces the capabilities, e.g. when a printer changes the sheet between pages.
    void SetCaps(const TDeviceCaps& Caps) { FCaps = Caps; }
    const TDeviceCaps& Caps() const { return FCaps; }
    /// Attaches (or with null detaches) the list that receives the call log.
    void SetCallLog(QStringList* Log) { FLog = Log; }

    /// Document and page control of printers; a display refuses them.
    virtual bool DoStartDoc(const QString& Title);
    virtual bool DoStartPage();
    virtual bool DoEndPage();
    virtual bool DoEndDoc();
    virtual bool DoAbortDoc();

    /// Called after Runs have been drawn for Text, when the text was shaped with font
    /// fallback (any text but Western text the font has itself, which maps one character
    /// to one glyph of the font).
    virtual void ShapedTextDrawn(const QList<QGlyphRun>& Runs, const QString& Text);

private:
    struct TState;
    struct TDevicePen;
    struct TFontKey;
    struct TRealFont;
    class TThreadFonts;

    template <typename... Args>
    void Log(const char* Call, const Args&... Arguments);

    bool SetOrigin(const char* Call, TPoint& Origin, int X, int Y, TPoint* Old);
    bool SetExtent(const char* Call, TSize& Extent, int X, int Y, TSize* Old);

    // Mapping of lengths and points between logical units and device pixels.
    int XToDevice(int X) const;
    int YToDevice(int Y) const;
    TPoint ToDevice(int X, int Y) const;
    TRect ToDevice(const TRect& Rect) const;
    double ScaleX() const;
    double ScaleY() const;
    int LengthXToLogical(double Length) const;
    int LengthYToLogical(double Length) const;

    const TRealFont& Font() const;
    TDevicePen DevicePen() const;
    QBrush DeviceBrush(const TGdiObject* Brush) const;
    void PreparePainter();
    bool FillPath(const QPainterPath& Path, const TGdiObject* Brush);
    void StrokePath(const QPainterPath& Path, const TDevicePen& Pen);
    void FillEllipse(const TRect& Box, const TDevicePen& Pen);
    void DrawPixelLine(const TPoint* Points, int Count, const TDevicePen& Pen);
    enum class TShape { Rectangle, RoundRect, Ellipse, Arc, Chord, Pie };
    bool DrawShape(TShape Shape, TRect Box, TSize Corner, TPoint Start, TPoint End);
    bool DrawText(int X, int Y, unsigned Options, const TRect* Rect, const QString& Text);

    TDeviceCaps FCaps;
    bool FPixelExact;
    std::unique_ptr<TState> FState;
    std::vector<TState> FSaved;
    std::unique_ptr<QPainter> FPainter;
    TPoint FDeviceOrigin;
    QImage* FImage = nullptr;   // the device, when it is an image drawn pixel-exact
    QStringList* FLog = nullptr;
    mutable std::vector<std::shared_ptr<TRealFont>> FRealFonts;
    QString FMissingCharacters;
    // The clip last given to the painter.
    bool FPainterClipKnown = false;
    bool FPainterClipped = false;
    TRect FPainterClip;
};

} // namespace kiv
