#include "kiv/drawing/ZelCtrl.h"

#include "kiv/platform/graphics/GdiObjects.h"
#include "kiv/platform/graphics/LoggingDeviceContext.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kiv {
namespace {

struct TBar {
    int Left, Top, Right, Bottom;
};

// The rectangles filled, in drawing order.
std::vector<TBar> Bars(const QStringList& Calls)
{
    static const QRegularExpression Fill(QStringLiteral(R"(^FillRect\(\[(-?\d+), (-?\d+), (-?\d+), (-?\d+)\])"));
    std::vector<TBar> Result;
    for (const QString& Call : Calls) {
        const QRegularExpressionMatch M = Fill.match(Call);
        if (M.hasMatch())
            Result.push_back(
                {M.captured(1).toInt(), M.captured(2).toInt(), M.captured(3).toInt(), M.captured(4).toInt()});
    }
    return Result;
}

// The elements read off the bars of a horizontal code starting at X: "n" and "w" for
// narrow and wide, bars and spaces alternating from the first bar. Every bar must
// span the same rows.
std::string Elements(const std::vector<TBar>& Found, int X, int Narrow, int Wide)
{
    std::string Result;
    const auto Put = [&](int Size) {
        EXPECT_TRUE(Size == Narrow || Size == Wide) << "element of " << Size << " pixels";
        Result += Size == Wide ? 'w' : 'n';
    };
    for (const TBar& B : Found) {
        EXPECT_EQ(B.Top, Found.front().Top);
        EXPECT_EQ(B.Bottom, Found.front().Bottom);
        if (B.Left > X)
            Put(B.Left - X);
        else
            EXPECT_EQ(B.Left, X) << "bars overlap";
        Put(B.Right - B.Left);
        X = B.Right;
    }
    return Result;
}

// Code 39 patterns as the symbology defines them (bar, space, bar ...).
const std::string Star = "nwnnwnwnn";
const std::string A = "wnnnnwnnw";
const std::string B = "nnwnnwnnw";
const std::string One = "wnnwnnnnw";

struct TDrawn {
    std::vector<TBar> Bars;
    int Length; // BarCodeLength of the same text
};

TDrawn Draw(const TZelBarCode& Code, const QString& Text,
            const TDeviceCaps& Caps = TDeviceCaps::Display(800, 600, 96, 96))
{
    TLoggingDeviceContext DC(Caps);
    const HBRUSH Brush = CreateSolidBrush(RGB(0, 0, 0));
    Code.PrintDC(DC, Brush, 10, 20, Text);
    DeleteObject(Brush);
    return {Bars(DC.Calls()), Code.BarCodeLength(DC, Text)};
}

TEST(ZelBarCode, Code39DrawsStartTextAndStopWithNarrowGaps)
{
    TZel3of9BarCode Code;
    Code.SetHeight(40);
    // Lower case is drawn as upper case; 16 pixels a character with widths 1 and 3.
    const TDrawn Drawn = Draw(Code, QStringLiteral("a1"));
    EXPECT_EQ(Elements(Drawn.Bars, 10, 1, 3), Star + "n" + A + "n" + One + "n" + Star);
    EXPECT_EQ(Drawn.Length, 64);
    EXPECT_EQ(Drawn.Bars.back().Right, 10 + 64 - 1); // the last gap is not drawn
    EXPECT_EQ(Drawn.Bars.front().Top, 20);
    EXPECT_EQ(Drawn.Bars.front().Bottom, 60);
}

TEST(ZelBarCode, Code39SkipsCharactersItCannotEncodeButCountsThem)
{
    TZel3of9BarCode Code;
    Code.SetHeight(10);
    const TDrawn Drawn = Draw(Code, QStringLiteral("A%B"));
    EXPECT_EQ(Elements(Drawn.Bars, 10, 1, 3), Star + "n" + A + "n" + B + "n" + Star);
    EXPECT_EQ(Drawn.Length, 5 * 16);

    const TDrawn Empty = Draw(Code, QString());
    EXPECT_TRUE(Empty.Bars.empty()) << "an empty text draws not even start and stop";
    EXPECT_EQ(Empty.Length, 2 * 16);
}

TEST(ZelBarCode, Code39TableHoldsTheStandardPatterns)
{
    // Three of nine elements wide, five bars, and every pattern different.
    std::set<std::string> Seen;
    TZel3of9BarCode Code;
    Code.SetHeight(5);
    for (int I = 0; I < 43; ++I) {
        const QString Text(QChar(Bar3of9Char[I]));
        const std::string E = Elements(Draw(Code, Text).Bars, 10, 1, 3);
        ASSERT_EQ(E.size(), 3 * 9 + 2) << Bar3of9Char[I];
        const std::string Own = E.substr(10, 9);
        EXPECT_EQ(std::count(Own.begin(), Own.end(), 'w'), 3) << Bar3of9Char[I];
        EXPECT_TRUE(Seen.insert(Own).second) << Bar3of9Char[I];
    }
    EXPECT_EQ(Bar3of9Code[43], 0x15); // "%": n n n w n w n w, then narrow
}

TEST(ZelBarCode, Interleaved2of5PairsDigitsAndPadsOddCounts)
{
    TZel2of5BarCode Code;
    Code.SetHeight(30);
    // 123 is encoded as the pairs (0, 1) and (2, 3): 0 = nnwwn, 1 = wnnnw, 2 = nwnnw,
    // 3 = wwnnn, bars from the first digit, spaces from the second.
    const TDrawn Drawn = Draw(Code, QStringLiteral("123"));
    EXPECT_EQ(Elements(Drawn.Bars, 10, 1, 3), "nnnn" "nwnnwnwnnw" "nwwwnnnnwn" "wnn");
    EXPECT_EQ(Drawn.Length, 3 + 6 + 4 * (2 * 3 + 3));
    EXPECT_EQ(Drawn.Bars.back().Right, 10 + Drawn.Length); // ends with a bar

    for (const char* Refused : {"12a3", "", "1 2", "\u0661\u0662"}) {
        SCOPED_TRACE(Refused);
        EXPECT_TRUE(Draw(Code, QString::fromUtf8(Refused)).Bars.empty());
    }
}

TEST(ZelBarCode, WidthsInThousandthsOfAnInchFollowTheDeviceAlongTheCode)
{
    // 10/1000 inch on 600 pixels per inch across and 300 down.
    const TDeviceCaps Printer = TDeviceCaps::Printer(5100, 6600, 600, 300);
    TZel2of5BarCode Code;
    Code.SetWidthInInches_1000(true);
    Code.SetNarrowWidth(10);
    Code.SetWideWidth(25);
    Code.SetHeight(50);
    TDrawn Drawn = Draw(Code, QStringLiteral("42"), Printer);
    EXPECT_EQ(Elements(Drawn.Bars, 10, 6, 15).substr(0, 4), "nnnn");
    EXPECT_EQ(Drawn.Length, 15 + 6 * 6 + 2 * (2 * 15 + 3 * 6));

    // A vertical code runs downwards in stripes Width long, converted with LOGPIXELSY.
    Code.SetVertical(true);
    Code.SetWidth(100);
    Drawn = Draw(Code, QStringLiteral("42"), Printer);
    ASSERT_FALSE(Drawn.Bars.empty());
    EXPECT_EQ(Drawn.Bars[0].Left, 10);
    EXPECT_EQ(Drawn.Bars[0].Right, 110);
    EXPECT_EQ(Drawn.Bars[0].Top, 20);
    EXPECT_EQ(Drawn.Bars[0].Bottom, 23);
    EXPECT_EQ(Drawn.Bars[1].Top, 26);
    EXPECT_EQ(Drawn.Bars.back().Bottom, 20 + Drawn.Length);
    EXPECT_EQ(Drawn.Length, 8 + 6 * 3 + 2 * (2 * 8 + 3 * 3));
}

TEST(ZelBarCode, HugeWidthsNeverWrapAround)
{
    // Widths a damaged page file can give: the bars run off the device, in order.
    TZel3of9BarCode Code;
    Code.SetUp(0, 10, 1 << 29, std::numeric_limits<int>::max(), false, false);
    const TDrawn Drawn = Draw(Code, QStringLiteral("WWW"));
    ASSERT_FALSE(Drawn.Bars.empty());
    for (std::size_t I = 1; I < Drawn.Bars.size(); ++I)
        EXPECT_GE(Drawn.Bars[I].Left, Drawn.Bars[I - 1].Left);
    EXPECT_EQ(Drawn.Length, std::numeric_limits<int>::max());
}

} // namespace
} // namespace kiv
