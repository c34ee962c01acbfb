#pragma once

#include "kiv/platform/rtl/EnumInfo.h"
#include "kiv/platform/classes/Persistent.h"
#include "kiv/platform/classes/Streams.h"
#include "kiv/platform/rtl/Conversions.h"
#include "kiv/platform/rtl/Currency.h"
#include "kiv/platform/rtl/DateTime.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <variant>

namespace kiv {

class TComponent;
class TKivRootFormat;

/// The type of a value cell.
KIV_ENUM(TKivDataTypes, std::uint8_t,
    dtypeUnknown,
    dtypeString,
    dtypeFloat,
    dtypeInteger,
    dtypeBoolean,
    dtypeDateTime,
    dtypeBlob,
    dtypeMemo,
    dtypeGraphic,
    dtypeCurrency);

/// Which of its running figures a float or currency cell answers with.
KIV_ENUM(TKivTotalType, std::uint8_t, ttSum, ttCount, ttMax, ttMin, ttAverage, ttValue);

/// A value in the native type of some cell, for code that hands values to cells it
/// knows only as TKivData: text, integer, float or date-time (both doubles), currency,
/// boolean, or a stream for the blob family.
using TKivValue = std::variant<QString, std::int32_t, double, Currency, bool, TStream*>;

/// A typed value cell: its type, a null mark, and its value in every form a report
/// reads or writes (text, integer, float, currency, date-time, boolean, stream, lines).
///
/// A form the cell's class does not offer raises EAbstractError and leaves the cell
/// unchanged; text that does not parse raises EConvertError, a number that does not fit
/// ERangeError. The streams and the line list a cell hands out belong to the cell and
/// are reused by the next call.
class TKivData {
public:
    TKivData(const TKivData&) = delete;
    TKivData& operator=(const TKivData&) = delete;
    virtual ~TKivData();

    /// The name of the cell's class, for messages.
    virtual QString ClassName() const;

    TKivDataTypes DataType() const { return FDataType; }
    void SetDataType(TKivDataTypes Value) { FDataType = Value; }
    /// The value is absent (a database null, or reset by its variable).
    bool IsNull() const { return FIsNull; }
    void SetIsNull(bool Value) { FIsNull = Value; }

    virtual QString AsString() const;
    /// AsString put into Text; a cell that formats its value writes it into Text's
    /// own buffer where it can (see TTextBuilder::WriteTo).
    virtual void WriteString(QString& Text) const { Text = AsString(); }
    virtual std::int32_t AsInteger() const;
    /// Base: 0.0.
    virtual double AsFloat() const;
    /// Base: 0.
    virtual Currency AsCurrency() const;
    virtual TDateTime AsDateTime() const;
    /// Base: False.
    virtual bool AsBoolean() const;
    /// Base: the UTF-16 LE code units of AsString (no byte-order mark), positioned at 0.
    virtual TStream& AsStream();
    /// Base: AsString as the one line.
    virtual const QStringList& AsStrings();

    virtual void SetAsString(const QString& Value);
    virtual void SetAsInteger(std::int32_t Value);
    virtual void SetAsFloat(double Value);
    virtual void SetAsCurrency(Currency Value);
    virtual void SetAsDateTime(TDateTime Value);
    virtual void SetAsBoolean(bool Value);
    virtual void SetAsStream(TStream& Value);
    virtual void SetAsStrings(const QStringList& Value);

    /// Takes a value of the cell's own native type; any other type raises EConvertError.
    /// Leaves IsNull alone. The base class ignores the value.
    virtual void SetValue(const TKivValue& Value);
    /// Makes this cell a copy of `Data`, its null mark included. Raises EConvertError
    /// when `Data` is of a class this cell cannot copy.
    virtual void SetData(const TKivData& Data);
    /// Clears the value to zero, empty or False and clears the null mark.
    virtual void Reset();
    /// The value as `Format` prints it.
    QString AsFormat(const TKivRootFormat& Format) const;

protected:
    explicit TKivData(TKivDataTypes DataType);

    [[noreturn]] void ReadError(const char* Form) const;
    [[noreturn]] void WriteError(const char* Form) const;
    [[noreturn]] void AssignError(const TKivData& Source) const;
    /// The alternative T of `Value`; EConvertError naming both types otherwise.
    template <class T>
    const T& Native(const TKivValue& Value) const
    {
        if (const T* Typed = std::get_if<T>(&Value))
            return *Typed;
        NativeTypeError(Value, TKivValue(std::in_place_type<T>).index());
    }
    /// `Value` truncated toward zero; ERangeError outside the 32-bit range or for NaN.
    static std::int32_t TruncToInteger(double Value);
    /// The list AsStrings hands out.
    QStringList& OwnedStrings() { return FStrings; }

private:
    [[noreturn]] void NativeTypeError(const TKivValue& Given, std::size_t Expected) const;

    TKivDataTypes FDataType;
    std::unique_ptr<TMemoryStream> FReturnStream;
    QStringList FStrings;
    bool FIsNull = false;
};

/// A text cell.
class TKivString : public TKivData {
public:
    TKivString();
    QString ClassName() const override;

    const QString& ValueString() const { return FValueString; }
    void SetValueString(const QString& Value) { FValueString = Value; }

    QString AsString() const override;
    /// StrToInt of the text (EConvertError when it is no integer).
    std::int32_t AsInteger() const override;
    /// StrToFloat of the text; 0.0 when it is no number.
    double AsFloat() const override;
    TDateTime AsDateTime() const override;
    /// True when the text starts with T, t, Y or y.
    bool AsBoolean() const override;

    void SetAsString(const QString& Value) override;
    void SetAsInteger(std::int32_t Value) override;
    void SetAsFloat(double Value) override;
    /// The date only, in the short date format.
    void SetAsDateTime(TDateTime Value) override;
    /// "True" or "False".
    void SetAsBoolean(bool Value) override;

    void SetValue(const TKivValue& Value) override;
    void SetData(const TKivData& Data) override;
    void Reset() override;

private:
    void Share(const QString& Text);

    QString FValueString;
};

/// A signed 32-bit integer cell.
class TKivInteger : public TKivData {
public:
    TKivInteger();
    QString ClassName() const override;

    std::int32_t ValueInteger() const { return FValueInteger; }
    void SetValueInteger(std::int32_t Value) { FValueInteger = Value; }

    QString AsString() const override;
    std::int32_t AsInteger() const override;
    double AsFloat() const override;
    bool AsBoolean() const override;

    void SetAsString(const QString& Value) override;
    void SetAsInteger(std::int32_t Value) override;
    /// Truncated toward zero; ERangeError beyond 32 bits.
    void SetAsFloat(double Value) override;
    void SetAsBoolean(bool Value) override;

    void SetValue(const TKivValue& Value) override;
    void SetData(const TKivData& Data) override;
    void Reset() override;

private:
    std::int32_t FValueInteger = 0;
};

/// A date-time cell.
class TKivDateTime : public TKivData {
public:
    TKivDateTime();
    QString ClassName() const override;

    TDateTime ValueDateTime() const { return FValueDateTime; }
    void SetValueDateTime(TDateTime Value) { FValueDateTime = Value; }

    /// The date only, in the short date format; empty for 0.0 or a null cell.
    QString AsString() const override;
    void WriteString(QString& Text) const override;
    double AsFloat() const override;
    TDateTime AsDateTime() const override;

    void SetAsString(const QString& Value) override;
    void SetAsFloat(double Value) override;
    void SetAsDateTime(TDateTime Value) override;

    void SetValue(const TKivValue& Value) override;
    void SetData(const TKivData& Data) override;
    void Reset() override;

private:
    TDateTime FValueDateTime = 0.0;
};

/// A boolean cell.
class TKivBoolean : public TKivData {
public:
    TKivBoolean();
    QString ClassName() const override;

    bool ValueBoolean() const { return FValueBoolean; }
    void SetValueBoolean(bool Value) { FValueBoolean = Value; }

    /// "True" or "False".
    QString AsString() const override;
    std::int32_t AsInteger() const override;
    double AsFloat() const override;
    bool AsBoolean() const override;

    /// True exactly for "True" in any letter case.
    void SetAsString(const QString& Value) override;
    void SetAsInteger(std::int32_t Value) override;
    void SetAsFloat(double Value) override;
    void SetAsBoolean(bool Value) override;

    void SetValue(const TKivValue& Value) override;
    void SetData(const TKivData& Data) override;
    void Reset() override;

private:
    bool FValueBoolean = false;
};

/// A cell holding bytes. Its own stream is its value; the blob family copies only
/// from blob-family cells.
class TKivBlob : public TKivData {
public:
    TKivBlob();
    QString ClassName() const override;

    TMemoryStream& ValueStream() { return FValueStream; }
    const TMemoryStream& ValueStream() const { return FValueStream; }

    /// Raises: bytes of unknown meaning are not printed as text.
    QString AsString() const override;
    /// The cell's own stream, positioned at 0.
    TStream& AsStream() override;

    /// The byte-order mark FF FE and the UTF-16 LE code units of the text; nothing for
    /// an empty text.
    void SetAsString(const QString& Value) override;
    /// Replaces the bytes with the whole of `Value`, from its start.
    void SetAsStream(TStream& Value) override;

    /// Takes a stream (TStream*), copied whole.
    void SetValue(const TKivValue& Value) override;
    void SetData(const TKivData& Data) override;
    void Reset() override;

protected:
    explicit TKivBlob(TKivDataTypes DataType);

private:
    TMemoryStream FValueStream;
};

/// A cell holding text as bytes: UTF-16 with its byte-order mark when set as text,
/// UTF-8 lines ended by CR LF when set as lines, or what a database memo delivered.
class TKivMemo : public TKivBlob {
public:
    TKivMemo();
    QString ClassName() const override;

    /// The bytes decoded by their byte-order mark, else as UTF-8 when valid, else as
    /// Windows-1252.
    QString AsString() const override;
    /// The decoded text split at its line breaks (CR LF, LF or CR).
    const QStringList& AsStrings() override;
    /// Stores every line followed by CR LF, in UTF-8 without byte-order mark.
    void SetAsStrings(const QStringList& Value) override;
};

/// A cell holding the bytes of a picture. Until pictures are decoded, it keeps them as
/// a blob does; a picture accessor will read the same stream.
class TKivGraphic : public TKivBlob {
public:
    TKivGraphic();
    QString ClassName() const override;
};

/// The cell of a value whose type is not known (for example a field that does not
/// exist): its text says so, so that a label bound to it prints that.
class TKivUnknown : public TKivBlob {
public:
    TKivUnknown();
    QString ClassName() const override;

    /// "Unknown type, check to see if field exists."
    QString AsString() const override;
};

/// Empties `Stream` (made on first use) and fills it with the UTF-16 LE code units of
/// `Text`, after the byte-order mark FF FE when `WithBom`; answers it positioned at 0.
TStream& KivTextStream(std::unique_ptr<TMemoryStream>& Stream, const QString& Text,
                       bool WithBom);

/// Whether `A` and `B` read as the same text (AsString); text cells compare their texts
/// without copying them.
bool KivSameText(const TKivData& A, const TKivData& B);

/// A new cell in its reset state of the class that holds values of `DataType`:
/// dtypeString a TKivString ... dtypeUnknown a TKivUnknown.
std::unique_ptr<TKivData> KivNewData(TKivDataTypes DataType);

// --- Value formats ----------------------------------------------------------------

/// Letter case of a formatted value.
KIV_ENUM(TKivTextCase, std::uint8_t, tcNone, tcUpper, tcLower);

/// The display format of a label: turns a value cell into the text the label prints.
/// The rules follow the cell's type: an edit mask for text, a numeric picture or a
/// FloatToStrF style for numbers, "true text;false text" for booleans, a date-time
/// picture, and "HH:MM", which prints a number of days as hours and minutes.
///
/// Changing a setting repaints the owning label. Errors of a picture or of the cell's
/// conversions reach the caller.
class TKivRootFormat : public TPersistent {
    KIV_PERSISTENT(TKivRootFormat, TPersistent)
public:
    /// The repaint a label asks for when a setting changes.
    using TInvalidateEvent = std::function<void()>;

    TKivRootFormat();
    ~TKivRootFormat() override;

    /// The picture; empty or blank means none.
    const QString& DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString& Value);
    TKivTextCase TextCase() const { return FTextCase; }
    void SetTextCase(TKivTextCase Value);
    /// The style of a number without a picture.
    TFloatFormat FloatFormat() const { return FFloatFormat; }
    void SetFloatFormat(TFloatFormat Value);
    /// Significant digits of a float without a picture.
    std::int32_t Width() const { return FWidth; }
    void SetWidth(std::int32_t Value);
    /// Decimals of a number without a picture.
    std::int32_t Digits() const { return FDigits; }
    void SetDigits(std::int32_t Value);
    /// A null value prints as the empty text.
    bool SuppressNulls() const { return FSuppressNulls; }
    void SetSuppressNulls(bool Value);
    /// With ffCurrency, the locale's currency decimals replace Digits.
    bool UseCurrencyDecimals() const { return FUseCurrencyDecimals; }
    void SetUseCurrencyDecimals(bool Value);

    /// The label that owns the format (not owned), and how it is repainted.
    TComponent* KivLabel() const { return FKivLabel; }
    void SetKivLabel(TComponent* Label, TInvalidateEvent Invalidate);

    /// The text of `Data` under this format.
    QString FormatAsString(const TKivData& Data) const;
    /// FormatAsString put into Text: a caller that keeps Text from value to value (and
    /// shares it with no one) formats numbers and dates without allocating.
    void FormatAsString(const TKivData& Data, QString& Text) const;
    /// The byte-order mark FF FE and the UTF-16 LE code units of FormatAsString,
    /// positioned at 0. The stream belongs to the format and is reused by the next call.
    TStream& FormatAsStream(const TKivData& Data);

protected:
    TKivRootFormat(TFloatFormat FloatFormat, std::int32_t Digits);

private:
    template <class T>
    void Change(T& Field, const T& Value);
    QString FormatBoolean(const TKivData& Data) const;
    std::int32_t DecimalDigits() const;

    QString FDisplayFormat;
    bool FHasPattern = false;   // DisplayFormat is not blank
    bool FHoursMinutes = false; // DisplayFormat is "HH:MM"
    TKivTextCase FTextCase = tcNone;
    TFloatFormat FFloatFormat;
    std::int32_t FWidth = 15;
    std::int32_t FDigits;
    TComponent* FKivLabel = nullptr;
    TInvalidateEvent FInvalidate;
    std::unique_ptr<TMemoryStream> FReturnStream;
    bool FSuppressNulls = false;
    bool FUseCurrencyDecimals = false;
};

/// The format of text and variable labels: ffGeneral, no decimals.
class TKivFormat : public TKivRootFormat {
    KIV_PERSISTENT(TKivFormat, TKivRootFormat)
public:
    TKivFormat();
};

/// The format of total labels: ffNumber with 2 decimals.
class TKivFloatFormat : public TKivRootFormat {
    KIV_PERSISTENT(TKivFloatFormat, TKivRootFormat)
public:
    TKivFloatFormat();
};

} // namespace kiv
