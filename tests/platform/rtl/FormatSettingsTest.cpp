/*
 * Checks that a settings record derived from a QLocale holds the patterns and separators the
 * conversion routines expect, and that calls without a settings argument follow the process-wide
 * default. The first test passes its settings explicitly and leaves the default alone. The second
 * replaces the default and must put it back, since other tests in the process share it.
 */
#include "QStringPrinter.h"
#include "platform/rtl/Conversions.h"
#include "platform/rtl/FormatSettings.h"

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
    EXPECT_EQ(de.LongMonthNames[2], QStringLiteral("M\u00e4rz"));
    EXPECT_EQ(de.LongDayNames[0], QStringLiteral("Sonntag"));
    EXPECT_EQ(de.CurrencyString, QStringLiteral("\u20ac"));
    EXPECT_EQ(de.CurrencyFormat, 3);
    EXPECT_EQ(de.NegCurrFormat, 8);
    EXPECT_EQ(de.CurrencyDecimals, 2);
    const TDateTime moment = EncodeDate(2024, 3, 1) + EncodeTime(14, 5, 9, 0);
    EXPECT_EQ(DateToStr(moment, de), QStringLiteral("01.03.24"));
    EXPECT_EQ(TimeToStr(moment, de), QStringLiteral("14:05:09"));
    // Reading is looser than writing: a one-digit day and a four-digit year are accepted although
    // DateToStr gives 01.03.24.
    EXPECT_EQ(StrToDate(QStringLiteral("1.3.2024"), de), EncodeDate(2024, 3, 1));

    const TFormatSettings us = TFormatSettings::FromLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(us.ShortDateFormat, QStringLiteral("m/d/yy"));
    EXPECT_EQ(us.ShortTimeFormat, QStringLiteral("h:nn AMPM"));
    // AMPM puts h on the 12-hour clock, so 14 gives 2.
    EXPECT_EQ(FormatDateTime(us.ShortTimeFormat, moment, us), QStringLiteral("2:05 PM"));
    EXPECT_EQ(FloatToStrF(-1234.5, ffCurrency, 15, 2, us),
              QStringLiteral("($1,234.50)")); // Qt gives the accounting form;
}

TEST(FormatSettings, ProcessDefaultCanBeReplaced)
{
    const TFormatSettings saved = DefaultFormatSettings();
    TFormatSettings s;
    s.DecimalSeparator = u',';
    SetDefaultFormatSettings(s);
    EXPECT_EQ(FloatToStr(1.5), QStringLiteral("1,5"));
    // EXPECT_EQ does not leave the test on a mismatch, so the restore is still reached.
    SetDefaultFormatSettings(saved);
    EXPECT_EQ(DefaultFormatSettings().DecimalSeparator, saved.DecimalSeparator);
}
