/*
 * Checks how text is read as integers, floating-point numbers, amounts and booleans, and how
 * refused text is reported. The Try form answers with its return value, the Def form gives the
 * caller's default, and the plain form throws. Where the decimal separator matters, the settings
 * are passed in, so the results do not depend on the process default.
 */
#include "FixedSettings.h"
#include "QStringPrinter.h"
#include "kiv/platform/rtl/Conversions.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <optional>

using namespace kiv;
using kiv::test::EnglishSettings;
using kiv::test::GermanSettings;

TEST(StrToInt, SignsHexAndThe32BitRange)
{
    // Leading blanks are skipped but trailing ones are refused. Hexadecimal digits fill the 32
    // bits as a pattern, so $FFFFFFFF is -1 and only a ninth significant digit is too much,
    // whereas a decimal must lie in the signed range: 2147483648 is refused.
    const struct {
        const char* Text;
        std::optional<int> Value;
    } cases[] = {
        {"42", 42},
        {"  -17", -17},
        {"+5", 5},
        {"$FF", 255},
        {"0x1f", 31},
        {"x10", 16},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"007", 7},
        {"2147483648", {}},
        {"-2147483649", {}},
        {"$100000000", {}},
        {"", {}},
        {" ", {}},
        {"-", {}},
        {"$", {}},
        {"12 ", {}},
        {"1.5", {}},
        {"abc", {}},
        {"- 5", {}},
        {"1e3", {}},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.Text);
        int value = 0;
        EXPECT_EQ(TryStrToInt(text, value), c.Value.has_value()) << c.Text;
        if (c.Value) {
            EXPECT_EQ(value, *c.Value) << c.Text;
            EXPECT_EQ(StrToInt(text), *c.Value);
        } else {
            // No row has the value -99, so getting it back shows that the default was used.
            EXPECT_EQ(StrToIntDef(text, -99), -99);
        }
    }
    try {
        StrToInt(QStringLiteral("abc"));
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'abc' is not a valid integer value"));
    }
}

TEST(StrToInt64, The64BitRange)
{
    EXPECT_EQ(StrToInt64(QStringLiteral("9223372036854775807")), INT64_MAX);
    EXPECT_EQ(StrToInt64(QStringLiteral("-9223372036854775808")), INT64_MIN);
    EXPECT_EQ(StrToInt64(QStringLiteral("$FFFFFFFFFFFFFFFF")), -1);
    // The same text gives -1 in StrToInt, because there the eighth digit reaches the sign bit; in
    // 64 bits it stays positive.
    EXPECT_EQ(StrToInt64(QStringLiteral("$FFFFFFFF")), 4294967295);
    EXPECT_THROW(StrToInt64(QStringLiteral("9223372036854775808")), EConvertError);
    EXPECT_EQ(StrToInt64Def(QStringLiteral("x"), 3), 3);
    EXPECT_EQ(IntToStr(-1234567890123), QStringLiteral("-1234567890123"));
    EXPECT_EQ(IntToHex(255, 4), QStringLiteral("00FF"));
    // The second argument is a minimum number of digits: 255 is padded to four, while -1 keeps all
    // sixteen.
    EXPECT_EQ(IntToHex(-1, 2), QStringLiteral("FFFFFFFFFFFFFFFF"));
}

TEST(StrToFloat, SeparatorFromTheSettings)
{
    // Unlike StrToInt, blanks are accepted on both sides. Thousand separators are refused under
    // both settings, so 1.234,5 is no number even in German. Too large an exponent fails, but one
    // too small gives 0.
    const struct {
        const char* Text;
        std::optional<double> English;
        std::optional<double> German;
    } cases[] = {
        {"1.5", 1.5, {}},
        {"1,5", {}, 1.5},
        {" -2.25 ", -2.25, {}},
        {"+3", 3, 3},
        {"1e3", 1000, 1000},
        {"1.5E-2", 0.015, {}},
        {".5", 0.5, {}},
        {"5.", 5, {}},
        {"1,234.5", {}, {}},
        {"1.234,5", {}, {}},
        {"", {}, {}},
        {".", {}, {}},
        {"1e", {}, {}},
        {"e5", {}, {}},
        {"1.5x", {}, {}},
        {"1e400", {}, {}},
        {"1e-400", 0, 0},
        {"0.1", 0.1, {}},
        {"-0", -0.0, -0.0},
        {"123456789012345678901234567890", 1.2345678901234568e29, 1.2345678901234568e29},
    };
    const TFormatSettings english = EnglishSettings();
    const TFormatSettings german = GermanSettings();
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.Text);
        // The variable is shared by both calls and all checks of a row, so it is compared only
        // after a call that was expected to succeed.
        double value = 0;
        EXPECT_EQ(TryStrToFloat(text, value, english), c.English.has_value()) << c.Text;
        if (c.English) {
            EXPECT_EQ(value, *c.English) << c.Text;
        }
        EXPECT_EQ(TryStrToFloat(text, value, german), c.German.has_value()) << c.Text;
        if (c.German) {
            EXPECT_EQ(value, *c.German) << c.Text;
        }
    }
    try {
        StrToFloat(QStringLiteral("1,5"), english);
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'1,5' is not a valid floating point value"));
    }
    EXPECT_EQ(StrToFloatDef(QStringLiteral("x"), 2.5, english), 2.5);
}

TEST(StrToCurr, ExactDecimalsHalfToEvenAndTheRange)
{
    // The decimal digits are rounded as written, without a double in between: 0.00015 is exactly
    // 1.5 units and goes to the even 2, while Currency::FromDouble(0.00015) gives 1. In the same
    // way -0.00025 is -2.5 units and goes to -2. The negative end of the range reaches one unit
    // further than the positive end.
    const struct {
        const char* Text;
        std::optional<qint64> Raw;
    } cases[] = {
        {"1.2345", 12345},
        {"0.00005", 0},
        {"0.00015", 2},
        {"0.000151", 2},
        {"-0.00025", -2},
        {"1e-5", 0},
        {"12.3e2", 12300000},
        {"922337203685477.5807", INT64_MAX},
        {"-922337203685477.5808", INT64_MIN},
        {"922337203685477.5808", {}},
        {"1e15", {}},
        {"abc", {}},
        {"", {}},
        {"0.00000000000000000000001", 0},
    };
    const TFormatSettings english = EnglishSettings();
    for (const auto& c : cases) {
        Currency value;
        EXPECT_EQ(TryStrToCurr(QString::fromUtf8(c.Text), value, english), c.Raw.has_value()) << c.Text;
        if (c.Raw) {
            EXPECT_EQ(value.Raw(), *c.Raw) << c.Text;
        }
    }
    EXPECT_EQ(StrToCurr(QStringLiteral("1,5"), GermanSettings()).Raw(), 15000);
    // Well-formed text that is too large for an amount raises ERangeError; text that is no number
    // raises EConvertError.
    EXPECT_THROW(StrToCurr(QStringLiteral("1e15"), english), ERangeError);
    EXPECT_THROW(StrToCurr(QStringLiteral("1x"), english), EConvertError);
}

TEST(StrToBool, WordsAndNumbers)
{
    EXPECT_TRUE(StrToBool(QStringLiteral("true")));
    EXPECT_FALSE(StrToBool(QStringLiteral("FALSE")));
    EXPECT_TRUE(StrToBool(QStringLiteral("-1")));
    EXPECT_FALSE(StrToBool(QStringLiteral("0")));
    EXPECT_THROW(StrToBool(QStringLiteral("yes")), EConvertError);
    // True is written as -1 unless words are asked for by the second argument; StrToBool reads
    // both forms.
    EXPECT_EQ(BoolToStr(true), QStringLiteral("-1"));
    EXPECT_EQ(BoolToStr(false, true), QStringLiteral("False"));
}
