/*
 * Checks how numbers become text, through the named styles of FloatToStrF, the picture strings of
 * FormatFloat, and the Currency functions. Tables give one expected text for English and one for
 * German settings, so separators and currency placement are tested along with the digits. Doubles
 * are rounded from a string of up to 18 significant digits, and two tests guard that base: one
 * compares the general style with an empty picture, the other compares the digits with
 * std::to_chars. Currency is an integer count of ten-thousandths, so its cases can demand exact
 * results up to the ends of the 64-bit range.
 */
#include "FixedSettings.h"
#include "QStringPrinter.h"
#include "kiv/platform/rtl/Conversions.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace kiv;
using kiv::test::EnglishSettings;
using kiv::test::GermanSettings;

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// One row for FloatToStrF. Precision counts significant digits. Digits depends on the style: the
// least number of exponent digits for ffGeneral and ffExponent, the number of decimals for
// ffFixed, ffNumber and ffCurrency.
struct TFloatCase {
    double Value;
    TFloatFormat Format;
    int Precision;
    int Digits;
    const char* English;
    const char* German;
};

} // namespace

TEST(FloatToStrF, StylesUnderBothSettings)
{
    const TFloatCase cases[] = {
        // general: 15 digits, exponent beyond the precision or below 0.0001
        {0.0, ffGeneral, 15, 0, "0", "0"},
        {-0.0, ffGeneral, 15, 0, "0", "0"},
        {1.5, ffGeneral, 15, 0, "1.5", "1,5"},
        {-1.5, ffGeneral, 15, 0, "-1.5", "-1,5"},
        {0.1 + 0.2, ffGeneral, 15, 0, "0.3", "0,3"},
        {1.0 / 3, ffGeneral, 15, 0, "0.333333333333333", "0,333333333333333"},
        {2.0 / 3, ffGeneral, 15, 0, "0.666666666666667", "0,666666666666667"},
        {123456789012345.0, ffGeneral, 15, 0, "123456789012345", "123456789012345"},
        {1e15, ffGeneral, 15, 0, "1E15", "1E15"},
        {0.0001, ffGeneral, 15, 0, "0.0001", "0,0001"},
        {0.00001, ffGeneral, 15, 0, "1E-5", "1E-5"},
        {-1.5e-10, ffGeneral, 15, 0, "-1.5E-10", "-1,5E-10"},
        {1e100, ffGeneral, 15, 0, "1E100", "1E100"},
        {1234.5678, ffGeneral, 3, 0, "1.23E3", "1,23E3"},
        {1234.5678, ffGeneral, 3, 2, "1.23E03", "1,23E03"},
        {0.1, ffGeneral, 18, 0, "0.100000000000000006", "0,100000000000000006"},
        {0.1, ffGeneral, 40, 0, "0.100000000000000006", "0,100000000000000006"},
        // whole numbers: the precision (clamped to 2..18) decides where the exponent starts
        {99, ffGeneral, 2, 0, "99", "99"},
        {100, ffGeneral, 2, 0, "1E2", "1E2"},
        {-100, ffGeneral, 1, 3, "-1E002", "-1E002"},
        {12345, ffGeneral, 5, 0, "12345", "12345"},
        {123456, ffGeneral, 5, 0, "1.2346E5", "1,2346E5"},
        {123456789012345678.0, ffGeneral, 18, 0, "123456789012345680", "123456789012345680"},
        {123456789012345678.0, ffGeneral, 40, 0, "123456789012345680", "123456789012345680"},
        {1e18, ffGeneral, 18, 0, "1E18", "1E18"},
        // exponent: Precision digits, signed exponent of at least Digits digits
        {1234.5678, ffExponent, 4, 2, "1.235E+03", "1,235E+03"},
        {0.0, ffExponent, 15, 3, "0.00000000000000E+000", "0,00000000000000E+000"},
        {-0.000123, ffExponent, 3, 0, "-1.23E-4", "-1,23E-4"},
        // fixed: the digit string is rounded half up
        {1234.5678, ffFixed, 15, 2, "1234.57", "1234,57"},
        {0.125, ffFixed, 15, 2, "0.13", "0,13"},
        {0.135, ffFixed, 15, 2, "0.14", "0,14"},
        {2.675, ffFixed, 15, 2, "2.67", "2,67"},
        {1.005, ffFixed, 15, 2, "1.00", "1,00"},
        {0.5, ffFixed, 15, 0, "1", "1"},
        {2.5, ffFixed, 15, 0, "3", "3"},
        {-2.5, ffFixed, 15, 0, "-3", "-3"},
        {-0.004, ffFixed, 15, 2, "0.00", "0,00"},
        {1.23456789, ffFixed, 3, 5, "1.23000", "1,23000"},
        {123456.789, ffFixed, 4, 2, "1.235E5", "1,235E5"},
        // number: grouped
        {1234567.891, ffNumber, 15, 2, "1,234,567.89", "1.234.567,89"},
        {99.995, ffNumber, 15, 2, "100.00", "100,00"},
        {999.995, ffNumber, 15, 2, "1,000.00", "1.000,00"},
        {-123.0, ffNumber, 15, 0, "-123", "-123"},
        {12345, ffNumber, 15, 0, "12,345", "12.345"},
        {0.0, ffNumber, 15, 2, "0.00", "0,00"},
        // currency: placement from CurrencyFormat and NegCurrFormat
        {1234.5, ffCurrency, 15, 2, "$1,234.50", "1.234,50 \u20ac"},
        {-1234.5, ffCurrency, 15, 2, "($1,234.50)", "-1.234,50 \u20ac"},
        {0.0, ffCurrency, 15, 0, "$0", "0 \u20ac"},
        // not numbers
        {NaN, ffFixed, 15, 2, "NAN", "NAN"},
        {Inf, ffNumber, 15, 2, "INF", "INF"},
        {-Inf, ffGeneral, 15, 0, "-INF", "-INF"},
    };
    const TFormatSettings english = EnglishSettings();
    const TFormatSettings german = GermanSettings();
    for (const TFloatCase& c : cases) {
        // The trace names the row, since the two comparisons are shared by the whole table.
        SCOPED_TRACE(testing::Message()
                     << c.Value << " style " << int(c.Format) << " " << c.Precision << "/" << c.Digits);
        EXPECT_EQ(FloatToStrF(c.Value, c.Format, c.Precision, c.Digits, english),
                  QString::fromUtf8(c.English));
        EXPECT_EQ(FloatToStrF(c.Value, c.Format, c.Precision, c.Digits, german), QString::fromUtf8(c.German));
    }
    EXPECT_EQ(FloatToStr(2.5, german), QStringLiteral("2,5"));
}

// Whole numbers within the precision take a short path of their own in the general
// style; it must write what the digit string writes. A picture without sections gives
// the general style through the digit string, so it serves as the reference.
TEST(FloatToStrF, WholeNumbersAgreeWithTheDigitString)
{
    // The list crosses the limits of the short path: both zeros, both sides of 1e15 where 15
    // digits run out, and numbers beyond 2^53. The fractions at the end must not be taken for
    // whole numbers; 4503599627370495.5 is the largest double that still has a fractional part.
    const double values[] = {0.0, -0.0, 1, -1, 9, 10, 99, 100, 1000, 12345, -12345,
                             2147483647.0, -2147483648.0, 9007199254740992.0, 999999999999999.0,
                             -999999999999999.0, 1e15, -1e15, 1e17, 123456789012345678.0,
                             0.5, -2.5, 1e-300, 4503599627370495.5};
    for (const TFormatSettings& settings : {EnglishSettings(), GermanSettings()}) {
        for (double value : values) {
            SCOPED_TRACE(testing::Message() << value);
            EXPECT_EQ(FloatToStrF(value, ffGeneral, 15, 0, settings), FormatFloat(QString(), value, settings));
        }
    }
}

TEST(FloatToStrF, EveryNegativeCurrencyPlacement)
{
    // The position in the array is the value of NegCurrFormat, so the entries must stay in this
    // order. The same holds for CurrencyFormat in the second array.
    const char* expected[] = {"($1.00)", "-$1.00",  "$-1.00",   "$1.00-",  "(1.00$)", "-1.00$",
                              "1.00-$",  "1.00$-",  "-1.00 $",  "-$ 1.00", "1.00 $-", "$ 1.00-",
                              "$ -1.00", "1.00- $", "($ 1.00)", "(1.00 $)"};
    TFormatSettings s = EnglishSettings();
    for (int format = 0; format < 16; ++format) {
        s.NegCurrFormat = format;
        EXPECT_EQ(FloatToStrF(-1, ffCurrency, 15, 2, s), QString::fromUtf8(expected[format])) << format;
    }
    const char* positive[] = {"$1.00", "1.00$", "$ 1.00", "1.00 $"};
    for (int format = 0; format < 4; ++format) {
        s.CurrencyFormat = format;
        EXPECT_EQ(FloatToStrF(1, ffCurrency, 15, 2, s), QString::fromUtf8(positive[format])) << format;
    }
}

namespace {

// One row for FormatFloat: a picture, a value and the text expected under each of the two
// settings.
struct TPictureCase {
    const char* Format;
    double Value;
    const char* English;
    const char* German;
};

} // namespace

// The section is chosen by the rounded value: -0.001 shows as zero with two decimals, so it takes
// the third section, or the first one without a minus sign if there is no third. A negative
// section of its own replaces the minus sign, but an empty one falls back to the first and keeps
// it, so -1.5 gives -1.50. Whole digits beyond the placeholders are still written. In an exponent
// picture the places before the point set the scale: 12345 under ##0.0E+0 keeps four digits and
// becomes 123.5E+2.
TEST(FormatFloat, PicturesUnderBothSettings)
{
    const TPictureCase cases[] = {
        {"#,##0.00", 1234567.891, "1,234,567.89", "1.234.567,89"},
        {"#,##0.00", 0, "0.00", "0,00"},
        {"#,##0.00", -1234.5, "-1,234.50", "-1.234,50"},
        {"#,##0.00", 999.995, "1,000.00", "1.000,00"},
        {"#,##0", 1234567890123.0, "1,234,567,890,123", "1.234.567.890.123"},
        // sections: positive;negative;zero, empty ones fall back to the first
        {"#,##0.00;(#,##0.00)", -1234.5, "(1,234.50)", "(1.234,50)"},
        {"#,##0.00;(#,##0.00);\"zero\"", 0, "zero", "zero"},
        {"0.00;;\"zero\"", -1.5, "-1.50", "-1,50"},
        {"0.00;(0.00);zero", -0.001, "zero", "zero"},
        {"0.00;(0.00)", -0.001, "0.00", "0,00"},
        {"0.00", -0.0, "0.00", "0,00"},
        {"", 1.5, "1.5", "1,5"},
        {";", 1.5, "1.5", "1,5"},
        {";(0)", -2, "(2)", "(2)"},
        // rounding of the digit string, half up
        {"0", 0.5, "1", "1"},
        {"0", 2.5, "3", "3"},
        {"0", -2.5, "-3", "-3"},
        {"0.00", 0.125, "0.13", "0,13"},
        {"0.00", 2.675, "2.67", "2,67"},
        {"0.00", 1.005, "1.00", "1,00"},
        // optional and forced digits
        {"#.##", 0, "", ""},
        {"#.##", 1.5, "1.5", "1,5"},
        {"0.##", 1, "1", "1"},
        {"0.0#", 1, "1.0", "1,0"},
        {"0.0#", 1.25, "1.25", "1,25"},
        {"000", 5, "005", "005"},
        {"0,000", 5, "0,005", "0.005"},
        {"00.00", -0.5, "-00.50", "-00,50"},
        {".00", 0.5, ".50", ",50"},
        {".00", 12.5, "12.50", "12,50"},
        {"0", 123456, "123456", "123456"},
        // exponents
        {"0.00E+00", 1234.5, "1.23E+03", "1,23E+03"},
        {"0.00E-00", 1234.5, "1.23E03", "1,23E03"},
        {"0.00e+0", 0.000123, "1.23e-4", "1,23e-4"},
        {"0.00E+00", 0, "0.00E+00", "0,00E+00"},
        {"##0.0E+0", 12345, "123.5E+2", "123,5E+2"},
        // literals
        {"\"$\"#,##0.00", -5, "-$5.00", "-$5,00"},
        {"0 \"units\"", 3, "3 units", "3 units"},
        {"0 'km;h'", 3, "3 km;h", "3 km;h"},
        {"0%", 50, "50%", "50%"},
        {"#,##0.00 \"\u20ac\"", 1234.5, "1,234.50 \u20ac", "1.234,50 \u20ac"},
        // beyond the digit range: the general form
        {"0.00", 1e20, "1E20", "1E20"},
        {"0.00", NaN, "NAN", "NAN"},
        {"0.00", -Inf, "-INF", "-INF"},
    };
    const TFormatSettings english = EnglishSettings();
    const TFormatSettings german = GermanSettings();
    for (const TPictureCase& c : cases) {
        // Quotes around the picture make empty ones and blanks visible in a failure message.
        SCOPED_TRACE(testing::Message() << "'" << c.Format << "' " << c.Value);
        const QString format = QString::fromUtf8(c.Format);
        EXPECT_EQ(FormatFloat(format, c.Value, english), QString::fromUtf8(c.English));
        EXPECT_EQ(FormatFloat(format, c.Value, german), QString::fromUtf8(c.German));
    }
}

TEST(FormatFloat, GroupingNeedsAThousandSeparator)
{
    TFormatSettings s = EnglishSettings();
    // A null QChar means that there is no separator, so the comma in the picture groups nothing
    // and must not leave a null character in the text.
    s.ThousandSeparator = QChar();
    EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.00"), 1234567.5, s), QStringLiteral("1234567.50"));
}

// FromRaw takes ten-thousandths, so 15000 is 1.5 and 12345678 is 1234.5678. The extremes need more
// digits than a double holds, so a detour through double would show in the last places. Min also
// has no positive counterpart in 64 bits, which makes taking its magnitude a case of its own.
TEST(CurrencyFormatting, ExactToTheFourthDecimal)
{
    const TFormatSettings english = EnglishSettings();
    const TFormatSettings german = GermanSettings();
    EXPECT_EQ(CurrToStr(Currency::FromRaw(15000), english), QStringLiteral("1.5"));
    EXPECT_EQ(CurrToStr(Currency::FromRaw(15000), german), QStringLiteral("1,5"));
    EXPECT_EQ(CurrToStr(Currency::Max(), english), QStringLiteral("922337203685477.5807"));
    EXPECT_EQ(CurrToStr(Currency::Min(), english), QStringLiteral("-922337203685477.5808"));
    EXPECT_EQ(CurrToStrF(Currency::FromRaw(12345678), ffNumber, 2, english), QStringLiteral("1,234.57"));
    EXPECT_EQ(CurrToStrF(Currency::FromRaw(12345678), ffCurrency, 2, german),
              QStringLiteral("1.234,57 \u20ac"));
    EXPECT_EQ(CurrToStrF(Currency::Min(), ffCurrency, 4, english),
              QStringLiteral("($922,337,203,685,477.5808)"));
    EXPECT_EQ(CurrToStrF(Currency::FromRaw(-12345), ffFixed, 0, english), QStringLiteral("-1"));

    // Raw values are exact decimals, so half really is half: 12350 is 1.235 and becomes 1.24,
    // while 12345 is 1.2345 and becomes 1.23. As with doubles, rounding comes before the choice of
    // section: -5 is -0.0005, shows as zero and selects the third section.
    const struct {
        const char* Format;
        qint64 Raw;
        const char* English;
    } pictures[] = {
        {"#,##0.00", 12345, "1.23"},
        {"#,##0.00", 12350, "1.24"}, // exactly half rounds up
        {"#,##0.00", -12345, "-1.23"},
        {"#,##0.00", 5, "0.00"},
        {"0.00;(0.00);\"nil\"", -5, "nil"},
        {"0", 5000, "1"},
        {"0.0000", INT64_MAX, "922337203685477.5807"},
        {"#,##0.####", INT64_MIN, "-922,337,203,685,477.5808"},
        {"", 25000, "2.5"},
    };
    for (const auto& c : pictures)
        EXPECT_EQ(FormatCurr(QString::fromUtf8(c.Format), Currency::FromRaw(c.Raw), english),
                  QString::fromUtf8(c.English))
            << c.Format << " " << c.Raw;
    EXPECT_EQ(FormatCurr(QStringLiteral("#,##0.00"), Currency::FromRaw(12345678), german),
              QStringLiteral("1.234,57"));
}

TEST(FloatToStrF, EighteenDigitsAgreeWithACorrectlyRoundedConversion)
{
    // The digit string every style starts from: compare it with to_chars over a wide
    // spread of magnitudes, including the edges of powers of ten and two.
    std::vector<double> values = {1e-5,
                                  1.5e-5,
                                  0.0001,
                                  0.1,
                                  1,
                                  9.999999999999999e15,
                                  9007199254740991.0,
                                  9007199254740992.0,
                                  1e17,
                                  123.456,
                                  999999999999999999.0,
                                  0.3};
    // A fixed, nonzero seed gives the same numbers on each run, so a failure can be repeated. The
    // shifts and xors below would stay at zero forever if the state started there.
    std::uint64_t state = 88172645463325252ull;
    for (int i = 0; i < 20000; ++i) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        // The fraction lies from 0 up to but not including 1, so the factor passed to ldexp lies
        // in [0.5, 1). The exponent ranges from -70 to 69, which spreads the values over about 42
        // powers of ten.
        const double mantissa = double(state % 1000000007) / 1000000007.0;
        values.push_back(std::ldexp(0.5 + mantissa / 2, int(state >> 40) % 140 - 70));
    }
    const TFormatSettings s = EnglishSettings();
    for (const double value : values) {
        char text[40];
        // Scientific form with 17 decimals gives 18 significant digits. The values are positive,
        // so the text has a fixed layout: one digit, the point and 17 digits fill the first 19
        // characters, then comes the e, and the signed exponent starts at offset 20.
        const auto end =
            std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 17).ptr;
        const QString ours = FloatToStrF(value, ffExponent, 18, 0, s);
        const qsizetype e = ours.indexOf(u'E');
        // The point is removed on both sides so that the bare digits are compared. ASSERT stops at
        // the first mismatch instead of reporting thousands.
        ASSERT_EQ(ours.left(e).remove(u'.'), QString::fromLatin1(text, 19).remove(u'.')) << text;
        // Exponents are compared as numbers because their padding differs: to_chars writes at
        // least two digits, as in e+05, while Digits of 0 asks for no padding, as in E+5.
        ASSERT_EQ(ours.mid(e + 1).toInt(), QByteArray(text + 20, int(end - text - 20)).toInt()) << text;
    }
}
