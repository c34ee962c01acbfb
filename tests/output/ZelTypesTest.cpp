/*
 * Pins the byte layout of the page file's records. A record is written to bytes and compared with
 * hand-written hex, then read from those bytes and written again, so that reader and writer are
 * both held to the same expected bytes. Further tests cover the fixed record sizes, how text is
 * cut to fit its field, the error for a read past the end, and the shorter printer record without
 * a collation byte. Changing a field's width or order makes the comparisons fail.
 */
#include "kiv/output/ZelTypes.h"

#include "kiv/platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kiv;

namespace {

QByteArray Hex(const char* Text)
{
    // Spaces only group the digits by field for the reader and are dropped before decoding.
    return QByteArray::fromHex(QByteArray(Text).replace(' ', ""));
}

// Works for a record type with a Write method that takes a TZelByteWriter; the writer appends to
// Out, which is then copied into a QByteArray for comparison.
template <typename T>
QByteArray Bytes(const T& Record)
{
    TZelBytes Out;
    TZelByteWriter W(Out);
    Record.Write(W);
    return Out.ToByteArray();
}

// T has to be named by the caller, since it appears only as the return type. The offset 0 and the
// name given to the reader matter only for its error text.
template <typename T>
T ReadBack(const QByteArray& In)
{
    TZelByteReader R(In, 0, QStringLiteral("a record"));
    return T::Read(R);
}

TZelLogFontAttributes SampleAttributes()
{
    TZelLogFontAttributes A;
    // As 32 bits this is 0xFF000008, stored low byte first as 08 00 00 ff.
    A.Color = -16777208; // clWindowText, a system colour
    A.Size = 10;
    A.Italic = 1;
    A.Underline = 0;
    A.StrikeOut = 1;
    // Values above 255 show the byte order: 900 is 0x0384, stored as 84 03, and 700 is 0x02BC,
    // stored as bc 02.
    A.Escapement = 900;
    A.Weight = 700;
    A.CharSet = 1;
    A.OutPrecision = 2;
    A.ClipPrecision = 3;
    A.Quality = 4;
    A.PitchAndFamily = 5;
    return A;
}

// These 18 bytes open both font records. The name follows: 64 bytes in the wide record, 82 in all,
// and 32 in the ANSI one, 50 in all.
const char* const SampleAttributesHex = "08 00 00 ff 0a 00 01 00 01 84 03 bc 02 01 02 03 04 05";

} // namespace

// Every record with the bytes it must give; each case also reads its bytes back.
TEST(ZelTypes, GoldenBytesOfEveryRecord)
{
    struct Case {
        const char* Name;
        int Size;
        QByteArray Actual;
        QByteArray Expected;
        // Hides the record type, so that one loop can read and rewrite records of different types.
        std::function<QByteArray(const QByteArray&)> RoundTrip;
    };
    std::vector<Case> Cases;

    TZelFileHeader Header;
    // Two different low bytes reveal a swapped order: 0x0123 must come out as 23 01 00 00.
    Header.HeaderLen = 0x0123;
    Header.SetDescriptionText(QStringLiteral("Ab"));
    Cases.push_back({"file header", TZelFileHeader::ByteSize, Bytes(Header),
                     Hex("5a454c cf8a0100 0000a040 23010000 41006200") + QByteArray(198, '\0'),
                     [](const QByteArray& B) { return Bytes(ReadBack<TZelFileHeader>(B)); }});

    TZelAnsiFileHeader Ansi;
    // The float 4.0 is 0x40800000, hence 00 00 80 40 in the file.
    Ansi.Version = 4.0f;
    Ansi.HeaderLen = 200;
    Ansi.SetDescriptionText(QStringLiteral("Café"));
    Cases.push_back({"ANSI file header", TZelAnsiFileHeader::ByteSize, Bytes(Ansi),
                     Hex("5a454c cf8a0100 00008040 c8000000 436166e9") + QByteArray(97, '\0'),
                     [](const QByteArray& B) { return Bytes(ReadBack<TZelAnsiFileHeader>(B)); }});

    TZelFileInfo Info{3, 2, 96, 600};
    Cases.push_back({"file info", TZelFileInfo::ByteSize, Bytes(Info), Hex("03000000 0200 6000 5802"),
                     [](const QByteArray& B) { return Bytes(ReadBack<TZelFileInfo>(B)); }});

    TZelFilePrinterInfo Printer;
    Printer.Orientation = 2;
    Printer.PaperSize = 9;
    Printer.Length = 11.0;
    Printer.Width = 8.5;
    Printer.Scale = 100;
    Printer.Copies = 3;
    Printer.Source = 7;
    // A negative value checks the signed 16-bit form: -4 becomes fc ff.
    Printer.PrintQuality = -4;
    Printer.Color = 2;
    Printer.Duplex = 3;
    Printer.YResolution = 600;
    Printer.TTOption = 2;
    Printer.CollatedCopies = false;
    Cases.push_back({"printer info", TZelFilePrinterInfo::ByteSize, Bytes(Printer),
                     Hex("0200 0900 0000000000002640 0000000000002140 6400 0300 0700 fcff 0200 0300 "
                         "5802 0200 00"),
                     [](const QByteArray& B) { return Bytes(ReadBack<TZelFilePrinterInfo>(B)); }});

    TZelLogFont Font;
    // Assigns only the base part shared by both font records; the name is set separately.
    static_cast<TZelLogFontAttributes&>(Font) = SampleAttributes();
    Font.SetFaceName(QStringLiteral("Arial"));
    Cases.push_back({"font", TZelLogFont::ByteSize, Bytes(Font),
                     Hex(SampleAttributesHex) + Hex("4100 7200 6900 6100 6c00") + QByteArray(54, '\0'),
                     [](const QByteArray& B) { return Bytes(ReadBack<TZelLogFont>(B)); }});

    TZelAnsiLogFont AnsiFont;
    static_cast<TZelLogFontAttributes&>(AnsiFont) = SampleAttributes();
    AnsiFont.SetFaceName(QStringLiteral("Arial"));
    Cases.push_back({"ANSI font", TZelAnsiLogFont::ByteSize, Bytes(AnsiFont),
                     Hex(SampleAttributesHex) + Hex("417269616c") + QByteArray(27, '\0'),
                     [](const QByteArray& B) { return Bytes(ReadBack<TZelAnsiLogFont>(B)); }});

    TZelLogPen Pen{0x00FF0000, 2, 3, 4};
    Cases.push_back({"pen", TZelLogPen::ByteSize, Bytes(Pen), Hex("0000ff00 02 0300 04"),
                     [](const QByteArray& B) { return Bytes(ReadBack<TZelLogPen>(B)); }});

    TZelLogBrush Brush{0x000000FF, 1};
    Cases.push_back({"brush", TZelLogBrush::ByteSize, Bytes(Brush), Hex("ff000000 01"),
                     [](const QByteArray& B) { return Bytes(ReadBack<TZelLogBrush>(B)); }});

    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(C.Actual.size(), C.Size);
        EXPECT_EQ(C.Actual.toHex(' '), C.Expected.toHex(' '));
        // Bytes that are read into the wrong field or lost by Read show up here, even when Write
        // alone is right.
        EXPECT_EQ(C.RoundTrip(C.Actual).toHex(' '), C.Expected.toHex(' '));
    }
}

TEST(ZelTypes, SizesOfTheFileLayout)
{
    EXPECT_EQ(TZelFileHeader::ByteSize, 217);
    EXPECT_EQ(TZelAnsiFileHeader::ByteSize, 116);
    EXPECT_EQ(TZelFileInfo::ByteSize, 10);
    EXPECT_EQ(TZelFilePrinterInfo::ByteSize, 37);
    EXPECT_EQ(TZelFilePrinterInfo::ByteSizeBelow30, 36);
    EXPECT_EQ(TZelLogFont::ByteSize, 82);
    EXPECT_EQ(TZelAnsiLogFont::ByteSize, 50);
    EXPECT_EQ(TZelLogPen::ByteSize, 8);
    EXPECT_EQ(TZelLogBrush::ByteSize, 5);
}

TEST(ZelTypes, TextFieldsAreCutAndStopAtTheirTerminator)
{
    TZelFileHeader Header;
    Header.SetDescriptionText(QString(150, QLatin1Char('d')));
    EXPECT_EQ(Header.DescriptionText(), QString(100, QLatin1Char('d')));
    // The field has 101 units, so index 100 stays free for the terminator after the longest text.
    EXPECT_EQ(Header.Description[100], u'\0');
    Header.SetDescriptionText(QStringLiteral("short"));
    EXPECT_EQ(Header.DescriptionText(), QStringLiteral("short"));

    TZelLogFont Font;
    Font.SetFaceName(QString(40, QLatin1Char('f')));
    // Of the 32 units one is kept for the terminator, which leaves 31 for the name.
    EXPECT_EQ(Font.FaceName(), QString(31, QLatin1Char('f')));
    // Units after the terminator carry no meaning.
    Font.SetFaceName(QStringLiteral("Arial"));
    // The terminator of "Arial" is at index 5, so index 10 lies behind it.
    Font.Name[10] = u'x';
    EXPECT_EQ(Font.FaceName(), QStringLiteral("Arial"));

    // A name that fills all 32 units without a terminator is read whole.
    Font.Name.fill(u'n');
    EXPECT_EQ(Font.FaceName(), QString(32, QLatin1Char('n')));

    TZelAnsiLogFont Ansi;
    Ansi.SetFaceName(QStringLiteral("Garçon"));
    // The ANSI record holds one byte per character: ç is the single byte E7.
    EXPECT_EQ(Ansi.Name[3], char(0xE7));
    EXPECT_EQ(Ansi.ToLogFont().FaceName(), QStringLiteral("Garçon"));
}

// A cut that would fall inside a surrogate pair falls before it: no field keeps half
// a character.
TEST(ZelTypes, TextFieldsAreCutBeforeASurrogatePair)
{
    // One character, but two UTF-16 units. After 99 letters it would need units 99 and 100, while
    // the text may fill only units 0 to 99, so the whole pair goes.
    const QString Clef = QStringLiteral("\U0001D11E");
    const QString Description = QString(99, QLatin1Char('d'));
    TZelFileHeader Header;
    Header.SetDescriptionText(Description + Clef);
    EXPECT_EQ(Header.DescriptionText(), Description);
    TZelAnsiFileHeader AnsiHeader;
    AnsiHeader.SetDescriptionText(Description + Clef);
    EXPECT_EQ(AnsiHeader.DescriptionText(), Description);

    // With the pair this makes 32 units, one more than the 31 a name may have.
    const QString Face = QString(30, QLatin1Char('f'));
    TZelLogFont Font;
    Font.SetFaceName(Face + Clef);
    EXPECT_EQ(Font.FaceName(), Face);
    TZelAnsiLogFont AnsiFont;
    AnsiFont.SetFaceName(Face + Clef);
    EXPECT_EQ(AnsiFont.ToLogFont().FaceName(), Face);
    // A pair that fits is kept whole.
    Font.SetFaceName(QString(29, QLatin1Char('f')) + Clef);
    // 29 letters and the pair's two units make exactly 31.
    EXPECT_EQ(Font.FaceName(), QString(29, QLatin1Char('f')) + Clef);
}

TEST(ZelTypes, ReadingPastTheEndNamesWhatAndWhere)
{
    const QByteArray Short = Hex("03000000 0200");
    // The reader's base offset is added to its own position: 217 plus the 6 bytes present gives
    // the 223 in the message. Those 6 bytes cover the first two fields, so the third finds none of
    // its 2 bytes.
    TZelByteReader R(Short, 217, QStringLiteral("the file info"));
    try {
        TZelFileInfo::Read(R);
        FAIL() << "no error";
    } catch (const EReadError& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Page file truncated at offset 223: the file info needs 2 more "
                                              "bytes, 0 remain"));
    }
}

TEST(ZelTypes, PrinterInfoBelowVersion3HasNoCollationByte)
{
    QByteArray Bytes36 = Hex("0100 0100 0000000000002640 0000000000002140 6400 0100 0100 fcff 0200 0100 "
                             "0000 0200");
    // The reads below rely on exactly 36 bytes, one fewer than the full record.
    ASSERT_EQ(Bytes36.size(), TZelFilePrinterInfo::ByteSizeBelow30);
    TZelByteReader R(Bytes36, 0, QStringLiteral("the printer settings"));
    // Passing false tells Read that the collation byte is absent; the flag then comes out true,
    // and no byte beyond the 36 is asked for.
    const TZelFilePrinterInfo Info = TZelFilePrinterInfo::Read(R, false);
    EXPECT_TRUE(Info.CollatedCopies);
    EXPECT_EQ(Info.PrintQuality, -4);
    EXPECT_DOUBLE_EQ(Info.Length, 11.0);
}
