/*
 * Checks word wrapping and tab layout against a measurer with known character widths, so the
 * expected breaks and positions can be worked out by hand. Two tables pin single rules of
 * ZelWrapText and ZelTabLayout, and a random test then checks wrapping as a whole. That test uses
 * ZelTabLayout as the ruler for the lines ZelWrapText returns, so a failure in the tab table
 * should be looked at first.
 */
#include "kiv/drawing/ZelWordWrap.h"
#include "FixedMeasurer.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

namespace kiv {
namespace {

struct TWrapCase {
    const char* Name;
    QString Text;
    int Width;
    QStringList Lines;
    std::vector<int> ParagraphEnds;
};

// Ten pixels a character; a width of 50 holds five, tab stops every 40 pixels.
TEST(ZelWordWrapTest, BreaksLikeAnEditControlWithWordWrap)
{
    // At a width of 30 one pair fits and a second would end at 40. Counting single code units
    // would put the break at 30, in the middle of a pair.
    const QString Smiley = QString::fromUtf8("\xF0\x9F\x98\x80"); // a surrogate pair, 20 pixels
    // Blanks are dropped only where a line is broken. In "   abcdefg" the indentation takes 30
    // pixels and "ab" the other 20; the word is cut there instead of moving down whole, which
    // would leave a line of blanks only.
    const TWrapCase Cases[] = {
        {"empty text", "", 50, {}, {}},
        {"fits", "abc", 50, {"abc"}, {0}},
        {"fits exactly", "abcde", 50, {"abcde"}, {0}},
        {"breaks at the last blank that fits", "aaa bbb", 50, {"aaa", "bbb"}, {1}},
        {"blank after an exact fit hangs", "abcde fgh", 50, {"abcde", "fgh"}, {1}},
        {"run of blanks at a break hangs", "abcde    fgh", 50, {"abcde", "fgh"}, {1}},
        {"inner blanks are kept", "a  b cdefg", 50, {"a  b", "cdefg"}, {1}},
        {"long word breaks where it overflows", "abcdefghijkl", 50, {"abcde", "fghij", "kl"}, {2}},
        {"long word after a short one", "ab cdefghij", 50, {"ab", "cdefg", "hij"}, {2}},
        {"indentation is kept", "  abc def", 50, {"  abc", "def"}, {1}},
        {"indentation before a long word", "   abcdefg", 50, {"   ab", "cdefg"}, {1}},
        {"blanks ending a paragraph stay", "abc      ", 50, {"abc      "}, {0}},
        {"CR, LF and CRLF end paragraphs", "a\rb\nc\r\nd", 50, {"a", "b", "c", "d"}, {0, 1, 2, 3}},
        {"LF CR is two breaks", "a\n\rb", 50, {"a", "", "b"}, {0, 1, 2}},
        {"empty paragraph is one empty line", "a\r\n\r\nb", 50, {"a", "", "b"}, {0, 1, 2}},
        {"a lone break is one empty line", "\n", 50, {""}, {0}},
        {"a final break adds no line", "a\r\n", 50, {"a"}, {0}},
        {"a final empty paragraph", "a\r\n\r\n", 50, {"a", ""}, {0, 1}},
        {"wrapped paragraphs", "aaa bbb\nccc ddd", 50, {"aaa", "bbb", "ccc", "ddd"}, {1, 3}},
        // "ab" ends at 20, so "cd" starts at the stop at 40 and ends at 60.
        {"a tab jumps to its stop", "ab\tcd", 50, {"ab", "cd"}, {1}},
        {"a tab within the width", "ab\tc", 50, {"ab\tc"}, {0}},
        {"no width: one character a line", "ab c", 0, {"a", "b", "c"}, {2}},
        {"surrogate pairs stay whole", Smiley + Smiley + Smiley, 30, {Smiley, Smiley, Smiley}, {2}},
    };
    for (const TWrapCase& Case : Cases) {
        TFixedMeasurer Measurer;
        const TZelWrappedText Wrapped = ZelWrapText(Measurer, Case.Text, Case.Width, 40);
        EXPECT_EQ(Wrapped.Lines, Case.Lines) << Case.Name;
        EXPECT_EQ(Wrapped.ParagraphEnds, Case.ParagraphEnds) << Case.Name;
    }
}

TEST(ZelWordWrapTest, TabLayoutPlacesPartsOnStops)
{
    // Each part is its left edge, text and width, and Extent is the right end of the last part.
    // With 10-pixel characters "a\tbb" has "a" ending at 10 and "bb" from 48 to 68. With 48-pixel
    // characters "a" ends on the stop at 48, so "bb" moves on to 96 and ends at 192.
    struct TCase {
        const char* Name;
        QString Line;
        int CharWidth;
        std::vector<TZelTabStringPos> Parts;
        int Extent;
    };
    // Stops every 48 pixels (96 pixels per inch).
    const TCase Cases[] = {
        {"no tab", "abc", 10, {{0, "abc", 30}}, 30},
        {"next stop after a short part", "a\tbb", 10, {{0, "a", 10}, {48, "bb", 20}}, 68},
        {"a part ending on a stop goes to the one after", "a\tbb", 48, {{0, "a", 48}, {96, "bb", 96}}, 192},
        {"leading tab leaves an empty part", "\tx", 10, {{0, "", 0}, {48, "x", 10}}, 58},
        {"trailing tab adds no part", "ab\t", 10, {{0, "ab", 20}}, 20},
        {"two tabs", "a\t\tb", 10, {{0, "a", 10}, {48, "", 0}, {96, "b", 10}}, 106},
        {"empty line", "", 10, {}, 0},
    };
    for (const TCase& Case : Cases) {
        TFixedMeasurer Measurer(Case.CharWidth);
        std::vector<TZelTabStringPos> Parts;
        // This call also fills Parts, so it has to come before the comparison below.
        EXPECT_EQ(ZelTabLayout(Measurer, Case.Line, 48, &Parts), Case.Extent) << Case.Name;
        EXPECT_EQ(Parts, Case.Parts) << Case.Name;
    }
}

// Random paragraphs in a font whose characters differ in width: every line fits, no
// line could have taken the next word (or, for a broken word, the next character),
// and the lines give back the text but for the blanks dropped at breaks.
TEST(ZelWordWrapTest, RandomParagraphsWrapGreedilyAndLoseNothing)
{
    // The fixed seed gives the same paragraphs on each run, so a failure can be repeated.
    QRandomGenerator Random(8);
    TFixedMeasurer Measurer(9, 16, true);
    // The tab distance must equal the one passed to ZelWrapText below, or lines with tabs would be
    // measured by another rule than they were wrapped by.
    auto Extent = [&](const QString& S) { return ZelTabLayout(Measurer, S, 48); };
    auto IsBlank = [](QChar C) { return C == u' ' || C == u'\t'; };
    for (int Round = 0; Round < 300; ++Round) {
        QString P;
        const int Words = Random.bounded(1, 60);
        for (int W = 0; W < Words; ++W) {
            // Blanks go only between words, so a paragraph starts and ends with a letter. The
            // checks below rely on this: no line may be empty, and the last one must reach the end
            // of the text.
            if (W > 0)
                P += Random.bounded(8) == 0 ? QStringLiteral(" \t") : QString(Random.bounded(1, 3), u' ');
            // About one word in ten may have up to 39 letters, which forces breaks inside words at
            // the narrower widths.
            const int Letters = Random.bounded(1, Random.bounded(10) == 0 ? 40 : 12);
            for (int L = 0; L < Letters; ++L)
                P += QChar(u"aimz"[Random.bounded(4)]);
        }
        const int Width = Random.bounded(20, 300);
        const QStringList Lines = ZelWrapText(Measurer, P, Width, 48).Lines;
        ASSERT_FALSE(Lines.isEmpty());

        // Offset in P of the first character not yet accounted for by a line or by the blanks
        // dropped after it.
        qsizetype At = 0;
        for (qsizetype I = 0; I < Lines.size(); ++I) {
            const QString& Line = Lines[I];
            ASSERT_FALSE(Line.isEmpty()) << P.toStdString();
            ASSERT_EQ(P.mid(At, Line.size()), Line) << P.toStdString();
            At += Line.size();
            qsizetype Gap = At;
            while (Gap < P.size() && IsBlank(P[Gap]))
                ++Gap;
            const bool Last = I + 1 == Lines.size();
            // A single character may be wider than the narrowest widths and still has to go
            // somewhere, so a line of one character may overflow.
            EXPECT_TRUE(Extent(Line) <= Width || Line.size() == 1) << Line.toStdString() << " / " << Width;
            if (Last)
                break;
            // Blanks after the line mean it broke between words: the line, those blanks and the
            // whole next word together must be too wide. Without blanks the break is inside a
            // word, and one more character must already be too much.
            if (Gap > At) {
                qsizetype WordEnd = Gap;
                while (WordEnd < P.size() && !IsBlank(P[WordEnd]))
                    ++WordEnd;
                EXPECT_GT(Extent(Line + P.mid(At, WordEnd - At)), Width) << Line.toStdString();
            } else {
                EXPECT_GT(Extent(Line + P[At]), Width) << Line.toStdString();
            }
            At = Gap;
        }
        // The loop leaves before skipping blanks after the last line, so At equals the size only
        // if that line ends exactly where the text does.
        EXPECT_EQ(At, P.size()) << P.toStdString();
    }
}

} // namespace
} // namespace kiv
