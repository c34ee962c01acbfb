// Format: printf-like formatting with the runtime's conversion codes.

#include "kiv/platform/rtl/Conversions.h"

#include "kiv/platform/rtl/Exceptions.h"

namespace kiv {

namespace {

// Expands a pattern in one pass: Run copies plain text, reads each specifier as
// %[index:][-][width][.precision]type, and has Convert turn one argument into text that it then
// pads. FNext is the shared cursor into the arguments, moved by values, by '*' and by an explicit
// index, so the order of the reads matters. A wrong argument type, a malformed specifier or a lack
// of arguments ends in EConvertError. The pattern, settings and arguments are referenced, not
// copied, so an instance must not outlive the call that supplied them.
class TFormatter {
public:
    TFormatter(const QString& Pattern, std::initializer_list<TVarRec> Args, const TFormatSettings& Settings)
        : FPattern(Pattern), FArgs(Args), FSettings(Settings)
    {
    }

    QString Run();

private:
    [[noreturn]] void Invalid() const
    {
        throw EConvertError(
            QStringLiteral("Format '%1' invalid or incompatible with argument").arg(FPattern));
    }

    const TVarRec& NextArg()
    {
        if (FNext >= FArgs.size())
            throw EConvertError(QStringLiteral("No argument for format '%1'").arg(FPattern));
        return FArgs.begin()[FNext++];
    }

    /// A number in the pattern, or '*' for one taken from the arguments; -1 when absent.
    int ScanNumber(qsizetype& Pos)
    {
        if (Pos < FPattern.size() && FPattern[Pos] == u'*') {
            ++Pos;
            // Only an argument held as int will do; a qint64 is refused even when its value is
            // small.
            const auto* value = std::get_if<int>(&NextArg().Value());
            if (!value)
                Invalid();
            return *value;
        }
        int number = -1;
        // isDigit() also accepts digits of other scripts, for which subtracting u'0' would give
        // nonsense, hence the ASCII bound.
        while (Pos < FPattern.size() && FPattern[Pos].isDigit() && FPattern[Pos].unicode() < 128) {
            number = std::max(number, 0);
            // Checked before the multiplication, so number can reach 1000009 at most and the int
            // cannot overflow.
            if (number > 100000)
                Invalid();
            number = number * 10 + (FPattern[Pos].unicode() - u'0');
            ++Pos;
        }
        return number;
    }

    QString Convert(QChar Type, int Precision, const TVarRec& Arg);
    // Takes int, qint64 or quint64. For 'u' and 'x' a negative value shows as its bit pattern at
    // its own width: -1 as an int gives FFFFFFFF under 'x', as a qint64 sixteen F's.
    QString Integer(QChar Type, int Precision, const TVarRec::TValue& Value);
    QString Float(TFloatFormat Format, int FloatPrecision, int Digits, const TVarRec::TValue& Value);

    const QString& FPattern;
    std::initializer_list<TVarRec> FArgs;
    const TFormatSettings& FSettings;
    std::size_t FNext = 0;
};

QString TFormatter::Integer(QChar Type, int Precision, const TVarRec::TValue& Value)
{
    QString digits;
    bool negative = false;
    if (const auto* i = std::get_if<int>(&Value)) {
        // Widened before abs, because the magnitude of the lowest int, 2147483648, does not fit an
        // int.
        if (Type == u'd')
            negative = *i < 0, digits = QString::number(std::abs(qint64(*i)));
        else
            digits = QString::number(quint32(*i), Type == u'x' ? 16 : 10);
    } else if (const auto* l = std::get_if<qint64>(&Value)) {
        // The magnitude is taken in unsigned arithmetic, which also holds for the lowest qint64.
        if (Type == u'd')
            negative = *l < 0, digits = QString::number(*l < 0 ? 0 - quint64(*l) : quint64(*l));
        else
            digits = QString::number(quint64(*l), Type == u'x' ? 16 : 10);
    } else if (const auto* u = std::get_if<quint64>(&Value)) {
        digits = QString::number(*u, Type == u'x' ? 16 : 10);
    } else {
        Invalid();
    }
    if (Type == u'x')
        digits = digits.toUpper();
    // Precision is a minimum count of digits, and the sign comes on afterwards: -5 with precision
    // 3 gives "-005". An absent precision is -1 and pads nothing.
    if (Precision > digits.size())
        digits.prepend(QString(Precision - digits.size(), u'0'));
    return negative ? u'-' + digits : digits;
}

QString TFormatter::Float(TFloatFormat Format, int FloatPrecision, int Digits, const TVarRec::TValue& Value)
{
    if (const auto* d = std::get_if<double>(&Value))
        return FloatToStrF(*d, Format, FloatPrecision, Digits, FSettings);
    if (const auto* c = std::get_if<Currency>(&Value)) {
        // Only these two formats take a Currency through a double; the others hand it to
        // CurrToStrF as it is.
        if (Format == ffGeneral || Format == ffExponent)
            return FloatToStrF(c->ToDouble(), Format, FloatPrecision, Digits, FSettings);
        return CurrToStrF(*c, Format, Digits, FSettings);
    }
    Invalid();
}

// The meaning of Precision depends on the type: minimum digits for integers, FloatPrecision for
// 'e' and 'g', decimals for 'f', 'n' and 'm', and maximum length for 's'. A negative value means
// none was given and selects the default.
QString TFormatter::Convert(QChar Type, int Precision, const TVarRec& Arg)
{
    const TVarRec::TValue& value = Arg.Value();
    switch (Type.unicode()) {
    case u'd':
    case u'u':
    case u'x':
        return Integer(Type, Precision, value);
    case u'e':
        return Float(ffExponent, Precision < 0 ? 15 : Precision, 3, value);
    case u'f':
        return Float(ffFixed, 18, Precision < 0 ? 2 : Precision, value);
    case u'g':
        return Float(ffGeneral, Precision < 0 ? 15 : Precision, 3, value);
    case u'n':
        return Float(ffNumber, 18, Precision < 0 ? 2 : Precision, value);
    case u'm':
        return Float(ffCurrency, 18, Precision < 0 ? FSettings.CurrencyDecimals : Precision, value);
    case u's': {
        const auto* text = std::get_if<QString>(&value);
        if (!text)
            Invalid();
        return Precision >= 0 ? text->left(Precision) : *text;
    }
    default:
        Invalid();
    }
}

QString TFormatter::Run()
{
    QString result;
    result.reserve(FPattern.size() + 16);
    for (qsizetype i = 0; i < FPattern.size();) {
        const QChar c = FPattern[i++];
        if (c != u'%') {
            result += c;
            continue;
        }
        if (i < FPattern.size() && FPattern[i] == u'%') {
            result += u'%';
            ++i;
            continue;
        }
        // Whether this number is an argument index or the width is known only once the next
        // character is seen; a ':' makes it an index.
        int number = ScanNumber(i);
        if (i < FPattern.size() && FPattern[i] == u':') {
            if (number < 0)
                Invalid();
            // The cursor stays moved for later specifiers: "%1:s %s" prints arguments 1 and 2,
            // counted from 0.
            FNext = std::size_t(number);
            ++i;
            number = -1;
        }
        const bool left = i < FPattern.size() && FPattern[i] == u'-';
        if (left) {
            ++i;
            number = -1;
        }
        const int width = number >= 0 ? number : ScanNumber(i);
        int precision = -1;
        if (i < FPattern.size() && FPattern[i] == u'.') {
            ++i;
            // A '.' with no number after it counts as precision 0, not as the default.
            precision = std::max(0, ScanNumber(i));
        }
        if (i >= FPattern.size())
            Invalid();
        const QChar type = FPattern[i++].toLower();
        // NextArg comes after the width and precision have been read, so "%*.*f" takes width,
        // precision and value in that order.
        const QString text = Convert(type, precision, NextArg());
        // Width only pads; longer text is kept whole.
        if (width > text.size() && !left)
            result += QString(width - text.size(), u' ');
        result += text;
        if (width > text.size() && left)
            result += QString(width - text.size(), u' ');
    }
    return result;
}

} // namespace

QString Format(const QString& Pattern, std::initializer_list<TVarRec> Args, const TFormatSettings& Settings)
{
    return TFormatter(Pattern, Args, Settings).Run();
}

QString Format(const QString& Pattern, std::initializer_list<TVarRec> Args)
{
    return Format(Pattern, Args, DefaultFormatSettings());
}

} // namespace kiv
