/*
 * Pins down how a TDateTime maps to calendar days, clock times and QDateTime. The value is a
 * double whose whole part counts days from 1899-12-30 and whose fraction is the time of day. The
 * tests encode known dates, decode them back, and then cover the hard spots: days before the
 * epoch, rounding near midnight, and local time against UTC. Input out of range is expected to
 * raise EConvertError.
 */
#include "QStringPrinter.h"
#include "kiv/platform/rtl/DateTime.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

using namespace kiv;

TEST(DateTime, EncodeAndDecodeAcrossTheEpoch)
{
    const struct {
        int Year, Month, Day;
        double Serial;
    } dates[] = {
        {1899, 12, 30, 0},  {1899, 12, 31, 1},       {1900, 1, 1, 2},
        {1899, 12, 29, -1}, {2000, 2, 29, 36585},    {2024, 3, 1, 45352},
        {1, 1, 1, -693593}, {9999, 12, 31, 2958465}, {1970, 1, 1, 25569},
    };
    for (const auto& d : dates) {
        EXPECT_EQ(EncodeDate(d.Year, d.Month, d.Day), d.Serial) << d.Year << "-" << d.Month << "-" << d.Day;
        int year = 0, month = 0, day = 0;
        DecodeDate(d.Serial, year, month, day);
        // Packing the three fields into one number, such as 20240229, lets a single comparison
        // show the whole decoded date when it fails.
        EXPECT_EQ(year * 10000 + month * 100 + day, d.Year * 10000 + d.Month * 100 + d.Day) << d.Serial;
    }
    for (const auto& bad : {std::array{2023, 2, 29}, std::array{2024, 13, 1}, std::array{0, 1, 1},
                            std::array{10000, 1, 1}, std::array{2024, 4, 31}, std::array{2024, 1, 0}})
        EXPECT_THROW(EncodeDate(bad[0], bad[1], bad[2]), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
}

TEST(DateTime, NegativeValuesKeepTheTimeAsMagnitude)
{
    // -1.25 is 1899-12-29 06:00: the day counts backwards, the fraction is still the time.
    int year = 0, month = 0, day = 0, hour = 0, min = 0, sec = 0, msec = 0;
    DecodeDate(-1.25, year, month, day);
    DecodeTime(-1.25, hour, min, sec, msec);
    EXPECT_EQ(QDate(year, month, day), QDate(1899, 12, 29));
    EXPECT_EQ(hour, 6);
    EXPECT_EQ(ComposeDateTime(EncodeDate(1899, 12, 29), EncodeTime(6, 0, 0, 0)), -1.25);
    EXPECT_EQ(ComposeDateTime(EncodeDate(2024, 3, 1), 0.75), 45352.75);
    // The whole part of -0.5 is zero, so the date stays on the epoch day and does not slip back to
    // the 29th.
    DecodeDate(-0.5, year, month, day);
    EXPECT_EQ(QDate(year, month, day), QDate(1899, 12, 30));
}

TEST(DateTime, TimeOfDayRoundsToTheMillisecond)
{
    const TDateTime t = EncodeTime(13, 45, 10, 999);
    int hour = 0, min = 0, sec = 0, msec = 0;
    DecodeTime(t, hour, min, sec, msec);
    EXPECT_EQ(QTime(hour, min, sec, msec), QTime(13, 45, 10, 999));
    // Just below midnight rounds up to the next day in both decoders alike.
    int year = 0, month = 0, day = 0;
    // The value lies 1e-10 of a day, about 9 microseconds, short of midnight. If one decoder
    // rounded and the other truncated, date and time together would be a day off.
    DecodeDate(45352.9999999999, year, month, day);
    DecodeTime(45352.9999999999, hour, min, sec, msec);
    EXPECT_EQ(QDate(year, month, day), QDate(2024, 3, 2));
    EXPECT_EQ(hour + min + sec + msec, 0);
    // Days of the week count from 1 for Sunday, so Friday is 6.
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 1)), 6); // a Friday
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 31)), 1);
    EXPECT_THROW(DecodeDate(std::numeric_limits<double>::quiet_NaN(), year, month, day), EConvertError);
    // 3e6 lies past 2958465, the serial of 9999-12-31.
    EXPECT_THROW(DecodeDate(3e6, year, month, day), EConvertError);
}

TEST(DateTime, QDateTimeRoundTripInLocalTime)
{
    const QDateTime local(QDate(2024, 3, 1), QTime(13, 45, 10, 250), Qt::LocalTime);
    const TDateTime value = DateTimeFromQDateTime(local);
    EXPECT_DOUBLE_EQ(value, EncodeDate(2024, 3, 1) + EncodeTime(13, 45, 10, 250));
    EXPECT_EQ(DateTimeToQDateTime(value), local);
    // The same instant given in UTC has to come back as local clock time, not as the UTC fields.
    EXPECT_EQ(DateTimeFromQDateTime(local.toUTC()), value);
    EXPECT_EQ(DateTimeFromQDateTime(QDateTime()), 0);
    EXPECT_EQ(DateTimeToQDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0), Qt::LocalTime));

    const TDateTime now = Now();
    EXPECT_EQ(Date(), std::trunc(now));
    EXPECT_GE(Time(), 0);
    EXPECT_LT(Time(), 1);
}
