// Number formatting: FloatToStrF, FormatFloat and their currency forms. Both work on a
// decimal digit string (TDecimal), cut to the requested digits by rounding the string
// half up, the way the runtime these routines follow does it: a double first becomes
// its 18 significant digits, an amount its exact 19.

#include "kiv/platform/rtl/Conversions.h"
#include "kiv/platform/rtl/TextBuilder.h"

#include <array>
#include <bit>
#include <optional>
#include <charconv>
#include <cmath>
#include <cstring>

namespace kiv {

namespace {

constexpr int FloatDigits = 18;
// The magnitude of a qint64 has at most 19 decimal digits, so a raw amount fits without being cut.
constexpr int CurrencyDigits = 19;

/// A finite value as 0.Digits * 10^Exponent; Count = 0 means zero. No trailing zeros.
struct TDecimal {
    // Characters '0' to '9', the most significant first. Places from Count on may hold stale
    // digits, so read through At where an index can run past the end.
    char Digits[CurrencyDigits + 1] = {};
    int Count = 0;
    // 123.45 is "12345" with Exponent 3, and 0.00123 is "123" with Exponent -2.
    int Exponent = 0;
    bool Negative = false;
    // Also tells where the value came from: FormatPicture takes CurrencyDigits here as the sign of
    // an amount.
    int MaxDigits = FloatDigits;

    // Zero has one form only, without a sign, so -0.001 rounded to two decimals prints no minus.
    void StripZeros()
    {
        while (Count > 0 && Digits[Count - 1] == '0')
            --Count;
        if (Count == 0) {
            Exponent = 0;
            Negative = false;
        }
    }

    /// Keeps at most Precision significant digits and Decimals digits after the point.
    void Round(int Precision, int Decimals)
    {
        // The number of digits to keep, counted from the first. 123.456 with two decimals has
        // Exponent 3 and keeps 5 of "123456"; the 6 that follows rounds it up to "12346". Callers
        // pass 9999 to mean no limit on decimals.
        const int keep = std::min(Precision, Exponent + std::min(Decimals, 9999));
        if (keep >= Count)
            return;
        // The cut lies left of the first digit, so even the first dropped place is a 0. For 0.004
        // with one decimal, keep is -2 + 1 = -1 and the result is zero.
        if (keep < 0) {
            Count = 0;
            StripZeros();
            return;
        }
        const bool up = Digits[keep] >= '5';
        Count = keep;
        if (up) {
            int i = keep - 1;
            while (i >= 0 && Digits[i] == '9')
                --i;
            // The digits kept were all nines, or there were none. 9.99 with one decimal goes from
            // "99" to "1" with Exponent 2, which is 10; 0.06 with one decimal has keep 0 and
            // becomes 0.1.
            if (i < 0) {
                Digits[0] = '1';
                Count = 1;
                ++Exponent;
            } else {
                ++Digits[i];
                // The nines passed over have turned into zeros and are dropped: "1299" rounded up
                // becomes "13" at the same Exponent.
                Count = i + 1;
            }
        }
        StripZeros();
    }

    // Zeros stand on both sides of the stored digits, so callers can ask for padding places,
    // negative indexes included, without checking the range.
    char At(int Index) const { return Index >= 0 && Index < Count ? Digits[Index] : '0'; }
};

__extension__ typedef unsigned __int128 UInt128;

// Holds 10^0 to 10^19, the largest power of ten that fits 64 bits. The last multiplication wraps,
// but its result is not stored.
constexpr std::array<quint64, 20> Powers10 = [] {
    std::array<quint64, 20> powers{};
    quint64 power = 1;
    for (quint64& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

// K must be 0 to 19; it is not checked.
constexpr quint64 Pow10(int K)
{
    return Powers10[std::size_t(K)];
}

/// Writes the 18 significant digits of Value (positive), rounded half to even, for the
/// range where they come from one 128-bit product: 2^-16 <= Value < 2^53. The common
/// amounts of a report take this path; the rest goes through to_chars.
bool FastDigits(double Value, TDecimal& D)
{
    const auto bits = std::bit_cast<quint64>(Value);
    const int biased = int(bits >> 52 & 0x7FF);
    const int binary = biased - 1023; // Value in [2^binary, 2^(binary+1))
    // Zero and subnormal numbers have a biased exponent of 0 and so leave here too, which is why
    // the implicit leading bit can be added below without a test.
    if (binary < -16 || binary >= 53)
        return false;
    const quint64 mantissa = (bits & ((quint64(1) << 52) - 1)) | (quint64(1) << 52);
    const int shift = 52 - binary;            // Value = mantissa / 2^shift, shift in 0..68
    // 1233 / 4096 is close to log10(2). For 1000, binary is 9 and the estimate is 2 + 1 = 3. That
    // gives 10^18, one digit too many, so the loop moves on to 4 and gets 10^17.
    int exponent = (binary * 1233 >> 12) + 1; // the decimal exponent, maybe one off
    constexpr quint64 low = Pow10(FloatDigits - 1);
    constexpr quint64 high = Pow10(FloatDigits);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int scale = FloatDigits - exponent; // 2..22
        // Powers above 10^19 do not fit 64 bits and are built from two factors. The product stays
        // below 2^127, as the mantissa is below 2^53 and 10^22 is below 2^74.
        const UInt128 power = scale > 19 ? UInt128(Pow10(19)) * Pow10(scale - 19) : UInt128(Pow10(scale));
        const UInt128 product = UInt128(mantissa) * power;
        quint64 digits = quint64(product >> shift);
        if (digits < low) {
            --exponent;
            continue;
        }
        if (digits >= high) {
            ++exponent;
            continue;
        }
        // The bits shifted out decide the rounding. With shift 0 the product is exact, and
        // shifting by shift - 1 would be undefined, hence the special cases.
        const UInt128 rest = shift == 0 ? 0 : product & ((UInt128(1) << shift) - 1);
        const UInt128 half = shift == 0 ? 1 : UInt128(1) << (shift - 1);
        if (shift > 0 && (rest > half || (rest == half && (digits & 1) != 0)))
            ++digits;
        // Rounding up 18 nines gives 10^18, a 19-digit number; it is stored as 10^17 with the
        // exponent one higher.
        if (digits == high) {
            digits = low;
            ++exponent;
        }
        static constexpr char pairs[] = "00010203040506070809101112131415161718192021222324"
                                        "25262728293031323334353637383940414243444546474849"
                                        "50515253545556575859606162636465666768697071727374"
                                        "75767778798081828384858687888990919293949596979899";
        // Fills the 18 places from the right, two per division. Since digits is at least 10^17
        // here, the first place is never '0'.
        for (int i = FloatDigits - 2; i >= 0; i -= 2) {
            std::memcpy(D.Digits + i, pairs + 2 * (digits % 100), 2);
            digits /= 100;
        }
        D.Count = FloatDigits;
        D.Exponent = exponent;
        return true;
    }
    return false;
}

// Value must be finite; FloatToStrF and FormatFloat sort out NaN and the infinities before they
// call this.
TDecimal DecimalOf(double Value)
{
    TDecimal d;
    d.Negative = std::signbit(Value);
    // Negative zero arrives here with the sign set, and StripZeros clears it.
    if (Value == 0) {
        d.StripZeros();
        return d;
    }
    if (FastDigits(std::fabs(Value), d)) {
        d.StripZeros();
        return d;
    }
    char text[40];
    const auto result = std::to_chars(text, text + sizeof text, std::fabs(Value),
                                      std::chars_format::scientific, FloatDigits - 1);
    // d.ddddddddddddddddde[+-]xx
    d.Digits[0] = text[0];
    // Skips the point at text[1] and copies the 17 digits behind it.
    std::memcpy(d.Digits + 1, text + 2, FloatDigits - 1);
    d.Count = FloatDigits;
    int exponent = 0;
    // from_chars accepts a minus but no plus, so a '+' is stepped over first. The sign stands at
    // index 20, after the first digit, the point, 17 digits and the 'e'.
    std::from_chars(text + FloatDigits + 2 + (text[FloatDigits + 2] == '+'), result.ptr, exponent);
    // The text has one digit before the point and TDecimal has none, so the exponent grows by one.
    d.Exponent = exponent + 1;
    d.StripZeros();
    return d;
}

TDecimal DecimalOf(Currency Value)
{
    TDecimal d;
    d.MaxDigits = CurrencyDigits;
    const qint64 raw = Value.Raw();
    d.Negative = raw < 0;
    // Negated as an unsigned number, because the lowest qint64 has no positive counterpart.
    quint64 magnitude = raw < 0 ? 0 - quint64(raw) : quint64(raw);
    char reversed[CurrencyDigits + 1];
    int n = 0;
    while (magnitude != 0) {
        reversed[n++] = char('0' + magnitude % 10);
        magnitude /= 10;
    }
    for (int i = 0; i < n; ++i)
        d.Digits[i] = reversed[n - 1 - i];
    d.Count = n;
    // The raw value counts ten-thousandths. 12.5 is raw 125000, six digits, so Exponent is 2 and
    // the digits shrink to "125"; raw 1 has Exponent -3, which is 0.0001.
    d.Exponent = n - 4;
    d.StripZeros();
    return d;
}

void AddExponent(TTextBuilder& Out, int Exponent, bool AlwaysSign, int MinDigits)
{
    if (Exponent < 0)
        Out.Add('-');
    else if (AlwaysSign)
        Out.Add('+');
    Out.AddNumber(std::abs(Exponent), MinDigits);
}

/// The digits before the point, grouped when Separator is set, then Decimals digits.
void AddFixed(TTextBuilder& Out, const TDecimal& D, int Decimals, QChar Separator, const TFormatSettings& S)
{
    // A value below 1 still gets one 0 before the point. The sign is left to the caller, as a
    // currency pattern may place it elsewhere.
    if (D.Exponent <= 0) {
        Out.Add('0');
    } else {
        // At supplies the zeros that StripZeros removed: 1200 is "12" with Exponent 4 and gives 1,
        // separator, 2, 0, 0.
        for (int i = 0; i < D.Exponent; ++i) {
            Out.Add(D.At(i));
            const int remaining = D.Exponent - 1 - i;
            if (remaining > 0 && remaining % 3 == 0)
                Out.AddSeparator(Separator);
        }
    }
    if (Decimals > 0) {
        Out.AddSeparator(S.DecimalSeparator);
        // For 0.05, "5" with Exponent -1, the indexes run -1, 0 and give 0 and 5.
        for (int i = 0; i < Decimals; ++i)
            Out.Add(D.At(D.Exponent + i));
    }
}

// Prints the digits D has and does not round, so callers round first. 0.0001 has Exponent -3 and
// stays plain, while 0.00001 has -4 and becomes 1E-5.
void AddGeneral(TTextBuilder& Out, const TDecimal& D, int Precision, int ExponentDigits,
                const TFormatSettings& S)
{
    if (D.Negative)
        Out.Add('-');
    if (D.Count == 0) {
        Out.Add('0');
    } else if (D.Exponent > Precision || D.Exponent < -3) {
        Out.Add(D.Digits[0]);
        if (D.Count > 1) {
            Out.AddSeparator(S.DecimalSeparator);
            for (int i = 1; i < D.Count; ++i)
                Out.Add(D.Digits[i]);
        }
        Out.Add('E');
        AddExponent(Out, D.Exponent - 1, false, ExponentDigits);
    } else {
        // Shows just the decimals that are there: none for 1200 (2 - 4 is below 0), two for 0.05
        // (1 + 1).
        AddFixed(Out, D, std::max(0, D.Count - D.Exponent), QChar(), S);
    }
}

void AddCurrency(TTextBuilder& Out, const TDecimal& D, int Decimals, const TFormatSettings& S)
{
    // Placement patterns: '$' = CurrencyString, '1' = the number, ' ' = a blank.
    static const char* const positive[] = {"$1", "1$", "$ 1", "1 $"};
    static const char* const negative[] = {"($1)", "-$1",  "$-1",  "$1-",  "(1$)", "-1$",  "1-$",   "1$-",
                                           "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};
    // An index outside the table is moved to its nearest end. The minus or the brackets come from
    // the pattern, so no sign is written apart from it.
    const char* pattern = D.Negative ? negative[std::clamp(S.NegCurrFormat, 0, 15)]
                                     : positive[std::clamp(S.CurrencyFormat, 0, 3)];
    for (; *pattern; ++pattern) {
        if (*pattern == '$')
            Out.Add(S.CurrencyString);
        else if (*pattern == '1')
            AddFixed(Out, D, Decimals, S.ThousandSeparator, S);
        else
            Out.Add(*pattern);
    }
}

// D is a copy, because rounding changes it.
void FormatDecimal(QString& Result, TDecimal D, TFloatFormat Format, int Precision, int Digits,
                   const TFormatSettings& S)
{
    TTextBuilder out;
    Precision = std::clamp(Precision, 2, D.MaxDigits);
    switch (Format) {
    case ffGeneral:
        D.Round(Precision, 9999);
        AddGeneral(out, D, Precision, std::clamp(Digits, 0, 4), S);
        break;
    case ffExponent:
        D.Round(Precision, 9999);
        if (D.Negative)
            out.Add('-');
        // At pads with zeros, so the mantissa has Precision digits even for a short value: 1.5
        // with Precision 4 gives 1.500.
        out.Add(D.At(0));
        out.AddSeparator(S.DecimalSeparator);
        for (int i = 1; i < Precision; ++i)
            out.Add(D.At(i));
        out.Add('E');
        // Zero is stored with Exponent 0, which would print as -1 without the test.
        AddExponent(out, D.Count == 0 ? 0 : D.Exponent - 1, true, std::clamp(Digits, 0, 4));
        break;
    case ffFixed:
    case ffNumber:
    case ffCurrency:
        Digits = std::clamp(Digits, 0, 18);
        D.Round(Precision, Digits);
        // Tested after rounding, which can add an integer digit. A value with more integer digits
        // than Precision would need made-up zeros, so it is printed in the general form with an
        // exponent.
        if (D.Exponent > Precision) {
            AddGeneral(out, D, Precision, 0, S);
        } else if (Format == ffCurrency) {
            AddCurrency(out, D, Digits, S);
        } else {
            if (D.Negative)
                out.Add('-');
            AddFixed(out, D, Digits, Format == ffNumber ? S.ThousandSeparator : QChar(), S);
        }
        break;
    }
    out.WriteTo(Result);
}

// For values that are not finite only. NaN is tested first, since every comparison with it is
// false and it would come out as INF.
QString SpecialText(double Value)
{
    if (std::isnan(Value))
        return QStringLiteral("NAN");
    return Value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// --- FormatFloat ------------------------------------------------------------------------

/// The layout of one section of a picture.
struct TSectionScan {
    int DigitCount = 0;   // 0 and # placeholders before any exponent
    int DecimalIndex = 0; // placeholders before the decimal point
    int ForcedInteger = 0;
    int ForcedDecimals = 0;
    bool Grouping = false;
    bool Scientific = false;
    bool Plain = true; // only 0 # , . : the digits are all there is to write
};

/// Skips a quoted literal starting at Pos (the quote); answers the index after it.
qsizetype SkipQuoted(QStringView Format, qsizetype Pos)
{
    const QChar quote = Format[Pos];
    ++Pos;
    while (Pos < Format.size() && Format[Pos] != quote)
        ++Pos;
    // A quote that is not closed runs to the end of the text.
    return Pos < Format.size() ? Pos + 1 : Pos;
}

// An E counts as an exponent only with a sign right behind it; otherwise ApplySection writes it as
// a literal.
bool IsExponentAt(QStringView Section, qsizetype Pos)
{
    return (Section[Pos] == u'E' || Section[Pos] == u'e') && Pos + 1 < Section.size()
           && (Section[Pos + 1] == u'+' || Section[Pos + 1] == u'-');
}

TSectionScan ScanSection(QStringView Section)
{
    TSectionScan scan;
    int decimalIndex = -1;
    int firstZero = -1;
    int lastZeroEnd = 0;
    for (qsizetype i = 0; i < Section.size();) {
        const QChar c = Section[i];
        if (c == u'0' || c == u'#') {
            if (c == u'0') {
                if (firstZero < 0)
                    firstZero = scan.DigitCount;
                lastZeroEnd = scan.DigitCount + 1;
            }
            ++scan.DigitCount;
        } else if (c == u'.') {
            // Only the first point splits the placeholders; later ones are ignored.
            if (decimalIndex < 0)
                decimalIndex = scan.DigitCount;
        } else if (c == u',') {
            scan.Grouping = true;
        } else if (c == u'\'' || c == u'"') {
            scan.Plain = false;
            i = SkipQuoted(Section, i);
            continue;
        } else if (IsExponentAt(Section, i)) {
            scan.Scientific = true;
            scan.Plain = false;
            i += 2;
            // These zeros give the width of the exponent and must not be counted as placeholders.
            while (i < Section.size() && Section[i] == u'0')
                ++i;
            continue;
        } else {
            scan.Plain = false;
        }
        ++i;
    }
    scan.DecimalIndex = decimalIndex < 0 ? scan.DigitCount : decimalIndex;
    // Integer digits are forced from the first 0 up to the point: "#.00" forces none, so 0.5
    // prints as .50, while "0.00" forces one.
    scan.ForcedInteger = firstZero < 0 ? 0 : std::max(0, scan.DecimalIndex - firstZero);
    scan.ForcedDecimals = std::max(0, lastZeroEnd - scan.DecimalIndex);
    return scan;
}

/// The sections of a picture, split at semicolons outside quotes (at most three).
struct TSections {
    // Views into the text given to the constructor, which must stay alive and unchanged.
    QStringView Parts[3];
    int Count = 0;

    explicit TSections(QStringView Format)
    {
        qsizetype start = 0;
        // i runs up to the size itself so that the end of the text closes the last section. Even
        // an empty picture therefore gets one, empty, section, and the index 0 that Find falls
        // back to exists.
        for (qsizetype i = 0; i <= Format.size() && Count < 3;) {
            if (i == Format.size() || Format[i] == u';') {
                Parts[Count++] = Format.mid(start, i - start);
                start = ++i;
                if (i > Format.size())
                    break;
            } else if (Format[i] == u'\'' || Format[i] == u'"') {
                i = SkipQuoted(Format, i);
            } else {
                ++i;
            }
        }
    }

    /// The section to use: Index when it is there and not empty, else the first.
    int Find(int Index) const { return Index < Count && !Parts[Index].isEmpty() ? Index : 0; }
};

// Writes D by one section. The caller has already rounded D to the section's placeholders, so the
// digits left over are all written.
void ApplySection(TTextBuilder& Out, QStringView Section, const TSectionScan& Scan, const TDecimal& D,
                  bool WriteSign, const TFormatSettings& S)
{
    // The digit string splits at Point: in scientific form after the placeholders before
    // the decimal point (the exponent takes up the rest), else at the value's own point.
    const int point = Scan.Scientific ? Scan.DecimalIndex : D.Exponent;
    // For 1234.5 under "0.00E+00", rounding leaves "123" with Exponent 4. One placeholder stands
    // before the point, so the exponent is 4 - 1 = 3 and the result 1.23E+03.
    const int exponent = Scan.Scientific && D.Count > 0 ? D.Exponent - Scan.DecimalIndex : 0;
    // Zero has no integer digits of its own, so "#" prints nothing for it and only a 0 placeholder
    // brings out a digit.
    const int integerCount = D.Count == 0 ? 0 : std::max(0, point);
    const int decimalCount = std::max(0, D.Count - point);
    const int shown = std::max(integerCount, Scan.ForcedInteger);
    const int placeholders = Scan.DecimalIndex;
    const bool grouping = Scan.Grouping && !Scan.Scientific && !S.ThousandSeparator.isNull();
    const int decimalsShown = std::max(decimalCount, Scan.ForcedDecimals);

    auto addInteger = [&](int Position) { // Position 0 = units
        // Positions past the value's own digits are those a 0 placeholder forces. For 1234,
        // position 3 is At(0), the 1, and a separator follows it because 3 is a multiple of 3.
        Out.Add(Position < integerCount ? D.At(point - 1 - Position) : '0');
        if (grouping && Position > 0 && Position % 3 == 0)
            Out.AddSeparator(S.ThousandSeparator);
    };

    if (WriteSign)
        Out.Add('-');
    if (Scan.Plain) { // the usual "#,##0.00": the same digits without walking the section
        for (int position = shown - 1; position >= 0; --position)
            addInteger(position);
        if (decimalsShown > 0)
            Out.AddSeparator(S.DecimalSeparator);
        for (int index = 0; index < decimalsShown; ++index)
            Out.Add(D.At(point + index));
        return;
    }
    bool leadingDone = false;
    // 12345 under "00-00" has five digits for four places: the 1 is written before the first
    // placeholder and the rest fill in, giving 123-45. The flag makes this happen once, whichever
    // part of the section comes first.
    auto addLeading = [&] { // integer digits beyond the placeholders go before the first
        if (leadingDone)
            return;
        leadingDone = true;
        for (int position = shown - 1; position >= placeholders; --position)
            addInteger(position);
    };
    int placeholder = 0;
    bool pointDone = false;
    for (qsizetype i = 0; i < Section.size();) {
        const QChar c = Section[i];
        if (c == u'0' || c == u'#') {
            addLeading();
            if (placeholder < placeholders) {
                const int position = placeholders - 1 - placeholder;
                // A # above the value's highest digit writes nothing.
                if (position < shown)
                    addInteger(position);
            } else {
                const int index = placeholder - placeholders;
                if (index < decimalsShown)
                    Out.Add(D.At(point + index));
            }
            ++placeholder;
            ++i;
        } else if (c == u'.') {
            addLeading();
            // No separator without decimals: 5 under "0.## kg" gives "5 kg".
            if (!pointDone && decimalsShown > 0)
                Out.AddSeparator(S.DecimalSeparator);
            pointDone = true;
            ++i;
        } else if (c == u',') {
            // Grouping was settled by ScanSection, so a comma writes nothing wherever it stands.
            ++i;
        } else if (c == u'\'' || c == u'"') {
            const qsizetype end = SkipQuoted(Section, i);
            // Leaves out the closing quote when there is one. The test on i + 1 covers a lone
            // quote at the very end, which would otherwise be taken for its own closing one.
            const qsizetype stop =
                end > i + 1 && end <= Section.size() && Section[end - 1] == c ? end - 1 : end;
            for (qsizetype k = i + 1; k < stop; ++k)
                Out.Add(Section[k]);
            i = end;
        } else if (IsExponentAt(Section, i)) {
            addLeading();
            Out.Add(c);
            const bool alwaysSign = Section[i + 1] == u'+';
            i += 2;
            int zeros = 0;
            while (i < Section.size() && Section[i] == u'0') {
                ++zeros;
                ++i;
            }
            AddExponent(Out, exponent, alwaysSign, std::min(zeros, 4));
        } else {
            Out.Add(c);
            ++i;
        }
    }
    // A section without placeholders, point or exponent still has its integer digits to write.
    // Zero has none, so a zero section made of a literal prints just that text.
    addLeading();
}

/// A picture taken apart: its sections and the layout of each.
struct TPicture {
    QString Format; // owns the text the sections view
    // Must stay declared after Format: members are initialised in the order of declaration, and
    // the sections view that text.
    TSections Sections;
    // Only the first Sections.Count entries are filled.
    TSectionScan Scans[3];

    explicit TPicture(const QString& Text) : Format(Text), Sections(Format)
    {
        for (int i = 0; i < Sections.Count; ++i)
            Scans[i] = ScanSection(Sections.Parts[i]);
    }
};

/// The picture of Format. A report formats thousands of values with the same few
/// pictures, so each thread keeps the last one it took apart.
const TPicture& PictureOf(const QString& Format)
{
    // The reference handed out holds until this thread asks for another picture, so it must not be
    // kept beyond the current formatting.
    thread_local std::optional<TPicture> last;
    if (!last || last->Format != Format)
        last.emplace(Format);
    return *last;
}

void FormatPicture(QString& Result, const QString& Format, TDecimal Value, const TFormatSettings& S)
{
    const TPicture& picture = PictureOf(Format);
    const TSections& sections = picture.Sections;
    // Sections stand for positive, negative and zero values in that order; a missing or empty one
    // falls back to the first.
    int index = sections.Find(Value.Count == 0 ? 2 : Value.Negative ? 1 : 0);
    if (sections.Parts[index].isEmpty()) { // no picture: the general form of FloatToStr/CurrToStr
        // An amount keeps its full 19 digits, while a double is cut to 15, as FloatToStr does.
        FormatDecimal(Result, Value, ffGeneral, Value.MaxDigits == CurrencyDigits ? CurrencyDigits : 15, 0, S);
        return;
    }
    const TSectionScan& scan = picture.Scans[index];
    // In scientific form the placeholders count significant digits. Otherwise only those after the
    // point limit the value: "0.00" gives 3 - 1 = 2 decimals.
    if (scan.Scientific)
        Value.Round(std::min(scan.DigitCount, Value.MaxDigits), 9999);
    else
        Value.Round(Value.MaxDigits, scan.DigitCount - scan.DecimalIndex);
    if (!scan.Scientific && Value.Exponent > Value.MaxDigits) {
        FormatDecimal(Result, Value, ffGeneral, 15, 0, S);
        return;
    }
    // -0.001 starts in the negative section, but two decimals leave nothing of it. The layout is
    // therefore looked up again by index below, not taken from scan.
    if (Value.Count == 0) // rounded to zero: the zero section (still zero, whatever it rounds to)
        index = sections.Find(2);
    TTextBuilder out;
    // A minus is written only when a negative value uses the first section; a negative section of
    // its own shows the sign its own way.
    ApplySection(out, sections.Parts[index], picture.Scans[index], Value, Value.Negative && index == 0, S);
    out.WriteTo(Result);
}

/// Whether the general form of Value is its plain whole-number digits: a whole number
/// with no more digits than the precision keeps them all, needs no exponent, no point
/// and no separator. Integer fields print this way by the thousand.
bool IsPlainWholeNumber(double Value, TFloatFormat Format, int Precision)
{
    // The size test has to come first: it keeps the value below 10^18, where the conversion to
    // qint64 is defined.
    return Format == ffGeneral && std::fabs(Value) < double(Pow10(std::clamp(Precision, 2, FloatDigits)))
           && Value == double(qint64(Value));
}

} // namespace

void FloatToStrF(QString& Result, double Value, TFloatFormat Format, int Precision, int Digits,
                 const TFormatSettings& Settings)
{
    // Must precede the other branches, since neither can handle NaN or an infinity.
    if (!std::isfinite(Value)) {
        Result = SpecialText(Value);
    } else if (IsPlainWholeNumber(Value, Format, Precision)) {
        TTextBuilder out;
        out.AddInteger(qint64(Value));
        out.WriteTo(Result);
    } else {
        FormatDecimal(Result, DecimalOf(Value), Format, Precision, Digits, Settings);
    }
}

QString FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits,
                    const TFormatSettings& Settings)
{
    QString result;
    FloatToStrF(result, Value, Format, Precision, Digits, Settings);
    return result;
}

QString FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits)
{
    return FloatToStrF(Value, Format, Precision, Digits, DefaultFormatSettings());
}

QString FloatToStr(double Value, const TFormatSettings& Settings)
{
    // Fifteen digits hide the binary remainder of a double: 0.1 + 0.2 prints as 0.3.
    return FloatToStrF(Value, ffGeneral, 15, 0, Settings);
}

QString FloatToStr(double Value)
{
    return FloatToStr(Value, DefaultFormatSettings());
}

void FormatFloat(QString& Result, const QString& Format, double Value, const TFormatSettings& Settings)
{
    if (std::isfinite(Value))
        FormatPicture(Result, Format, DecimalOf(Value), Settings);
    else
        Result = SpecialText(Value);
}

QString FormatFloat(const QString& Format, double Value, const TFormatSettings& Settings)
{
    QString result;
    FormatFloat(result, Format, Value, Settings);
    return result;
}

QString FormatFloat(const QString& Format, double Value)
{
    return FormatFloat(Format, Value, DefaultFormatSettings());
}

void CurrToStrF(QString& Result, Currency Value, TFloatFormat Format, int Digits, const TFormatSettings& Settings)
{
    // With a precision of 19 the fixed forms never switch to an exponent, because an amount has at
    // most 15 digits before the point.
    FormatDecimal(Result, DecimalOf(Value), Format, CurrencyDigits, Digits, Settings);
}

QString CurrToStrF(Currency Value, TFloatFormat Format, int Digits, const TFormatSettings& Settings)
{
    QString result;
    CurrToStrF(result, Value, Format, Digits, Settings);
    return result;
}

QString CurrToStrF(Currency Value, TFloatFormat Format, int Digits)
{
    return CurrToStrF(Value, Format, Digits, DefaultFormatSettings());
}

QString CurrToStr(Currency Value, const TFormatSettings& Settings)
{
    // The 0 is the least number of exponent digits, not of decimals; the general form shows the
    // decimals the amount has.
    return CurrToStrF(Value, ffGeneral, 0, Settings);
}

QString CurrToStr(Currency Value)
{
    return CurrToStr(Value, DefaultFormatSettings());
}

void FormatCurr(QString& Result, const QString& Format, Currency Value, const TFormatSettings& Settings)
{
    // No test for NaN or infinity is needed here, since an amount is a whole number of
    // ten-thousandths.
    FormatPicture(Result, Format, DecimalOf(Value), Settings);
}

QString FormatCurr(const QString& Format, Currency Value, const TFormatSettings& Settings)
{
    QString result;
    FormatCurr(result, Format, Value, Settings);
    return result;
}

QString FormatCurr(const QString& Format, Currency Value)
{
    return FormatCurr(Format, Value, DefaultFormatSettings());
}

} // namespace kiv
