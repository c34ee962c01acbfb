/*
 * Checks how a memo decodes, wraps, justifies and prints its text. Bytes go in through
 * SetMemoStream, UpdateMemo lays them out into MemoStrings, and Print sends the lines of the
 * chosen range to a canvas. Most tests use a measurer with fixed sizes so that each position can
 * be worked out by hand, and the print tests read the recorded text calls back from a page file.
 * The last test repeats the path with a real font and compares it with separate measurements and
 * with the calls that reach a fake printer.
 */
#include "kiv/drawing/ZelMemoU.h"
#include "FixedMeasurer.h"

#include "kiv/output/ZelFile.h"
#include "kiv/output/ZelOut.h"
#include "kiv/platform/graphics/RasterDeviceContext.h"
#include "kiv/platform/printer/FakePrinterBackend.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>


namespace kiv {
namespace {

// Stream ends with this function while the layout is read later, so the memo has to take over the
// content during the call. The stream is passed on without being rewound.
void SetBytes(TZelMemo& Memo, const QByteArray& Bytes)
{
    TMemoryStream Stream;
    Stream.WriteBytes(Bytes);
    Memo.SetMemoStream(Stream);
}

// The text as labels hand it over: UTF-16 little endian with its byte-order mark.
void SetText(TZelMemo& Memo, const QString& Text)
{
    QByteArray Bytes("\xFF\xFE", 2);
    // utf16() gives the code units in host order, which agrees with the mark FF FE on a
    // little-endian host. Each unit takes two bytes.
    Bytes.append(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2);
    SetBytes(Memo, Bytes);
}

// A memo at 96 pixels per inch measuring ten pixels a character, with a 16-pixel cell.
std::unique_ptr<TZelMemo> FixedMemo(int Width, const QString& Text)
{
    // At ten pixels a character, a width of 50 holds five characters and a width of 100 holds ten,
    // which is how the expected line breaks below come about.
    auto Memo = std::make_unique<TZelMemo>();
    Memo->SetMeasurer(std::make_unique<TFixedMeasurer>());
    Memo->SetPixelsPerInch(96);
    Memo->SetWidth(Width);
    SetText(*Memo, Text);
    return Memo;
}

TEST(ZelMemoTest, StartsAtTheScreenResolutionOneInchWide)
{
    TZelMemo Memo;
    // The width is counted in pixels, so one inch equals the resolution. A range of -1 to -1 means
    // no limit at either end, and a resolution of 0 is refused with an exception.
    EXPECT_EQ(Memo.Width(), Memo.PixelsPerInch());
    EXPECT_EQ(Memo.WrapHeightPercent(), 100);
    EXPECT_TRUE(Memo.WrapText());
    EXPECT_EQ(Memo.MemoAlignment(), maLeft);
    EXPECT_EQ(Memo.LineHeight(), 10);
    EXPECT_EQ(Memo.RangeBegin(), -1);
    EXPECT_EQ(Memo.RangeEnd(), -1);
    EXPECT_THROW(Memo.SetPixelsPerInch(0), ERangeError);
}

TEST(ZelMemoTest, LineHeightIsTheCellScaledByWrapHeightPercent)
{
    // The fixed cell is 16 pixels high: 150 percent give 16 * 150 / 100 = 24 and 25 percent give
    // 4.
    const std::pair<int, int> Cases[] = {{100, 16}, {150, 24}, {25, 4}, {300, 48}};
    for (const auto& [Percent, Height] : Cases) {
        auto Memo = FixedMemo(100, "a");
        Memo->SetWrapHeightPercent(Percent);
        Memo->UpdateMemo();
        EXPECT_EQ(Memo->LineHeight(), Height) << Percent;
    }
}

TEST(ZelMemoTest, DecodesTheStreamByItsByteOrderMark)
{
    // Literals are split after a mark because "\xFEa" would be read as one longer hex escape, and
    // lengths are given where the text contains zero bytes. In the last case E9 is followed by a
    // carriage return, which is no valid UTF-8 sequence, so the fallback applies.
    const std::pair<QByteArray, QString> Cases[] = {
        {QByteArray("\xFF\xFE" "a\0\xE9\0", 6), QString::fromUtf8("a\xC3\xA9")},
        {QByteArray("\xFE\xFF\0a\0\xE9", 6), QString::fromUtf8("a\xC3\xA9")},
        {QByteArray("\xEF\xBB\xBF" "a\xC3\xA9"), QString::fromUtf8("a\xC3\xA9")},
        {QByteArray("a\xC3\xA9"), QString::fromUtf8("a\xC3\xA9")},   // valid UTF-8
        {QByteArray("a\xE9\r\nb"), QString::fromUtf8("a\xC3\xA9")},  // else Windows-1252
    };
    for (const auto& [Bytes, FirstLine] : Cases) {
        auto Memo = FixedMemo(100, "");
        SetBytes(*Memo, Bytes);
        Memo->UpdateMemo();
        // Stops the test before first() is called on an empty list.
        ASSERT_GE(Memo->MemoLines(), 1) << Bytes.toHex().constData();
        EXPECT_EQ(Memo->MemoStrings().first(), FirstLine) << Bytes.toHex().constData();
    }
}

TEST(ZelMemoTest, EmptyStreamHasNoLines)
{
    // No bytes at all, and a byte-order mark alone.
    for (const QByteArray& Bytes : {QByteArray(), QByteArray("\xFF\xFE")}) {
        auto Memo = FixedMemo(100, "");
        SetBytes(*Memo, Bytes);
        Memo->UpdateMemo();
        EXPECT_EQ(Memo->MemoLines(), 0);
        EXPECT_EQ(Memo->PrintHeight(), 0);
    }
}

TEST(ZelMemoTest, WrapTextFalseKeepsOnlyTheFirstLineToPrint)
{
    // "aaa bbb" would need 70 pixels and is broken at 50. MemoStrings keeps all three lines, while
    // MemoLines, the number of lines to print, drops to 1.
    auto Memo = FixedMemo(50, "aaa bbb\r\nccc");
    Memo->SetWrapText(false);
    Memo->UpdateMemo();
    EXPECT_EQ(Memo->MemoLines(), 1);
    EXPECT_EQ(Memo->MemoStrings(), QStringList({"aaa", "bbb", "ccc"}));
}

TEST(ZelMemoTest, SuppressesBlankLinesAndWhiteSpace)
{
    struct TCase {
        const char* Name;
        QString Text;
        bool BlankLines;
        bool WhiteSpace;
        QStringList Lines;
    };
    // Suppressing blank lines removes every empty line, and suppressing white space removes only
    // those before the first and after the last line with text. A final break ends a line without
    // opening another, so the five breaks of the "neither" case give five lines. A line holding a
    // blank is not empty and stays.
    const TCase Cases[] = {
        {"blank lines", "A\r\n\r\n\r\nB", true, false, {"A", "B"}},
        {"white space", "\r\nA\r\n\r\nB\r\n\r\n", false, true, {"A", "", "B"}},
        {"both", "\r\nA\r\n\r\nB\r\n\r\n", true, true, {"A", "B"}},
        {"neither", "\r\nA\r\n\r\nB\r\n\r\n", false, false, {"", "A", "", "B", ""}},
        {"only blank lines", "\r\n\r\n", false, true, {}},
        {"blanks are not empty", " \r\nA", true, true, {" ", "A"}},
    };
    for (const TCase& Case : Cases) {
        auto Memo = FixedMemo(100, Case.Text);
        Memo->SetSuppressBlankLines(Case.BlankLines);
        Memo->SetSuppressWhiteSpace(Case.WhiteSpace);
        Memo->UpdateMemo();
        EXPECT_EQ(Memo->MemoStrings(), Case.Lines) << Case.Name;
        EXPECT_EQ(Memo->MemoLines(), Case.Lines.size()) << Case.Name;
    }
}

// Which lines a justified memo stretches: all but the last line of each paragraph, and
// the memo's last line only with JustifyLastLine.
std::vector<bool> Justified(TZelMemo& Memo)
{
    // The layout is brought up to date first because callers change the suppression settings just
    // before, and the answers belong to line numbers of the current layout.
    Memo.SetMemoAlignment(maJustify);
    Memo.UpdateMemo();
    std::vector<bool> Result;
    for (int Spot = 0; Spot < Memo.MemoLines(); ++Spot)
        Result.push_back(Memo.IsJustified(Spot));
    return Result;
}

TEST(ZelMemoTest, JustifiesAllButTheLastLineOfEachParagraph)
{
    // A paragraph of three lines, then one of one line.
    auto Memo = FixedMemo(50, "aaa bbb ccc\r\nddd");
    // Each word takes 30 pixels and two with a blank take 70, so the lines are aaa, bbb, ccc and
    // ddd. JustifyLastLine affects ddd alone; ccc still ends its paragraph unstretched.
    EXPECT_EQ(Justified(*Memo), std::vector<bool>({true, true, false, false}));
    Memo->SetJustifyLastLine(true);
    EXPECT_EQ(Justified(*Memo), std::vector<bool>({true, true, false, true}));
    Memo->SetMemoAlignment(maLeft);
    EXPECT_FALSE(Memo->IsJustified(0));
}

// Paragraphs end at the same breaks as lines, so a paragraph that ends at a CR alone
// is not stretched on its last line.
TEST(ZelMemoTest, EveryLineBreakEndsAParagraph)
{
    // With each break the lines are aaa, bbb, ccc and ddd, where bbb and ddd end their paragraphs.
    for (const char* Break : {"\r", "\n", "\r\n"}) {
        auto Memo = FixedMemo(50, QStringLiteral("aaa bbb") + QLatin1String(Break) + "ccc ddd");
        EXPECT_EQ(Justified(*Memo), std::vector<bool>({true, false, true, false})) << QByteArray(Break).toHex().constData();
    }
}

TEST(ZelMemoTest, SuppressedLinesKeepTheParagraphEndsInStep)
{
    // Unsuppressed, the lines are "", aaa, bbb, "", ccc, ddd, eee and "". Removing lines must
    // remove their paragraph marks too, or the marks would slide onto the wrong lines. Suppressing
    // white space keeps the inner empty line, which is a paragraph of its own and gives the
    // additional false.
    auto Memo = FixedMemo(50, "\r\naaa bbb\r\n\r\nccc ddd eee\r\n\r\n");
    Memo->SetSuppressBlankLines(true);
    EXPECT_EQ(Justified(*Memo), std::vector<bool>({true, false, true, true, false}));
    Memo->SetSuppressBlankLines(false);
    Memo->SetSuppressWhiteSpace(true);
    EXPECT_EQ(Justified(*Memo), std::vector<bool>({true, false, false, true, true, false}));
}

TEST(ZelMemoTest, ParseStringUsesHalfInchStops)
{
    auto Memo = FixedMemo(500, "");
    Memo->ParseString("a\tbb");
    ASSERT_EQ(Memo->Parts().size(), 2u);
    // Half an inch is 48 pixels at 96 per inch. "a" ends at 10, so "bb" starts at the stop 48 and
    // ends at 48 + 20 = 68.
    EXPECT_EQ(Memo->Parts()[1].Pos, 48);
    EXPECT_EQ(Memo->TextLen(), 68);
    Memo->SetPixelsPerInch(300);
    Memo->ParseString("\tx");
    ASSERT_EQ(Memo->Parts().size(), 2u);
    // A leading tab yields an empty part at 0 before the text at the first stop, which is 150 at
    // 300 pixels per inch. The count of two also shows that a new parse replaces the earlier
    // parts.
    EXPECT_EQ(Memo->Parts()[0], (TZelTabStringPos{0, "", 0}));
    EXPECT_EQ(Memo->Parts()[1], (TZelTabStringPos{150, "x", 10}));
    EXPECT_EQ(Memo->TextLen(), 160);
    Memo->ClearParts();
    EXPECT_TRUE(Memo->Parts().empty());
}

TEST(ZelMemoTest, PrintHeightCountsTheLinesOfTheRange)
{
    struct TCase {
        int Begin;
        int End;
        int Lines;
    };
    // Five lines of 16 pixels.
    const TCase Cases[] = {{-1, -1, 5}, {2, 99, 3}, {1, 2, 2}, {0, 0, 1}, {4, -1, 1}, {5, -1, 0}, {3, 1, 0}};
    auto Memo = FixedMemo(50, "a\nb\nc\nd\ne");
    // One layout serves all cases, since the range only selects lines and does not change the
    // wrapping.
    Memo->UpdateMemo();
    for (const TCase& Case : Cases) {
        Memo->SetRangeBegin(Case.Begin);
        Memo->SetRangeEnd(Case.End);
        EXPECT_EQ(Memo->PrintHeight(), 16 * Case.Lines) << Case.Begin << ".." << Case.End;
    }
}

// Characters as wide as the font's point size: a change of font changes the layout.
class TSizedMeasurer : public TFixedMeasurer {
public:
    // The resolution passed as second argument is ignored, so text widths stay the same when it
    // changes and only the tab stops move.
    void SetFont(const TFont& Font, int) override { FSize = Font.Size(); }
    int TextWidth(const QString& Text) override { return FSize * int(Text.size()); }

private:
    int FSize = 0;
};

// The wrapping is reused only while nothing it depends on changes.
TEST(ZelMemoTest, LaysOutAgainWhenTextFontResolutionOrWidthChange)
{
    // At first "aa" ends at 20, "b" runs from the stop 48 to 58, and " bb" would end at 88, beyond
    // 70. Each change makes the text fit on one line: the new text is exactly 70 wide, the smaller
    // font ends at 48 + 20 = 68, stops of 24 pixels end the line at 64, and a width of 100 has
    // room for 88.
    const std::pair<const char*, std::function<void(TZelMemo&)>> Changes[] = {
        {"text of the same length", [](TZelMemo& M) { SetText(M, "abcdefg"); }},
        {"font", [](TZelMemo& M) {
             TFont Font;
             Font.SetSize(5);
             M.SetFont(Font);
         }},
        {"resolution (tab stops)", [](TZelMemo& M) { M.SetPixelsPerInch(48); }},
        {"width", [](TZelMemo& M) { M.SetWidth(100); }},
    };
    for (const auto& [Name, Change] : Changes) {
        TZelMemo Memo;
        Memo.SetMeasurer(std::make_unique<TSizedMeasurer>());
        TFont Font;
        Font.SetSize(10);
        Memo.SetFont(Font);
        Memo.SetPixelsPerInch(96);
        Memo.SetWidth(70);
        SetText(Memo, "aa\tb bb");
        Memo.UpdateMemo();
        // Proves that a finished layout exists before the change. Without it the second UpdateMemo
        // could not show that an old result is thrown away.
        ASSERT_EQ(Memo.MemoStrings(), QStringList({"aa\tb", "bb"})) << Name;
        Change(Memo);
        Memo.UpdateMemo();
        EXPECT_NE(Memo.MemoStrings(), QStringList({"aa\tb", "bb"})) << Name;
    }
}

// --- drawing ------------------------------------------------------------------------

// One text call of a page file: TextJustify, or Textout (which has no rectangles).
struct TTextCall {
    // The rectangle of the part itself, while FullRect below is that of the whole line.
    TRect Rect;
    int X = 0;
    int Y = 0;
    QString Text;
    bool EndParagraph = true;
    TRect FullRect;
    bool Plain = false; // Textout

    // Every member takes part in the comparison, so a Textout call must leave the rectangles and
    // EndParagraph at their defaults to equal an expected one.
    friend bool operator==(const TTextCall&, const TTextCall&) = default;
};

// GoogleTest prints differing calls through these operators. This one comes first because the one
// for TTextCall uses it.
std::ostream& operator<<(std::ostream& Out, const TRect& R)
{
    return Out << "(" << R.Left << ", " << R.Top << ", " << R.Right << ", " << R.Bottom << ")";
}

std::ostream& operator<<(std::ostream& Out, const TTextCall& C)
{
    if (C.Plain)
        return Out << "Textout(" << C.X << ", " << C.Y << ", \"" << C.Text.toStdString() << "\")";
    return Out << "TextJustify(" << C.Rect << ", " << C.X << ", " << C.Y << ", \"" << C.Text.toStdString()
               << "\", " << C.EndParagraph << ", " << C.FullRect << ")";
}

// A part drawn at its natural width within Rect, with the part's own right edge.
TTextCall Natural(const TRect& Rect, int Right, int X, const QString& Text)
{
    // Only the right edge differs from the line's rectangle: for the line (10, 20, 110, 36) and
    // Right = 40 the part is (10, 20, 40, 36).
    TRect Part = Rect;
    Part.Right = Right;
    return {Part, X, Rect.Top, Text, true, Rect};
}

// A part stretched from X to the line's right edge.
TTextCall Stretched(const TRect& Rect, int X, const QString& Text)
{
    // EndParagraph is false here, which is what marks the text for stretching.
    return {Rect, X, Rect.Top, Text, false, Rect};
}

// Repeats the defaults that Print leaves in a Textout call, empty rectangles and EndParagraph
// true, so that both compare equal.
TTextCall Plain(int X, int Y, const QString& Text)
{
    return {{}, X, Y, Text, true, {}, true};
}

class ZelMemoPrintTest : public ::testing::Test {
protected:
    // The text calls the memo records into a page file.
    std::vector<TTextCall> Print(TZelMemo& Memo, int X, int Y)
    {
        TZelOutput Output;
        Output.SetDestination(zdZelFile);
        Output.BeginDoc();
        Memo.Print(Output.ZelCanvas(), X, Y);
        Output.EndDoc();
        TZelZelFile& File = *Output.ZelFile();
        // Reading starts at the recorded position of the first page, after EndDoc has finished the
        // document.
        File.Stream()->SetPosition(File.Pages().at(0).Pos);
        std::vector<TTextCall> Calls;
        // Each pass must leave the stream at the start of the next record, since the type is read
        // from wherever the previous record ended.
        for (quint16 Code = File.ReadType(); Code != zrcPageEnd; Code = File.ReadType()) {
            TTextCall Call;
            if (Code == zrcTextJustify) {
                // The fields are read one statement at a time in the order they are stored. As
                // arguments of one function call their order of evaluation would not be fixed.
                Call.Rect = File.ReadRect();
                Call.X = File.ReadSmallInt();
                Call.Y = File.ReadSmallInt();
                Call.Text = File.ReadString();
                Call.EndParagraph = File.ReadBoolean();
                Call.FullRect = File.ReadRect();
            } else if (Code == zrcTextout) {
                Call.Plain = true;
                Call.X = File.ReadSmallInt();
                Call.Y = File.ReadSmallInt();
                Call.Text = File.ReadString();
            } else {
                // Other records hold no text, but their data still has to be read past before the
                // next type.
                File.CheckRecord(Code);
                continue;
            }
            Calls.push_back(Call);
        }
        return Calls;
    }

    // Lives as long as the fixture, so the fake printer is in place for every TZelOutput a test
    // creates.
    TFakePrinterScope Scope;
};

TEST_F(ZelMemoPrintTest, AlignsTheLineAsAWholeWithinTheWidth)
{
    // One part of 30 pixels in a memo 100 wide at (10, 20), 16 pixels high: left at
    // 10, centred about 60, right aligned to end at 110.
    const TRect Line{10, 20, 110, 36};
    // X is the reference point of the alignment and the right edge follows from the width of 30:
    // centred about 60 the text ends at 75, right aligned it ends at 110. The part's left edge
    // stays that of the line.
    const std::pair<TZelMemoAlignment, TTextCall> Cases[] = {
        {maLeft, Natural(Line, 40, 10, "abc")},
        {maCenter, Natural(Line, 75, 60, "abc")},
        {maRight, Natural(Line, 110, 110, "abc")},
        {maJustify, Natural(Line, 40, 10, "abc")}, // the memo's last line
    };
    for (const auto& [Alignment, Call] : Cases) {
        auto Memo = FixedMemo(100, "abc");
        Memo->SetMemoAlignment(Alignment);
        EXPECT_EQ(Print(*Memo, 10, 20), std::vector<TTextCall>({Call})) << int(Alignment);
    }
}

TEST_F(ZelMemoPrintTest, TabPartsKeepTheirOffsetsUnderEveryAlignment)
{
    // "a" (10 pixels) and "bb" at 48 (20 pixels): the line is 68 wide, 32 short.
    const TRect Line{0, 0, 100, 16};
    // Right alignment moves both parts by 32: "a" ends at 10 + 32 = 42 and "bb" at 68 + 32 = 100.
    // Centring moves them by 16: the middle of "a" goes from 5 to 21 and that of "bb" from 58 to
    // 74, with right edges at 26 and 84.
    const std::pair<TZelMemoAlignment, std::vector<TTextCall>> Cases[] = {
        {maLeft, {Natural(Line, 10, 0, "a"), Natural(Line, 68, 48, "bb")}},
        // Reference points at the parts' ends; the line ends at the width.
        {maRight, {Natural(Line, 42, 42, "a"), Natural(Line, 100, 100, "bb")}},
        // Reference points at the parts' middles, shifted by half of what is short.
        {maCenter, {Natural(Line, 26, 21, "a"), Natural(Line, 84, 74, "bb")}},
    };
    for (const auto& [Alignment, Calls] : Cases) {
        auto Memo = FixedMemo(100, "a\tbb");
        Memo->SetMemoAlignment(Alignment);
        EXPECT_EQ(Print(*Memo, 0, 0), Calls) << int(Alignment);
    }
}

TEST_F(ZelMemoPrintTest, JustifiesOnlyTheLastPartOfAStretchedLine)
{
    // Lines "a\tbb cc" (stretched) and "dd" (the memo's last line).
    auto Memo = FixedMemo(100, "a\tbb cc dd");
    // "bb cc" runs from 48 to 98 and fits in 100, while " dd" would reach 128 and wraps. The part
    // before the tab keeps its natural width because what follows has to stay at its tab stop.
    Memo->SetMemoAlignment(maJustify);
    const TRect First{0, 0, 100, 16};
    const TRect Second{0, 16, 100, 32};
    EXPECT_EQ(Print(*Memo, 0, 0),
              std::vector<TTextCall>({Natural(First, 10, 0, "a"), Stretched(First, 48, "bb cc"),
                                      Natural(Second, 20, 0, "dd")}));
    Memo->SetJustifyLastLine(true);
    EXPECT_EQ(Print(*Memo, 0, 0).back(), Stretched(Second, 0, "dd"));
}

TEST_F(ZelMemoPrintTest, TextDriverCompatibilityDrawsPlainText)
{
    auto Memo = FixedMemo(100, "a\tbb cc dd");
    Memo->SetMemoAlignment(maJustify);
    Memo->SetTextDriverCompatibility(true);
    // Justification has no effect here. The parts keep their tab offsets, so "bb cc" starts at 3 +
    // 48 = 51, and the second line lies one cell lower at 4 + 16 = 20.
    EXPECT_EQ(Print(*Memo, 3, 4), std::vector<TTextCall>({Plain(3, 4, "a"), Plain(51, 4, "bb cc"), Plain(3, 20, "dd")}));
}

TEST_F(ZelMemoPrintTest, PrintsTheRangeFromItsFirstLineAtY)
{
    auto Memo = FixedMemo(50, "a\nb\nc\nd\ne");
    Memo->SetTextDriverCompatibility(true);
    Memo->SetRangeBegin(2);
    Memo->SetRangeEnd(99);
    // The first line of the range is printed at Y itself, not at its place in the whole memo: "c"
    // is at 100 instead of 100 + 2 * 16.
    EXPECT_EQ(Print(*Memo, 5, 100), std::vector<TTextCall>({Plain(5, 100, "c"), Plain(5, 116, "d"), Plain(5, 132, "e")}));
    Memo->SetRangeBegin(7);
    EXPECT_TRUE(Print(*Memo, 5, 100).empty());
    auto Empty = FixedMemo(50, "");
    EXPECT_TRUE(Print(*Empty, 5, 100).empty());
}

// --- a real font --------------------------------------------------------------------

TEST_F(ZelMemoPrintTest, WrapsWithTheDeviceMetricsOfARealFont)
{
    TFont Font;
    Font.SetName(QStringLiteral("Liberation Sans"));
    Font.SetSize(10);
    const QString Text = QStringLiteral(
        "The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor jugs; "
        "sphinx of black quartz, judge my vow.\r\nHow vexingly quick daft zebras jump!");
    // No measurer is set, so the memo measures with its own, which the figures taken below check
    // independently.
    TZelMemo Memo;
    Memo.SetPixelsPerInch(96);
    Memo.SetFont(Font);
    Memo.SetWidth(150);
    Memo.SetMemoAlignment(maJustify);
    SetText(Memo, Text);
    Memo.UpdateMemo();

    // Measured on its own: 10 points at 96 pixels per inch is a 13-pixel em.
    TRasterDeviceContext DC(1, 1, 96);
    LOGFONTW Log;
    // A negative height asks for the em size instead of the cell height: 10 * 96 / 72 is 13.3,
    // rounded to 13.
    Log.lfHeight = -13;
    SetFaceName(Log, QStringLiteral("Liberation Sans"));
    const HFONT Handle = CreateFontIndirect(Log);
    DC.SelectObject(Handle);
    auto Width = [&](const QString& S) {
        TSize Size;
        DC.GetTextExtentPoint32(S, Size);
        return Size.cx;
    };
    TEXTMETRICW Metrics;
    DC.GetTextMetrics(Metrics);
    EXPECT_EQ(Memo.LineHeight(), Metrics.tmHeight);

    const QStringList& Lines = Memo.MemoStrings();
    ASSERT_GT(Lines.size(), 4);
    // Each wrap replaces exactly one blank, so joining the lines with blanks must give the text
    // back without a lost or doubled character.
    EXPECT_EQ(Lines.join(' '), QString(Text).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
    for (qsizetype I = 0; I < Lines.size(); ++I) {
        EXPECT_LE(Width(Lines[I]), 150) << Lines[I].toStdString();
        // A line that happens to break after "dog." also counts as an end here and merely goes
        // without the check below.
        const bool EndsParagraph = I + 1 == Lines.size() || Lines[I].endsWith(u'.');
        if (!EndsParagraph) {
            // The first word of the next line must not have fitted, which shows that lines are
            // filled as far as the width allows.
            EXPECT_GT(Width(Lines[I] + ' ' + Lines[I + 1].section(' ', 0, 0)), 150) << Lines[I].toStdString();
        }
    }
    // The font has to be out of the device context before it is deleted, because GDI does not
    // allow deleting a selected object.
    DC.SelectObject(GetStockObject(SYSTEM_FONT));
    DeleteObject(Handle);

    // Every line is recorded whole, one line pitch below the one before.
    const std::vector<TTextCall> Calls = Print(Memo, 0, 0);
    // The text has no tabs, so each line is a single part and a single call. The assertion also
    // keeps the indexing below within range.
    ASSERT_EQ(Calls.size(), std::size_t(Lines.size()));
    for (qsizetype I = 0; I < Lines.size(); ++I) {
        EXPECT_EQ(Calls[I].Text, Lines[I]);
        EXPECT_EQ(Calls[I].Y, I * Memo.LineHeight());
        EXPECT_EQ(Calls[I].EndParagraph, !Memo.IsJustified(int(I)));
    }

    // On a printer of 96 dots per inch every line starts at its place and every
    // character reaches the device, one at a time.
    TFakeQueue Queue;
    Queue.Name = QStringLiteral("p96");
    // Paper sizes are in tenths of a millimetre: 215.9 x 279.4 mm is 8.5 x 11 inches.
    Queue.Capabilities.Papers = {{QStringLiteral("Letter"), DMPAPER_LETTER, 2159, 2794}};
    Queue.Capabilities.Resolutions = {{96, 96}};
    Queue.Defaults.Set(DM_PAPERSIZE, DMPAPER_LETTER);
    TFakePrinterScope PrinterScope({Queue});
    TZelOutput Output;
    Output.BeginDoc();
    Memo.Print(Output.ZelCanvas(), 0, 0);
    Output.EndDoc();
    const QStringList& DeviceCalls = PrinterScope.Backend().Jobs().at(0)->Pages.at(0).Calls;
    QString Drawn;
    // The prefix up to the opening quote has 15 characters, and the closing quote and bracket are
    // 2 more, so size - 17 characters of text remain.
    for (const QString& Call : DeviceCalls)
        if (Call.startsWith(QLatin1String("TextOut(0, 0, \"")))
            Drawn += Call.mid(15, Call.size() - 17);
    // Joined without separators, because the blanks and breaks at which lines wrap are not drawn.
    EXPECT_EQ(Drawn, Lines.join(QString()));
    for (qsizetype I = 0; I < Lines.size(); ++I)
        EXPECT_TRUE(DeviceCalls.contains(QStringLiteral("MoveToEx(0, %1)").arg(I * Memo.LineHeight()))) << I;
}

} // namespace
} // namespace kiv
