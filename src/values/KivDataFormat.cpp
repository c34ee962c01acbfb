// The value formats of unit KivData.
#include "kiv/values/KivData.h"

#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/rtl/Conversions.h"
#include "kiv/platform/rtl/FormatSettings.h"
#include "kiv/platform/rtl/Rounding.h"
#include "kiv/util/KivUtil.h"

#include <cstdlib>

namespace kiv {

KIV_PROPERTIES(TKivRootFormat, P)
{
    using F = TKivRootFormat;
    P.String("DisplayFormat", &F::DisplayFormat, &F::SetDisplayFormat);
    P.Integer("Width", &F::Width, &F::SetWidth, 15);
    P.Enum("TextCase", &F::TextCase, &F::SetTextCase, tcNone);
    P.Boolean("SuppressNulls", &F::SuppressNulls, &F::SetSuppressNulls, false);
    P.Boolean("UseCurrencyDecimals", &F::UseCurrencyDecimals, &F::SetUseCurrencyDecimals, false);
}

KIV_PROPERTIES(TKivFormat, P)
{
    P.Enum("FloatFormat", &TKivFormat::FloatFormat, &TKivFormat::SetFloatFormat, ffGeneral);
    P.Integer("Digits", &TKivFormat::Digits, &TKivFormat::SetDigits, 0);
}

// The trailing values repeat what the constructors pass to the base class: ffNumber and 2 for
// TKivFloatFormat, ffGeneral and 0 for TKivFormat. Keep each pair in step when one of them
// changes.
KIV_PROPERTIES(TKivFloatFormat, P)
{
    P.Enum("FloatFormat", &TKivFloatFormat::FloatFormat, &TKivFloatFormat::SetFloatFormat, ffNumber);
    P.Integer("Digits", &TKivFloatFormat::Digits, &TKivFloatFormat::SetDigits, 2);
}

namespace {

/// The picture that prints a number of days as hours and minutes.
const QString HoursMinutesPattern = QStringLiteral("HH:MM");

/// The nearest whole number of an amount, ties to even, computed exactly.
std::int64_t RoundToWhole(Currency Value)
{
    const std::int64_t Raw = Value.Raw();
    std::int64_t Whole = Raw / Currency::Scale;
    // The remainder carries the sign of Raw, so its size is taken before it is compared with half
    // a unit. 2.5 stays 2 because 2 is even, 3.5 becomes 4, and -3.5 is cut to -3, found odd and
    // moved away from zero to -4.
    const std::int64_t TwiceRest = 2 * std::abs(Raw % Currency::Scale);
    if (TwiceRest > Currency::Scale || (TwiceRest == Currency::Scale && Whole % 2 != 0))
        Whole += Raw < 0 ? -1 : 1;
    return Whole;
}

QString TwoDigits(std::uint64_t Value)
{
    return IntToStr(qint64(Value)).rightJustified(2, u'0');
}

/// "hh:mm" with at least two digits of hours; a negative duration gets one leading
/// minus sign ("-01:30").
QString HoursAndMinutes(std::int64_t Minutes)
{
    // Negating in unsigned arithmetic gives the right size even for the lowest 64-bit value, which
    // has no positive counterpart. The hours do not wrap at a day: 1505 minutes give 25 and 5, so
    // "25:05".
    const std::uint64_t Magnitude =
        Minutes < 0 ? 0 - std::uint64_t(Minutes) : std::uint64_t(Minutes);
    QString Text = Minutes < 0 ? QStringLiteral("-") : QString();
    Text += TwoDigits(Magnitude / 60);
    Text += u':';
    Text += TwoDigits(Magnitude % 60);
    return Text;
}

} // namespace

TKivRootFormat::TKivRootFormat() : TKivRootFormat(ffGeneral, 0) {}

TKivRootFormat::TKivRootFormat(TFloatFormat FloatFormat, std::int32_t Digits)
    : FFloatFormat(FloatFormat), FDigits(Digits)
{
}

TKivRootFormat::~TKivRootFormat() = default;

template <class T>
void TKivRootFormat::Change(T& Field, const T& Value)
{
    // Assigning the value a property already has ends here, so it never calls FInvalidate. A real
    // change is stored first and announced afterwards, and only when both a label and a callback
    // are set.
    if (Field == Value)
        return;
    Field = Value;
    if (FKivLabel && FInvalidate)
        FInvalidate();
}

void TKivRootFormat::SetDisplayFormat(const QString& Value)
{
    Change(FDisplayFormat, Value);
    // Decided here rather than for every value printed.
    FHasPattern = !KivEmpty(FDisplayFormat);
    // The comparison is exact and case-sensitive, so "hh:mm" counts as an ordinary picture.
    FHoursMinutes = FDisplayFormat == HoursMinutesPattern;
}

void TKivRootFormat::SetTextCase(TKivTextCase Value)
{
    Change(FTextCase, Value);
}

void TKivRootFormat::SetFloatFormat(TFloatFormat Value)
{
    Change(FFloatFormat, Value);
}

void TKivRootFormat::SetWidth(std::int32_t Value)
{
    Change(FWidth, Value);
}

void TKivRootFormat::SetDigits(std::int32_t Value)
{
    Change(FDigits, Value);
}

void TKivRootFormat::SetSuppressNulls(bool Value)
{
    Change(FSuppressNulls, Value);
}

void TKivRootFormat::SetUseCurrencyDecimals(bool Value)
{
    Change(FUseCurrencyDecimals, Value);
}

void TKivRootFormat::SetKivLabel(TComponent* Label, TInvalidateEvent Invalidate)
{
    FKivLabel = Label;
    FInvalidate = std::move(Invalidate);
}

std::int32_t TKivRootFormat::DecimalDigits() const
{
    // The currency decimals are read from the settings at each call rather than copied into
    // FDigits. For any float format other than ffCurrency the flag has no effect.
    if (FFloatFormat == ffCurrency && FUseCurrencyDecimals)
        return DefaultFormatSettings().CurrencyDecimals;
    return FDigits;
}

QString TKivRootFormat::FormatBoolean(const TKivData& Data) const
{
    // "true text;false text"; without a semicolon the whole picture is the true text.
    const qsizetype Semicolon = FDisplayFormat.indexOf(u';');
    // With "Yes;No" the semicolon is at 3: true takes the 3 characters before it and false starts
    // at 4. With "Yes" alone, false gives an empty text.
    if (Data.AsBoolean())
        return Semicolon < 0 ? FDisplayFormat : FDisplayFormat.left(Semicolon);
    return Semicolon < 0 ? QString() : FDisplayFormat.mid(Semicolon + 1);
}

QString TKivRootFormat::FormatAsString(const TKivData& Data) const
{
    QString Text;
    FormatAsString(Data, Text);
    return Text;
}

void TKivRootFormat::FormatAsString(const TKivData& Data, QString& Text) const
{
    // This test comes before everything else, so a suppressed null is empty whatever its type.
    // Without the flag, a null that is not a date goes on to the formatting of its type.
    if (FSuppressNulls && Data.IsNull()) {
        Text = QString();
        return;
    }

    const TFormatSettings& Settings = DefaultFormatSettings();
    const bool HasPattern = FHasPattern;
    const bool HoursMinutes = FHoursMinutes;
    switch (Data.DataType()) {
    case dtypeString:
        Text = HasPattern ? FormatMaskText(FDisplayFormat, Data.AsString()) : Data.AsString();
        break;
    case dtypeFloat:
    case dtypeInteger:
        // "HH:MM" is a picture too, so it has to be tested before HasPattern. A value of 1.5 days
        // is 2160 minutes and prints as "36:00".
        if (HoursMinutes)
            Text = HoursAndMinutes(Round(Data.AsFloat() * MinsPerDay));
        else if (HasPattern)
            FormatFloat(Text, FDisplayFormat, Data.AsFloat(), Settings);
        else
            FloatToStrF(Text, Data.AsFloat(), FFloatFormat, FWidth, DecimalDigits(), Settings);
        break;
    case dtypeBoolean:
        Text = HasPattern ? FormatBoolean(Data) : Data.AsString();
        break;
    case dtypeDateTime:
        // A null date has no day to show: its value, 0, would print as 30.12.1899.
        if (Data.IsNull())
            Text = QString();
        else if (HasPattern)
            FormatDateTime(Text, FDisplayFormat, Data.AsDateTime(), Settings);
        else
            Data.WriteString(Text);
        break;
    case dtypeCurrency:
        // The amount is multiplied and rounded as Currency without passing through a double, so a
        // half minute is judged exactly.
        if (HoursMinutes)
            Text = HoursAndMinutes(
                RoundToWhole(Data.AsCurrency() * Currency::FromInt64(MinsPerDay)));
        else if (HasPattern)
            FormatCurr(Text, FDisplayFormat, Data.AsCurrency(), Settings);
        else
            CurrToStrF(Text, Data.AsCurrency(), FFloatFormat, DecimalDigits(), Settings);
        break;
    default:
        Text = Data.AsString();
        break;
    }

    // The case is applied to the finished text, so fixed words inside a picture change with it.
    switch (FTextCase) {
    case tcUpper: Text = UpperCase(Text); break;
    case tcLower: Text = LowerCase(Text); break;
    case tcNone: break;
    }
}

TStream& TKivRootFormat::FormatAsStream(const TKivData& Data)
{
    return KivTextStream(FReturnStream, FormatAsString(Data), true);
}

TKivFormat::TKivFormat() : TKivRootFormat(ffGeneral, 0) {}

TKivFloatFormat::TKivFloatFormat() : TKivRootFormat(ffNumber, 2) {}

} // namespace kiv
