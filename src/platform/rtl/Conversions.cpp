/*
 * Converts integers and booleans to text and back, and compares, trims, cuts and quotes text. The
 * integer parsers share ParseInteger, which builds an unsigned magnitude and checks the range
 * before it takes in a digit; around it the Try forms answer false, the plain forms throw and the
 * Def forms keep the default. Case conversion and text comparison share the same ASCII folding, so
 * neither depends on the locale.
 */
#include "kiv/platform/rtl/Conversions.h"

#include "kiv/platform/rtl/Exceptions.h"

#include <algorithm>
#include <limits>

namespace kiv {

namespace {

[[noreturn]] void InvalidInteger(const QString& Text)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(Text));
}

/// Parses an integer as the runtime's Val does; Limit is the largest magnitude of a
/// positive decimal value. Hexadecimal digits fill the whole unsigned width (Bits).
bool ParseInteger(const QString& Text, quint64 Limit, int Bits, qint64& Value)
{
    const qsizetype size = Text.size();
    qsizetype i = 0;
    while (i < size && Text[i] == u' ')
        ++i;
    bool negative = false;
    // The sign comes before any hexadecimal prefix: "-$10" gives -16.
    if (i < size && (Text[i] == u'-' || Text[i] == u'+'))
        negative = Text[i++] == u'-';
    bool hex = false;
    if (i < size && (Text[i] == u'$' || Text[i] == u'x' || Text[i] == u'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < size && Text[i] == u'0' && (Text[i + 1] == u'x' || Text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    // Nothing follows the blanks, sign or prefix, so "", "-" and "$" are rejected.
    if (i == size)
        return false;
    // Shifting a 64-bit value by 64 is undefined, so the full width gets its mask by inversion.
    const quint64 maxHex = Bits == 64 ? ~quint64(0) : (quint64(1) << Bits) - 1;
    quint64 magnitude = 0;
    for (; i < size; ++i) {
        const char16_t c = Text[i].unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        // Trailing blanks end up here too: "12 " is not an integer.
        if (digit < 0)
            return false;
        const quint64 base = hex ? 16 : 10;
        // A negative decimal reaches one further than a positive one: for int the limit 2147483647
        // becomes 2147483648, which lets "-2147483648" through.
        const quint64 max = hex ? maxHex : Limit + (negative ? 1 : 0);
        // Tests magnitude * base + digit against max without computing it, as the product could
        // overflow. With max 2147483647 and magnitude 214748364, digit 7 gives 2147483640 / 10 =
        // 214748364 and passes; digit 8 gives 214748363 and fails.
        if (magnitude > (max - quint64(digit)) / base)
            return false;
        magnitude = magnitude * base + quint64(digit);
    }
    if (hex && Bits == 32)
        Value = qint32(quint32(magnitude)); // $FFFFFFFF is -1
    else
        Value = qint64(magnitude);
    // Negated as unsigned, because the smallest 64-bit value has no positive counterpart and
    // negating it as signed would overflow.
    if (negative)
        Value = qint64(0 - quint64(Value));
    return true;
}

/// Parses into Value, which keeps its old value when Text is no integer of T's range.
template <typename T>
bool TryParseInteger(const QString& Text, T& Value)
{
    qint64 value = 0;
    // The limit and width come from T, so int and qint64 share one parser; T has to be signed for
    // the hexadecimal wrap to fit.
    if (!ParseInteger(Text, quint64(std::numeric_limits<T>::max()), int(sizeof(T) * 8), value))
        return false;
    Value = T(value);
    return true;
}

template <typename T>
T ParseIntegerOrThrow(const QString& Text)
{
    T value = 0;
    if (!TryParseInteger(Text, value))
        InvalidInteger(Text);
    return value;
}

char16_t UpperAscii(char16_t C)
{
    return C >= u'a' && C <= u'z' ? char16_t(C - 32) : C;
}

char16_t LowerAscii(char16_t C)
{
    return C >= u'A' && C <= u'Z' ? char16_t(C + 32) : C;
}

// Works unit by unit on a copy, so the length never changes and letters outside ASCII stay as they
// are. The conversion is a template argument, fixed at compile time.
template <char16_t (*Convert)(char16_t)>
QString MapAscii(const QString& Text)
{
    QString result = Text;
    for (QChar& c : result)
        c = QChar(Convert(c.unicode()));
    return result;
}

} // namespace

QString IntToStr(qint64 Value)
{
    return QString::number(Value);
}

QString IntToHex(qint64 Value, int Digits)
{
    // The cast to unsigned makes -1 sixteen F digits. Digits only pads and never cuts: 255 with 4
    // digits gives "00FF".
    QString hex = QString::number(quint64(Value), 16).toUpper();
    if (hex.size() < Digits)
        hex.prepend(QString(Digits - hex.size(), u'0'));
    return hex;
}

bool TryStrToInt(const QString& Text, int& Value)
{
    return TryParseInteger(Text, Value);
}

int StrToInt(const QString& Text)
{
    return ParseIntegerOrThrow<int>(Text);
}

int StrToIntDef(const QString& Text, int Default)
{
    TryParseInteger(Text, Default); // leaves Default as it is on failure
    return Default;
}

bool TryStrToInt64(const QString& Text, qint64& Value)
{
    return TryParseInteger(Text, Value);
}

qint64 StrToInt64(const QString& Text)
{
    return ParseIntegerOrThrow<qint64>(Text);
}

qint64 StrToInt64Def(const QString& Text, qint64 Default)
{
    TryParseInteger(Text, Default); // leaves Default as it is on failure
    return Default;
}

QString BoolToStr(bool Value, bool UseBoolStrs)
{
    if (UseBoolStrs)
        return Value ? QStringLiteral("True") : QStringLiteral("False");
    return Value ? QStringLiteral("-1") : QStringLiteral("0");
}

bool TryStrToBool(const QString& Text, bool& Value)
{
    double number = 0;
    // Numbers are tried first, so "-1" and "0" from BoolToStr read back as true and false; the
    // words are compared only when that fails.
    if (TryStrToFloat(Text, number)) {
        Value = number != 0;
        return true;
    }
    if (SameText(Text, QStringLiteral("True")) || SameText(Text, QStringLiteral("False"))) {
        Value = SameText(Text, QStringLiteral("True"));
        return true;
    }
    return false;
}

bool StrToBool(const QString& Text)
{
    bool value = false;
    if (!TryStrToBool(Text, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(Text));
    return value;
}

QString UpperCase(const QString& Text)
{
    return MapAscii<UpperAscii>(Text);
}

QString LowerCase(const QString& Text)
{
    return MapAscii<LowerAscii>(Text);
}

int CompareStr(const QString& A, const QString& B)
{
    return A.compare(B, Qt::CaseSensitive);
}

int CompareText(const QString& A, const QString& B)
{
    const qsizetype common = std::min(A.size(), B.size());
    for (qsizetype i = 0; i < common; ++i) {
        // Folding is upwards, which matters for the characters between Z and a: "a" counts as 65
        // and sorts before "_", which is 95.
        const int difference = int(UpperAscii(A[i].unicode())) - int(UpperAscii(B[i].unicode()));
        if (difference != 0)
            return difference;
    }
    // With an equal common part the shorter text comes first: "ab" against "ABCD" gives -2.
    return int(A.size() - B.size());
}

bool SameText(const QString& A, const QString& B)
{
    // Texts of different length cannot match, so the size check spares the loop.
    return A.size() == B.size() && CompareText(A, B) == 0;
}

QString Trim(const QString& Text)
{
    return TrimRight(TrimLeft(Text));
}

QString TrimLeft(const QString& Text)
{
    qsizetype start = 0;
    // Takes in tabs and line ends as well, but not the no-break space, which lies above the blank.
    while (start < Text.size() && Text[start] <= u' ')
        ++start;
    return Text.mid(start);
}

QString TrimRight(const QString& Text)
{
    qsizetype end = Text.size();
    // A text of blanks alone runs down to 0 and gives an empty result.
    while (end > 0 && Text[end - 1] <= u' ')
        --end;
    return Text.left(end);
}

QString CutText(const QString& Text, qsizetype MaxUnits)
{
    if (Text.size() <= MaxUnits)
        return Text;
    // A negative limit counts as 0 and gives an empty text.
    qsizetype Length = std::max<qsizetype>(MaxUnits, 0);
    // Text[Length] exists, since the text is longer than MaxUnits here. With a pair at positions 2
    // and 3 and a limit of 3, the cut moves back to 2; a high surrogate without its partner is
    // kept.
    if (Length > 0 && Text[Length - 1].isHighSurrogate() && Text[Length].isLowSurrogate())
        --Length;
    return Text.left(Length);
}

QString QuotedStr(const QString& Text, QChar Quote)
{
    QString result;
    // Room for the two enclosing quotes; doubled ones inside may still make the string grow.
    result.reserve(Text.size() + 2);
    result += Quote;
    for (const QChar c : Text) {
        result += c;
        if (c == Quote)
            result += Quote;
    }
    result += Quote;
    return result;
}

QString DequotedStr(const QString& Text, QChar Quote)
{
    if (Text.isEmpty() || Text.front() != Quote)
        return Text;
    QString result;
    for (qsizetype i = 1; i < Text.size(); ++i) {
        if (Text[i] == Quote) {
            // Two quotes in a row stand for one character; the extra step skips the second, so it
            // is not taken for the closing quote.
            if (i + 1 < Text.size() && Text[i + 1] == Quote) {
                result += Quote;
                ++i;
                continue;
            }
            // The first single quote closes the text, and what follows is dropped: 'a'b gives a.
            return result;
        }
        result += Text[i];
    }
    return Text; // no closing quote
}

} // namespace kiv
