// FormatDateTime and the fixed date and time forms built on it.

#include "kiv/platform/rtl/Conversions.h"
#include "kiv/platform/rtl/TextBuilder.h"

namespace kiv {

namespace {

/// Walks a pattern and writes the moment; decodes the date and the time only when a
/// token needs them. Nested patterns (c, ddddd, dddddd, t, tt) go one level deep.
class TDateTimeWriter {
public:
    // Settings is held by reference and must outlive the writer.
    TDateTimeWriter(TDateTime Value, const TFormatSettings& Settings) : FValue(Value), FSettings(Settings) {}

    // Level is 0 for a caller's pattern and 1 for a pattern taken from the settings. Nested calls
    // append to the same FOut and reuse the decoded fields.
    void Write(QStringView Format, int Level = 0);
    void WriteResult(QString& Result) const { FOut.WriteTo(Result); }

private:
    void NeedDate()
    {
        if (!FDateDecoded)
            DecodeDate(FValue, FYear, FMonth, FDay);
        // Set after the call, so a DecodeDate that raises does not leave the fields marked as
        // decoded.
        FDateDecoded = true;
    }
    void NeedTime()
    {
        if (!FTimeDecoded)
            DecodeTime(FValue, FHour, FMin, FSec, FMSec);
        FTimeDecoded = true;
    }
    // DayOfWeek counts from 1 = Sunday; the day name arrays are indexed from 0.
    int WeekDay() { return DayOfWeek(FValue) - 1; }

    TDateTime FValue;
    const TFormatSettings& FSettings;
    TTextBuilder FOut;
    bool FDateDecoded = false;
    bool FTimeDecoded = false;
    int FYear = 0, FMonth = 0, FDay = 0, FHour = 0, FMin = 0, FSec = 0, FMSec = 0;
};

bool StartsWithNoCase(QStringView Text, qsizetype Pos, QStringView Word)
{
    // The length test comes first, so a word cut off by the end of the pattern does not match.
    return Text.size() - Pos >= Word.size()
           && Text.mid(Pos, Word.size()).compare(Word, Qt::CaseInsensitive) == 0;
}

char16_t UpperAscii(char16_t C)
{
    return C >= u'a' && C <= u'z' ? char16_t(C - 32) : C;
}

/// Whether the hour token ending at Pos is shown on a 12-hour clock: the next letter
/// token outside quotes (before another hour token) is an am/pm marker.
bool UsesTwelveHours(QStringView Format, qsizetype Pos)
{
    bool quoted = false;
    for (qsizetype i = Pos; i < Format.size(); ++i) {
        const QChar c = Format[i];
        if (c == u'\'' || c == u'"') {
            quoted = !quoted;
        } else if (!quoted && (c == u'a' || c == u'A')) {
            // The first unquoted "a" settles the question: "h aaa" stays on the 24-hour clock
            // because a day name is no am/pm marker.
            return StartsWithNoCase(Format, i, u"am/pm") || StartsWithNoCase(Format, i, u"a/p")
                   || StartsWithNoCase(Format, i, u"ampm");
        } else if (!quoted && (c == u'h' || c == u'H')) {
            // A later hour token does its own search. At 15:00 "h h am/pm" writes "15 3 pm".
            return false;
        }
    }
    return false;
}

void TDateTimeWriter::Write(QStringView Format, int Level)
{
    // Stops settings patterns that refer to themselves: a "ddddd" inside ShortDateFormat would
    // otherwise recurse without end, and here it writes nothing.
    if (Level > 1)
        return;
    // Both variables are local to one call, so a nested pattern starts without the hour context of
    // the pattern around it.
    char16_t lastToken = u' ';
    bool twelveHours = false;
    for (qsizetype i = 0; i < Format.size();) {
        const QChar starter = Format[i];
        char16_t token = UpperAscii(starter.unicode());
        ++i;
        if (token >= u'A' && token <= u'Z') {
            // An "m" run means minutes when the last letter token was an hour. Separators and
            // quoted text do not change lastToken, so "hh:mm" gives minutes, while the second run
            // in "hh:mm mm" follows N and is the month.
            if (token == u'M' && lastToken == u'H')
                token = u'N';
            lastToken = token;
        }
        // The length of the run of this very character that starts here.
        auto count = [&] {
            // The starter is already consumed, so counting begins at 1, and i ends on the first
            // different character. The comparison is case-sensitive: "Yy" is two runs.
            int n = 1;
            while (i < Format.size() && Format[i] == starter) {
                ++n;
                ++i;
            }
            return n;
        };
        switch (token) {
        case u'Y': {
            const int n = count();
            NeedDate();
            // One or two letters give the year within the century, 24 for 2024; three or more give
            // the full year.
            if (n <= 2)
                FOut.AddNumber(FYear % 100, 2);
            else
                FOut.AddNumber(FYear, 4);
            break;
        }
        case u'M': {
            const int n = count();
            NeedDate();
            if (n <= 2)
                FOut.AddNumber(FMonth, n);
            else if (n == 3)
                FOut.Add(FSettings.ShortMonthNames[FMonth - 1]);
            else
                FOut.Add(FSettings.LongMonthNames[FMonth - 1]);
            break;
        }
        case u'D': {
            const int n = count();
            if (n <= 2) {
                NeedDate();
                FOut.AddNumber(FDay, n);
            } else if (n == 3) {
                FOut.Add(FSettings.ShortDayNames[WeekDay()]);
            } else if (n == 4) {
                FOut.Add(FSettings.LongDayNames[WeekDay()]);
            } else if (n == 5) {
                // Five letters stand for the short date pattern and six or more for the long one.
                Write(FSettings.ShortDateFormat, Level + 1);
            } else {
                Write(FSettings.LongDateFormat, Level + 1);
            }
            break;
        }
        case u'H': {
            const int n = count();
            NeedTime();
            // Once set, the flag stays for the rest of this pattern. The search starts after the
            // run, since count() has moved i past it.
            twelveHours = twelveHours || UsesTwelveHours(Format, i);
            int hour = FHour;
            if (twelveHours)
                hour = hour == 0 ? 12 : hour > 12 ? hour - 12 : hour;
            // Longer runs count as two letters, so "hhh" writes the same as "hh".
            FOut.AddNumber(hour, std::min(n, 2));
            break;
        }
        case u'N':
        case u'S': {
            const int n = count();
            NeedTime();
            FOut.AddNumber(token == u'N' ? FMin : FSec, std::min(n, 2));
            break;
        }
        case u'Z': {
            const int n = count();
            NeedTime();
            FOut.AddNumber(FMSec, std::min(n, 3));
            break;
        }
        case u'T': {
            const int n = count();
            // A single "t" takes the short time pattern, a longer run the long one.
            Write(n == 1 ? FSettings.ShortTimeFormat : FSettings.LongTimeFormat, Level + 1);
            break;
        }
        case u'A': {
            // i is already past the "a", while the markers are matched from the letter itself.
            // Each branch then sets i to the end of its marker.
            const qsizetype at = i - 1;
            NeedTime();
            if (StartsWithNoCase(Format, at, u"am/pm")) {
                // The text is copied from the pattern and so keeps its case: at 15:00 "AM/PM"
                // writes "PM", found three characters in.
                FOut.Add(Format.mid(FHour >= 12 ? at + 3 : at, 2));
                i = at + 5;
                // Puts hour tokens that follow the marker on the 12-hour clock too; their own
                // forward search would not find it.
                twelveHours = true;
            } else if (StartsWithNoCase(Format, at, u"a/p")) {
                FOut.Add(Format[FHour >= 12 ? at + 2 : at]);
                i = at + 3;
                twelveHours = true;
            } else if (StartsWithNoCase(Format, at, u"ampm")) {
                FOut.Add(FHour < 12 ? FSettings.TimeAMString : FSettings.TimePMString);
                i = at + 4;
                twelveHours = true;
            } else if (StartsWithNoCase(Format, at, u"aaaa")) {
                FOut.Add(FSettings.LongDayNames[WeekDay()]);
                i = at + 4;
            } else if (StartsWithNoCase(Format, at, u"aaa")) {
                FOut.Add(FSettings.ShortDayNames[WeekDay()]);
                i = at + 3;
            } else {
                // An "a" that begins no marker is written as it stands.
                FOut.Add(starter);
            }
            break;
        }
        case u'C': {
            count();
            Write(FSettings.ShortDateFormat, Level + 1);
            NeedTime();
            // The time is left out at midnight. The parts are already rounded to the millisecond,
            // so a value a fraction of a millisecond past midnight shows the date alone.
            if (FHour != 0 || FMin != 0 || FSec != 0 || FMSec != 0) {
                FOut.Add(QChar(u' '));
                Write(FSettings.LongTimeFormat, Level + 1);
            }
            break;
        }
        case u'/':
            // A null separator means none is written.
            if (!FSettings.DateSeparator.isNull())
                FOut.Add(FSettings.DateSeparator);
            break;
        case u':':
            if (!FSettings.TimeSeparator.isNull())
                FOut.Add(FSettings.TimeSeparator);
            break;
        case u'\'':
        case u'"': {
            const qsizetype start = i;
            // Only the same quote character closes the text, so an apostrophe may stand inside
            // double quotes. Without a closing quote the rest of the pattern is copied.
            while (i < Format.size() && Format[i] != starter)
                ++i;
            FOut.Add(Format.mid(start, i - start));
            if (i < Format.size())
                ++i;
            break;
        }
        default:
            FOut.Add(starter);
            break;
        }
    }
}

/// The text of one of the settings' own patterns, written as the pattern letter that
/// stands for it ("ddddd" for ShortDateFormat) writes it, without walking that letter.
void FormatNested(QString& Result, const QString& Format, TDateTime Value, const TFormatSettings& Settings)
{
    TDateTimeWriter writer(Value, Settings);
    // Starting at level 1 gives the same result as reaching the pattern through its letter. An
    // empty pattern writes nothing here, unlike in FormatDateTime.
    writer.Write(Format, 1);
    writer.WriteResult(Result);
}

QString FormatNested(const QString& Format, TDateTime Value, const TFormatSettings& Settings)
{
    QString result;
    FormatNested(result, Format, Value, Settings);
    return result;
}

} // namespace

void FormatDateTime(QString& Result, const QString& Format, TDateTime Value, const TFormatSettings& Settings)
{
    TDateTimeWriter writer(Value, Settings);
    // An empty pattern is treated as "c", the short date with the time when it is not midnight.
    writer.Write(Format.isEmpty() ? QStringView(u"c") : QStringView(Format));
    // Result is written only after the whole pattern has been walked, so an EConvertError from
    // decoding leaves it unchanged.
    writer.WriteResult(Result);
}

QString FormatDateTime(const QString& Format, TDateTime Value, const TFormatSettings& Settings)
{
    QString result;
    FormatDateTime(result, Format, Value, Settings);
    return result;
}

QString FormatDateTime(const QString& Format, TDateTime Value)
{
    return FormatDateTime(Format, Value, DefaultFormatSettings());
}

void DateToStr(QString& Result, TDateTime Value, const TFormatSettings& Settings)
{
    FormatNested(Result, Settings.ShortDateFormat, Value, Settings);
}

QString DateToStr(TDateTime Value, const TFormatSettings& Settings)
{
    return FormatNested(Settings.ShortDateFormat, Value, Settings);
}

QString DateToStr(TDateTime Value)
{
    return DateToStr(Value, DefaultFormatSettings());
}

QString TimeToStr(TDateTime Value, const TFormatSettings& Settings)
{
    // Uses the long time pattern, the one "c" and "tt" use.
    return FormatNested(Settings.LongTimeFormat, Value, Settings);
}

QString TimeToStr(TDateTime Value)
{
    return TimeToStr(Value, DefaultFormatSettings());
}

QString DateTimeToStr(TDateTime Value, const TFormatSettings& Settings)
{
    // Through "c" a value at midnight gives the date only.
    return FormatDateTime(QStringLiteral("c"), Value, Settings);
}

QString DateTimeToStr(TDateTime Value)
{
    return DateTimeToStr(Value, DefaultFormatSettings());
}

} // namespace kiv
