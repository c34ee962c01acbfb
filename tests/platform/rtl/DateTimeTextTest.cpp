/*
 * Checks date and time text in both directions: patterns that turn a TDateTime into text, and the
 * parsers that read such text back. Tables run the same input under fixed English and German
 * settings, so separators, names and field order are shown to come from the settings passed in and
 * not from the machine. Further tests cover patterns that refer to other patterns, years written
 * with two digits or left out, error messages and default values. The last test feeds formatted
 * text back to the parser under the same settings.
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

namespace {

// Builds the expected values through ComposeDateTime, because adding day and time would be wrong
// before the epoch: Moment(1899, 12, 29, 6) must be -1.25, whereas -1 + 0.25 is -0.75.
TDateTime Moment(int Year, int Month, int Day, int Hour = 0, int Min = 0, int Sec = 0, int MSec = 0)
{
    return ComposeDateTime(EncodeDate(Year, Month, Day), EncodeTime(Hour, Min, Sec, MSec));
}

// Expectations that depend on today's year are computed from it, so they do not go stale.
int CurrentYear()
{
    int year = 0, month = 0, day = 0;
    DecodeDate(Date(), year, month, day);
    return year;
}

} // namespace

TEST(FormatDateTime, TokensUnderBothSettings)
{
    // Day, month, minute, second and millisecond all have one digit here, so padded and unpadded
    // tokens give different text. The hour 14 separates the 24-hour from the 12-hour forms.
    const TDateTime friday = Moment(2024, 3, 1, 14, 5, 9, 7);
    // The slash in a pattern stands for the DateSeparator of the settings, which is why dd/mm/yyyy
    // gives 01.03.2024 in German. The token ampm takes its texts from the settings and leaves
    // nothing but the blank before it where they are empty, while am/pm and a/p write their own
    // letters under both settings. A c leaves the time out at midnight.
    const struct {
        const char* Format;
        TDateTime Value;
        const char* English;
        const char* German;
    } cases[] = {
        {"dd/mm/yyyy", friday, "01/03/2024", "01.03.2024"},
        {"d/m/yy", friday, "1/3/24", "1.3.24"},
        {"yyy", friday, "2024", "2024"},
        {"ddd dddd", friday, "Fri Friday", "Fr Freitag"},
        {"mmm mmmm", friday, "Mar March", "M\u00e4r M\u00e4rz"},
        {"ddddd", friday, "01/03/2024", "01.03.2024"},
        {"dddddd", friday, "Friday, 1 March 2024", "Freitag, 1. M\u00e4rz 2024"},
        {"hh:nn:ss.zzz", friday, "14:05:09.007", "14:05:09.007"},
        {"h:n:s z", friday, "14:5:9 7", "14:5:9 7"},
        {"hh:mm", friday, "14:05", "14:05"},         // m after h is minutes
        {"hh 'h' mm", friday, "14 h 05", "14 h 05"}, // also across a literal
        {"mm", friday, "03", "03"},
        {"t", friday, "14:05", "14:05"},
        {"tt", friday, "14:05:09", "14:05:09"},
        {"c", friday, "01/03/2024 14:05:09", "01.03.2024 14:05:09"},
        {"c", Moment(2024, 3, 1), "01/03/2024", "01.03.2024"},
        {"", friday, "01/03/2024 14:05:09", "01.03.2024 14:05:09"},
        {"h:nn am/pm", friday, "2:05 pm", "2:05 pm"},
        {"h:nn AM/PM", Moment(2024, 3, 1, 9, 30), "9:30 AM", "9:30 AM"},
        {"h a/p", friday, "2 p", "2 p"},
        {"hh:nn ampm", friday, "02:05 PM", "02:05 "},
        {"h ampm", Moment(2024, 3, 1, 0, 0), "12 AM", "12 "},  // midnight is 12 AM
        {"h ampm", Moment(2024, 3, 1, 12, 0), "12 PM", "12 "}, // noon is 12 PM
        {"\"day\" d 'of' mmmm", friday, "day 1 of March", "day 1 of M\u00e4rz"},
        {"yyyy-mm-dd\"T\"hh:nn", friday, "2024-03-01T14:05", "2024-03-01T14:05"},
        {"aaa aaaa", friday, "Fri Friday", "Fr Freitag"},
        {"dd/mm/yyyy", Moment(1899, 12, 29, 6), "29/12/1899", "29.12.1899"},
        {"hh:nn", -1.25, "06:00", "06:00"},
        {"dd/mm/yyyy", 0, "30/12/1899", "30.12.1899"},
        {"x!", friday, "x!", "x!"},
    };
    const TFormatSettings english = EnglishSettings();
    const TFormatSettings german = GermanSettings();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Format);
        const QString format = QString::fromUtf8(c.Format);
        EXPECT_EQ(FormatDateTime(format, c.Value, english), QString::fromUtf8(c.English));
        EXPECT_EQ(FormatDateTime(format, c.Value, german), QString::fromUtf8(c.German));
    }
    EXPECT_EQ(DateToStr(friday, german), QStringLiteral("01.03.2024"));
    EXPECT_EQ(TimeToStr(friday, german), QStringLiteral("14:05:09"));
    EXPECT_EQ(DateTimeToStr(friday, english), QStringLiteral("01/03/2024 14:05:09"));
}

TEST(FormatDateTime, NestedFormatsStopAtOneLevel)
{
    TFormatSettings s = EnglishSettings();
    s.ShortDateFormat = QStringLiteral("c"); // refers to itself
    // The outer c expands the short date pattern, the c inside it writes nothing, and the midnight
    // time is left out. The empty result also proves that the self-reference ends instead of
    // recursing.
    EXPECT_EQ(FormatDateTime(QStringLiteral("c"), Moment(2024, 3, 1), s), QString());
    // A serial of 1e10 is far beyond year 9999, so formatting raises the same error as decoding
    // would.
    EXPECT_THROW(FormatDateTime(QStringLiteral("yyyy"), 1e10, s), EConvertError);
}

// DateToStr and TimeToStr write the settings' patterns directly, as the letters that
// stand for them do, nested patterns included.
TEST(FormatDateTime, DateToStrAndTimeToStrAreTheirPatternLetters)
{
    TFormatSettings nested = EnglishSettings();
    // These patterns contain t and c, letters that expand further patterns, so the direct
    // functions must stop nesting at the same depth as the letters do.
    nested.ShortDateFormat = QStringLiteral("ddd d/m/yy 'at' t");
    nested.LongTimeFormat = QStringLiteral("h:nn:ss am/pm c");
    for (const TFormatSettings& s : {EnglishSettings(), GermanSettings(), nested}) {
        // The moments cover a midnight, the epoch day with a time, and values near both ends of
        // the supported years.
        for (TDateTime value : {Moment(2024, 3, 1), Moment(1899, 12, 30, 13, 5, 7), Moment(9999, 12, 31, 23, 59, 59, 999),
                                Moment(1, 1, 1, 0, 0, 1)}) {
            SCOPED_TRACE(testing::Message() << s.ShortDateFormat.toStdString() << " " << value);
            EXPECT_EQ(DateToStr(value, s), FormatDateTime(QStringLiteral("ddddd"), value, s));
            EXPECT_EQ(TimeToStr(value, s), FormatDateTime(QStringLiteral("tt"), value, s));
        }
    }
}

TEST(StrToDateTime, FieldOrderSeparatorsAndTime)
{
    // An empty optional means the text must be refused under those settings. Digits after the
    // point in the seconds are a count of milliseconds, not a decimal fraction: 2:05:09.5 PM is
    // 14:05:09 and 5 ms, not 500. A 12-hour mark accepts hours from 1 to 12, so 13:00 PM and 0:30
    // AM fail. Text with a time alone yields the bare fraction, and a year written with four
    // digits, such as 0024, is taken literally.
    const struct {
        const char* Text;
        std::optional<TDateTime> English;
        std::optional<TDateTime> German;
    } cases[] = {
        {"01/03/2024", Moment(2024, 3, 1), {}},
        {"1.3.2024", {}, Moment(2024, 3, 1)},
        {" 1 / 3 / 2024 ", Moment(2024, 3, 1), {}},
        {"31/02/2024", {}, {}},
        {"01/03/2024 14:05", Moment(2024, 3, 1, 14, 5), {}},
        {"01.03.2024 14:05:09", {}, Moment(2024, 3, 1, 14, 5, 9)},
        {"01/03/2024 2:05:09.5 PM", Moment(2024, 3, 1, 14, 5, 9, 5), {}},
        {"01/03/2024 12:00 AM", Moment(2024, 3, 1), {}},
        {"01/03/2024 12:00 pm", Moment(2024, 3, 1, 12), {}},
        {"01/03/2024 AM 12:30", Moment(2024, 3, 1, 0, 30), {}},
        {"01/03/2024 13:00 PM", {}, {}},
        {"01/03/2024 0:30 AM", {}, {}},
        {"14:05", EncodeTime(14, 5, 0, 0), EncodeTime(14, 5, 0, 0)},
        {"5 pm", EncodeTime(17, 0, 0, 0), EncodeTime(17, 0, 0, 0)},
        {"24:00", {}, {}},
        {"01/03/2024 14:05 x", {}, {}},
        {"01/03/2024x", {}, {}},
        {"01/03/0024", Moment(24, 3, 1), {}},
        {"29/12/1899 06:00", -1.25, {}},
        {"", {}, {}},
        {"abc", {}, {}},
    };
    const TFormatSettings english = EnglishSettings();
    const TFormatSettings german = GermanSettings();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const QString text = QString::fromUtf8(c.Text);
        TDateTime value = -1;
        EXPECT_EQ(TryStrToDateTime(text, value, english), c.English.has_value());
        if (c.English) {
            // Near 45352 neighbouring doubles are about 0.6 microseconds apart, so the tolerance
            // of four steps still catches an error of one millisecond.
            EXPECT_DOUBLE_EQ(value, *c.English);
        }
        EXPECT_EQ(TryStrToDateTime(text, value, german), c.German.has_value());
        if (c.German) {
            EXPECT_DOUBLE_EQ(value, *c.German);
        }
    }
}

TEST(StrToDate, OrdersYearsAndErrors)
{
    TFormatSettings s = EnglishSettings();
    // The order of the letters in ShortDateFormat decides which field is read first, so 3/1/2024
    // is the first of March here and would be the third of January under dd/mm/yyyy.
    s.ShortDateFormat = QStringLiteral("m/d/yyyy");
    EXPECT_EQ(StrToDate(QStringLiteral("3/1/2024"), s), Moment(2024, 3, 1));
    s.ShortDateFormat = QStringLiteral("yyyy/mm/dd");
    EXPECT_EQ(StrToDate(QStringLiteral("2024/3/1"), s), Moment(2024, 3, 1));
    EXPECT_EQ(StrToDate(QStringLiteral("3/1"), s), Moment(CurrentYear(), 3, 1)); // year omitted

    // Two-digit years: at most the window before the current year.
    const TFormatSettings english = EnglishSettings();
    // The window spans one hundred years starting at the edge. With a current year of 2024 and a
    // window of 50, the edge is 1974: text ending in 74 gives 1974, while 73, from (1974 + 99) %
    // 100, gives 2073.
    const int edge = CurrentYear() - english.TwoDigitYearCenturyWindow;
    const QString edgeText = QStringLiteral("01/01/%1").arg(edge % 100, 2, 10, QChar(u'0'));
    const QString belowText = QStringLiteral("01/01/%1").arg((edge + 99) % 100, 2, 10, QChar(u'0'));
    EXPECT_EQ(StrToDate(edgeText, english), Moment(edge, 1, 1));
    EXPECT_EQ(StrToDate(belowText, english), Moment(edge + 99, 1, 1));
    TFormatSettings noWindow = english;
    noWindow.TwoDigitYearCenturyWindow = 0;
    // With a window of zero the year falls in the current century whatever today's year is, so 05
    // in 2024 means 2005.
    EXPECT_EQ(StrToDate(QStringLiteral("01/01/05"), noWindow), Moment(CurrentYear() / 100 * 100 + 5, 1, 1));

    EXPECT_EQ(StrToTime(QStringLiteral("12:00 AM"), english), 0);
    EXPECT_EQ(StrToTime(QStringLiteral("12:00 PM"), english), 0.5);
    // StrToDate takes a date alone; a valid time after it makes the text an error.
    EXPECT_THROW(StrToDate(QStringLiteral("01/03/2024 10:00"), english), EConvertError);
    EXPECT_EQ(StrToDateDef(QStringLiteral("x"), 7, english), 7);
    EXPECT_EQ(StrToTimeDef(QStringLiteral("x"), 7, english), 7);
    EXPECT_EQ(StrToDateTimeDef(QStringLiteral("x"), 7, english), 7);
    const struct {
        // The three parsers share this signature, so one loop can check that each names its own
        // kind of value in the message.
        TDateTime (*Parse)(const QString&, const TFormatSettings&);
        const char* Message;
    } errors[] = {
        {StrToDate, "'x' is not a valid date"},
        {StrToTime, "'x' is not a valid time"},
        {StrToDateTime, "'x' is not a valid date and time"},
    };
    for (const auto& e : errors) {
        try {
            e.Parse(QStringLiteral("x"), english);
            // ADD_FAILURE records the missing exception and lets the loop go on to the remaining
            // parsers.
            ADD_FAILURE() << "no error for " << e.Message;
        } catch (const EConvertError& error) {
            EXPECT_EQ(error.Message(), QString::fromUtf8(e.Message));
        }
    }
}

TEST(StrToDateTime, RoundTripsItsOwnText)
{
    for (const TFormatSettings& s : {EnglishSettings(), GermanSettings()}) {
        // The moment has whole seconds because LongTimeFormat writes no milliseconds, which the
        // text would lose. Day 31 cannot pass for a month, so swapped fields would fail too.
        const TDateTime moment = Moment(2031, 12, 31, 23, 59, 58);
        EXPECT_EQ(StrToDateTime(DateTimeToStr(moment, s), s), moment);
        EXPECT_EQ(StrToDate(DateToStr(moment, s), s), Moment(2031, 12, 31));
    }
}
