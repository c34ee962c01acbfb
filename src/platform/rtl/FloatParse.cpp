// Parsing of floating-point and currency text.

#include "kiv/platform/rtl/Conversions.h"

#include "kiv/platform/rtl/Exceptions.h"

#include <QVarLengthArray>

#include <charconv>

namespace kiv {

namespace {

// Turns text into a double or a Currency by two routes that share one grammar. Scan splits the
// text into sign, digits and a power of ten; one TextToFloat overload hands these to
// std::from_chars, the other works in whole units of 10^-4 and never passes through a double. Both
// report failure by returning false and write Value only on success, which the Def functions
// depend on. The StrTo functions throw instead, and the overloads without settings use
// DefaultFormatSettings().
__extension__ typedef unsigned __int128 UInt128;

/// The pieces of a number in text: sign, significant digits (leading zeros dropped)
/// and the power of ten of the last digit.
struct TNumberText {
    bool Negative = false;
    QVarLengthArray<char, 40> Digits;
    qint64 Exponent = 0; // value = Digits * 10^Exponent
};

/// Blanks, sign, digits with one optional decimal separator, an optional exponent,
/// blanks; nothing else.
bool Scan(const QString& Text, QChar DecimalSeparator, TNumberText& Number)
{
    const qsizetype size = Text.size();
    qsizetype i = 0;
    while (i < size && Text[i] == u' ')
        ++i;
    if (i < size && (Text[i] == u'+' || Text[i] == u'-'))
        Number.Negative = Text[i++] == u'-';
    bool anyDigit = false;
    bool point = false;
    for (; i < size; ++i) {
        const QChar c = Text[i];
        if (c >= u'0' && c <= u'9') {
            // Set for zeros too, which may leave Digits empty. This lets "0" pass while a lone
            // separator or sign fails; ".5" and "5." both pass.
            anyDigit = true;
            if (point)
                --Number.Exponent;
            // A dropped leading zero after the separator has still lowered Exponent, so "0.05"
            // gives Digits "5" and Exponent -2.
            if (c != u'0' || !Number.Digits.isEmpty())
                Number.Digits.append(char(c.unicode()));
        } else if (c == DecimalSeparator && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return false;
    if (i < size && (Text[i] == u'e' || Text[i] == u'E')) {
        ++i;
        bool negative = false;
        if (i < size && (Text[i] == u'+' || Text[i] == u'-'))
            negative = Text[i++] == u'-';
        const qsizetype first = i;
        qint64 exponent = 0;
        // The cap keeps a long run of exponent digits from overflowing while the loop still
        // consumes them all.
        for (; i < size && Text[i] >= u'0' && Text[i] <= u'9'; ++i)
            exponent = std::min<qint64>(exponent * 10 + (Text[i].unicode() - u'0'), 100000);
        if (i == first)
            return false;
        // Adds to the shift already counted from the fraction: "1.5e3" gives Digits "15" and
        // Exponent -1 + 3 = 2.
        Number.Exponent += negative ? -exponent : exponent;
    }
    while (i < size && Text[i] == u' ')
        ++i;
    // Whatever stopped the loops above, such as a second separator or a stray letter, is still
    // unread here and makes the text invalid.
    return i == size;
}

} // namespace

bool TextToFloat(const QString& Text, double& Value, const TFormatSettings& Settings)
{
    TNumberText number;
    if (!Scan(Text, Settings.DecimalSeparator, number))
        return false;
    // Zero has to leave here: without digits the text built below would start with 'e', which
    // from_chars cannot parse. The sign survives as -0.0.
    if (number.Digits.isEmpty()) {
        Value = number.Negative ? -0.0 : 0.0;
        return true;
    }
    // Magnitude of the leading digit; beyond the double range either way the answer is clear.
    const qint64 magnitude = number.Exponent + number.Digits.size();
    if (magnitude > 310)
        return false;
    double result = 0;
    if (magnitude >= -330) {
        // Rebuilt with no separator, since from_chars knows only '.': "12,5" with a comma
        // separator becomes "125e-1". All digits are passed on, so rounding happens once, in
        // from_chars.
        const QByteArray text = QByteArray(number.Digits.constData(), number.Digits.size()) + 'e'
                                + QByteArray::number(number.Exponent);
        const auto parsed = std::from_chars(text.constData(), text.constData() + text.size(), result);
        // The same error code covers overflow and underflow; the sign of magnitude tells them
        // apart. Too large fails, too small becomes zero.
        if (parsed.ec == std::errc::result_out_of_range && magnitude > 0)
            return false;
        if (parsed.ec == std::errc::result_out_of_range)
            result = 0;
    }
    Value = number.Negative ? -result : result;
    return true;
}

bool TextToFloat(const QString& Text, Currency& Value, const TFormatSettings& Settings)
{
    TNumberText number;
    if (!Scan(Text, Settings.DecimalSeparator, number))
        return false;
    // Units of 10^-4: the digits shifted by Exponent + 4, rounded half to even.
    const qsizetype count = number.Digits.size();
    const qint64 keep = count + number.Exponent + 4; // digits left of the unit point
    // Digits never starts with a zero, so 20 digits mean at least 10^19 units, above the 9.2 *
    // 10^18 or so that a qint64 holds.
    if (keep > 19)
        return false;
    UInt128 units = 0;
    for (qint64 i = 0; i < keep; ++i)
        units = units * 10 + unsigned(i < count ? number.Digits[i] - '0' : 0);
    // Rounds on the first dropped digit. "1.23456" has keep = 6 - 5 + 4 = 5, so 12345 units and a
    // dropped '6' give 12346. "0.00015" is a tie on odd 1 and gives 2; "0.00005" is a tie on even
    // 0 and stays 0. With a negative keep the value is below a tenth of a unit and units stays 0.
    if (keep >= 0 && keep < count) {
        const char first = number.Digits[keep];
        bool rest = false;
        for (qsizetype i = keep + 1; i < count; ++i)
            rest = rest || number.Digits[i] != '0';
        if (first > '5' || (first == '5' && (rest || units % 2 != 0)))
            ++units;
    }
    // The negative side reaches one unit further, to -2^63.
    const UInt128 limit = number.Negative ? UInt128(INT64_MAX) + 1 : INT64_MAX;
    if (units > limit)
        return false;
    // Negated as unsigned because 2^63 has no positive qint64 counterpart to negate.
    const qint64 raw = number.Negative ? qint64(0 - quint64(units)) : qint64(units);
    Value = Currency::FromRaw(raw);
    return true;
}

double StrToFloat(const QString& Text, const TFormatSettings& Settings)
{
    double value = 0;
    if (!TextToFloat(Text, value, Settings))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(Text));
    return value;
}

double StrToFloat(const QString& Text)
{
    return StrToFloat(Text, DefaultFormatSettings());
}

double StrToFloatDef(const QString& Text, double Default, const TFormatSettings& Settings)
{
    TextToFloat(Text, Default, Settings); // leaves Default as it is on failure
    return Default;
}

double StrToFloatDef(const QString& Text, double Default)
{
    return StrToFloatDef(Text, Default, DefaultFormatSettings());
}

bool TryStrToFloat(const QString& Text, double& Value, const TFormatSettings& Settings)
{
    return TextToFloat(Text, Value, Settings);
}

bool TryStrToFloat(const QString& Text, double& Value)
{
    return TextToFloat(Text, Value, DefaultFormatSettings());
}

Currency StrToCurr(const QString& Text, const TFormatSettings& Settings)
{
    Currency value;
    if (TextToFloat(Text, value, Settings))
        return value;
    // Parsing again as a double separates well-formed text that is too large for Currency from
    // text that is no number, so each gets its own exception.
    double probe = 0;
    if (TextToFloat(Text, probe, Settings))
        throw ERangeError(QStringLiteral("'%1' is beyond the range of a currency value").arg(Text));
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(Text));
}

Currency StrToCurr(const QString& Text)
{
    return StrToCurr(Text, DefaultFormatSettings());
}

Currency StrToCurrDef(const QString& Text, Currency Default, const TFormatSettings& Settings)
{
    TextToFloat(Text, Default, Settings); // leaves Default as it is on failure
    return Default;
}

Currency StrToCurrDef(const QString& Text, Currency Default)
{
    return StrToCurrDef(Text, Default, DefaultFormatSettings());
}

bool TryStrToCurr(const QString& Text, Currency& Value, const TFormatSettings& Settings)
{
    return TextToFloat(Text, Value, Settings);
}

bool TryStrToCurr(const QString& Text, Currency& Value)
{
    return TextToFloat(Text, Value, DefaultFormatSettings());
}

} // namespace kiv
