// StrToDate, StrToTime, StrToDateTime and their Try and Def forms.

#include "kiv/platform/rtl/Conversions.h"

#include "kiv/platform/rtl/Exceptions.h"

#include <cmath>

namespace kiv {

namespace {

// ScanDate maps the numbers it reads through this order, so "3/4/2024" is 4 March under doMDY and
// 3 April under doDMY.
enum TDateOrder { doMDY, doDMY, doYMD };

/// The order of the date fields: the first of d, m or y in the short date format.
TDateOrder DateOrderOf(const QString& ShortDateFormat)
{
    for (const QChar c : ShortDateFormat) {
        switch (c.toUpper().unicode()) {
        case u'Y':
            return doYMD;
        case u'M':
            return doMDY;
        case u'D':
            return doDMY;
        default:
            break;
        }
    }
    // A format with none of the three letters, the empty one included, counts as month first.
    return doMDY;
}

/// A cursor over the text with the runtime's scanning steps; each skips blanks first.
class TScanner {
public:
    // The scanner keeps a reference to Text, not a copy, so the string must outlive it.
    explicit TScanner(const QString& Text) : FText(Text) {}

    // Does not skip blanks itself: ScanDate and ScanTime skip them just before they encode their
    // result, which is how trailing blanks are accepted.
    bool AtEnd() const { return FPos >= FText.size(); }
    qsizetype Pos() const { return FPos; }
    void SetPos(qsizetype Pos) { FPos = Pos; }

    void Blanks()
    {
        // Only the plain space counts as a blank; a tab stops the scan.
        while (FPos < FText.size() && FText[FPos] == u' ')
            ++FPos;
    }

    /// Up to four digits (the value stays below 10000); Length tells how many.
    bool Number(int& Value, int& Length)
    {
        Blanks();
        Value = 0;
        Length = 0;
        // The test on Value ends the number after its fourth significant digit: "20245" gives 2024
        // and leaves the 5 in the text. Leading zeros add to Length but not to Value, so "0024"
        // gives 24 with Length 4.
        while (FPos < FText.size() && FText[FPos] >= u'0' && FText[FPos] <= u'9' && Value < 1000) {
            Value = Value * 10 + (FText[FPos].unicode() - u'0');
            ++Length;
            ++FPos;
        }
        return Length > 0;
    }

    bool Char(QChar C)
    {
        Blanks();
        if (FPos < FText.size() && FText[FPos] == C) {
            ++FPos;
            return true;
        }
        return false;
    }

    // An empty Word never matches, so an unset AM or PM string falls through to the literal forms
    // in ScanAmPm.
    bool Word(const QString& Word)
    {
        Blanks();
        if (Word.isEmpty()
            || QStringView(FText).mid(FPos, Word.size()).compare(Word, Qt::CaseInsensitive) != 0)
            return false;
        FPos += Word.size();
        return true;
    }

private:
    const QString& FText;
    qsizetype FPos = 0;
};

// The clock is read at each call, so a date without a year, or with a two-digit one, can give
// another result in another year.
int CurrentYear()
{
    int year = 0, month = 0, day = 0;
    DecodeDate(Date(), year, month, day);
    return year;
}

// Reads two or three numbers, maps them to fields by the date order and leaves the range check to
// TryEncodeDate. The cursor ends up behind the date and its blanks, so TryStrToDateTime can go on
// with the time from there.
bool ScanDate(TScanner& Scan, TDateTime& Value, const TFormatSettings& S)
{
    int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
    if (!Scan.Number(n1, l1) || !Scan.Char(S.DateSeparator) || !Scan.Number(n2, l2))
        return false;
    const TDateOrder order = DateOrderOf(S.ShortDateFormat);
    int year = 0, month = 0, day = 0;
    // A second separator demands a third number, so "3/4/" fails, while "3/4" takes the current
    // year.
    if (Scan.Char(S.DateSeparator)) {
        if (!Scan.Number(n3, l3))
            return false;
        int yearLength = l3;
        switch (order) {
        case doMDY:
            year = n3, month = n1, day = n2;
            break;
        case doDMY:
            year = n3, month = n2, day = n1;
            break;
        case doYMD:
            year = n1, month = n2, day = n3, yearLength = l1;
            break;
        }
        // The number of digits typed decides, not the value: "05" gets a century, "0005" stays the
        // year 5.
        if (yearLength <= 2) {
            // The century that puts the year at most the window before the current year.
            const int window = S.TwoDigitYearCenturyWindow;
            // With a window of 50 in 2024, base is 1974: "80" becomes 1980 and stays, while "30"
            // becomes 1930, lies before base and moves on to 2030. With a window of 0 the year
            // simply takes the current century.
            const int base = CurrentYear() - window;
            year += base / 100 * 100;
            if (window > 0 && year < base)
                year += 100;
        }
    } else {
        // Without a year, doYMD reads month and day just as doMDY does.
        year = CurrentYear();
        if (order == doDMY)
            day = n1, month = n2;
        else
            month = n1, day = n2;
    }
    Scan.Blanks();
    return TryEncodeDate(year, month, day, Value);
}

// Leaves BaseHour alone when no marker is found, so the -1 set by ScanTime goes on meaning a
// 24-hour time.
bool ScanAmPm(TScanner& Scan, const TFormatSettings& S, int& BaseHour)
{
    if (Scan.Word(S.TimeAMString) || Scan.Word(QStringLiteral("AM")))
        BaseHour = 0;
    else if (Scan.Word(S.TimePMString) || Scan.Word(QStringLiteral("PM")))
        BaseHour = 12;
    else
        return false;
    return true;
}

bool ScanTime(TScanner& Scan, TDateTime& Value, const TFormatSettings& S)
{
    int baseHour = -1;
    // The marker may stand before the hour or after the time; the second look is made only when
    // this one finds nothing.
    ScanAmPm(Scan, S, baseHour);
    int hour = 0, min = 0, sec = 0, msec = 0, length = 0;
    if (!Scan.Number(hour, length))
        return false;
    // Minutes, seconds and milliseconds may be left off from the right, so "7" alone is seven
    // o'clock, but a separator must be followed by its number.
    if (Scan.Char(S.TimeSeparator)) {
        if (!Scan.Number(min, length))
            return false;
        if (Scan.Char(S.TimeSeparator)) {
            if (!Scan.Number(sec, length))
                return false;
            // These digits count as whole milliseconds: "250" gives 250 and "5" gives 5.
            if (Scan.Char(S.DecimalSeparator) && !Scan.Number(msec, length))
                return false;
        }
    }
    if (baseHour < 0)
        ScanAmPm(Scan, S, baseHour);
    // With a marker the hour has to be 1 to 12: "1 PM" gives 1 % 12 + 12 = 13, and "13 PM" is
    // refused.
    if (baseHour >= 0) {
        if (hour == 0 || hour > 12)
            return false;
        hour = hour % 12 + baseHour; // 12 AM is midnight, 12 PM noon
    }
    Scan.Blanks();
    return TryEncodeTime(hour, min, sec, msec, Value);
}

// Both values go into one arg call, so a "%2" inside Text is shown as it stands and not replaced.
[[noreturn]] void Invalid(const char* What, const QString& Text)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(Text, QLatin1String(What)));
}

} // namespace

bool TryStrToDate(const QString& Text, TDateTime& Value, const TFormatSettings& Settings)
{
    TScanner scan(Text);
    TDateTime value = 0;
    if (!ScanDate(scan, value, Settings) || !scan.AtEnd())
        return false;
    // Written only once the whole text has been used up, so a failed call leaves the caller's
    // variable as it was.
    Value = value;
    return true;
}

bool TryStrToTime(const QString& Text, TDateTime& Value, const TFormatSettings& Settings)
{
    TScanner scan(Text);
    TDateTime value = 0;
    if (!ScanTime(scan, value, Settings) || !scan.AtEnd())
        return false;
    Value = value;
    return true;
}

bool TryStrToDateTime(const QString& Text, TDateTime& Value, const TFormatSettings& Settings)
{
    TScanner scan(Text);
    TDateTime date = 0;
    TDateTime time = 0;
    // Without a date at the start, the whole text is tried again as a time from its first
    // character, with a new scanner.
    if (!ScanDate(scan, date, Settings))
        return TryStrToTime(Text, Value, Settings);
    // A date alone is enough and leaves time at 0; whatever follows it has to be a complete time.
    if (!scan.AtEnd() && (!ScanTime(scan, time, Settings) || !scan.AtEnd()))
        return false;
    Value = ComposeDateTime(date, time);
    return true;
}

TDateTime StrToDate(const QString& Text, const TFormatSettings& Settings)
{
    TDateTime value = 0;
    if (!TryStrToDate(Text, value, Settings))
        Invalid("date", Text);
    return value;
}

TDateTime StrToTime(const QString& Text, const TFormatSettings& Settings)
{
    TDateTime value = 0;
    if (!TryStrToTime(Text, value, Settings))
        Invalid("time", Text);
    return value;
}

TDateTime StrToDateTime(const QString& Text, const TFormatSettings& Settings)
{
    TDateTime value = 0;
    if (!TryStrToDateTime(Text, value, Settings))
        Invalid("date and time", Text);
    return value;
}

TDateTime StrToDateDef(const QString& Text, TDateTime Default, const TFormatSettings& Settings)
{
    TDateTime value = 0;
    return TryStrToDate(Text, value, Settings) ? value : Default;
}

TDateTime StrToTimeDef(const QString& Text, TDateTime Default, const TFormatSettings& Settings)
{
    TDateTime value = 0;
    return TryStrToTime(Text, value, Settings) ? value : Default;
}

TDateTime StrToDateTimeDef(const QString& Text, TDateTime Default, const TFormatSettings& Settings)
{
    TDateTime value = 0;
    return TryStrToDateTime(Text, value, Settings) ? value : Default;
}

// The forms on the process default settings.

TDateTime StrToDate(const QString& Text)
{
    return StrToDate(Text, DefaultFormatSettings());
}
TDateTime StrToTime(const QString& Text)
{
    return StrToTime(Text, DefaultFormatSettings());
}
TDateTime StrToDateTime(const QString& Text)
{
    return StrToDateTime(Text, DefaultFormatSettings());
}

TDateTime StrToDateDef(const QString& Text, TDateTime Default)
{
    return StrToDateDef(Text, Default, DefaultFormatSettings());
}

TDateTime StrToTimeDef(const QString& Text, TDateTime Default)
{
    return StrToTimeDef(Text, Default, DefaultFormatSettings());
}

TDateTime StrToDateTimeDef(const QString& Text, TDateTime Default)
{
    return StrToDateTimeDef(Text, Default, DefaultFormatSettings());
}

bool TryStrToDate(const QString& Text, TDateTime& Value)
{
    return TryStrToDate(Text, Value, DefaultFormatSettings());
}
bool TryStrToTime(const QString& Text, TDateTime& Value)
{
    return TryStrToTime(Text, Value, DefaultFormatSettings());
}

bool TryStrToDateTime(const QString& Text, TDateTime& Value)
{
    return TryStrToDateTime(Text, Value, DefaultFormatSettings());
}

} // namespace kiv
