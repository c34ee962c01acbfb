#pragma once

#include "kiv/platform/graphics/GdiObjects.h"
#include "kiv/platform/graphics/Geometry.h"

#include <QString>
#include <functional>

class QImage;
class QPainter;

namespace kiv {

/// A drawing surface with the semantics of a Windows device context: selected objects,
/// text alignment, background mode, current position, mapping mode, clipping and a
/// saved-state stack, with GDI's pixel rules. Every drawing of the report system goes
/// through this interface, so the same code draws on screen images, PDF pages and the
/// logging device that tests read.
///
/// Coordinates are logical units, mapped to device pixels by the mapping mode; results
/// come back in logical units. Functions that GDI declares as BOOL answer false when
/// they did nothing, e.g. for an invalid handle or argument.
class TDeviceContext {
public:
    virtual ~TDeviceContext();

    // --- capabilities ---------------------------------------------------------------
    /// TECHNOLOGY, LOGPIXELSX/Y, HORZRES/VERTRES, PHYSICALWIDTH/HEIGHT,
    /// PHYSICALOFFSETX/Y, HORZSIZE/VERTSIZE (mm), BITSPIXEL, PLANES, SIZEPALETTE (0);
    /// 0 for any other index.
    virtual int GetDeviceCaps(int Index) const = 0;

    // --- objects ----------------------------------------------------------------------
    /// Selects a font, pen or brush and answers the one of that kind selected before;
    /// 0 (and no change) for an unknown handle or a bitmap.
    virtual HGDIOBJ SelectObject(HGDIOBJ Object) = 0;
    /// The selected object of the kind OBJ_FONT, OBJ_PEN or OBJ_BRUSH.
    virtual HGDIOBJ GetCurrentObject(unsigned Kind) const = 0;

    // --- attributes; each setter answers the previous value -------------------------
    virtual unsigned SetTextAlign(unsigned Flags) = 0;
    virtual unsigned GetTextAlign() const = 0;
    /// TRANSPARENT or OPAQUE; 0 (and no change) for another value.
    virtual int SetBkMode(int Mode) = 0;
    virtual int GetBkMode() const = 0;
    virtual COLORREF SetBkColor(COLORREF Color) = 0;
    virtual COLORREF GetBkColor() const = 0;
    virtual COLORREF SetTextColor(COLORREF Color) = 0;
    virtual COLORREF GetTextColor() const = 0;
    /// R2_COPYPEN, R2_BLACK, R2_WHITE, R2_NOP, R2_NOT or R2_XORPEN; 0 for another value.
    virtual int SetROP2(int Mode) = 0;
    virtual int GetROP2() const = 0;
    /// How StretchDIBits shrinks; every mode copies pixels without smoothing.
    virtual int SetStretchBltMode(int Mode) = 0;
    virtual int GetStretchBltMode() const = 0;

    // --- current position -------------------------------------------------------------
    virtual bool MoveToEx(int X, int Y, TPoint* Old = nullptr) = 0;
    virtual TPoint GetCurrentPosition() const = 0;

    // --- mapping ----------------------------------------------------------------------
    /// MM_TEXT or MM_ANISOTROPIC; answers the previous mode, 0 for another value.
    virtual int SetMapMode(int Mode) = 0;
    virtual int GetMapMode() const = 0;
    virtual bool SetWindowOrgEx(int X, int Y, TPoint* Old = nullptr) = 0;
    virtual bool SetViewportOrgEx(int X, int Y, TPoint* Old = nullptr) = 0;
    /// Extents count in MM_ANISOTROPIC only; a zero extent is refused.
    virtual bool SetWindowExtEx(int X, int Y, TSize* Old = nullptr) = 0;
    virtual bool SetViewportExtEx(int X, int Y, TSize* Old = nullptr) = 0;
    virtual TPoint GetWindowOrg() const = 0;
    virtual TPoint GetViewportOrg() const = 0;
    virtual TSize GetWindowExt() const = 0;
    virtual TSize GetViewportExt() const = 0;
    /// Converts points between logical and device coordinates in place.
    virtual void LPtoDP(TPoint* Points, int Count) const = 0;
    virtual void DPtoLP(TPoint* Points, int Count) const = 0;

    // --- clipping ---------------------------------------------------------------------
    /// Narrows the clip region to its overlap with the rectangle (logical units).
    virtual int IntersectClipRect(int Left, int Top, int Right, int Bottom) = 0;
    /// Removes the clip region: everything on the device can be drawn.
    virtual void RemoveClip() = 0;
    /// The bounding box of the clip region in logical units.
    virtual int GetClipBox(TRect& Box) const = 0;

    // --- saved states -----------------------------------------------------------------
    /// Pushes the whole state and answers its level (1 for the first save).
    virtual int SaveDC() = 0;
    /// Pops to the given level, or -n for the n-th last save; false when no such level.
    virtual bool RestoreDC(int Level) = 0;

    // --- text -------------------------------------------------------------------------
    /// Draws text at the reference point given by the alignment flags (or at the current
    /// position with TA_UPDATECP), in the text colour, on the background colour when the
    /// background mode is OPAQUE; the selected font's escapement rotates it.
    virtual bool TextOut(int X, int Y, const QString& Text) = 0;
    /// TextOut that can first fill `Rect` with the background colour (ETO_OPAQUE) and
    /// clip the text to it (ETO_CLIPPED). `Rect` may be null when neither is asked.
    virtual bool ExtTextOut(int X, int Y, unsigned Options, const TRect* Rect,
                            const QString& Text) = 0;
    /// The width of the text and the cell height of the selected font.
    virtual bool GetTextExtentPoint32(const QString& Text, TSize& Size) const = 0;
    virtual bool GetTextMetrics(TEXTMETRICW& Metrics) const = 0;
    /// The characters that text drawn since the last call held and no installed font
    /// can draw (they are left out), each once, in the order first met.
    virtual QString TakeMissingCharacters() { return {}; }

    // --- lines and shapes -------------------------------------------------------------
    /// A line from the current position to (X, Y), end point excluded; moves there.
    virtual bool LineTo(int X, int Y) = 0;
    virtual bool Polyline(const TPoint* Points, int Count) = 0;
    /// A closed polygon filled with the brush by the alternate rule, outlined with the pen.
    virtual bool Polygon(const TPoint* Points, int Count) = 0;
    /// Shapes in the box (Left, Top)-(Right, Bottom) with right and bottom excluded,
    /// filled with the brush and outlined with the pen centred on the outline.
    virtual bool Rectangle(int Left, int Top, int Right, int Bottom) = 0;
    virtual bool RoundRect(int Left, int Top, int Right, int Bottom, int CornerWidth,
                           int CornerHeight) = 0;
    virtual bool Ellipse(int Left, int Top, int Right, int Bottom) = 0;
    /// Elliptic arcs counterclockwise from the radial through (XStart, YStart) to the
    /// one through (XEnd, YEnd); a chord closes with a line, a pie with two radii.
    virtual bool Arc(int Left, int Top, int Right, int Bottom, int XStart, int YStart,
                     int XEnd, int YEnd) = 0;
    virtual bool Chord(int Left, int Top, int Right, int Bottom, int XStart, int YStart,
                       int XEnd, int YEnd) = 0;
    virtual bool Pie(int Left, int Top, int Right, int Bottom, int XStart, int YStart,
                     int XEnd, int YEnd) = 0;
    /// Fills the rectangle (right and bottom excluded) with a brush, without outline.
    virtual bool FillRect(const TRect& Rect, HBRUSH Brush) = 0;

    // --- bitmaps ----------------------------------------------------------------------
    /// Copies the source part of an image stretched into the destination rectangle
    /// (logical units, width and height may be negative to mirror). Only SRCCOPY is
    /// supported; answers the number of rows drawn, 0 on failure.
    virtual int StretchDIBits(int XDest, int YDest, int DestWidth, int DestHeight, int XSrc,
                              int YSrc, int SrcWidth, int SrcHeight, const QImage& Source,
                              std::uint32_t Rop = SRCCOPY) = 0;

    // --- drawing without a GDI equivalent ---------------------------------------------
    /// Calls Paint with a QPainter whose coordinates are this device context's logical
    /// units (mapping and clip applied), for drawing that GDI has no call for, such as
    /// rich text or vector graphics. The painter's state is restored afterwards. A device
    /// without a surface (the logging device) records the call and does not call Paint.
    virtual void PaintWith(const std::function<void(QPainter& Painter)>& Paint) = 0;

    // --- document and pages (printers; a display answers false) ------------------------
    virtual bool StartDoc(const QString& Title) = 0;
    virtual bool StartPage() = 0;
    virtual bool EndPage() = 0;
    virtual bool EndDoc() = 0;
    virtual bool AbortDoc() = 0;

protected:
    TDeviceContext() = default;
    TDeviceContext(const TDeviceContext&) = delete;
    TDeviceContext& operator=(const TDeviceContext&) = delete;
};

} // namespace kiv
