#pragma once

// Device-level drawing helpers shared by the recording canvas and page-file playback,
// device measurements, paper sizes, and small string helpers.

#include "kiv/platform/rtl/EnumInfo.h"
#include "kiv/platform/graphics/Color.h"
#include "kiv/platform/graphics/DeviceContext.h"
#include "kiv/platform/graphics/Geometry.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace kiv {

class TGraphic;
class TStream;

/// Shading patterns of ZelShadeRect, darkest first.
KIV_ENUM(TZelShadePercent, std::uint8_t, spNone, spVeryDark, spDark, spMedDark, spMedium, spMedLight, spLight);
enum TZelCheckStyle : std::uint8_t { zcsCross, zcsCheck };
enum TZelDrawType : std::uint8_t { dtArc, dtChord, dtPie };
enum TZelPolyType : std::uint8_t { ptPolygon, ptPolyLine };

/// A list of pointers kept in blocks of 1000, so that it grows without moving what it
/// holds. It does not own its items.
class TZelList {
public:
    static constexpr int BlockSize = 1000;

    /// Appends an item and answers its index.
    int Add(void* Item);
    /// The item at Spot; raises EListError when Spot is outside 0 .. Count() - 1.
    void* Items(int Spot) const;
    /// Forgets every item (the items themselves are left alone).
    void Clear();
    int Count() const { return FCount; }
    /// The number of blocks in use.
    int BlockCount() const { return int(FLists.size()); }

private:
    int FCount = 0;
    std::vector<std::vector<void*>> FLists;
};

// --- drawing ------------------------------------------------------------------------------

/// Fills the rectangle with the 8 x 8 pattern of the shade: 0 bits in the device's text
/// colour, 1 bits in its background colour; values above spLight draw spMedium and
/// spNone draws nothing. Leaves the background mode TRANSPARENT.
void ZelShadeRect(TDeviceContext& DC, const TRect& Rect, TZelShadePercent Shade);

/// Draws a cross or a check mark in the rectangle (whose right and bottom count as
/// inside here) with a solid pen of the given colour (system colours converted) and
/// thickness.
void ZelDrawCheckBox(TDeviceContext& DC, const TRect& Rect, TZelCheckStyle CheckStyle, TColor Color,
                     int Thickness);

/// Arc, Chord or Pie in the box (X1, Y1)-(X2, Y2) from the radial through (X3, Y3) to the
/// one through (X4, Y4); other kinds draw nothing.
void ZelDrawShapeType(TDeviceContext& DC, TZelDrawType DrawType, int X1, int Y1, int X2, int Y2, int X3,
                      int Y3, int X4, int Y4);

/// Polygon or Polyline over the points.
void ZelPolyDrawType(TDeviceContext& DC, TZelPolyType PolyType, const TPoint* Points, int Count);
/// Draws a picture at (X, Y) at its own size in device pixels.
void ZelDrawBitMap(TDeviceContext& DC, int X, int Y, const TGraphic& Graphic);
/// Draws a picture stretched into Rect (right and bottom excluded); nothing when empty.
void ZelStretchDrawBitMap(TDeviceContext& DC, const TRect& Rect, const TGraphic& Graphic);

/// Draws one line of justified text. A line with inner spaces that does not end its
/// paragraph is stretched from X to the right edge of Rect; otherwise it is placed at X
/// by the device's horizontal alignment, kept within FullRect. A centred line is drawn
/// from its computed left edge; the device's alignment is left as it was found.
void ZelTextJustify(TDeviceContext& DC, const TRect& Rect, int X, int Y, const QString& Text,
                    bool EndParagraph, const TRect& FullRect);

/// Draws Text character by character from X (leftwards from X when the device aligns
/// right), spreading what Width leaves over the inner spaces so that the line fills
/// exactly Width pixels. Leading spaces keep their natural width. The device's text
/// alignment is restored afterwards.
void ZelSetTextJustify(TDeviceContext& DC, int X, int Y, const QString& Text, int Width);

// --- mapping ------------------------------------------------------------------------------

/// Switches to MM_ANISOTROPIC and, unless the extents are equal and both scales 100,
/// sets the window extent and the viewport extent times the scales in percent.
void ZelScale(TDeviceContext& DC, int WindowExtX, int WindowExtY, int ViewportExtX, int ViewportExtY,
              int HorzScale, int VertScale);

/// Sets the viewport origin from a point given at another resolution.
void ZelSetOrigin(TDeviceContext& DC, int ResolutionX, int ResolutionY, int X, int Y);

/// Converts a rectangle whose right and bottom count as inside, given at another
/// resolution, to the device's resolution times the scales in percent.
TRect ZelScaleRect(TDeviceContext& DC, int ResolutionX, int ResolutionY, const TRect& Rect, int HorzScale,
                   int VertScale);

// --- device information -------------------------------------------------------------------

/// True for a raster display (also a raster camera or a metafile): TECHNOLOGY is odd.
bool ZelIsScreen(const TDeviceContext& DC);
/// (LOGPIXELSX, LOGPIXELSY).
TPoint ZelGetResolution(const TDeviceContext& DC);
/// (PHYSICALWIDTH, PHYSICALHEIGHT).
TPoint ZelGetPhysicalSize(const TDeviceContext& DC);
/// (PHYSICALOFFSETX, PHYSICALOFFSETY).
TPoint ZelGetPhysicalOffset(const TDeviceContext& DC);
/// (HORZRES, VERTRES).
TPoint ZelGetPrintableSize(const TDeviceContext& DC);
/// The printable area: at the physical offset, of the printable size.
TRect ZelGetPrintableArea(const TDeviceContext& DC);
/// The logical record of a font, pen or brush; false when the handle is not one.
bool ZelGetObject(HGDIOBJ Handle, LOGFONTW& Font);
bool ZelGetObject(HGDIOBJ Handle, LOGPEN& Pen);
bool ZelGetObject(HGDIOBJ Handle, LOGBRUSH& Brush);

// --- strings, files and numbers -----------------------------------------------------------

/// Creates a new empty file that only the user can read and write, in the user's
/// temporary folder, named with up to three characters of Prefix and a unique part;
/// answers its path. Raises EFCreateError when no file can be made.
QString ZelGetTempFile(const QString& Prefix);
/// True when S is empty or holds only spaces.
bool ZelEmpty(const QString& S);
/// S without its trailing spaces.
QString ZelRightTrim(const QString& S);
/// The characters of S, made unique and zero-terminated.
QChar* ZelStrToPChar(QString& S);
/// True when the first Len bytes of A and B are equal.
bool ZelIsPCharEqual(const void* A, const void* B, int Len);
/// Decimal digits of N with a leading "-" when negative.
QString ZelIntToStr(int N);
double ZelInchToMM(double X);
double ZelMMtoInch(double X);

/// The key that opens a placeable metafile header.
constexpr std::uint32_t ZelPlaceHeadKey = 0x9AC6CDD7;
/// True when the stream, read from its start, holds at least the 22 bytes of a
/// placeable metafile header and begins with ZelPlaceHeadKey (little-endian). The
/// stream is left after what was read.
bool ZelIsPlaceableMetaFile(TStream& Stream);

/// The form names of the paper codes 1 .. 26 ("LETTER" ... "ESHEET").
extern const char* const ZelFormNames[26];
/// The index (0 .. 25) of a form name, compared in upper case; -1 when unknown.
int ZelGetForm(const QString& Name);

/// The portrait sheet size of a Windows paper code (DMPAPER_...), in inches (Units 0)
/// or millimetres (Units 1), swapped for Orientation 2 (landscape). Code 256 (a size of
/// the user's) gives 0 x 0. An unknown code answers false and leaves Width and Length
/// as they were.
bool ZelPaperSizeUnit(int Orientation, int PaperSize, double& Width, double& Length, int Units);
bool ZelPaperSizeInch(int Orientation, int PaperSize, double& Width, double& Length);
bool ZelPaperSizeMM(int Orientation, int PaperSize, double& Width, double& Length);

/// Asks the user whether to abort the report being generated, with Yes (discard the
/// report), No (keep the part made) and Cancel (go on); answers IDYES, IDNO or IDCANCEL.
int ZelAskAbort();

} // namespace kiv
