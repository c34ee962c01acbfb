#pragma once

#include "kiv/platform/rtl/EnumInfo.h"
#include "kiv/platform/classes/Set.h"
#include "kiv/platform/graphics/Color.h"
#include "kiv/platform/graphics/GdiObjects.h"
#include "kiv/platform/graphics/GraphicsObject.h"

#include <QString>
#include <cstdint>

namespace kiv {

class TIdentMap;

/// Font styles; ordinals as the host library's (page files store them).
KIV_ENUM(TFontStyle, std::uint8_t, fsBold, fsItalic, fsUnderline, fsStrikeOut);
using TFontStyles = TSet<TFontStyle>;

KIV_ENUM(TFontPitch, std::uint8_t, fpDefault, fpVariable, fpFixed);

/// A character set number of the host system's fonts.
using TFontCharset = std::uint8_t;
constexpr TFontCharset ANSI_CHARSET = 0;
constexpr TFontCharset DEFAULT_CHARSET = 1;
constexpr TFontCharset SYMBOL_CHARSET = 2;
constexpr TFontCharset MAC_CHARSET = 77;
constexpr TFontCharset SHIFTJIS_CHARSET = 128;
constexpr TFontCharset HANGEUL_CHARSET = 129;
constexpr TFontCharset JOHAB_CHARSET = 130;
constexpr TFontCharset GB2312_CHARSET = 134;
constexpr TFontCharset CHINESEBIG5_CHARSET = 136;
constexpr TFontCharset GREEK_CHARSET = 161;
constexpr TFontCharset TURKISH_CHARSET = 162;
constexpr TFontCharset VIETNAMESE_CHARSET = 163;
constexpr TFontCharset HEBREW_CHARSET = 177;
constexpr TFontCharset ARABIC_CHARSET = 178;
constexpr TFontCharset BALTIC_CHARSET = 186;
constexpr TFontCharset RUSSIAN_CHARSET = 204;
constexpr TFontCharset THAI_CHARSET = 222;
constexpr TFontCharset EASTEUROPE_CHARSET = 238;
constexpr TFontCharset OEM_CHARSET = 255;
/// The character-set identifiers, for property tables.
const TIdentMap& CharsetIdents();

/// A font description: face name, height, style, colour, character set and pitch.
///
/// Height is in pixels at PixelsPerInch: negative means the character height (the
/// em size, as Size gives it), positive the cell height including internal leading.
/// Size is in points: Size = -MulDiv(Height, 72, PixelsPerInch) and setting Size sets
/// Height = -MulDiv(Size, PixelsPerInch, 72). Every change fires OnChange once.
class TFont : public TGraphicsObject {
    KIV_PERSISTENT(TFont, TGraphicsObject)
public:
    /// "Tahoma", Height -11 (8 points at 96 pixels per inch), clWindowText,
    /// DEFAULT_CHARSET, no style, fpDefault.
    TFont();
    ~TFont() override;

    /// Copies another font. When the two resolutions differ, the point size is kept
    /// (the height is converted), as the host library does.
    void Assign(const TPersistent* Source) override;

    const QString& Name() const { return FName; }
    void SetName(const QString& Value);
    int Height() const { return FHeight; }
    void SetHeight(int Value);
    int Size() const;
    void SetSize(int Value);
    /// The resolution Height is counted at; it converts nothing when changed.
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int Value);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TFontCharset Charset() const { return FCharset; }
    void SetCharset(TFontCharset Value);
    TFontPitch Pitch() const { return FPitch; }
    void SetPitch(TFontPitch Value);

    /// Same face, height, style, colour, character set, pitch and resolution.
    bool operator==(const TFont& Other) const;

private:
    QString FName;
    int FHeight;
    int FPixelsPerInch;
    TFontStyles FStyle;
    TColor FColor;
    TFontCharset FCharset;
    TFontPitch FPitch;
};

/// The logical font that draws `Font` on a device of `PixelsPerInch`: its own Height
/// at its own resolution, else its point size at that resolution (as a character
/// height). Style, character set, pitch and face name carry over.
LOGFONTW LogFontOf(const TFont& Font, int PixelsPerInch);

/// Whether two face names are equal; at once for copies of one name, which share their
/// characters, as the fonts of a report's labels and the canvas font mostly do.
inline bool SameFaceName(const QString& A, const QString& B)
{
    return A.size() == B.size() && (A.constData() == B.constData() || A == B);
}

} // namespace kiv
