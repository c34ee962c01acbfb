// The rich-text drawer: the twips conversion, PrintCount and Height for a rectangle,
// the position after each range, ranges that cover a long document exactly once,
// drawing that breaks lines at the same words at 96 and 300 ppi, plain text, and
// documents of the system's own RTF writer read back.

#include "kiv/drawing/ZelRtfP.h"

#include "kiv/export/KivRtf.h"
#include "kiv/platform/classes/Streams.h"
#include "kiv/platform/graphics/RasterDeviceContext.h"

#include <QFile>
#include <QFontMetricsF>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <cmath>

namespace kiv {
namespace {

constexpr int Ppi = 96;

/// Three one-line paragraphs of 12-point Liberation Sans.
const QByteArray ThreeLines = "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs24 First\\par Second\\par Third}";

/// Height of one line of 12-point Liberation Sans, in pixels at 96 ppi.
double LineHeight()
{
    QFont Font(QStringLiteral("Liberation Sans"));
    Font.setPixelSize(240);
    Font.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF Metrics(Font);
    return (Metrics.ascent() + Metrics.descent()) * Ppi / 1440.0;
}

/// A long document: paragraphs numbered so that each can be found in a drawn range.
QByteArray LongDocument(int Paragraphs)
{
    QByteArray Rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs22 ";
    for (int I = 1; I <= Paragraphs; ++I)
        Rtf += "Paragraph " + QByteArray::number(I) +
               " holds {\\b several} words that wrap over more than one line of the narrow column.\\par ";
    return Rtf + "}";
}

void Prepare(TZelRtfDraw& Draw, const QByteArray& Rtf, const TRect& Rect)
{
    Draw.SetPixelsPerInchX(Ppi);
    Draw.SetPixelsPerInchY(Ppi);
    Draw.LoadFromBytes(Rtf);
    Draw.SetOutRect(Rect);
}

TEST(ZelRtfDraw, ScaleRectConvertsPixelsToTwipsWithRightAndBottomIncluded)
{
    TZelRtfDraw Draw;
    Draw.SetPixelsPerInchX(96);
    Draw.SetPixelsPerInchY(120);
    const TRect Twips = Draw.ScaleRect(TRect{10, 12, 105, 131});
    EXPECT_EQ(Twips.Left, 150);              // MulDiv(10, 1440, 96)
    EXPECT_EQ(Twips.Top, 144);               // MulDiv(12, 1440, 120)
    EXPECT_EQ(Twips.Right, 150 + 1440 - 1);  // 96 pixels wide
    EXPECT_EQ(Twips.Bottom, 144 + 1440 - 1); // 120 pixels high
}

TEST(ZelRtfDraw, PrintCountAndHeightForARectangle)
{
    TZelRtfDraw Draw;
    const int Line = int(std::ceil(LineHeight()));
    // Room for two lines, not three.
    Prepare(Draw, ThreeLines, TRect{100, 100, 400, 100 + 2 * Line + 2});
    EXPECT_EQ(Draw.TextLength(), 18); // "First\nSecond\nThird"
    EXPECT_EQ(Draw.PrintCount(), 13); // "First\nSecond\n"
    EXPECT_NEAR(Draw.Height(), 2 * LineHeight(), 1.5);

    // Everything fits: all characters, and the height stays below the rectangle's.
    Draw.SetOutRect(TRect{100, 100, 400, 2000});
    Draw.SetPrintCount(0);
    EXPECT_EQ(Draw.PrintCount(), 18);
    EXPECT_NEAR(Draw.Height(), 3 * LineHeight(), 1.5);
    Draw.SetOutRect(TRect{100, 100, 400, 100 + 3 * Line - 1});
    Draw.SetPrintCount(0);
    Draw.SetPosition(0);
    EXPECT_LE(Draw.Height(), 3 * Line - 2);

    // A rectangle lower than one line holds nothing, unless the first line must fit.
    Draw.SetOutRect(TRect{100, 100, 400, 100 + Line / 2});
    Draw.SetPosition(0);
    EXPECT_EQ(Draw.PrintCount(), 0);
    Draw.SetFitFirstLine(true);
    Draw.SetPosition(0);
    EXPECT_EQ(Draw.PrintCount(), 6);

    // The range starts at max(Position, RangeStart) and ends at RangeEnd.
    Draw.SetFitFirstLine(false);
    Draw.SetOutRect(TRect{100, 100, 400, 2000});
    Draw.SetRangeStart(6);
    Draw.SetPosition(0);
    EXPECT_EQ(Draw.PrintCount(), 12);
    Draw.SetPosition(13);
    EXPECT_EQ(Draw.PrintCount(), 5);
    Draw.SetRangeEnd(15);
    Draw.SetPosition(0);
    EXPECT_EQ(Draw.PrintCount(), 9);
}

TEST(ZelRtfDraw, RangesCoverALongDocumentOnceAndPrintMovesPastWhatItDrew)
{
    TZelRtfDraw Draw;
    Prepare(Draw, LongDocument(40), TRect{0, 0, 240, 300});
    TRasterDeviceContext Device(240, 400);
    Draw.SetHandle(&Device);
    const QString Text = Draw.Document().toRawText();
    int Sum = 0;
    int Ranges = 0;
    while (Draw.Position() < Draw.TextLength()) {
        const int Start = Draw.Position();
        Draw.SetRangeEnd(-1);
        const int Count = Draw.PrintCount();
        ASSERT_GT(Count, 0) << "at " << Start;
        EXPECT_LE(Draw.Height(), 299);
        Draw.SetRangeEnd(Start + Count);
        Draw.Print();
        // Print ends where the measurement said, and a range starts at a line start.
        EXPECT_EQ(Draw.Position(), Start + Count);
        EXPECT_TRUE(Start == 0 || Text.at(Start - 1).isSpace() || Text.at(Start - 1) == QChar::ParagraphSeparator)
            << "range starts inside a word at " << Start;
        Sum += Count;
        ++Ranges;
    }
    EXPECT_EQ(Sum, Draw.TextLength());
    EXPECT_GT(Ranges, 5);
    // At the end Print draws nothing and leaves the position.
    Draw.SetRangeEnd(-1);
    Draw.Print();
    EXPECT_EQ(Draw.Position(), Draw.TextLength());
}

/// Per line of ink (rows with dark pixels, separated by blank rows): its top row and
/// its rightmost dark column.
struct TInkLine {
    int Top;
    int Right;
};

std::vector<TInkLine> InkLines(const QImage& Image)
{
    std::vector<TInkLine> Lines;
    bool InLine = false;
    for (int Y = 0; Y < Image.height(); ++Y) {
        int Right = -1;
        for (int X = 0; X < Image.width(); ++X)
            if (qGray(Image.pixel(X, Y)) < 128)
                Right = X;
        if (Right >= 0 && !InLine)
            Lines.push_back({Y, Right});
        else if (Right >= 0)
            Lines.back().Right = std::max(Lines.back().Right, Right);
        InLine = Right >= 0;
    }
    return Lines;
}

TEST(ZelRtfDraw, ARangeBreaksAtTheSameWordsAt96And300Ppi)
{
    const QByteArray Rtf = LongDocument(3);
    const TRect Rect{10, 10, 250, 400};
    const auto Render = [&](int DevicePpi) {
        TZelRtfDraw Draw;
        Prepare(Draw, Rtf, Rect);
        const auto Scaled = [&](int V) { return V * DevicePpi / Ppi; };
        TRasterDeviceContext Device(Scaled(260), Scaled(420), DevicePpi, DevicePpi);
        Draw.SetHandle(&Device);
        Draw.SetDrawRect(TRect{Scaled(Rect.Left), Scaled(Rect.Top), Scaled(Rect.Right), Scaled(Rect.Bottom)});
        Draw.SetRangeEnd(Draw.PrintCount());
        Draw.Print();
        return InkLines(Device.Image());
    };
    const std::vector<TInkLine> Low = Render(96);
    const std::vector<TInkLine> High = Render(300);
    ASSERT_GE(Low.size(), 6u);
    ASSERT_EQ(Low.size(), High.size());
    for (std::size_t I = 0; I < Low.size(); ++I) {
        // Same words on each line: the right ends agree within a pixel or two at 96 ppi,
        // far less than a word.
        EXPECT_NEAR(High[I].Right * 96.0 / 300.0, Low[I].Right, 3.0) << "line " << I;
        EXPECT_NEAR(High[I].Top * 96.0 / 300.0, Low[I].Top, 2.0) << "line " << I;
    }
}

TEST(ZelRtfDraw, PlainTextTakesTheDefaultFont)
{
    TZelRtfDraw Draw;
    TFont Font;
    Font.SetName(QStringLiteral("Liberation Mono"));
    Font.SetSize(14);
    Font.SetStyle({fsItalic});
    Draw.SetFont(Font);
    Prepare(Draw, QByteArray("one\r\ntwo caf\xc3\xa9"), TRect{0, 0, 300, 300});
    EXPECT_EQ(Draw.Document().toPlainText(), QString::fromUtf8("one\ntwo café"));
    EXPECT_EQ(Draw.TextLength(), 12);
    QTextCursor At(const_cast<QTextDocument*>(&Draw.Document()));
    At.setPosition(1);
    EXPECT_EQ(At.charFormat().fontFamilies().toStringList().value(0), "Liberation Mono");
    EXPECT_EQ(At.charFormat().property(QTextFormat::FontPixelSize).toInt(), 280);
    EXPECT_TRUE(At.charFormat().fontItalic());
}

TEST(ZelRtfDraw, DocumentsOfTheOwnRtfWriterReadBack)
{
    QTemporaryDir Dir;
    const QString Path = Dir.filePath(QStringLiteral("own.rtf"));
    {
        TKivRtfFile Rtf(Path);
        TFont Font;
        Font.SetName(QStringLiteral("Liberation Sans"));
        Font.SetSize(10);
        Font.SetStyle({fsBold});
        Rtf.SetFont(Font);
        Rtf.TextOut(QString::fromUtf8("Grüße {an} alle \\ € 你好"));
        Rtf.NewParagraph();
        Rtf.TextOut(QStringLiteral("Second line"));
        Rtf.NewParagraph();
        Rtf.Finish();
    }
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    TZelRtfDraw Draw;
    Prepare(Draw, File.readAll(), TRect{0, 0, 500, 500});
    const QString Text = Draw.Document().toPlainText();
    EXPECT_NE(Text.indexOf(QString::fromUtf8("Grüße {an} alle \\ € 你好\nSecond line")), -1) << Text.toStdString();
    const QTextCursor Found = Draw.Document().find(QStringLiteral("Second"));
    EXPECT_EQ(Found.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(Found.charFormat().property(QTextFormat::FontPixelSize).toInt(), 200);
}

TEST(ZelRtfDraw, LoadFromStreamReadsTheWholeStreamFromItsStart)
{
    TMemoryStream Stream;
    Stream.WriteBytes(ThreeLines);
    TZelRtfDraw Draw;
    Draw.LoadFromStream(Stream); // positioned at its end
    EXPECT_EQ(Draw.Document().toPlainText(), "First\nSecond\nThird");
}

} // namespace
} // namespace kiv
