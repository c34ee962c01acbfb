/*
 * Checks how a QLocale is turned into TFormatSettings and how the date, time and number routines
 * use the result. Most tests build settings from a locale, write a value with them and, for dates,
 * read the text back with the same settings, so that writing and reading have to agree. The last
 * test works on the process-wide default instead and puts it back before it ends.
 */
#include "QStringPrinter.h"
#include "kiv/platform/rtl/Conversions.h"
#include "kiv/platform/rtl/FormatSettings.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace kiv;

TEST(FormatSettings, FromLocaleTranslatesQtPatterns)
{
    const TFormatSettings de = TFormatSettings::FromLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(de.DecimalSeparator, u',');
    EXPECT_EQ(de.ThousandSeparator, u'.');
    EXPECT_EQ(de.DateSeparator, u'.');
    EXPECT_EQ(de.TimeSeparator, u':');
    // Names are indexed from zero: 2 is March, and the week starts with Sunday at 0.
    EXPECT_EQ(de.LongMonthNames[2], QStringLiteral("M\u00e4rz"));
    EXPECT_EQ(de.LongDayNames[0], QStringLiteral("Sonntag"));
    EXPECT_EQ(de.CurrencyString, QStringLiteral("\u20ac"));
    EXPECT_EQ(de.CurrencyFormat, 3);
    EXPECT_EQ(de.NegCurrFormat, 8);
    EXPECT_EQ(de.CurrencyDecimals, 2);
    // The sum of a date and a time is one moment, from which DateToStr and TimeToStr each take
    // their part.
    const TDateTime moment = EncodeDate(2024, 3, 1) + EncodeTime(14, 5, 9, 0);
    EXPECT_EQ(DateToStr(moment, de), QStringLiteral("01.03.2024"));
    EXPECT_EQ(TimeToStr(moment, de), QStringLiteral("14:05:09"));
    // Reading is looser than writing: one-digit days and months are accepted under a two-digit
    // pattern.
    EXPECT_EQ(StrToDate(QStringLiteral("1.3.2024"), de), EncodeDate(2024, 3, 1));

    const TFormatSettings us = TFormatSettings::FromLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(us.ShortDateFormat, QStringLiteral("m/d/yyyy"));
    EXPECT_EQ(us.ShortTimeFormat, QStringLiteral("h:nn AMPM"));
    EXPECT_EQ(FormatDateTime(us.ShortTimeFormat, moment, us), QStringLiteral("2:05 PM"));
    EXPECT_EQ(FloatToStrF(-1234.5, ffCurrency, 15, 2, us),
              QStringLiteral("($1,234.50)")); // Qt gives the accounting form;
}

TEST(FormatSettings, ShortDatesOfLocalesAreNumericWithFourDigitYears)
{
    struct Case {
        const char* Locale;
        const char* Pattern;
        const char* Text; // 1950-06-01
    };
    // The '/' in a pattern stands for the locale's DateSeparator, so dd/mm/yyyy gives 01.06.1950
    // for de_DE and 01/06/1950 for en_GB.
    const Case Cases[] = {
        {"C", "d/m/yyyy", "1/6/1950"},             // "d MMM yyyy": the month was spelt
        {"en_US", "m/d/yyyy", "6/1/1950"},         // "M/d/yy"
        {"de_DE", "dd/mm/yyyy", "01.06.1950"},     // "dd.MM.yy"
        {"en_GB", "dd/mm/yyyy", "01/06/1950"},
        {"ja_JP", "yyyy/mm/dd", "1950/06/01"},
        {"ko_KR", "yyyy/m/d", "1950.6.1"},         // "yy. M. d.": text after the day
        {"hu_HU", "yyyy/mm/dd", "1950.06.01"},     // "y. MM. dd."
        {"bg_BG", "d/mm/yyyy", "1.06.1950"},       // "d.MM.yy 'г'."
        {"ar_EG", "d/m/yyyy", "1/6/1950"},         // bidirectional marks around '/'
    };
    // With a two-digit year the text would end in 50, which does not tell the century.
    const TDateTime date = EncodeDate(1950, 6, 1);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Locale);
        const QLocale Locale(QString::fromLatin1(C.Locale));
        const TFormatSettings s = TFormatSettings::FromLocale(Locale);
        EXPECT_EQ(s.ShortDateFormat, QString::fromLatin1(C.Pattern)) << Locale.dateFormat(QLocale::ShortFormat).toStdString();
        EXPECT_EQ(DateToStr(date, s), QString::fromUtf8(C.Text));
        EXPECT_EQ(StrToDate(DateToStr(date, s), s), date);
    }
}

TEST(FormatSettings, EveryLocaleReadsItsOwnShortDatesBack)
{
    // Year 1 must come back as year 1 and not be moved into a recent century. Day 31 cannot pass
    // for a month, so a swapped order is noticed.
    const TDateTime dates[] = {EncodeDate(1, 1, 1), EncodeDate(1950, 6, 1), EncodeDate(2024, 12, 31),
                               EncodeDate(9999, 12, 31)};
    const QList<QLocale> locales = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    // Without this check an empty list would let the test pass with nothing compared.
    ASSERT_GT(locales.size(), 100);
    for (const QLocale& Locale : locales) {
        const TFormatSettings s = TFormatSettings::FromLocale(Locale);
        for (const TDateTime date : dates) {
            const QString text = DateToStr(date, s);
            TDateTime back = 0;
            EXPECT_TRUE(TryStrToDate(text, back, s) && back == date)
                << Locale.name().toStdString() << ": " << Locale.dateFormat(QLocale::ShortFormat).toStdString()
                << " -> " << s.ShortDateFormat.toStdString() << " gives " << text.toStdString();
        }
    }
}

TEST(FormatSettings, ProcessDefaultCanBeReplaced)
{
    // This has to be a copy, because the default itself is replaced below.
    const TFormatSettings saved = DefaultFormatSettings();
    TFormatSettings s;
    s.DecimalSeparator = u',';
    SetDefaultFormatSettings(s);
    // No settings are passed here, so the comma can only come from the new default.
    EXPECT_EQ(FloatToStr(1.5), QStringLiteral("1,5"));
    // The default outlives the test, and later tests in the same process would otherwise see the
    // comma.
    SetDefaultFormatSettings(saved);
    EXPECT_EQ(DefaultFormatSettings().DecimalSeparator, saved.DecimalSeparator);
}
