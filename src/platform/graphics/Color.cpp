/*
 * Converts colours between their stored number, their RGB value and their text. A non-negative
 * TColor is itself the RGB value, and a negative one picks an entry of the system colour table by
 * its low byte. Text is a name from the shared identifier map where there is one, otherwise a
 * number; ColorToString and StringToColor are built as a pair, so that what one writes the other
 * reads back.
 */
#include "kiv/platform/graphics/Color.h"

#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <array>

namespace kiv {

namespace {

// Red lies in the lowest byte and blue in the third, the reverse of the usual RRGGBB notation:
// Rgb(0, 120, 215) is 0x00D77800.
constexpr std::uint32_t Rgb(int R, int G, int B)
{
    return std::uint32_t(R) | (std::uint32_t(G) << 8) | (std::uint32_t(B) << 16);
}

// The system colours of the host system's default scheme, by COLOR_ index.
constexpr std::array<std::uint32_t, 31> SystemColors = {
    Rgb(200, 200, 200), // COLOR_SCROLLBAR
    Rgb(0, 0, 0),       // COLOR_BACKGROUND
    Rgb(153, 180, 209), // COLOR_ACTIVECAPTION
    Rgb(191, 205, 219), // COLOR_INACTIVECAPTION
    Rgb(240, 240, 240), // COLOR_MENU
    Rgb(255, 255, 255), // COLOR_WINDOW
    Rgb(100, 100, 100), // COLOR_WINDOWFRAME
    Rgb(0, 0, 0),       // COLOR_MENUTEXT
    Rgb(0, 0, 0),       // COLOR_WINDOWTEXT
    Rgb(0, 0, 0),       // COLOR_CAPTIONTEXT
    Rgb(180, 180, 180), // COLOR_ACTIVEBORDER
    Rgb(244, 247, 252), // COLOR_INACTIVEBORDER
    Rgb(171, 171, 171), // COLOR_APPWORKSPACE
    Rgb(0, 120, 215),   // COLOR_HIGHLIGHT
    Rgb(255, 255, 255), // COLOR_HIGHLIGHTTEXT
    Rgb(240, 240, 240), // COLOR_BTNFACE
    Rgb(160, 160, 160), // COLOR_BTNSHADOW
    Rgb(109, 109, 109), // COLOR_GRAYTEXT
    Rgb(0, 0, 0),       // COLOR_BTNTEXT
    Rgb(0, 0, 0),       // COLOR_INACTIVECAPTIONTEXT
    Rgb(255, 255, 255), // COLOR_BTNHIGHLIGHT
    Rgb(105, 105, 105), // COLOR_3DDKSHADOW
    Rgb(227, 227, 227), // COLOR_3DLIGHT
    Rgb(0, 0, 0),       // COLOR_INFOTEXT
    Rgb(255, 255, 225), // COLOR_INFOBK
    Rgb(0, 0, 0),       // 25: unused
    Rgb(0, 102, 204),   // COLOR_HOTLIGHT
    Rgb(185, 209, 234), // COLOR_GRADIENTACTIVECAPTION
    Rgb(215, 228, 242), // COLOR_GRADIENTINACTIVECAPTION
    Rgb(0, 120, 215),   // COLOR_MENUHILIGHT
    Rgb(240, 240, 240), // COLOR_MENUBAR
};

} // namespace

// The map is built on the first call and shared by all later ones. The property table of TBrush
// uses it too, so a name added here also becomes valid for its Color property.
const TIdentMap& ColorIdents()
{
    // clLtGray and clDkGray share their values with clSilver and clGray, which come
    // first and so are the names written.
    static const TIdentMap Map{
        {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"},
        {clNavy, "clNavy"}, {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"},
        {clSilver, "clSilver"}, {clRed, "clRed"}, {clLime, "clLime"}, {clYellow, "clYellow"},
        {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"},
        {clMoneyGreen, "clMoneyGreen"}, {clSkyBlue, "clSkyBlue"}, {clCream, "clCream"},
        {clMedGray, "clMedGray"}, {clLtGray, "clLtGray"}, {clDkGray, "clDkGray"},
        {clNone, "clNone"}, {clDefault, "clDefault"},
        {clScrollBar, "clScrollBar"}, {clBackground, "clBackground"},
        {clActiveCaption, "clActiveCaption"}, {clInactiveCaption, "clInactiveCaption"},
        {clMenu, "clMenu"}, {clWindow, "clWindow"}, {clWindowFrame, "clWindowFrame"},
        {clMenuText, "clMenuText"}, {clWindowText, "clWindowText"}, {clCaptionText, "clCaptionText"},
        {clActiveBorder, "clActiveBorder"}, {clInactiveBorder, "clInactiveBorder"},
        {clAppWorkSpace, "clAppWorkSpace"}, {clHighlight, "clHighlight"},
        {clHighlightText, "clHighlightText"}, {clBtnFace, "clBtnFace"}, {clBtnShadow, "clBtnShadow"},
        {clGrayText, "clGrayText"}, {clBtnText, "clBtnText"},
        {clInactiveCaptionText, "clInactiveCaptionText"}, {clBtnHighlight, "clBtnHighlight"},
        {cl3DDkShadow, "cl3DDkShadow"}, {cl3DLight, "cl3DLight"}, {clInfoText, "clInfoText"},
        {clInfoBk, "clInfoBk"}, {clHotLight, "clHotLight"},
        {clGradientActiveCaption, "clGradientActiveCaption"},
        {clGradientInactiveCaption, "clGradientInactiveCaption"},
        {clMenuHighlight, "clMenuHighlight"}, {clMenuBar, "clMenuBar"},
    };
    return Map;
}

std::uint32_t ColorToRGB(TColor Color)
{
    // The sign bit marks a system colour, so values without it pass through unchanged.
    if (Color >= 0)
        return std::uint32_t(Color);
    const std::uint32_t Index = std::uint32_t(Color) & 0xFF;
    // 0x80000005 gives index 5, which is white, 0xFFFFFF. The low byte can reach 255 while the
    // table ends at 30, so an index past the end gives 0, black.
    return Index < SystemColors.size() ? SystemColors[Index] : 0;
}

std::optional<QString> ColorToIdent(TColor Color)
{
    const QString Ident = ColorIdents().ToIdent(Color);
    // An empty string from the map means that the value has no name.
    if (Ident.isEmpty())
        return std::nullopt;
    return Ident;
}

std::optional<TColor> IdentToColor(const QString& Ident)
{
    // The test is for a match, not for the value found, so a name that stands for 0 is found too.
    if (const auto Value = ColorIdents().ToValue(Ident))
        return TColor(*Value);
    return std::nullopt;
}

QString ColorToString(TColor Color)
{
    if (const auto Ident = ColorToIdent(Color))
        return *Ident;
    // The cast to unsigned keeps a minus sign out of the text. The number is padded to eight
    // hexadecimal digits: 0x123456, having no name, becomes "$00123456".
    return QStringLiteral("$%1").arg(std::uint32_t(Color), 8, 16, QLatin1Char('0')).toUpper();
}

TColor StringToColor(const QString& S)
{
    // Names are tried first, with S as it was given; only the number is read from the trimmed
    // text.
    if (const auto Named = IdentToColor(S))
        return *Named;
    const QString Trimmed = S.trimmed();
    bool Ok = false;
    // Read in 64 bits, since "$FFFFFFFF" is 4294967295 and would not fit a signed 32-bit number. A
    // text that is no number leaves Ok false.
    std::int64_t Value = Trimmed.startsWith(QLatin1Char('$')) ? Trimmed.mid(1).toLongLong(&Ok, 16)
                                                               : Trimmed.toLongLong(&Ok, 10);
    // The range spans both the signed and the unsigned 32-bit spellings, so "-2147483643" and
    // "$80000005" give the same colour, while "$100000000" is refused instead of being cut to 0.
    if (Ok && Value >= std::int64_t(INT32_MIN) && Value <= std::int64_t(UINT32_MAX))
        return TColor(std::uint32_t(Value));
    throw EConvertError(QStringLiteral("'%1' is not a valid colour").arg(S));
}

} // namespace kiv
