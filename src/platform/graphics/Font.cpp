/*
 * Holds a font description and turns it into the logical font that a device selects. Only the
 * height and its resolution are kept; the point size is worked out from them on each call, so both
 * have to be right before a size is read or set. Most setters hand the new value to Change, while
 * Assign writes the fields directly and SetPixelsPerInch stores the resolution alone. LogFontOf
 * reads a finished font and repeats the height conversion of Assign for the resolution of the
 * device.
 */
#include "kiv/platform/graphics/Font.h"

#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/graphics/Geometry.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/platform/rtl/Rounding.h"

namespace kiv {

const TIdentMap& CharsetIdents()
{
    static const TIdentMap Map{
        {ANSI_CHARSET, "ANSI_CHARSET"}, {DEFAULT_CHARSET, "DEFAULT_CHARSET"},
        {SYMBOL_CHARSET, "SYMBOL_CHARSET"}, {MAC_CHARSET, "MAC_CHARSET"},
        {SHIFTJIS_CHARSET, "SHIFTJIS_CHARSET"}, {HANGEUL_CHARSET, "HANGEUL_CHARSET"},
        {JOHAB_CHARSET, "JOHAB_CHARSET"}, {GB2312_CHARSET, "GB2312_CHARSET"},
        {CHINESEBIG5_CHARSET, "CHINESEBIG5_CHARSET"}, {GREEK_CHARSET, "GREEK_CHARSET"},
        {TURKISH_CHARSET, "TURKISH_CHARSET"}, {VIETNAMESE_CHARSET, "VIETNAMESE_CHARSET"},
        {HEBREW_CHARSET, "HEBREW_CHARSET"}, {ARABIC_CHARSET, "ARABIC_CHARSET"},
        {BALTIC_CHARSET, "BALTIC_CHARSET"}, {RUSSIAN_CHARSET, "RUSSIAN_CHARSET"},
        {THAI_CHARSET, "THAI_CHARSET"}, {EASTEUROPE_CHARSET, "EASTEUROPE_CHARSET"},
        {OEM_CHARSET, "OEM_CHARSET"},
    };
    return Map;
}

// The font of a control is stored whole whenever it is stored: no property has a
// default but Pitch; Size is Height seen in points and is not stored itself.
KIV_PROPERTIES(TFont, P)
{
    P.Mapped("Charset", CharsetIdents(), &TFont::Charset, &TFont::SetCharset);
    P.Color("Color", ColorIdents(), &TFont::Color, &TFont::SetColor);
    // The resolution is not among these properties, so a height that is read in counts at whatever
    // resolution the font already has.
    P.Integer("Height", &TFont::Height, &TFont::SetHeight).Range(MinCoordinate, MaxCoordinate);
    P.String("Name", &TFont::Name, &TFont::SetName).NoDefault();
    P.Enum("Pitch", &TFont::Pitch, &TFont::SetPitch, fpDefault);
    P.Integer("Size", &TFont::Size, &TFont::SetSize).Stored(false).Range(MinCoordinate, MaxCoordinate);
    P.Set("Style", &TFont::Style, &TFont::SetStyle);
}

TFont::TFont()
    : FName(QStringLiteral("Tahoma")), FHeight(-11), FPixelsPerInch(96), FColor(clWindowText),
      FCharset(DEFAULT_CHARSET), FPitch(fpDefault)
{
}

TFont::~TFont() = default;

void TFont::Assign(const TPersistent* Source)
{
    AssignAs<TFont>(Source, [this](const TFont& Font) {
        FName = Font.FName;
        FStyle = Font.FStyle;
        FColor = Font.FColor;
        FCharset = Font.FCharset;
        FPitch = Font.FPitch;
        // An equal resolution copies the height untouched, because a trip through whole points can
        // lose pixels: -10 at 96 is 7.5 points and would not come back as -10. Otherwise 8 points
        // going to a font at 192 give -MulDiv(8, 192, 72) = -21. This font keeps its own
        // resolution.
        FHeight = Font.FPixelsPerInch == FPixelsPerInch ? Font.FHeight : -MulDiv(Font.Size(), FPixelsPerInch, 72);
    });
}

// The resolution counts too: -11 at 96 and -21 at 192 are both 8 points, yet unequal.
bool TFont::operator==(const TFont& Other) const
{
    return SameFaceName(FName, Other.FName) && FHeight == Other.FHeight && FPixelsPerInch == Other.FPixelsPerInch
           && FStyle == Other.FStyle && FColor == Other.FColor && FCharset == Other.FCharset
           && FPitch == Other.FPitch;
}

void TFont::SetName(const QString& Value)
{
    // An empty face name is no font; the host library ignores it too.
    if (!Value.isEmpty())
        Change(FName, Value);
}

void TFont::SetHeight(int Value)
{
    Change(FHeight, Value);
}

int TFont::Size() const
{
    // The divisor is never zero, since SetPixelsPerInch refuses anything below 1. A positive cell
    // height gives a negative size.
    return -MulDiv(FHeight, 72, FPixelsPerInch);
}

void TFont::SetSize(int Value)
{
    // Uses the current resolution, so set that first: 10 points at 96 become -13, which Size reads
    // back as 10.
    SetHeight(-MulDiv(Value, FPixelsPerInch, 72));
}

void TFont::SetPixelsPerInch(int Value)
{
    if (Value <= 0)
        throw ERangeError(QStringLiteral("A font needs a positive resolution, not %1").arg(Value));
    // FHeight stays, so the point size shifts: -11 is 8 points at 96 but 4 at 192.
    FPixelsPerInch = Value;
}

void TFont::SetStyle(TFontStyles Value)
{
    Change(FStyle, Value);
}

void TFont::SetColor(TColor Value)
{
    Change(FColor, Value);
}

void TFont::SetCharset(TFontCharset Value)
{
    Change(FCharset, Value);
}

void TFont::SetPitch(TFontPitch Value)
{
    Change(FPitch, Value);
}

LOGFONTW LogFontOf(const TFont& Font, int PixelsPerInch)
{
    constexpr int PointsPerInch = 72;
    LOGFONTW Log;
    // Same rule as in Assign: the exact height at the font's own resolution, else a height rebuilt
    // from whole points.
    Log.lfHeight = PixelsPerInch == Font.PixelsPerInch() ? Font.Height()
                                                         : -MulDiv(Font.Size(), PixelsPerInch, PointsPerInch);
    Log.lfWeight = Font.Style().Contains(fsBold) ? FW_BOLD : FW_NORMAL;
    Log.lfItalic = Font.Style().Contains(fsItalic);
    Log.lfUnderline = Font.Style().Contains(fsUnderline);
    Log.lfStrikeOut = Font.Style().Contains(fsStrikeOut);
    Log.lfCharSet = Font.Charset();
    Log.lfPitchAndFamily = Font.Pitch() == fpFixed      ? FIXED_PITCH
                           : Font.Pitch() == fpVariable ? VARIABLE_PITCH
                                                        : DEFAULT_PITCH;
    SetFaceName(Log, Font.Name());
    return Log;
}

} // namespace kiv
