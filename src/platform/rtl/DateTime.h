#pragma once

#include <QDateTime>

namespace kiv {

/// Days since 1899-12-30 00:00, local time; the fraction is the time of day. Before
/// the epoch the integer part counts days backwards and the fraction's magnitude is
/// still the time of day: -1.25 is 1899-12-29 06:00.
using TDateTime = double;

constexpr int HoursPerDay = 24;
constexpr int MinsPerDay = 24 * 60;
constexpr int SecsPerDay = MinsPerDay * 60;
constexpr int MSecsPerDay = SecsPerDay * 1000;
/// Days from 0001-01-01 (day 1) to 1899-12-30.
constexpr int DateDelta = 693594;
/// 0001-01-01 00:00 and 9999-12-31 23:59:59.999, the range the routines accept.
constexpr TDateTime MinDateTime = -693593.0;
constexpr TDateTime MaxDateTime = 2958465.99999999;

/// A moment split into whole days since 0001-01-01 (day 1) and milliseconds of the day.
struct TTimeStamp {
    int Time = 0;
    int Date = 0;
};

bool IsLeapYear(int Year);
/// Days of the month (28 to 31); 0 for an invalid month.
int DaysInAMonth(int Year, int Month);

/// The date at midnight; raises EConvertError "Invalid argument to date encode".
TDateTime EncodeDate(int Year, int Month, int Day);
/// The fraction of a day; raises EConvertError "Invalid argument to time encode".
TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec);
bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Result);
bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Result);
/// Joins a date and a time of day, honouring the rule for dates before the epoch.
TDateTime ComposeDateTime(TDateTime Date, TDateTime Time);

/// Both decoders round the value to the nearest millisecond first, so that they agree.
/// They raise EConvertError for values outside MinDateTime..MaxDateTime or NaN.
void DecodeDate(TDateTime Value, int& Year, int& Month, int& Day);
void DecodeTime(TDateTime Value, int& Hour, int& Min, int& Sec, int& MSec);
/// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime Value);

TTimeStamp DateTimeToTimeStamp(TDateTime Value);
TDateTime TimeStampToDateTime(const TTimeStamp& Stamp);

/// The current local date and time, the date alone, the time of day alone.
TDateTime Now();
TDateTime Date();
TDateTime Time();

/// A QDateTime in any time zone or offset, taken as local time to the millisecond; an invalid
/// QDateTime gives 0.
TDateTime DateTimeFromQDateTime(const QDateTime& Value);
/// The local QDateTime of a TDateTime, to the millisecond.
QDateTime DateTimeToQDateTime(TDateTime Value);

} // namespace kiv
