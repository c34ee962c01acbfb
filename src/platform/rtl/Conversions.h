#pragma once

#include "kiv/platform/rtl/EnumInfo.h"
#include "kiv/platform/rtl/Currency.h"
#include "kiv/platform/rtl/DateTime.h"
#include "kiv/platform/rtl/FormatSettings.h"

#include <QString>

#include <initializer_list>
#include <variant>

namespace kiv {

// Conversions between values and text. Every routine that depends on the locale has an
// overload taking explicit settings; the other one reads DefaultFormatSettings().
// Parse errors raise EConvertError with a message naming the text.

/// The styles of FloatToStrF and CurrToStrF.
KIV_ENUM(TFloatFormat, unsigned char, ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency);

// --- Integers -------------------------------------------------------------------------

QString IntToStr(qint64 Value);
/// Upper-case hexadecimal, at least Digits digits; a negative value shows its two's
/// complement in 64 bits.
QString IntToHex(qint64 Value, int Digits);
/// Accepts leading blanks, a sign, decimal digits or hexadecimal after '$', 'x' or '0x'.
/// Raises EConvertError "'<text>' is not a valid integer value", also beyond 32 bits.
int StrToInt(const QString& Text);
int StrToIntDef(const QString& Text, int Default);
bool TryStrToInt(const QString& Text, int& Value);
/// As StrToInt within the 64-bit range.
qint64 StrToInt64(const QString& Text);
qint64 StrToInt64Def(const QString& Text, qint64 Default);
bool TryStrToInt64(const QString& Text, qint64& Value);

// --- Booleans -------------------------------------------------------------------------

/// "True"/"False" with UseBoolStrs, else "-1"/"0".
QString BoolToStr(bool Value, bool UseBoolStrs = false);
/// "True"/"False" in any case, or a number (0 = false). Raises EConvertError
/// "'<text>' is not a valid boolean value".
bool StrToBool(const QString& Text);
bool TryStrToBool(const QString& Text, bool& Value);

// --- Floating point -------------------------------------------------------------------

/// Parses blanks, a sign, digits with at most one DecimalSeparator, an optional
/// exponent (E or e, sign, digits) and trailing blanks; no thousand separators. The
/// Try and TextToFloat forms leave Value unchanged when they answer false.
bool TextToFloat(const QString& Text, double& Value, const TFormatSettings& Settings);
bool TextToFloat(const QString& Text, Currency& Value, const TFormatSettings& Settings);
/// Raises EConvertError "'<text>' is not a valid floating point value".
double StrToFloat(const QString& Text);
double StrToFloat(const QString& Text, const TFormatSettings& Settings);
double StrToFloatDef(const QString& Text, double Default);
double StrToFloatDef(const QString& Text, double Default, const TFormatSettings& Settings);
bool TryStrToFloat(const QString& Text, double& Value);
bool TryStrToFloat(const QString& Text, double& Value, const TFormatSettings& Settings);

/// The shortest general form with 15 significant digits.
QString FloatToStr(double Value);
QString FloatToStr(double Value, const TFormatSettings& Settings);
/// Precision = significant digits (2 to 18), Digits = least exponent digits (ffGeneral,
/// ffExponent, 0 to 4) or decimals (the others, 0 to 18). ffFixed, ffNumber and
/// ffCurrency fall back to ffGeneral when the integer part has more than Precision digits.
/// NaN and infinities give "NAN", "INF" and "-INF".
QString FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits);
QString FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits,
                    const TFormatSettings& Settings);
/// A picture of up to three sections "positive;negative;zero" with 0 # . , E+ E- e+ e-
/// and quoted literals; an empty or missing section falls back to the first, an empty
/// first section to FloatToStr. A value that rounds to zero takes the zero section.
QString FormatFloat(const QString& Format, double Value);
QString FormatFloat(const QString& Format, double Value, const TFormatSettings& Settings);

/// FloatToStrF and FormatFloat written into Result: a Result that is not shared keeps
/// its buffer for a short text, so that value after value formatted into one string
/// allocates nothing.
void FloatToStrF(QString& Result, double Value, TFloatFormat Format, int Precision, int Digits,
                 const TFormatSettings& Settings);
void FormatFloat(QString& Result, const QString& Format, double Value, const TFormatSettings& Settings);

// --- Currency -------------------------------------------------------------------------

QString CurrToStr(Currency Value);
QString CurrToStr(Currency Value, const TFormatSettings& Settings);
/// As FloatToStrF with all 19 significant digits of the amount.
QString CurrToStrF(Currency Value, TFloatFormat Format, int Digits);
QString CurrToStrF(Currency Value, TFloatFormat Format, int Digits, const TFormatSettings& Settings);
/// As FormatFloat, exact to the fourth decimal.
QString FormatCurr(const QString& Format, Currency Value);
QString FormatCurr(const QString& Format, Currency Value, const TFormatSettings& Settings);
/// CurrToStrF and FormatCurr written into Result, as the FloatToStrF that takes one.
void CurrToStrF(QString& Result, Currency Value, TFloatFormat Format, int Digits, const TFormatSettings& Settings);
void FormatCurr(QString& Result, const QString& Format, Currency Value, const TFormatSettings& Settings);
/// Raises EConvertError "'<text>' is not a valid floating point value"; ERangeError
/// beyond the range of Currency.
Currency StrToCurr(const QString& Text);
Currency StrToCurr(const QString& Text, const TFormatSettings& Settings);
Currency StrToCurrDef(const QString& Text, Currency Default);
Currency StrToCurrDef(const QString& Text, Currency Default, const TFormatSettings& Settings);
bool TryStrToCurr(const QString& Text, Currency& Value);
bool TryStrToCurr(const QString& Text, Currency& Value, const TFormatSettings& Settings);

// --- Dates and times ------------------------------------------------------------------

/// Patterns: c d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy h hh n nn s ss
/// z zzz t tt am/pm a/p ampm / : "text" 'text'; m right after h or hh means minutes.
QString FormatDateTime(const QString& Format, TDateTime Value);
QString FormatDateTime(const QString& Format, TDateTime Value, const TFormatSettings& Settings);
/// ShortDateFormat, LongTimeFormat, and both ("c", the time left out at midnight).
QString DateToStr(TDateTime Value);
QString DateToStr(TDateTime Value, const TFormatSettings& Settings);
QString TimeToStr(TDateTime Value);
QString TimeToStr(TDateTime Value, const TFormatSettings& Settings);
QString DateTimeToStr(TDateTime Value);
QString DateTimeToStr(TDateTime Value, const TFormatSettings& Settings);
/// FormatDateTime and DateToStr written into Result, as the FloatToStrF that takes one.
void FormatDateTime(QString& Result, const QString& Format, TDateTime Value, const TFormatSettings& Settings);
void DateToStr(QString& Result, TDateTime Value, const TFormatSettings& Settings);

/// A date in the field order of ShortDateFormat with DateSeparator; a missing year is
/// the current one, a one- or two-digit year follows TwoDigitYearCenturyWindow.
/// Raises EConvertError
/// "'<text>' is not a valid date".
TDateTime StrToDate(const QString& Text);
TDateTime StrToDate(const QString& Text, const TFormatSettings& Settings);
TDateTime StrToDateDef(const QString& Text, TDateTime Default);
TDateTime StrToDateDef(const QString& Text, TDateTime Default, const TFormatSettings& Settings);
bool TryStrToDate(const QString& Text, TDateTime& Value);
bool TryStrToDate(const QString& Text, TDateTime& Value, const TFormatSettings& Settings);
/// Hours, minutes and optional seconds (and milliseconds after DecimalSeparator) with
/// TimeSeparator, an optional AM/PM (TimeAMString/TimePMString, "AM"/"PM") before or
/// after. Raises EConvertError "'<text>' is not a valid time".
TDateTime StrToTime(const QString& Text);
TDateTime StrToTime(const QString& Text, const TFormatSettings& Settings);
TDateTime StrToTimeDef(const QString& Text, TDateTime Default);
TDateTime StrToTimeDef(const QString& Text, TDateTime Default, const TFormatSettings& Settings);
bool TryStrToTime(const QString& Text, TDateTime& Value);
bool TryStrToTime(const QString& Text, TDateTime& Value, const TFormatSettings& Settings);
/// A date with an optional time after it. Raises EConvertError
/// "'<text>' is not a valid date and time".
TDateTime StrToDateTime(const QString& Text);
TDateTime StrToDateTime(const QString& Text, const TFormatSettings& Settings);
TDateTime StrToDateTimeDef(const QString& Text, TDateTime Default);
TDateTime StrToDateTimeDef(const QString& Text, TDateTime Default, const TFormatSettings& Settings);
bool TryStrToDateTime(const QString& Text, TDateTime& Value);
bool TryStrToDateTime(const QString& Text, TDateTime& Value, const TFormatSettings& Settings);

// --- Edit masks -----------------------------------------------------------------------

/// Applies an edit mask "mask;save literals;blank" to Value, which holds the characters
/// for the mask's input positions (and its literals when the mask saves them, the
/// default). Input positions: L l A a C c 0 9 #; directives: ! (fill from the right),
/// > < <> (case), \ (next character literal); ':' and '/' are the time and date
/// separators, '_' a blank, anything else a literal. Missing input shows the blank
/// character ('_' by default); characters beyond the mask are kept at the end.
QString FormatMaskText(const QString& EditMask, const QString& Value);
QString FormatMaskText(const QString& EditMask, const QString& Value, const TFormatSettings& Settings);

// --- Format ---------------------------------------------------------------------------

/// One argument of Format: an integer, a floating-point value, an amount or a text.
class TVarRec {
public:
    TVarRec(int Value) : FValue(Value) {}
    TVarRec(long Value) : FValue(qint64(Value)) {}
    TVarRec(long long Value) : FValue(qint64(Value)) {}
    TVarRec(unsigned Value) : FValue(qint64(Value)) {}
    TVarRec(unsigned long Value) : FValue(quint64(Value)) {}
    TVarRec(unsigned long long Value) : FValue(quint64(Value)) {}
    TVarRec(double Value) : FValue(Value) {}
    TVarRec(Currency Value) : FValue(Value) {}
    TVarRec(const QString& Value) : FValue(Value) {}
    TVarRec(const char* Value) : FValue(QString::fromUtf8(Value)) {}
    TVarRec(QChar Value) : FValue(QString(Value)) {}

    /// An int keeps its 32-bit width for %u and %x, as the runtime's Integer does.
    using TValue = std::variant<int, qint64, quint64, double, Currency, QString>;
    const TValue& Value() const { return FValue; }

private:
    TValue FValue;
};

/// Formats Args by the conversions "%[index:][-][width][.precision]type" in Pattern,
/// type one of d u x e f g n m s (and %% for a percent sign); '*' takes a width or
/// precision from the arguments. Raises EConvertError "Format '<pattern>' invalid or
/// incompatible with argument" for a bad conversion or argument, "No argument for
/// format '<pattern>'" when the arguments run out.
QString Format(const QString& Pattern, std::initializer_list<TVarRec> Args);
QString Format(const QString& Pattern, std::initializer_list<TVarRec> Args, const TFormatSettings& Settings);

// --- Text -----------------------------------------------------------------------------

/// Case conversion and comparison of the ASCII letters only; other characters stay.
QString UpperCase(const QString& Text);
QString LowerCase(const QString& Text);
/// Ordinal comparison: negative, 0 or positive.
int CompareStr(const QString& A, const QString& B);
/// Ordinal comparison with a..z folded to A..Z.
int CompareText(const QString& A, const QString& B);
bool SameText(const QString& A, const QString& B);
/// Removes the characters up to and including the space (control characters) at the
/// ends.
QString Trim(const QString& Text);
QString TrimLeft(const QString& Text);
QString TrimRight(const QString& Text);
/// Text cut to at most MaxUnits UTF-16 units, one fewer where the cut would split a
/// surrogate pair: fields of a fixed length never keep half a character.
QString CutText(const QString& Text, qsizetype MaxUnits);
/// Encloses Text in Quote characters, doubling every Quote inside it.
QString QuotedStr(const QString& Text, QChar Quote = u'\'');
/// The inverse of QuotedStr: the text between the first quote and its match with
/// doubled quotes reduced; Text itself when it does not start with Quote.
QString DequotedStr(const QString& Text, QChar Quote = u'\'');

} // namespace kiv
