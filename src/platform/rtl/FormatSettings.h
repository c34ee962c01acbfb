#pragma once

#include <QChar>
#include <QString>

#include <array>

class QLocale;

namespace kiv {

/// The locale data every formatting and parsing routine reads. Month names are
/// indexed from 0 = January, day names from 0 = Sunday. A default-constructed value
/// holds the culture-neutral settings (see Invariant()).
struct TFormatSettings {
    QChar DecimalSeparator = u'.';
    /// A null QChar means no grouping.
    QChar ThousandSeparator = u',';
    QChar DateSeparator = u'/';
    QChar TimeSeparator = u':';
    QChar ListSeparator = u',';

    QString CurrencyString = QStringLiteral("\u00a4");
    /// Placement of CurrencyString around a positive amount: 0 = "$1", 1 = "1$",
    /// 2 = "$ 1", 3 = "1 $".
    int CurrencyFormat = 0;
    /// Placement for a negative amount, 0..15: 0 = "($1)", 1 = "-$1", 2 = "$-1",
    /// 3 = "$1-", 4 = "(1$)", 5 = "-1$", 6 = "1-$", 7 = "1$-", 8 = "-1 $", 9 = "-$ 1",
    /// 10 = "1 $-", 11 = "$ 1-", 12 = "$ -1", 13 = "1- $", 14 = "($ 1)", 15 = "(1 $)".
    int NegCurrFormat = 0;
    int CurrencyDecimals = 2;

    QString ShortDateFormat = QStringLiteral("MM/dd/yyyy");
    QString LongDateFormat = QStringLiteral("dddd, MMMM dd, yyyy");
    QString ShortTimeFormat = QStringLiteral("HH:mm");
    QString LongTimeFormat = QStringLiteral("HH:mm:ss");
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");

    std::array<QString, 12> ShortMonthNames{
        QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
        QStringLiteral("May"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
        QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    std::array<QString, 12> LongMonthNames{
        QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
        QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
        QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
        QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
    std::array<QString, 7> ShortDayNames{QStringLiteral("Sun"), QStringLiteral("Mon"), QStringLiteral("Tue"),
                                         QStringLiteral("Wed"), QStringLiteral("Thu"), QStringLiteral("Fri"),
                                         QStringLiteral("Sat")};
    std::array<QString, 7> LongDayNames{QStringLiteral("Sunday"),   QStringLiteral("Monday"),
                                        QStringLiteral("Tuesday"),  QStringLiteral("Wednesday"),
                                        QStringLiteral("Thursday"), QStringLiteral("Friday"),
                                        QStringLiteral("Saturday")};

    /// A two-digit year is placed in the century that puts it no more than this many
    /// years before the current year; 0 places it in the current century.
    int TwoDigitYearCenturyWindow = 50;

    /// Culture-neutral settings: '.' decimals, ',' thousands, MM/dd/yyyy, HH:mm:ss,
    /// English names. Data files written and read by the library use these.
    static TFormatSettings Invariant();
    /// The settings of a Qt locale, its date and time patterns translated.
    static TFormatSettings FromLocale(const QLocale& Locale);
};

/// The process default, filled from the system locale on first use.
const TFormatSettings& DefaultFormatSettings();
/// Replaces the process default (for a program's locale option). Call it before
/// formatting starts; the routines read the default without locking.
void SetDefaultFormatSettings(const TFormatSettings& Settings);

} // namespace kiv
