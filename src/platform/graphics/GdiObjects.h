#pragma once

// The GDI vocabulary of the device context: colour references, logical fonts, pens
// and brushes, text metrics, object handles and the constants that go with them.
// The values are those of the Windows headers, because page files store them.

#include "kiv/platform/graphics/Geometry.h"

#include <QString>
#include <cstdint>

namespace kiv {

/// A colour as 0x00BBGGRR, the value TColor uses for plain colours.
using COLORREF = std::uint32_t;

constexpr COLORREF RGB(int R, int G, int B)
{
    return COLORREF(R & 0xFF) | (COLORREF(G & 0xFF) << 8) | (COLORREF(B & 0xFF) << 16);
}
constexpr int GetRValue(COLORREF C) { return int(C & 0xFF); }
constexpr int GetGValue(COLORREF C) { return int((C >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF C) { return int((C >> 16) & 0xFF); }
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

/// A handle of a font, pen, brush or bitmap; 0 is no object. Handles are process-wide
/// and never reused, so a stale handle is recognised instead of meaning another object.
using HGDIOBJ = std::uint32_t;
using HFONT = HGDIOBJ;
using HPEN = HGDIOBJ;
using HBRUSH = HGDIOBJ;
using HBITMAP = HGDIOBJ;

/// Object kinds (GetObjectType, GetCurrentObject).
enum : unsigned { OBJ_PEN = 1, OBJ_BRUSH = 2, OBJ_FONT = 6, OBJ_BITMAP = 7 };

/// Stock objects (GetStockObject).
enum : int {
    WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4,
    NULL_BRUSH = 5, HOLLOW_BRUSH = NULL_BRUSH, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8,
    OEM_FIXED_FONT = 10, ANSI_FIXED_FONT = 11, ANSI_VAR_FONT = 12, SYSTEM_FONT = 13,
    DEVICE_DEFAULT_FONT = 14, SYSTEM_FIXED_FONT = 16, DEFAULT_GUI_FONT = 17,
};

/// Logical font, laid out as the 92-byte LOGFONTW of the page file.
struct LOGFONTW {
    std::int32_t lfHeight = 0;       ///< < 0: character height; > 0: cell height; 0: default
    std::int32_t lfWidth = 0;        ///< average character width; 0 = natural
    std::int32_t lfEscapement = 0;   ///< angle of the baseline in tenths of a degree
    std::int32_t lfOrientation = 0;
    std::int32_t lfWeight = 0;       ///< 0 = normal, 400 normal, 700 bold
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 0;
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;
    char16_t lfFaceName[32] = {};    ///< zero-terminated

    friend bool operator==(const LOGFONTW&, const LOGFONTW&) = default;
};
static_assert(sizeof(LOGFONTW) == 92);

/// The face name of a logical font.
QString FaceName(const LOGFONTW& Font);
/// Sets the face name, cut to the 31 characters the record holds.
void SetFaceName(LOGFONTW& Font, const QString& Name);

/// Font weights.
enum : int { FW_DONTCARE = 0, FW_THIN = 100, FW_LIGHT = 300, FW_NORMAL = 400, FW_MEDIUM = 500,
             FW_SEMIBOLD = 600, FW_BOLD = 700, FW_HEAVY = 900 };
/// Pitch values in the low bits of lfPitchAndFamily.
enum : std::uint8_t { DEFAULT_PITCH = 0, FIXED_PITCH = 1, VARIABLE_PITCH = 2 };

/// Logical pen (16 bytes); only lopnWidth.X counts.
struct LOGPEN {
    std::uint32_t lopnStyle = 0;
    TPoint lopnWidth;
    COLORREF lopnColor = 0;

    friend bool operator==(const LOGPEN&, const LOGPEN&) = default;
};
static_assert(sizeof(LOGPEN) == 16);

/// Pen styles.
enum : unsigned { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4,
                  PS_NULL = 5, PS_INSIDEFRAME = 6, PS_STYLE_MASK = 0x0F };

/// Logical brush (16 bytes). lbHatch holds the hatch style, or for BS_PATTERN the handle
/// of the bitmap the brush was made from.
struct LOGBRUSH {
    std::uint32_t lbStyle = 0;
    COLORREF lbColor = 0;
    std::uint64_t lbHatch = 0;

    friend bool operator==(const LOGBRUSH&, const LOGBRUSH&) = default;
};
static_assert(sizeof(LOGBRUSH) == 16);

/// Brush styles and hatch styles.
enum : unsigned { BS_SOLID = 0, BS_NULL = 1, BS_HOLLOW = BS_NULL, BS_HATCHED = 2, BS_PATTERN = 3 };
enum : unsigned { HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3,
                  HS_CROSS = 4, HS_DIAGCROSS = 5 };

/// Text metrics of the selected font, in logical units.
struct TEXTMETRICW {
    int tmHeight = 0;
    int tmAscent = 0;
    int tmDescent = 0;
    int tmInternalLeading = 0;
    int tmExternalLeading = 0;
    int tmAveCharWidth = 0;
    int tmMaxCharWidth = 0;
    int tmWeight = 0;
    int tmOverhang = 0;
    int tmDigitizedAspectX = 0;
    int tmDigitizedAspectY = 0;
    std::uint8_t tmItalic = 0;
    std::uint8_t tmUnderlined = 0;
    std::uint8_t tmStruckOut = 0;
    std::uint8_t tmPitchAndFamily = 0;
    std::uint8_t tmCharSet = 0;
};

/// Text alignment flags (SetTextAlign).
enum : unsigned { TA_NOUPDATECP = 0, TA_UPDATECP = 1, TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6,
                  TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24,
                  TA_HORZ_MASK = TA_CENTER, TA_VERT_MASK = TA_BASELINE };
/// ExtTextOut options.
enum : unsigned { ETO_OPAQUE = 2, ETO_CLIPPED = 4 };
/// Background modes.
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
/// Mapping modes.
enum : int { MM_TEXT = 1, MM_ANISOTROPIC = 8 };
/// Raster operations of pens (SetROP2).
enum : int { R2_BLACK = 1, R2_NOT = 6, R2_XORPEN = 7, R2_NOP = 11, R2_COPYPEN = 13, R2_WHITE = 16 };
/// Stretch modes and the copy raster operation of bitmaps.
enum : int { BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4 };
constexpr std::uint32_t SRCCOPY = 0x00CC0020;
/// Clip results.
enum : int { ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2 };

/// Device capability indices (GetDeviceCaps) and technologies.
enum : int { TECHNOLOGY = 2, HORZSIZE = 4, VERTSIZE = 6, HORZRES = 8, VERTRES = 10,
             BITSPIXEL = 12, PLANES = 14, LOGPIXELSX = 88, LOGPIXELSY = 90, SIZEPALETTE = 104,
             PHYSICALWIDTH = 110, PHYSICALHEIGHT = 111, PHYSICALOFFSETX = 112,
             PHYSICALOFFSETY = 113 };
enum : int { DT_PLOTTER = 0, DT_RASDISPLAY = 1, DT_RASPRINTER = 2, DT_RASCAMERA = 3,
             DT_CHARSTREAM = 4, DT_METAFILE = 5, DT_DISPFILE = 6 };

/// Creates a font from a logical font; never fails.
HFONT CreateFontIndirect(const LOGFONTW& Font);
/// Creates a pen; a style outside PS_SOLID .. PS_INSIDEFRAME answers 0.
HPEN CreatePenIndirect(const LOGPEN& Pen);
HPEN CreatePen(unsigned Style, int Width, COLORREF Color);
/// Creates a brush. BS_PATTERN takes the bitmap handle in lbHatch and copies its pixels,
/// so the bitmap may be deleted afterwards. Unknown styles or bitmaps answer 0.
HBRUSH CreateBrushIndirect(const LOGBRUSH& Brush);
HBRUSH CreateSolidBrush(COLORREF Color);
HBRUSH CreateHatchBrush(int Hatch, COLORREF Color);
HBRUSH CreatePatternBrush(HBITMAP Bitmap);
/// Creates a monochrome bitmap (one plane, one bit per pixel) from rows padded to 16
/// bits, most significant bit leftmost; 1 bits are background, 0 bits foreground.
/// Other formats, sizes outside 1 .. 4096 or a null `Bits` answer 0.
HBITMAP CreateBitmap(int Width, int Height, unsigned Planes, unsigned BitsPerPixel,
                     const void* Bits);
/// One of the stock objects, which DeleteObject leaves alone; 0 for an unknown index.
HGDIOBJ GetStockObject(int Index);
/// Frees an object. Stock objects and unknown handles answer false. A device context
/// that still has the object selected keeps drawing with it until it selects another.
bool DeleteObject(HGDIOBJ Object);
/// OBJ_FONT, OBJ_PEN, OBJ_BRUSH or OBJ_BITMAP; 0 for an unknown handle.
unsigned GetObjectType(HGDIOBJ Object);
/// The logical record of an object; false when the handle is not of that kind.
bool GetObject(HGDIOBJ Object, LOGFONTW& Font);
bool GetObject(HGDIOBJ Object, LOGPEN& Pen);
bool GetObject(HGDIOBJ Object, LOGBRUSH& Brush);

} // namespace kiv
