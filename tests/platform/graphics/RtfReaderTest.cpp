// The RTF reader: the text and formats of small documents for each group of control
// words, Unicode with skip counts, code pages, nesting, tables, pictures and unknown
// destinations; broken documents and documents past the limits fail with the place.

#include "kiv/platform/graphics/RtfReader.h"

#include "kiv/platform/rtl/Exceptions.h"

#include "support/FuzzSeed.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextTable>
#include <gtest/gtest.h>

namespace kiv {
namespace {

// Each value here differs from what the reader falls back on by itself (12 pt, normal weight,
// black), so a test can tell from the result whether this format was applied. The face is the
// exception: the reader takes it even when told not to use the default format.
QTextCharFormat DefaultFormat()
{
    QTextCharFormat Format;
    Format.setFontFamilies({QStringLiteral("Liberation Sans")});
    // The size goes in as a raw pixel-size property because the document's unit is the twip, a
    // twentieth of a point: 200 stands for 10 pt.
    Format.setProperty(QTextFormat::FontPixelSize, 200);
    Format.setForeground(QColor(0, 0, 255));
    Format.setFontWeight(QFont::Bold);
    return Format;
}

// Builds a new reader for each call, so no group, font or colour state carries over between
// documents. An EReadError passes straight through to the caller, which the tests of broken input
// depend on.
void Read(QTextDocument& Document, const QByteArray& Rtf, bool UseDefault = false)
{
    TRtfReader(Document, DefaultFormat(), UseDefault).Read(Rtf);
}

/// The character format at the first occurrence of Text.
QTextCharFormat FormatAt(const QTextDocument& Document, const QString& Text)
{
    const QTextCursor Found = Document.find(Text);
    // This has to be EXPECT, since the ASSERT macros need a function that returns void. After a
    // failed search the helper goes on with a null cursor, and the failure message names the text
    // that was not found.
    EXPECT_FALSE(Found.isNull()) << Text.toStdString();
    QTextCursor At(Found);
    // charFormat() describes the character before the cursor, so the cursor must stand one past
    // the start of the match. In "plain bold" the word "bold" starts at 6; position 6 would give
    // the format of the space, position 7 gives that of the "b".
    At.setPosition(Found.selectionStart() + 1);
    return At.charFormat();
}

// A match lies within a single block, so the cursor that find() returns already stands in the
// wanted paragraph and needs no moving, unlike in FormatAt.
QTextBlockFormat BlockAt(const QTextDocument& Document, const QString& Text)
{
    return Document.find(Text).blockFormat();
}

struct TextCase {
    // Shown when the case fails and also turned into a seed file name, so keep it distinct, in
    // Latin-1 and free of characters a file name cannot hold.
    const char* What;
    // A byte array rather than a C string, because a case may hold a NUL byte; such a case must
    // pass its length explicitly, as the last one does with 12.
    QByteArray Rtf;
    QString Text; // the document's plain text, paragraphs joined by '\n'
};

class RtfReaderText : public ::testing::TestWithParam<TextCase> {};

TEST_P(RtfReaderText, ReadsTheDocumentsText)
{
    QTextDocument Document;
    Read(Document, GetParam().Rtf);
    // toRawText() is used because toPlainText() would turn U+00A0 into a space and U+2028 into a
    // newline, hiding what the escape and \line cases check. Only the paragraph separator is
    // mapped to '\n'.
    const QString Text = Document.toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    EXPECT_EQ(Text.toStdString(), GetParam().Text.toStdString()) << GetParam().What;
}

const TextCase TextCases[] = {
        TextCase{"plain", "{\\rtf1\\ansi Hello world}", QStringLiteral("Hello world")},
        TextCase{"paragraphs and line", "{\\rtf1 One\\par Two\\line Three\\par}", QString::fromUtf8("One\nTwo\u2028Three\n")},
        TextCase{"escapes", "{\\rtf1 a\\\\b\\{c\\}d\\~e\\tab f}", QString::fromUtf8("a\\b{c}d\u00A0e\tf")},
        TextCase{"delimiter space eaten once", "{\\rtf1 \\b  bold\\b0 x}", QStringLiteral(" boldx")},
        TextCase{"line breaks in source ignored", "{\\rtf1 ab\r\ncd\nef}", QStringLiteral("abcdef")},
        TextCase{"hex in Windows-1252", "{\\rtf1\\ansi caf\\'e9 \\'80}", QString::fromUtf8("café €")},
        TextCase{"hex in ansicpg 1251", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}", QString::fromUtf8("При")},
        TextCase{"font charset code page", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset161 Greek;}}\\f1 \\'e1\\f0 \\'e1}",
                 QString::fromUtf8("αá")},
        TextCase{"unicode with default skip", "{\\rtf1 \\u8364?x}", QString::fromUtf8("€x")},
        TextCase{"unicode with uc2", "{\\rtf1\\uc2 \\u20320\\'c4\\'e3!}", QString::fromUtf8("你!")},
        TextCase{"uc0", "{\\rtf1\\uc0 \\u233 x}", QString::fromUtf8("éx")},
        TextCase{"negative unicode and pair", "{\\rtf1 \\u-10179?\\u-8704?}", QString::fromUtf8("😀")},
        TextCase{"uc scoped by group", "{\\rtf1 {\\uc3 \\u233 abcd}\\u233 xy}", QString::fromUtf8("édéy")},
        TextCase{"lone surrogate repaired", "{\\rtf1 \\u-10179?a}", QString::fromUtf8("\uFFFDa")},
        TextCase{"ignorable destination", "{\\rtf1 a{\\*\\generator Writer 1.0;}b{\\*\\unknownthing {nested} text}c}", QStringLiteral("abc")},
        TextCase{"known destinations skipped", "{\\rtf1{\\info{\\title T}}{\\stylesheet{\\s0 Normal;}}{\\header H}x}", QStringLiteral("x")},
        TextCase{"unknown control words skipped", "{\\rtf1 a\\foo12 b\\bar c}", QStringLiteral("abc")},
        TextCase{"field shows its result", "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt link}} end}", QStringLiteral("link end")},
        TextCase{"hidden text", "{\\rtf1 a{\\v hidden}b}", QStringLiteral("ab")},
        TextCase{"nested groups", "{\\rtf1 {a{b{c}d}e}f}", QStringLiteral("abcdef")},
        TextCase{"symbols", "{\\rtf1 \\lquote x\\rquote \\emdash\\bullet}", QString::fromUtf8("‘x’—•")},
        TextCase{"bin data skipped", "{\\rtf1 a{\\*\\blob\\bin3 }}}}b}", QStringLiteral("ab")},
        TextCase{"trailing bytes after the document", QByteArray("{\\rtf1 x}\r\n\0", 12), QStringLiteral("x")}};

INSTANTIATE_TEST_SUITE_P(Documents, RtfReaderText, ::testing::ValuesIn(TextCases));

// Hands the RTF of each text case to the fuzz seed helper, so a case added to the table becomes a
// seed as well. The case "uc scoped by group" gets the name "uc-scoped-by-group.rtf".
TEST(RtfReader, WritesTheSeedCorpus)
{
    for (const TextCase& Case : TextCases)
        test::WriteFuzzSeed(QStringLiteral("rtf"), QString::fromLatin1(Case.What).replace(QLatin1Char(' '), QLatin1Char('-')) + QStringLiteral(".rtf"),
                            Case.Rtf);
}

TEST(RtfReader, CharacterFormatting)
{
    QTextDocument Document;
    // \fs counts half-points, so \fs20 is 10 pt or 200 twips and \fs32 is 320. The colour table
    // opens with a lone semicolon, which makes entry 0 the automatic colour; \cf1 is therefore red
    // and \highlight2 the green. Each sample word has its own group, so its formatting ends with
    // the closing brace and cannot leak into the next word.
    Read(Document,
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Liberation Sans;}{\\f1\\froman Liberation Serif;}}"
         "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}"
         "\\fs20 plain {\\b bold}{\\i italic}{\\ul under\\ulnone none}{\\strike struck}{\\f1\\fs32 serif}"
         "{\\cf1 red}{\\highlight2 marked}{\\super sup}{\\sub sub}{\\b\\i\\plain reset}}");
    EXPECT_EQ(FormatAt(Document, "plain").fontFamilies().toStringList().value(0), "Liberation Sans");
    EXPECT_EQ(FormatAt(Document, "plain").property(QTextFormat::FontPixelSize).toInt(), 200); // 10 pt in twips
    EXPECT_EQ(FormatAt(Document, "plain").fontWeight(), QFont::Normal);
    EXPECT_EQ(FormatAt(Document, "bold").fontWeight(), QFont::Bold);
    EXPECT_TRUE(FormatAt(Document, "italic").fontItalic());
    EXPECT_TRUE(FormatAt(Document, "under").fontUnderline());
    EXPECT_FALSE(FormatAt(Document, "none").fontUnderline());
    EXPECT_TRUE(FormatAt(Document, "struck").fontStrikeOut());
    EXPECT_EQ(FormatAt(Document, "serif").fontFamilies().toStringList().value(0), "Liberation Serif");
    EXPECT_EQ(FormatAt(Document, "serif").property(QTextFormat::FontPixelSize).toInt(), 320);
    EXPECT_EQ(FormatAt(Document, "red").foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(FormatAt(Document, "plain").foreground().color(), QColor(Qt::black));
    EXPECT_EQ(FormatAt(Document, "marked").background().color(), QColor(0, 128, 0));
    EXPECT_EQ(FormatAt(Document, "sup").verticalAlignment(), QTextCharFormat::AlignSuperScript);
    EXPECT_EQ(FormatAt(Document, "sub").verticalAlignment(), QTextCharFormat::AlignSubScript);
    EXPECT_EQ(FormatAt(Document, "reset").fontWeight(), QFont::Normal);
    EXPECT_FALSE(FormatAt(Document, "reset").fontItalic());
    EXPECT_EQ(FormatAt(Document, "reset").property(QTextFormat::FontPixelSize).toInt(), 240); // \plain: 12 pt
}

TEST(RtfReader, TheDefaultFormatFillsWhatTheDocumentLeavesUnset)
{
    QTextDocument Without, With;
    // The word "text" sets nothing itself, so it shows the fallback values. The word "small"
    // switches bold off and sets 8 pt explicitly, which must win over the default format: 16
    // half-points are 160 twips.
    const QByteArray Rtf = "{\\rtf1 text {\\b0\\cf0\\fs16 small}}";
    Read(Without, Rtf, false);
    Read(With, Rtf, true);
    // Without it only the face is taken; with it size, weight and colour too.
    EXPECT_EQ(FormatAt(Without, "text").fontFamilies().toStringList().value(0), "Liberation Sans");
    EXPECT_EQ(FormatAt(Without, "text").fontWeight(), QFont::Normal);
    EXPECT_EQ(FormatAt(Without, "text").property(QTextFormat::FontPixelSize).toInt(), 240);
    EXPECT_EQ(FormatAt(With, "text").fontWeight(), QFont::Bold);
    EXPECT_EQ(FormatAt(With, "text").property(QTextFormat::FontPixelSize).toInt(), 200);
    EXPECT_EQ(FormatAt(With, "text").foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(FormatAt(With, "small").fontWeight(), QFont::Normal);
    EXPECT_EQ(FormatAt(With, "small").property(QTextFormat::FontPixelSize).toInt(), 160);
}

TEST(RtfReader, ParagraphFormatting)
{
    QTextDocument Document;
    // Indents and spacing are in twips and reach the block format unchanged. The line spacing has
    // three forms: with \slmult1 the value is a multiple of 240, so 360 gives 150 %; a negative
    // value is an exact height, so -300 gives 300; a positive value without \slmult is a minimum.
    // \tqr applies to the next \tx only, so the stop at 1000 stays a left tab and the one at 3000
    // is a right tab.
    Read(Document,
         "{\\rtf1 \\pard\\qc centred\\par \\pard\\qr\\li720\\ri360\\fi-240\\sb120\\sa60 right\\par "
         "\\pard\\qj\\sl360\\slmult1 justified\\par \\pard\\sl-300 exact\\par \\pard\\sl400 least\\par "
         "\\pard\\tx1000\\tqr\\tx3000 a\\tab b\\tab c\\par \\pard left}");
    // The mask drops vertical alignment flags, so that only the horizontal part is compared.
    EXPECT_EQ(BlockAt(Document, "centred").alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    const QTextBlockFormat Right = BlockAt(Document, "right");
    EXPECT_EQ(Right.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(Right.leftMargin(), 720);
    EXPECT_EQ(Right.rightMargin(), 360);
    EXPECT_EQ(Right.textIndent(), -240);
    EXPECT_EQ(Right.topMargin(), 120);
    EXPECT_EQ(Right.bottomMargin(), 60);
    const QTextBlockFormat Justified = BlockAt(Document, "justified");
    EXPECT_EQ(Justified.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    EXPECT_EQ(Justified.lineHeightType(), QTextBlockFormat::ProportionalHeight);
    EXPECT_DOUBLE_EQ(Justified.lineHeight(), 150.0);
    EXPECT_EQ(BlockAt(Document, "exact").lineHeightType(), QTextBlockFormat::FixedHeight);
    EXPECT_DOUBLE_EQ(BlockAt(Document, "exact").lineHeight(), 300.0);
    EXPECT_EQ(BlockAt(Document, "least").lineHeightType(), QTextBlockFormat::MinimumHeight);
    const QList<QTextOption::Tab> Tabs = BlockAt(Document, "a\tb").tabPositions();
    // ASSERT stops the test here, as the lines below index the list.
    ASSERT_EQ(Tabs.size(), 2);
    EXPECT_EQ(Tabs[0].position, 1000);
    EXPECT_EQ(Tabs[0].type, QTextOption::LeftTab);
    EXPECT_EQ(Tabs[1].position, 3000);
    EXPECT_EQ(Tabs[1].type, QTextOption::RightTab);
    // \pard resets every paragraph property.
    const QTextBlockFormat Left = BlockAt(Document, "left");
    EXPECT_EQ(Left.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_EQ(Left.leftMargin(), 0);
    EXPECT_TRUE(Left.tabPositions().isEmpty());
}

TEST(RtfReader, TablesBecomeTables)
{
    QTextDocument Document;
    // Each \cellx gives the right edge of a cell, not its width. The two rows follow each other
    // directly and must join into one table; the \pard without \intbl afterwards leads back to
    // ordinary text. The \par in the last cell starts a new paragraph inside that cell instead of
    // ending it.
    Read(Document,
         "{\\rtf1 before\\par"
         "\\trowd\\trgaph108\\cellx1500\\cellx4000\\pard\\intbl A1\\cell B1\\cell\\row"
         "\\trowd\\trgaph108\\cellx1500\\cellx4000\\pard\\intbl A2\\cell B2\\par second line\\cell\\row"
         "\\pard after}");
    QTextCursor Cursor = Document.find("A1");
    QTextTable* Table = Cursor.currentTable();
    ASSERT_NE(Table, nullptr);
    EXPECT_EQ(Table->rows(), 2);
    EXPECT_EQ(Table->columns(), 2);
    const auto CellText = [&](int Row, int Column) {
        // Selecting from the first to the last cursor position of the cell takes in all its
        // paragraphs. selectedText() marks the breaks between them with U+2029, which is why the
        // last cell is compared with that character.
        QTextCursor C = Table->cellAt(Row, Column).firstCursorPosition();
        C.setPosition(Table->cellAt(Row, Column).lastCursorPosition().position(), QTextCursor::KeepAnchor);
        return C.selectedText();
    };
    EXPECT_EQ(CellText(0, 0), "A1");
    EXPECT_EQ(CellText(0, 1), "B1");
    EXPECT_EQ(CellText(1, 0), "A2");
    EXPECT_EQ(CellText(1, 1), QString::fromUtf8("B2\u2029second line"));
    const QList<QTextLength> Widths = Table->format().columnWidthConstraints();
    ASSERT_EQ(Widths.size(), 2);
    EXPECT_EQ(Widths[0].rawValue(), 1500);
    // The second width is the distance between the two edges: 4000 - 1500 = 2500.
    EXPECT_EQ(Widths[1].rawValue(), 2500);
    EXPECT_EQ(Document.find("after").currentTable(), nullptr);
    EXPECT_EQ(Document.find("before").currentTable(), nullptr);
}

TEST(RtfReader, PicturesStandWhereTheyAre)
{
    QImage Image(4, 2, QImage::Format_RGB32);
    Image.fill(Qt::red);
    QByteArray Png;
    QBuffer Buffer(&Png);
    Buffer.open(QIODevice::WriteOnly);
    Image.save(&Buffer, "PNG");
    QTextDocument Document;
    // The goal sizes are in twips and set the displayed size, while \picw and \pich give the
    // pixels. The words after the two unusable pictures show that reading goes on behind each of
    // them.
    const QByteArray Rtf = "{\\rtf1 left{\\pict\\pngblip\\picw4\\pich2\\picwgoal600\\pichgoal300 " + Png.toHex() +
                           "}right{\\pict\\emfblip 0102}end{\\pict\\pngblip 00ff}x}";
    Read(Document, Rtf);
    // The picture is one object character between the words; pictures that cannot be
    // shown (a metafile, broken PNG data) are left out.
    EXPECT_EQ(Document.toPlainText(), QString::fromUtf8("left\uFFFCrightendx"));
    QTextCursor At(&Document);
    // "left" takes positions 0 to 3 and the picture's object character position 4, so a cursor at
    // 5 reports the format of the picture.
    At.setPosition(5);
    ASSERT_TRUE(At.charFormat().isImageFormat());
    const QTextImageFormat Picture = At.charFormat().toImageFormat();
    EXPECT_EQ(Picture.width(), 600);
    EXPECT_EQ(Picture.height(), 300);
    // The image format holds only a name and the displayed size. The pixels are kept as a resource
    // of the document under that name, still 4 x 2 whatever the goal size.
    const QImage Held = Document.resource(QTextDocument::ImageResource, QUrl(Picture.name())).value<QImage>();
    EXPECT_EQ(Held.size(), QSize(4, 2));
    EXPECT_EQ(Held.pixel(0, 0), QColor(Qt::red).rgb());
}

TEST(RtfReader, DeviceIndependentBitmapPictures)
{
    // A 2 x 1 24-bit DIB: header of 40 bytes, one row padded to 8 bytes.
    QByteArray Dib = QByteArray::fromHex("28000000" "02000000" "01000000" "0100" "1800" "00000000" "08000000"
                                         "00000000" "00000000" "00000000" "00000000"
                                         "0000ff" "00ff00" "0000");
    QTextDocument Document;
    // No goal size is given here, so the displayed size has to come from the pixels. The DIB
    // stores each pixel as blue, green, red, so 0000ff is red and 00ff00 green; the two pixels
    // take 6 bytes and the last 2 are row padding.
    Read(Document, "{\\rtf1 {\\pict\\dibitmap0\\picw2\\pich1 " + Dib.toHex() + "}}");
    QTextCursor At(&Document);
    At.setPosition(1);
    ASSERT_TRUE(At.charFormat().isImageFormat());
    const QImage Held = Document.resource(QTextDocument::ImageResource, QUrl(At.charFormat().toImageFormat().name())).value<QImage>();
    ASSERT_EQ(Held.size(), QSize(2, 1));
    EXPECT_EQ(QColor(Held.pixel(0, 0)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(Held.pixel(1, 0)), QColor(0, 255, 0));
    // An inch has 1440 twips, so at 96 ppi one pixel is 15 twips and two are 30.
    EXPECT_EQ(At.charFormat().toImageFormat().width(), 30); // 2 pixels at 96 ppi
}

struct BrokenCase {
    QByteArray Rtf;
    const char* Message; // a part of the error's text
};

class RtfReaderBroken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(RtfReaderBroken, FailsSayingWhere)
{
    QTextDocument Document;
    try {
        Read(Document, GetParam().Rtf);
        // Reached only if the reader accepts the input. The excerpt is cut to 80 bytes to keep the
        // message short.
        FAIL() << "no error for " << GetParam().Rtf.left(80).toStdString();
    } catch (const EReadError& E) {
        // Looks for a part of the message, so a case can pin the exact byte and line or just the
        // reason.
        EXPECT_NE(E.Message().indexOf(QString::fromUtf8(GetParam().Message)), -1) << E.Message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Documents, RtfReaderBroken,
    ::testing::Values(BrokenCase{"Hello", "byte 0 (line 1): this is not an RTF document"},
                      BrokenCase{"{\\rtf1 a}}", "byte 9 (line 1): the document goes on after its closing }"},
                      BrokenCase{"{\\rtf1 {a\n{b}", "byte 13 (line 2): the document ends inside 2 open groups"},
                      BrokenCase{"{\\rtf1 \\'4", "byte 7 (line 1): \\' needs two hexadecimal digits"},
                      BrokenCase{"{\\rtf1 \\'zz}", "needs two hexadecimal digits"},
                      BrokenCase{"{\\rtf1 \\fs12345678901}", "more than 10 digits"},
                      BrokenCase{"{\\rtf1 \\fs9999999999}", "out of range"},
                      BrokenCase{"{\\rtf1 \\" + QByteArray(40, 'a') + "}", "longer than 32 letters"},
                      BrokenCase{"{\\rtf1 \\bin99 abc}", "runs past the end"},
                      BrokenCase{"{\\rtf1 {\\pict\\pngblip 12xy}}", "no hexadecimal digit"},
                      BrokenCase{"{\\rtf1 \\", "ends after a backslash"}));

TEST(RtfReader, DeepNestingAndLargeDocumentsAreBounded)
{
    QTextDocument Document;
    const QByteArray Deep = "{\\rtf1 " + QByteArray(10000, '{') + "x" + QByteArray(10000, '}') + "}";
    try {
        Read(Document, Deep);
        FAIL() << "10,000 nested groups were read";
    } catch (const EReadError& E) {
        // The limit is written out as 512, so a change of TRtfReader::MaxDepth has to be made here
        // too.
        EXPECT_NE(E.Message().indexOf("nested deeper than 512 levels"), -1) << E.Message().toStdString();
    }
    // Nesting to the limit is read.
    const QByteArray AtLimit = "{\\rtf1 " + QByteArray(TRtfReader::MaxDepth - 1, '{') + "x" +
                               QByteArray(TRtfReader::MaxDepth - 1, '}') + "}";
    // The outer {\rtf1 group counts as a level, hence MaxDepth - 1 groups inside it. The document
    // is the one the failed read was given, so finding just "x" also shows that nothing from that
    // attempt remains.
    Read(Document, AtLimit);
    EXPECT_EQ(Document.toPlainText(), "x");

    // A document of 10 MB is read whole.
    QByteArray Large = "{\\rtf1\\ansi ";
    const QByteArray Paragraph = "Lorem ipsum dolor sit amet, {\\b consectetur} adipiscing elit.\\par\n";
    while (Large.size() < 10 * 1024 * 1024)
        Large += Paragraph;
    Large += "}";
    Read(Document, Large);
    // A document starts with one block and each \par adds another, so the count is one more than
    // the number of \par words, with an empty block at the end.
    EXPECT_EQ(Document.blockCount(), Large.count("\\par") + 1);
}

} // namespace
} // namespace kiv
