/*
 * Converts between TDateTime day counts, calendar and clock parts, TTimeStamp and QDateTime. The
 * Try encoders check their arguments and report failure by returning false; EncodeDate and
 * EncodeTime wrap them and raise EConvertError instead. Decoding goes through DateTimeToTimeStamp,
 * which rounds to a whole millisecond once, so a time that rounds up to midnight also moves the
 * date. Before the epoch the time of day is subtracted from the day count, and every conversion
 * here has to keep to that sign rule.
 */
#include "kiv/platform/rtl/DateTime.h"

#include "kiv/platform/rtl/Exceptions.h"

#include <cmath>

namespace kiv {

namespace {

/// Days from 1970-01-01 to 1899-12-30 (negative) and to 0001-01-01 (day 1 of a stamp).
constexpr int UnixDateDelta = 25569;
constexpr int MaxStampDate = 3652059; // 9999-12-31

/// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int DaysFromCivil(int Year, int Month, int Day)
{
    // Years are counted from March, which puts the leap day last. For 2024-02-29, y is 2023 and
    // dayOfYear is 365; the result is 19782.
    const int y = Year - (Month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yearOfEra = y - era * 400;
    const int dayOfYear = (153 * (Month + (Month > 2 ? -3 : 9)) + 2) / 5 + Day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(int Days, int& Year, int& Month, int& Day)
{
    const int z = Days + 719468;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const int dayOfEra = z - era * 146097;
    // Takes out the leap days passed so far so that dividing by 365 gives the year. The last term
    // matters on the era's final day: 146096 - 100 + 4 - 1 = 145999 gives year 399, not 400.
    const int yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int monthIndex = (5 * dayOfYear + 2) / 153;
    Day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    Month = monthIndex + (monthIndex < 10 ? 3 : -9);
    Year = yearOfEra + era * 400 + (Month <= 2 ? 1 : 0);
}

/// The nearest integer, ties to even, of a value below 2^53 in magnitude, without the
/// library call (this sits in the path of every date that is formatted).
long long RoundHalfEven(double Value)
{
    long long whole = static_cast<long long>(Value); // toward zero
    // The fraction carries the sign of Value, hence the two mirrored branches: 2.5 stays 2, 3.5
    // becomes 4 and -3.5 becomes -4.
    const double fraction = Value - double(whole);
    if (fraction > 0.5 || (fraction == 0.5 && (whole & 1) != 0))
        ++whole;
    else if (fraction < -0.5 || (fraction == -0.5 && (whole & 1) != 0))
        --whole;
    return whole;
}

[[noreturn]] void InvalidValue(TDateTime Value)
{
    throw EConvertError(QStringLiteral("%1 is not a valid date and time value").arg(Value));
}

} // namespace

bool IsLeapYear(int Year)
{
    return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0);
}

int DaysInAMonth(int Year, int Month)
{
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A length of 0 makes TryEncodeDate refuse every day of an invalid month, so it needs no month
    // check of its own.
    if (Month < 1 || Month > 12)
        return 0;
    return Month == 2 && IsLeapYear(Year) ? 29 : days[Month - 1];
}

bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Result)
{
    if (Year < 1 || Year > 9999 || Day < 1 || Day > DaysInAMonth(Year, Month))
        return false;
    // Result is written only on success. 2024-02-29 gives 19782 + 25569 = 45351.
    Result = DaysFromCivil(Year, Month, Day) + UnixDateDelta;
    return true;
}

bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Result)
{
    if (Hour < 0 || Hour >= HoursPerDay || Min < 0 || Min >= 60 || Sec < 0 || Sec >= 60 || MSec < 0
        || MSec >= 1000)
        return false;
    // The largest count, 86399999, fits an int, and the cast to double keeps the division from
    // truncating: 06:00 is 21600000 / 86400000 = 0.25.
    Result = double(((Hour * 60 + Min) * 60 + Sec) * 1000 + MSec) / MSecsPerDay;
    return true;
}

TDateTime EncodeDate(int Year, int Month, int Day)
{
    TDateTime result = 0;
    if (!TryEncodeDate(Year, Month, Day, result))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return result;
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec)
{
    TDateTime result = 0;
    if (!TryEncodeTime(Hour, Min, Sec, MSec, result))
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return result;
}

TDateTime ComposeDateTime(TDateTime Date, TDateTime Time)
{
    // Only the magnitude of the fraction counts, so whole days and the sign in Time are dropped.
    // Date -1 with Time 0.25 gives -1.25.
    const double time = std::fabs(Time - std::trunc(Time));
    return Date < 0 ? std::trunc(Date) - time : std::trunc(Date) + time;
}

TTimeStamp DateTimeToTimeStamp(TDateTime Value)
{
    if (!std::isfinite(Value))
        InvalidValue(Value);
    // Within the valid range the product stays below 2^53, so it has a fraction to
    // round; beyond it the value is no date.
    const double msecs = Value * MSecsPerDay;
    if (!(std::fabs(msecs) < 1e15))
        InvalidValue(Value);
    const long long total = RoundHalfEven(msecs);
    TTimeStamp stamp;
    // Integer division truncates toward zero, which suits the sign rule: -1.25 is -108000000 ms,
    // giving day 693593 and, from the absolute value, 21600000 ms or 06:00.
    stamp.Date = int(DateDelta + total / MSecsPerDay);
    stamp.Time = int((total < 0 ? -total : total) % MSecsPerDay);
    return stamp;
}

TDateTime TimeStampToDateTime(const TTimeStamp& Stamp)
{
    // Widened before multiplying, because 25 days of milliseconds already exceed an int.
    long long msecs = (long long)(Stamp.Date - DateDelta) * MSecsPerDay;
    // Time moves away from zero on both sides of the epoch: day 693593 at 21600000 ms gives
    // -108000000 ms, or -1.25.
    msecs += msecs >= 0 ? Stamp.Time : -Stamp.Time;
    return double(msecs) / MSecsPerDay;
}

void DecodeDate(TDateTime Value, int& Year, int& Month, int& Day)
{
    const TTimeStamp stamp = DateTimeToTimeStamp(Value);
    // Tests the rounded day, so a value that rounds up into the year 10000 is refused too.
    if (stamp.Date < 1 || stamp.Date > MaxStampDate)
        InvalidValue(Value);
    CivilFromDays(stamp.Date - DateDelta - UnixDateDelta, Year, Month, Day);
}

void DecodeTime(TDateTime Value, int& Hour, int& Min, int& Sec, int& MSec)
{
    const int msecs = DateTimeToTimeStamp(Value).Time;
    Hour = msecs / 3600000;
    Min = msecs / 60000 % 60;
    Sec = msecs / 1000 % 60;
    MSec = msecs % 1000;
}

int DayOfWeek(TDateTime Value)
{
    // Day 1 of a stamp, 0001-01-01, was a Monday.
    return DateTimeToTimeStamp(Value).Date % 7 + 1;
}

TDateTime Now()
{
    return DateTimeFromQDateTime(QDateTime::currentDateTime());
}

TDateTime Date()
{
    return std::trunc(Now());
}

TDateTime Time()
{
    // The clock is read once, so the whole part and the fraction belong to the same instant.
    const TDateTime now = Now();
    return now - std::trunc(now);
}

TDateTime DateTimeFromQDateTime(const QDateTime& Value)
{
    if (!Value.isValid())
        return 0;
    // Converted before the year check, since the shift to local time can change the date.
    const QDateTime local = Value.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    TDateTime day = 0;
    if (!TryEncodeDate(date.year(), date.month(), date.day(), day))
        throw EConvertError(
            QStringLiteral("%1 is outside the years 1 to 9999").arg(local.toString(Qt::ISODate)));
    return ComposeDateTime(day, EncodeTime(time.hour(), time.minute(), time.second(), time.msec()));
}

QDateTime DateTimeToQDateTime(TDateTime Value)
{
    int year = 0, month = 0, day = 0;
    // DecodeDate comes first because it raises for days outside the years 1 to 9999; the time
    // below comes from the same rounding.
    DecodeDate(Value, year, month, day);
    const int msecs = DateTimeToTimeStamp(Value).Time;
    return QDateTime(QDate(year, month, day), QTime::fromMSecsSinceStartOfDay(msecs), Qt::LocalTime);
}

} // namespace kiv
