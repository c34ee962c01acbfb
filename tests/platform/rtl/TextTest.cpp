/*
 * Checks the text routines: cutting, case, comparison, trimming, quoting, Format and
 * FormatMaskText. The tables for Format and for masks run every row under English and German
 * settings, which shows what in a result follows the settings and what comes from the pattern
 * alone. Errors of Format are compared by their full message, so the wording is part of what is
 * kept.
 */
#include "FixedSettings.h"
#include "QStringPrinter.h"
#include "kiv/platform/rtl/Conversions.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

using namespace kiv;
using kiv::test::EnglishSettings;
using kiv::test::GermanSettings;

TEST(TextRoutines, CutTextKeepsWholeCharacters)
{
    // The text has five UTF-16 units. A cut at 3 would fall between the two halves of the pair, so
    // the result shrinks to 2 units; at 4 the whole pair fits. A negative limit acts like 0.
    const QString Clef = QStringLiteral("ab\U0001D11Ec"); // a b, a surrogate pair, c
    struct Case {
        qsizetype MaxUnits;
        QString Expected;
    };
    const Case Cases[] = {
        {6, Clef}, {5, Clef}, {4, QStringLiteral("ab\U0001D11E")}, {3, QStringLiteral("ab")},
        {2, QStringLiteral("ab")}, {0, QString()}, {-1, QString()},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(CutText(Clef, C.MaxUnits), C.Expected) << C.MaxUnits;
    // A lone high surrogate at the cut is no pair: it is cut like any unit.
    EXPECT_EQ(CutText(QString(QChar(0xD834)) + QStringLiteral("x"), 1), QString(QChar(0xD834)));
}

TEST(TextRoutines, AsciiCaseTrimAndQuotes)
{
    // Letters outside ASCII keep their case in both directions.
    const QString mixed = QStringLiteral("abz ABZ \u00e4\u00df\u00c4 1");
    EXPECT_EQ(UpperCase(mixed), QStringLiteral("ABZ ABZ \u00e4\u00df\u00c4 1"));
    EXPECT_EQ(LowerCase(mixed), QStringLiteral("abz abz \u00e4\u00df\u00c4 1"));
    EXPECT_EQ(CompareText(QStringLiteral("abc"), QStringLiteral("ABC")), 0);
    EXPECT_LT(CompareText(QStringLiteral("abc"), QStringLiteral("abd")), 0);
    EXPECT_GT(CompareText(QStringLiteral("abcd"), QStringLiteral("ABC")), 0);
    EXPECT_NE(CompareText(QStringLiteral("\u00e4"), QStringLiteral("\u00c4")), 0); // ASCII only
    EXPECT_LT(CompareText(QStringLiteral("a"), QStringLiteral("_")), 0); // folded to upper case first
    // CompareStr does not fold case: 'a' is 97 and 'B' is 66, so the order is the reverse of the
    // alphabet's.
    EXPECT_GT(CompareStr(QStringLiteral("a"), QStringLiteral("B")), 0);
    EXPECT_TRUE(SameText(QStringLiteral("True"), QStringLiteral("TRUE")));
    EXPECT_FALSE(SameText(QStringLiteral("True"), QStringLiteral("True ")));

    EXPECT_EQ(Trim(QStringLiteral("\t a b \r\n")), QStringLiteral("a b"));
    EXPECT_EQ(TrimLeft(QStringLiteral("  a ")), QStringLiteral("a "));
    EXPECT_EQ(TrimRight(QStringLiteral("  a ")), QStringLiteral("  a"));
    // The no-break space is not trimmed, and it also protects nothing outside it: the plain blanks
    // around it go.
    EXPECT_EQ(Trim(QStringLiteral(" \u00a0x\u00a0 ")), QStringLiteral("\u00a0x\u00a0"));

    EXPECT_EQ(QuotedStr(QStringLiteral("it's")), QStringLiteral("'it''s'"));
    EXPECT_EQ(QuotedStr(QString()), QStringLiteral("''"));
    EXPECT_EQ(QuotedStr(QStringLiteral("a\"b"), u'"'), QStringLiteral("\"a\"\"b\""));
    // Reading ends at the closing quote, so the tail is dropped; a doubled quote counts as one
    // character of the text.
    EXPECT_EQ(DequotedStr(QStringLiteral("'it''s' tail")), QStringLiteral("it's"));
    // Text without a closing quote, or without an opening one, comes back unchanged.
    EXPECT_EQ(DequotedStr(QStringLiteral("'open")), QStringLiteral("'open"));
    EXPECT_EQ(DequotedStr(QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST(Format, SpecifiersUnderBothSettings)
{
    const TFormatSettings english = EnglishSettings();
    const TFormatSettings german = GermanSettings();
    // An index also moves the position for what follows: in "%1:s %0:s %s" the last specifier
    // continues after argument 0 and takes argument 1, "b" again. A star takes the width from the
    // arguments, so {4, 5} prints 5 in four columns. Precision means minimum digits for %d,
    // maximum length for %s, and all significant digits for %e: three give 1.23E-004. Floats round
    // ties away from zero here, so 2.5 gives 3 where Round gives 2.
    const struct {
        const char* Pattern;
        // The list only refers to its elements. They live as long as the table because it is
        // initialised in place; lists assigned later from temporaries would dangle.
        std::initializer_list<TVarRec> Args;
        const char* English;
        const char* German;
    } cases[] = {
        {"%d items", {42}, "42 items", "42 items"},
        {"%5d|%-5d|%.3d", {7, 7, 7}, "    7|7    |007", "    7|7    |007"},
        {"%d", {qint64(-9000000000)}, "-9000000000", "-9000000000"},
        {"%u %x %X", {-1, 255, 255}, "4294967295 FF FF", "4294967295 FF FF"},
        {"%x", {qint64(-1)}, "FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF"},
        {"%.4x", {26}, "001A", "001A"},
        {"%s and %s", {"a", QStringLiteral("b")}, "a and b", "a and b"},
        {"%.2s|%3s", {"abcdef", "x"}, "ab|  x", "ab|  x"},
        {"%1:s %0:s %s", {"a", "b"}, "b a b", "b a b"},
        {"%*d", {4, 5}, "   5", "   5"},
        {"%f", {1234.5678}, "1234.57", "1234,57"},
        {"%.1f", {0.25}, "0.3", "0,3"},
        {"%.0f", {2.5}, "3", "3"},
        {"%n", {1234567.891}, "1,234,567.89", "1.234.567,89"},
        {"%m", {-1234.5}, "($1,234.50)", "-1.234,50 \u20ac"},
        {"%m", {Currency::FromRaw(12345)}, "$1.23", "1,23 \u20ac"},
        {"%.4n", {Currency::Max()}, "922,337,203,685,477.5807", "922.337.203.685.477,5807"},
        {"%e", {1234.5}, "1.23450000000000E+003", "1,23450000000000E+003"},
        {"%.3e", {-0.000123}, "-1.23E-004", "-1,23E-004"},
        {"%g", {1.5}, "1.5", "1,5"},
        {"%g", {1e20}, "1E020", "1E020"},
        {"100%%", {}, "100%", "100%"},
        {"%s%%", {"5"}, "5%", "5%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Pattern);
        const QString pattern = QString::fromUtf8(c.Pattern);
        EXPECT_EQ(Format(pattern, c.Args, english), QString::fromUtf8(c.English));
        EXPECT_EQ(Format(pattern, c.Args, german), QString::fromUtf8(c.German));
    }
}

TEST(Format, BadSpecifiersAndArguments)
{
    const TFormatSettings s = EnglishSettings();
    // Argument types are not converted: %d refuses 1.5, and %f refuses the integer 1. The message
    // for a missing argument quotes the whole pattern, as "%d %d" shows.
    const struct {
        const char* Pattern;
        std::initializer_list<TVarRec> Args;
        const char* Message;
    } cases[] = {
        {"%d", {1.5}, "Format '%d' invalid or incompatible with argument"},
        {"%f", {1}, "Format '%f' invalid or incompatible with argument"},
        {"%s", {1}, "Format '%s' invalid or incompatible with argument"},
        {"%q", {1}, "Format '%q' invalid or incompatible with argument"},
        {"%", {1}, "Format '%' invalid or incompatible with argument"},
        {"%*d", {"x", 1}, "Format '%*d' invalid or incompatible with argument"},
        {"%d %d", {1}, "No argument for format '%d %d'"},
        {"%5:d", {1}, "No argument for format '%5:d'"},
    };
    for (const auto& c : cases) {
        try {
            Format(QString::fromUtf8(c.Pattern), c.Args, s);
            // ADD_FAILURE lets the remaining rows run, where FAIL would leave the test.
            ADD_FAILURE() << "no error for " << c.Pattern;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.Message));
        }
    }
}

TEST(FormatMaskText, MasksFieldsAndDirectives)
{
    const TFormatSettings english = EnglishSettings();
    const TFormatSettings german = GermanSettings();
    // '/' and ':' become the separators of the settings, and '_' in the mask a blank. '>' and '<'
    // fold the letters after them, and "<>" ends the folding. A backslash makes the next character
    // a literal. With '!' the gaps move to the left: 123 in 999-99 gives __1-23. Characters beyond
    // the mask are kept, as 12345 under 000 shows.
    const struct {
        // Up to three parts, split by semicolons: the mask, whether the value already holds the
        // literals (1) or not (0), and the character shown for missing input. Left out, they act
        // as 0 and '_'.
        const char* Mask;
        const char* Value;
        const char* English;
        const char* German;
    } cases[] = {
        {"(000) 000-0000;0;_", "5551234567", "(555) 123-4567", "(555) 123-4567"},
        {"(000) 000-0000;0;_", "555123", "(555) 123-____", "(555) 123-____"},
        {"(000) 000-0000;0;*", "555", "(555) ***-****", "(555) ***-****"},
        {"(000) 000-0000;1;_", "(555) 123-4567", "(555) 123-4567", "(555) 123-4567"},
        {"(000) 000-0000", "5551234567", "(555) 123-4567", "(555) 123-4567"},
        {"00/00/0000;0", "01032024", "01/03/2024", "01.03.2024"},
        {"00:00;0", "1405", "14:05", "14:05"},
        {">LL-0000;0", "ab1234", "AB-1234", "AB-1234"},
        {">L<ll;0", "aBC", "Abc", "Abc"},
        {">L<>ll;0", "aBC", "ABC", "ABC"},
        {"\\A\\0-00;0", "12", "A0-12", "A0-12"},
        {"00_00;0", "1234", "12 34", "12 34"},
        {"!999-99;0;_", "123", "__1-23", "__1-23"},
        {"!999-99;0; ", "12345", "123-45", "123-45"},
        {"000;0", "12345", "12345", "12345"},
        {"", "abc", "abc", "abc"},
        {"LLL;0", "", "___", "___"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Mask);
        const QString mask = QString::fromUtf8(c.Mask);
        const QString value = QString::fromUtf8(c.Value);
        EXPECT_EQ(FormatMaskText(mask, value, english), QString::fromUtf8(c.English));
        EXPECT_EQ(FormatMaskText(mask, value, german), QString::fromUtf8(c.German));
    }
}
