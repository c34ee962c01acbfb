// Colours, fonts, pens and brushes as values.

#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/graphics/Brush.h"
#include "kiv/platform/graphics/Color.h"
#include "kiv/platform/graphics/Font.h"
#include "kiv/platform/graphics/Pen.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

TEST(Color, SystemColoursComeFromTheFixedTable)
{
    // Rgb holds red in the low byte and blue in the high one, so clRed is 0x0000FF and
    // clHighlight, 0xD77800, has blue 0xD7, green 0x78 and no red.
    struct TCase {
        TColor Color;
        std::uint32_t Rgb;
    };
    // System colours carry a table index in their low bits. Indexes 25 and 200 have no colour to
    // give and come out as 0, while plain values, clNone and clDefault pass through unchanged.
    for (const TCase& Case : {TCase{clBtnFace, 0xF0F0F0}, TCase{clWindow, 0xFFFFFF},
                              TCase{clWindowText, 0x000000}, TCase{clHighlight, 0xD77800},
                              TCase{clInfoBk, 0xE1FFFF}, TCase{clMenuBar, 0xF0F0F0},
                              TCase{TColor(clSystemColor | 25), 0}, TCase{TColor(clSystemColor | 200), 0},
                              TCase{clRed, 0x0000FF}, TCase{TColor(0x123456), 0x123456},
                              TCase{clNone, 0x1FFFFFFF}, TCase{clDefault, 0x20000000}})
        EXPECT_EQ(ColorToRGB(Case.Color), Case.Rgb) << std::hex << Case.Color;
}

TEST(Color, IdentifiersAndText)
{
    EXPECT_EQ(ColorToString(clBtnFace), "clBtnFace");
    // clSilver and clLtGray are the same value, so reading accepts both names but writing can
    // return only one of them.
    EXPECT_EQ(ColorToString(clSilver), "clSilver") << "the first name of a shared value";
    EXPECT_EQ(ColorToString(TColor(0x00408020)), "$00408020");
    EXPECT_EQ(StringToColor("CLWINDOW"), clWindow);
    EXPECT_EQ(StringToColor("clLtGray"), clSilver);
    EXPECT_EQ(StringToColor("$00FF8000"), TColor(0xFF8000));
    // Decimal text is read as a signed 32-bit number: -16777201 is 0xFF00000F, the system colour
    // flag with index 15.
    EXPECT_EQ(StringToColor("-16777201"), clBtnFace);
    EXPECT_THROW(StringToColor("clPlaid"), EConvertError);
    // A value without a name gives an empty result here, whereas ColorToString falls back to
    // hexadecimal text.
    EXPECT_FALSE(ColorToIdent(TColor(0x010203)));
    EXPECT_EQ(*IdentToColor("clNone"), clNone);
}

TEST(Font, SizeAndHeightConvertAtPixelsPerInch)
{
    struct TCase {
        int PixelsPerInch;
        int Size;
        int Height;
    };
    // Height = -MulDiv(Size, PixelsPerInch, 72), rounding half away from zero.
    for (const TCase& Case : {TCase{96, 8, -11}, TCase{96, 10, -13}, TCase{96, 9, -12},
                              TCase{120, 8, -13}, TCase{144, 10, -20}, TCase{600, 12, -100}}) {
        TFont Font;
        // The resolution is set first because SetSize computes the height from it: 8 points at 96
        // is 10.67, stored as -11, and at 120 it is 13.33, stored as -13.
        Font.SetPixelsPerInch(Case.PixelsPerInch);
        Font.SetSize(Case.Size);
        EXPECT_EQ(Font.Height(), Case.Height) << Case.PixelsPerInch << " " << Case.Size;
        // Reading the size back has to undo the rounding: height -11 at 96 is 8.25 points, which
        // rounds to 8 again.
        EXPECT_EQ(Font.Size(), Case.Size);
    }
    TFont Cell;
    Cell.SetHeight(16); // a positive height is the cell height: the size comes out negative
    EXPECT_EQ(Cell.Size(), -12);
    // Size is found by dividing by the resolution, so zero must be refused.
    EXPECT_THROW(Cell.SetPixelsPerInch(0), ERangeError);
}

TEST(Font, AssignKeepsThePointSizeAcrossResolutions)
{
    TFont Screen;
    Screen.SetName("Liberation Sans");
    Screen.SetSize(10); // -13 at 96
    Screen.SetStyle({fsBold, fsUnderline});
    Screen.SetColor(clNavy);
    TFont Printer;
    Printer.SetPixelsPerInch(600);
    // Assign carries over the point size and leaves the target's resolution alone: 10 * 600 / 72
    // is 83.33, so the height becomes -83. Copying the height of -13 as it stands would give text
    // of about 2 points at 600.
    Printer.Assign(&Screen);
    EXPECT_EQ(Printer.Height(), -83);
    EXPECT_EQ(Printer.Size(), 10);
    EXPECT_EQ(Printer.PixelsPerInch(), 600);
    EXPECT_EQ(Printer.Name(), "Liberation Sans");
    EXPECT_EQ(Printer.Style(), (TFontStyles{fsBold, fsUnderline}));
    EXPECT_EQ(Printer.Color(), clNavy);

    // At equal resolutions nothing needs converting, so the copy compares equal to its source.
    TFont Same;
    Same.Assign(&Screen);
    EXPECT_TRUE(Same == Screen);
}

TEST(GraphicsObjects, OnChangeFiresOncePerChange)
{
    // The counters are declared before the objects whose handlers refer to them, so they outlive
    // those handlers.
    int FontChanges = 0;
    int PenChanges = 0;
    int BrushChanges = 0;
    TFont Font;
    TPen Pen;
    TBrush Brush;
    Font.SetOnChange([&](TObject* Sender) {
        EXPECT_EQ(Sender, &Font);
        ++FontChanges;
    });
    Pen.SetOnChange([&](TObject*) { ++PenChanges; });
    Brush.SetOnChange([&](TObject*) { ++BrushChanges; });

    Font.SetHeight(-20);
    Font.SetHeight(-20); // unchanged: no event
    Font.SetName("");    // no face: ignored
    TFont Other;
    Other.SetName("Liberation Mono");
    Other.SetCharset(SYMBOL_CHARSET);
    // Name, charset and height all differ here, yet Assign reports them as one change. With the
    // first SetHeight that makes 2.
    Font.Assign(&Other);
    EXPECT_EQ(FontChanges, 2);
    EXPECT_EQ(Font.Charset(), SYMBOL_CHARSET);

    Pen.SetWidth(2);
    Pen.SetMode(pmXor);
    TPen OtherPen;
    // The first Assign puts width and mode back to their defaults and is the third event; the
    // second finds nothing different and stays silent.
    Pen.Assign(&OtherPen);
    Pen.Assign(&OtherPen);
    EXPECT_EQ(PenChanges, 3);
    EXPECT_EQ(Pen.Mode(), pmCopy);

    Brush.SetStyle(bsClear);
    Brush.SetColor(clWhite); // the default already
    EXPECT_EQ(BrushChanges, 1);
}

TEST(GraphicsObjects, EnumerationsHaveTheStoredOrdinals)
{
    // Page files store these ordinals; the identifiers are what form files store.
    struct TCase {
        // KivEnumInfo uses its argument only to pick the enumeration, which is why psSolid also
        // serves for ordinals 5 and 8. The case keeps a reference, so the information must outlive
        // the loop.
        const TEnumInfo& Info;
        int Ordinal;
        const char* Name;
    };
    for (const TCase& Case : {TCase{KivEnumInfo(psSolid), 0, "psSolid"}, TCase{KivEnumInfo(psSolid), 5, "psClear"},
                              TCase{KivEnumInfo(psSolid), 8, "psAlternate"}, TCase{KivEnumInfo(pmCopy), 4, "pmCopy"},
                              TCase{KivEnumInfo(pmCopy), 14, "pmXor"}, TCase{KivEnumInfo(bsSolid), 1, "bsClear"},
                              TCase{KivEnumInfo(bsSolid), 7, "bsDiagCross"}, TCase{KivEnumInfo(fsBold), 3, "fsStrikeOut"},
                              TCase{KivEnumInfo(fpDefault), 2, "fpFixed"}}) {
        EXPECT_EQ(Case.Info.Name(Case.Ordinal), Case.Name);
        // The upper-case name must still find its ordinal, so lookup ignores case: "PSCLEAR" gives
        // 5.
        EXPECT_EQ(Case.Info.IndexOf(QString::fromLatin1(Case.Name).toUpper()), Case.Ordinal);
    }
    // The counts catch an enumerator added at the end, which the ordinals above would miss:
    // psAlternate is 8, so 9 styles leave no room after it.
    EXPECT_EQ(KivEnumInfo(psSolid).Count(), 9);
    EXPECT_EQ(KivEnumInfo(pmCopy).Count(), 16);
    EXPECT_EQ(KivEnumInfo(bsSolid).Count(), 8);
}

TEST(GraphicsObjects, PublishedDefaults)
{
    // Pen and brush properties at their defaults are not stored; a font is stored whole.
    TPen Pen;
    TBrush Brush;
    TFont Font;
    // The names are streamed so that a failure tells which property differs from its default.
    for (const TPropertyInfo* P : Pen.ClassInfo().Properties())
        EXPECT_FALSE(P->IsStored(Pen)) << P->Name().toStdString();
    for (const TPropertyInfo* P : Brush.ClassInfo().Properties())
        EXPECT_FALSE(P->IsStored(Brush)) << P->Name().toStdString();
    QStringList Stored;
    for (const TPropertyInfo* P : Font.ClassInfo().Properties())
        if (P->IsStored(Font))
            Stored.append(P->Name());
    // The list comparison is sensitive to order, so it also fixes the sequence in which
    // Properties() delivers the stored names.
    EXPECT_EQ(Stored, (QStringList{"Charset", "Color", "Height", "Name", "Style"}));
}

} // namespace
} // namespace kiv
