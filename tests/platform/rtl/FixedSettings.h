/*
 * Supplies two fixed sets of format settings so that the expected texts in the tests do not depend
 * on the locale of the machine. Each function fills a fresh TFormatSettings and returns it by
 * value, so a test can change its copy without affecting others. The two sets differ in
 * separators, currency layout and names, which exposes code that ignores its settings.
 */
#pragma once

#include "kiv/platform/rtl/FormatSettings.h"

namespace kiv::test {

/// English settings: '.' decimals, ',' thousands, dd/mm/yyyy, "$1" and "($1)".
inline TFormatSettings EnglishSettings()
{
    // Separators, month and day names and the AM/PM texts are not set here and stay at the
    // defaults of TFormatSettings; the English expectations rely on them.
    TFormatSettings s;
    s.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    s.LongDateFormat = QStringLiteral("dddd, d mmmm yyyy");
    s.ShortTimeFormat = QStringLiteral("hh:nn");
    s.LongTimeFormat = QStringLiteral("hh:nn:ss");
    s.CurrencyString = QStringLiteral("$");
    s.CurrencyFormat = 0;
    s.NegCurrFormat = 0;
    s.CurrencyDecimals = 2;
    return s;
}

/// German settings: ',' decimals, '.' thousands, dd.mm.yyyy, "1 €" and "-1 €", German
/// names and no AM/PM texts of its own.
inline TFormatSettings GermanSettings()
{
    TFormatSettings s;
    s.DecimalSeparator = u',';
    s.ThousandSeparator = u'.';
    s.DateSeparator = u'.';
    s.ListSeparator = u';';
    // The slashes are placeholders for DateSeparator, so this pattern writes dots.
    s.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    s.LongDateFormat = QStringLiteral("dddd, d. mmmm yyyy");
    s.ShortTimeFormat = QStringLiteral("hh:nn");
    s.LongTimeFormat = QStringLiteral("hh:nn:ss");
    s.CurrencyString = QStringLiteral("\u20ac");
    s.CurrencyFormat = 3;
    s.NegCurrFormat = 8;
    s.CurrencyDecimals = 2;
    // With both texts empty, the ampm token writes nothing.
    s.TimeAMString.clear();
    s.TimePMString.clear();
    s.ShortMonthNames = {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("M\u00e4r"),
                         QStringLiteral("Apr"), QStringLiteral("Mai"), QStringLiteral("Jun"),
                         QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                         QStringLiteral("Okt"), QStringLiteral("Nov"), QStringLiteral("Dez")};
    s.LongMonthNames = {QStringLiteral("Januar"),  QStringLiteral("Februar"),  QStringLiteral("M\u00e4rz"),
                        QStringLiteral("April"),   QStringLiteral("Mai"),      QStringLiteral("Juni"),
                        QStringLiteral("Juli"),    QStringLiteral("August"),   QStringLiteral("September"),
                        QStringLiteral("Oktober"), QStringLiteral("November"), QStringLiteral("Dezember")};
    // Day names start at Sunday, matching DayOfWeek, where Sunday is 1.
    s.ShortDayNames = {QStringLiteral("So"), QStringLiteral("Mo"), QStringLiteral("Di"), QStringLiteral("Mi"),
                       QStringLiteral("Do"), QStringLiteral("Fr"), QStringLiteral("Sa")};
    s.LongDayNames = {QStringLiteral("Sonntag"),  QStringLiteral("Montag"),     QStringLiteral("Dienstag"),
                      QStringLiteral("Mittwoch"), QStringLiteral("Donnerstag"), QStringLiteral("Freitag"),
                      QStringLiteral("Samstag")};
    return s;
}

} // namespace kiv::test
