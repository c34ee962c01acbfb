/*
 * Turns Qt's locale data into formatting settings and keeps the process default. FromLocale reads
 * separators and names directly, rewrites the date and time patterns, and finds the currency
 * placement by formatting sample amounts and looking up their shape. The default is one object
 * that is created on first access; DefaultFormatSettings returns a reference to it and
 * SetDefaultFormatSettings assigns to it, so references taken earlier see the new values.
 */
#include "platform/rtl/FormatSettings.h"

#include <QLocale>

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
/// dropped, and DateSeparator (when given) written as '/'. Quoted text stays.
QString TranslateQtPattern(const QString& Pattern, QChar DateSeparator)
{
    QString result;
    result.reserve(Pattern.size() + 4);
    // One pass maps each character once, so the 'm' made from 'M' is not turned into 'n' again:
    // "d.M.yy H:mm" with '.' as separator becomes "d/m/yy h:nn".
    for (qsizetype i = 0; i < Pattern.size(); ++i) {
        const QChar c = Pattern[i];
        if (c == u'\'') {
            const qsizetype end = Pattern.indexOf(u'\'', i + 1);
            // A quote that is never closed runs to the end of the pattern.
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
            // Skips the second letter of "AP" or "ap", which the replacement already covers.
            if (i + 1 < Pattern.size() && Pattern[i + 1].toLower() == u'p')
                ++i;
        } else if (c == u't') {
            // The blanks before the zone go with it: "H:mm:ss t" becomes "h:nn:ss".
            while (result.endsWith(u' '))
                result.chop(1);
        } else if (!DateSeparator.isNull() && c == DateSeparator) {
            result += u'/';
        } else {
            result += c;
        }
    }
    return result.trimmed();
}

/// The first character of a short date pattern that is neither a letter nor quoted.
QChar DateSeparatorOf(const QString& Pattern)
{
    for (const QChar c : Pattern)
        if (!c.isLetter() && c != u'\'' && c != u' ')
            return c;
    return u'/';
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
    // Keeps list items apart from decimals: with a decimal comma a list reads "1,5;2,5".
    s.ListSeparator = s.DecimalSeparator == u',' ? u';' : u',';

    const QString shortDate = Locale.dateFormat(QLocale::ShortFormat);
    // Must be set before the next line, which writes this character as '/'.
    s.DateSeparator = DateSeparatorOf(shortDate);
    s.ShortDateFormat = TranslateQtPattern(shortDate, s.DateSeparator);
    s.LongDateFormat = TranslateQtPattern(Locale.dateFormat(QLocale::LongFormat), QChar());
    s.ShortTimeFormat = TranslateQtPattern(Locale.timeFormat(QLocale::ShortFormat), QChar());
    s.LongTimeFormat = TranslateQtPattern(Locale.timeFormat(QLocale::LongFormat), QChar());
    const QString timePattern = Locale.timeFormat(QLocale::ShortFormat);
    // The first character that is neither letter nor blank is taken; if there is none, the ':' of
    // the default stays.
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
    // A shape missing from the table falls back to 0, "$1", and for negative amounts to 1, "-$1".
    s.CurrencyFormat = IndexOf(CurrencyShape(Locale, 1), {u"$1", u"1$", u"$ 1", u"1 $"}, 0);
    s.NegCurrFormat = IndexOf(CurrencyShape(Locale, -1),
                              {u"($1)", u"-$1", u"$-1", u"$1-", u"(1$)", u"-1$", u"1-$", u"1$-", u"-1 $",
                               u"-$ 1", u"1 $-", u"$ 1-", u"$ -1", u"1- $", u"($ 1)", u"(1 $)"},
                              1);
    const QString sample = Locale.toCurrencyString(1.5, QStringLiteral(""));
    const qsizetype point = sample.indexOf(s.DecimalSeparator);
    int decimals = 0;
    // Counts the digits right after the decimal separator: "1.50" gives 2. Without a separator the
    // loop does not run and the count is 0.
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
