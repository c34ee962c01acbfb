#include "kiv/platform/rtl/FormatSettings.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>

namespace kiv {

namespace {

// A separator is a single QChar, so only the first unit of a longer text is kept. Empty text gives
// the null character.
QChar FirstChar(const QString& Text)
{
    return Text.isEmpty() ? QChar() : Text.front();
}

/// Translates a Qt date/time pattern into the pattern language of FormatDateTime:
/// M -> m (month), m -> n (minute), H -> h, AP/ap/A/a -> AMPM/ampm, the time zone
/// dropped. Quoted text stays.
QString TranslateQtPattern(const QString& Pattern)
{
    QString result;
    result.reserve(Pattern.size() + 4);
    for (qsizetype i = 0; i < Pattern.size(); ++i) {
        const QChar c = Pattern[i];
        if (c == u'\'') {
            const qsizetype end = Pattern.indexOf(u'\'', i + 1);
            const qsizetype stop = end < 0 ? Pattern.size() - 1 : end;
            result += Pattern.mid(i, stop - i + 1);
            i = stop;
        } else if (c == u'M') {
            result += u'm';
        } else if (c == u'm') {
            result += u'n';
        } else if (c == u'H') {
            result += u'h';
        } else if (c == u'A' || c == u'a') {
            result += c == u'A' ? QStringLiteral("AMPM") : QStringLiteral("ampm");
            if (i + 1 < Pattern.size() && Pattern[i + 1].toLower() == u'p')
                ++i;
        } else if (c == u't') {
            while (result.endsWith(u' '))
                result.chop(1);
        } else {
            result += c;
        }
    }
    return result.trimmed();
}

/// The first character of a short date pattern that is neither a letter nor quoted,
/// a blank or an invisible mark (the bidirectional marks of right-to-left locales).
QChar DateSeparatorOf(const QString& Pattern)
{
    for (const QChar c : Pattern)
        if (!c.isLetter() && c != u'\'' && !c.isSpace() && c.category() != QChar::Other_Format)
            return c;
    return u'/';
}

/// The short date of a Qt pattern in the pattern language of FormatDateTime, in a
/// form that StrToDate reads back: the day, month and year fields in the pattern's
/// order, joined by '/' (written as DateSeparator), with four-digit years and numeric
/// months; literal text and weekday names are dropped. Locale patterns carry
/// two-digit years (a date of 1950 would read back as 2050), spelt months (C: "d MMM
/// yyyy") or trailing text ("d.MM.yy 'г'."), none of which StrToDate can take.
QString NumericShortDate(const QString& Pattern)
{
    QString Day, Month, Year;
    QString Order;
    for (qsizetype i = 0; i < Pattern.size();) {
        const QChar c = Pattern[i];
        if (c == u'\'') {
            const qsizetype end = Pattern.indexOf(u'\'', i + 1);
            i = end < 0 ? Pattern.size() : end + 1;
            continue;
        }
        qsizetype run = 1;
        while (i + run < Pattern.size() && Pattern[i + run] == c)
            ++run;
        i += run;
        if (c == u'd' && run <= 2 && Day.isEmpty()) {
            Day = QString(run, u'd');
            Order += u'd';
        } else if (c == u'M' && Month.isEmpty()) {
            Month = QString(std::min<qsizetype>(run, 3), u'm'); // a spelt month is settled below
            Order += u'm';
        } else if (c == u'y' && Year.isEmpty()) {
            Year = QStringLiteral("yyyy");
            Order += u'y';
        }
    }
    if (Day.isEmpty())
        Day = QStringLiteral("d");
    if (Month.isEmpty() || Month.size() > 2)
        Month = QString(Day.size(), u'm');
    for (const QChar Field : {u'd', u'm', u'y'})
        if (!Order.contains(Field))
            Order += Field;
    QStringList Fields;
    for (const QChar Field : Order)
        Fields << (Field == u'd' ? Day : Field == u'm' ? Month : Year);
    return Fields.join(u'/');
}

/// A locale's currency text reduced to the placement tokens "$", "1", "-", "(", ")" and
/// " ", for matching against the placement tables.
QString CurrencyShape(const QLocale& Locale, double Amount)
{
    const QString symbol = Locale.currencySymbol(QLocale::CurrencySymbol);
    QString text = Locale.toCurrencyString(Amount, symbol, 0);
    // Replaced before the scan, because the scan drops letters and a symbol such as "kr" would
    // vanish.
    if (!symbol.isEmpty())
        text.replace(symbol, QStringLiteral("$"));
    QString shape;
    for (const QChar c : text) {
        if (c.isDigit()) {
            // A run of digits counts as one "1". Characters without a branch here, such as other
            // punctuation, are dropped.
            if (!shape.endsWith(u'1'))
                shape += u'1';
        } else if (c == u'$' || c == u'(' || c == u')') {
            shape += c;
        } else if (c.isSpace()) {
            shape += u' ';
        } else if (c == u'-' || c == QChar(0x2212) || Locale.negativeSign().contains(c)) {
            shape += u'-';
        }
    }
    return shape;
}

// The position in the list is the result, so the lists must keep the numbering documented for
// CurrencyFormat and NegCurrFormat: "-1 $" is found at 8.
int IndexOf(const QString& Shape, std::initializer_list<const char16_t*> Shapes, int Fallback)
{
    int index = 0;
    for (const char16_t* candidate : Shapes) {
        if (Shape == QStringView(candidate))
            return index;
        ++index;
    }
    return Fallback;
}

TFormatSettings& DefaultSlot()
{
    // A local static is built on the first call, so the initialisation order of source files does
    // not matter.
    static TFormatSettings settings = TFormatSettings::FromLocale(QLocale::system());
    return settings;
}

} // namespace

TFormatSettings TFormatSettings::Invariant()
{
    return TFormatSettings();
}

TFormatSettings TFormatSettings::FromLocale(const QLocale& Locale)
{
    TFormatSettings s;
    s.DecimalSeparator = FirstChar(Locale.decimalPoint());
    s.ThousandSeparator = FirstChar(Locale.groupSeparator());
    s.ListSeparator = s.DecimalSeparator == u',' ? u';' : u',';

    const QString shortDate = Locale.dateFormat(QLocale::ShortFormat);
    s.DateSeparator = DateSeparatorOf(shortDate);
    s.ShortDateFormat = NumericShortDate(shortDate);
    s.LongDateFormat = TranslateQtPattern(Locale.dateFormat(QLocale::LongFormat));
    s.ShortTimeFormat = TranslateQtPattern(Locale.timeFormat(QLocale::ShortFormat));
    s.LongTimeFormat = TranslateQtPattern(Locale.timeFormat(QLocale::LongFormat));
    const QString timePattern = Locale.timeFormat(QLocale::ShortFormat);
    for (const QChar c : timePattern)
        if (!c.isLetter() && c != u' ') {
            s.TimeSeparator = c;
            break;
        }
    s.TimeAMString = Locale.amText();
    s.TimePMString = Locale.pmText();

    for (int month = 1; month <= 12; ++month) {
        s.ShortMonthNames[month - 1] = Locale.monthName(month, QLocale::ShortFormat);
        s.LongMonthNames[month - 1] = Locale.monthName(month, QLocale::LongFormat);
    }
    for (int day = 0; day < 7; ++day) {
        const int qtDay = day == 0 ? 7 : day; // Qt counts from Monday = 1 to Sunday = 7
        s.ShortDayNames[day] = Locale.dayName(qtDay, QLocale::ShortFormat);
        s.LongDayNames[day] = Locale.dayName(qtDay, QLocale::LongFormat);
    }

    s.CurrencyString = Locale.currencySymbol(QLocale::CurrencySymbol);
    s.CurrencyFormat = IndexOf(CurrencyShape(Locale, 1), {u"$1", u"1$", u"$ 1", u"1 $"}, 0);
    s.NegCurrFormat = IndexOf(CurrencyShape(Locale, -1),
                              {u"($1)", u"-$1", u"$-1", u"$1-", u"(1$)", u"-1$", u"1-$", u"1$-", u"-1 $",
                               u"-$ 1", u"1 $-", u"$ 1-", u"$ -1", u"1- $", u"($ 1)", u"(1 $)"},
                              1);
    const QString sample = Locale.toCurrencyString(1.5, QStringLiteral(""));
    const qsizetype point = sample.indexOf(s.DecimalSeparator);
    int decimals = 0;
    for (qsizetype i = point + 1; point >= 0 && i < sample.size() && sample[i].isDigit(); ++i)
        ++decimals;
    s.CurrencyDecimals = decimals;
    return s;
}

const TFormatSettings& DefaultFormatSettings()
{
    return DefaultSlot();
}

void SetDefaultFormatSettings(const TFormatSettings& Settings)
{
    // If this is the first access, the slot is still filled from the system locale before it is
    // overwritten.
    DefaultSlot() = Settings;
}

} // namespace kiv
