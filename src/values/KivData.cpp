/*
 * Implements the typed value cells and the conversions between them. The base class answers each
 * form with an error, a neutral default or something derived from AsString, and the cell classes
 * override the forms their value can serve. SetData in the scalar cells pulls the source through
 * the virtual reader for the target's own type, so a failing conversion leaves the target as it
 * was; the blob family copies raw bytes instead. The null mark lives beside the value, and of the
 * writers here only SetData and Reset touch it, so setting a value in a null cell leaves it null.
 */
#include "kiv/values/KivData.h"

#include "kiv/platform/rtl/Encoding.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/resources/KivStrings.h"
#include "kiv/values/KivCurr.h"
#include "kiv/values/KivFloat.h"

#include <QtEndian>

#include <typeinfo>

namespace kiv {

namespace {

// Writes at the stream's current position, so both callers empty the stream first. "AB" with the
// mark becomes FF FE 41 00 42 00.
void WriteUtf16(TStream& Stream, const QString& Text, bool WithBom)
{
    if (WithBom) {
        static constexpr unsigned char Bom[] = {0xFF, 0xFE};
        Stream.WriteBuffer(Bom, sizeof Bom);
    }
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // Text.size() counts 16-bit units, hence two bytes for each; a character outside the basic
    // plane is two units and takes four bytes.
    Stream.WriteBuffer(Text.utf16(), qint64(Text.size()) * 2);
#else
    for (const QChar C : Text) {
        const char16_t Unit = qToLittleEndian(C.unicode());
        Stream.WriteBuffer(&Unit, 2);
    }
#endif
}

} // namespace

TStream& KivTextStream(std::unique_ptr<TMemoryStream>& Stream, const QString& Text,
                       bool WithBom)
{
    if (!Stream)
        Stream = std::make_unique<TMemoryStream>();
    Stream->SetSize(0); // keeps the buffer for the next text
    WriteUtf16(*Stream, Text, WithBom);
    Stream->SetPosition(0);
    return *Stream;
}

// TKivData

TKivData::TKivData(TKivDataTypes DataType) : FDataType(DataType) {}

TKivData::~TKivData() = default;

QString TKivData::ClassName() const
{
    return QStringLiteral("TKivData");
}

QString TKivData::AsString() const
{
    ReadError("AsString");
}

std::int32_t TKivData::AsInteger() const
{
    ReadError("AsInteger");
}

double TKivData::AsFloat() const
{
    return 0.0;
}

Currency TKivData::AsCurrency() const
{
    return Currency();
}

TDateTime TKivData::AsDateTime() const
{
    ReadError("AsDateTime");
}

bool TKivData::AsBoolean() const
{
    return false;
}

// The text comes from the virtual AsString, so a cell whose AsString raises also raises here,
// before the stream handed out earlier is emptied.
TStream& TKivData::AsStream()
{
    return KivTextStream(FReturnStream, AsString(), false);
}

const QStringList& TKivData::AsStrings()
{
    // Fetched before the list is cleared, so that a raising AsString leaves the previous list
    // intact.
    QString Text = AsString();
    FStrings.clear();
    FStrings.append(std::move(Text));
    return FStrings;
}

void TKivData::SetAsString(const QString&)
{
    WriteError("AsString");
}

void TKivData::SetAsInteger(std::int32_t)
{
    WriteError("AsInteger");
}

void TKivData::SetAsFloat(double)
{
    WriteError("AsFloat");
}

void TKivData::SetAsCurrency(Currency)
{
    WriteError("AsCurrency");
}

void TKivData::SetAsDateTime(TDateTime)
{
    WriteError("AsDateTime");
}

void TKivData::SetAsBoolean(bool)
{
    WriteError("AsBoolean");
}

void TKivData::SetAsStream(TStream&)
{
    WriteError("AsStream");
}

void TKivData::SetAsStrings(const QStringList&)
{
    WriteError("AsStrings");
}

void TKivData::SetValue(const TKivValue&) {}

// Copies the null mark alone. The derived classes call it last, once the value has been taken, so
// a failed conversion changes neither value nor mark.
void TKivData::SetData(const TKivData& Data)
{
    FIsNull = Data.FIsNull;
}

void TKivData::Reset()
{
    FIsNull = false;
}

QString TKivData::AsFormat(const TKivRootFormat& Format) const
{
    return Format.FormatAsString(*this);
}

// ClassName is virtual, so the message names the actual cell class even when the base method
// raises: "A TKivBlob value cannot be read AsInteger".
void TKivData::ReadError(const char* Form) const
{
    throw EAbstractError(
        QStringLiteral("A %1 value cannot be read %2").arg(ClassName(), QLatin1String(Form)));
}

void TKivData::WriteError(const char* Form) const
{
    throw EAbstractError(
        QStringLiteral("A %1 value cannot be set %2").arg(ClassName(), QLatin1String(Form)));
}

void TKivData::AssignError(const TKivData& Source) const
{
    throw EConvertError(
        QStringLiteral("Cannot assign a %1 to a %2").arg(Source.ClassName(), ClassName()));
}

void TKivData::NativeTypeError(const TKivValue& Given, std::size_t Expected) const
{
    // Indexed by variant alternative, so the order must follow TKivValue. The assertion below
    // catches a changed count but not a changed order.
    static const char* const Names[] = {"a text",     "an integer", "a float",
                                        "a currency", "a boolean",  "a stream"};
    static_assert(std::size(Names) == std::variant_size_v<TKivValue>);
    throw EConvertError(QStringLiteral("A %1 takes %2 value, not %3 value")
                            .arg(ClassName(), QLatin1String(Names[Expected]),
                                 QLatin1String(Names[Given.index()])));
}

std::int32_t TKivData::TruncToInteger(double Value)
{
    // Written so that NaN fails the test too.
    if (!(Value > -2147483649.0 && Value < 2147483648.0))
        throw ERangeError(
            QStringLiteral("%1 is out of the range of a 32-bit integer").arg(FloatToStr(Value)));
    return std::int32_t(Value);
}

// TKivString

TKivString::TKivString() : TKivData(dtypeString) {}

QString TKivString::ClassName() const
{
    return QStringLiteral("TKivString");
}

QString TKivString::AsString() const
{
    return FValueString;
}

std::int32_t TKivString::AsInteger() const
{
    return StrToInt(FValueString);
}

double TKivString::AsFloat() const
{
    double Value = 0.0;
    return TryStrToFloat(FValueString, Value) ? Value : 0.0;
}

TDateTime TKivString::AsDateTime() const
{
    return StrToDateTime(FValueString);
}

bool TKivString::AsBoolean() const
{
    // The emptiness test must come first, since front() needs at least one character. Nothing
    // after the first character counts: "Yes" and "tree" are True, "1" is False.
    return !FValueString.isEmpty() && QStringView(u"TtYy").contains(FValueString.front());
}

void TKivString::SetAsString(const QString& Value)
{
    FValueString = Value;
}

void TKivString::SetAsInteger(std::int32_t Value)
{
    FValueString = IntToStr(Value);
}

void TKivString::SetAsFloat(double Value)
{
    FValueString = FloatToStr(Value);
}

void TKivString::SetAsDateTime(TDateTime Value)
{
    FValueString = DateToStr(Value);
}

void TKivString::SetAsBoolean(bool Value)
{
    FValueString = Value ? QStringLiteral("True") : QStringLiteral("False");
}

void TKivString::Share(const QString& Text)
{
    // The text the cell shares already costs no reference count changes. Two strings
    // sharing their block hold the same text: Qt copies a shared block before it
    // changes it.
    if (!FValueString.isSharedWith(Text))
        FValueString = Text;
}

void TKivString::SetValue(const TKivValue& Value)
{
    Share(Native<QString>(Value));
}

// The exact class is tested, so a source derived from TKivString still goes through its own
// AsString, which may differ from the text it stores.
void TKivString::SetData(const TKivData& Data)
{
    // Variables copy their text cells back and forth on every record, nearly always
    // between text cells and often holding the same text already: taking the other
    // cell's text saves the temporary that AsString makes.
    if (typeid(Data) == typeid(TKivString))
        Share(static_cast<const TKivString&>(Data).FValueString);
    else
        FValueString = Data.AsString();
    TKivData::SetData(Data);
}

void TKivString::Reset()
{
    FValueString.clear();
    TKivData::Reset();
}

// TKivInteger

TKivInteger::TKivInteger() : TKivData(dtypeInteger) {}

QString TKivInteger::ClassName() const
{
    return QStringLiteral("TKivInteger");
}

QString TKivInteger::AsString() const
{
    return IntToStr(FValueInteger);
}

std::int32_t TKivInteger::AsInteger() const
{
    return FValueInteger;
}

double TKivInteger::AsFloat() const
{
    return FValueInteger;
}

bool TKivInteger::AsBoolean() const
{
    return FValueInteger != 0;
}

void TKivInteger::SetAsString(const QString& Value)
{
    FValueInteger = StrToInt(Value);
}

void TKivInteger::SetAsInteger(std::int32_t Value)
{
    FValueInteger = Value;
}

void TKivInteger::SetAsFloat(double Value)
{
    FValueInteger = TruncToInteger(Value);
}

void TKivInteger::SetAsBoolean(bool Value)
{
    FValueInteger = Value ? 1 : 0;
}

// Strict about the type: a double of 2.0 raises here, although SetAsFloat would accept it.
void TKivInteger::SetValue(const TKivValue& Value)
{
    FValueInteger = Native<std::int32_t>(Value);
}

void TKivInteger::SetData(const TKivData& Data)
{
    // The source does the conversion: text "12" arrives as 12, and a float cell whose selected
    // figure is 2.9 arrives as 2.
    FValueInteger = Data.AsInteger();
    TKivData::SetData(Data);
}

void TKivInteger::Reset()
{
    FValueInteger = 0;
    TKivData::Reset();
}

// TKivDateTime

TKivDateTime::TKivDateTime() : TKivData(dtypeDateTime) {}

QString TKivDateTime::ClassName() const
{
    return QStringLiteral("TKivDateTime");
}

QString TKivDateTime::AsString() const
{
    QString Text;
    WriteString(Text);
    return Text;
}

// 0.0 serves as the empty date, which is also the state after Reset. The null mark is tested as
// well because SetIsNull leaves the stored date in place; AsFloat and AsDateTime ignore the mark
// and answer that stored number.
void TKivDateTime::WriteString(QString& Text) const
{
    if (IsNull() || FValueDateTime == 0.0)
        Text = QString();
    else
        DateToStr(Text, FValueDateTime, DefaultFormatSettings());
}

double TKivDateTime::AsFloat() const
{
    return FValueDateTime;
}

TDateTime TKivDateTime::AsDateTime() const
{
    return FValueDateTime;
}

void TKivDateTime::SetAsString(const QString& Value)
{
    FValueDateTime = StrToDateTime(Value);
}

void TKivDateTime::SetAsFloat(double Value)
{
    FValueDateTime = Value;
}

void TKivDateTime::SetAsDateTime(TDateTime Value)
{
    FValueDateTime = Value;
}

void TKivDateTime::SetValue(const TKivValue& Value)
{
    // Dates travel as plain doubles, so a float handed in is indistinguishable from a date-time
    // and is taken as one.
    FValueDateTime = Native<double>(Value);
}

void TKivDateTime::SetData(const TKivData& Data)
{
    // A text source is parsed and a date-time source copied; integer, boolean and blob sources do
    // not offer this form and raise.
    FValueDateTime = Data.AsDateTime();
    TKivData::SetData(Data);
}

void TKivDateTime::Reset()
{
    FValueDateTime = 0.0;
    TKivData::Reset();
}

// TKivBoolean

TKivBoolean::TKivBoolean() : TKivData(dtypeBoolean) {}

QString TKivBoolean::ClassName() const
{
    return QStringLiteral("TKivBoolean");
}

QString TKivBoolean::AsString() const
{
    return FValueBoolean ? QStringLiteral("True") : QStringLiteral("False");
}

std::int32_t TKivBoolean::AsInteger() const
{
    return FValueBoolean ? 1 : 0;
}

double TKivBoolean::AsFloat() const
{
    return FValueBoolean ? 1.0 : 0.0;
}

bool TKivBoolean::AsBoolean() const
{
    return FValueBoolean;
}

void TKivBoolean::SetAsString(const QString& Value)
{
    // Stricter than copying from a text cell: "Yes" gives False here, while SetData from a
    // TKivString holding "Yes" gives True through its AsBoolean.
    FValueBoolean = CompareText(Value, QStringLiteral("True")) == 0;
}

void TKivBoolean::SetAsInteger(std::int32_t Value)
{
    FValueBoolean = Value != 0;
}

void TKivBoolean::SetAsFloat(double Value)
{
    // NaN compares unequal to 0.0 and so becomes True.
    FValueBoolean = Value != 0.0;
}

void TKivBoolean::SetAsBoolean(bool Value)
{
    FValueBoolean = Value;
}

void TKivBoolean::SetValue(const TKivValue& Value)
{
    FValueBoolean = Native<bool>(Value);
}

void TKivBoolean::SetData(const TKivData& Data)
{
    // Date-time and blob sources keep the base AsBoolean, so copying from one gives False instead
    // of raising.
    FValueBoolean = Data.AsBoolean();
    TKivData::SetData(Data);
}

void TKivBoolean::Reset()
{
    FValueBoolean = false;
    TKivData::Reset();
}

// TKivBlob

TKivBlob::TKivBlob() : TKivBlob(dtypeBlob) {}

// Lets the derived blob classes carry their own type tag while sharing this storage.
TKivBlob::TKivBlob(TKivDataTypes DataType) : TKivData(DataType) {}

QString TKivBlob::ClassName() const
{
    return QStringLiteral("TKivBlob");
}

// The inherited AsStrings and WriteString build on this method, so they raise for a plain blob
// too.
QString TKivBlob::AsString() const
{
    throw Exception(KivLoadStr(sKivBlobAsString));
}

// Hands out the value itself, not a copy: writing to the stream changes the cell, and since there
// is one position, each call rewinds it for earlier holders as well.
TStream& TKivBlob::AsStream()
{
    FValueStream.SetPosition(0);
    return FValueStream;
}

void TKivBlob::SetAsString(const QString& Value)
{
    FValueStream.Clear();
    // An empty text leaves zero bytes rather than a lone byte-order mark.
    if (!Value.isEmpty())
        WriteUtf16(FValueStream, Value, true);
    FValueStream.SetPosition(0);
}

void TKivBlob::SetAsStream(TStream& Value)
{
    // The argument may be the stream AsStream handed out; its bytes are already the value, so only
    // the rewind remains.
    if (&Value != &FValueStream) {
        // Read whole before the cell is touched, so that a failing stream changes nothing.
        Value.SetPosition(0);
        const QByteArray Bytes = Value.ReadBytes(Value.Size());
        FValueStream.Clear();
        FValueStream.WriteBytes(Bytes);
    }
    FValueStream.SetPosition(0);
}

void TKivBlob::SetValue(const TKivValue& Value)
{
    // A null pointer still counts as the TStream* alternative and passes Native, so it has to be
    // caught before the dereference.
    TStream* Stream = Native<TStream*>(Value);
    if (!Stream)
        throw EConvertError(QStringLiteral("A %1 takes a stream, not nil").arg(ClassName()));
    SetAsStream(*Stream);
}

void TKivBlob::SetData(const TKivData& Data)
{
    // Accepts the whole blob family, so a memo can be copied into a graphic byte for byte.
    // AssignError does not return, which makes Source non-null below.
    const auto* Source = dynamic_cast<const TKivBlob*>(&Data);
    if (!Source)
        AssignError(Data);
    // When a cell is copied onto itself, Clear would wipe the source before it was read.
    if (Source != this) {
        FValueStream.Clear();
        Source->FValueStream.SaveToStream(FValueStream);
        FValueStream.SetPosition(0);
    }
    TKivData::SetData(Data);
}

void TKivBlob::Reset()
{
    FValueStream.Clear();
    TKivData::Reset();
}

// TKivMemo

TKivMemo::TKivMemo() : TKivBlob(dtypeMemo) {}

QString TKivMemo::ClassName() const
{
    return QStringLiteral("TKivMemo");
}

QString TKivMemo::AsString() const
{
    // Reads the memory directly and leaves the stream position alone, so someone partway through
    // AsStream is not disturbed. The text is decoded anew on each call.
    const TMemoryStream& Stream = ValueStream();
    return DecodeText(QByteArrayView(Stream.Memory(), Stream.Size()));
}

const QStringList& TKivMemo::AsStrings()
{
    const QString Text = AsString();
    QStringList& Lines = OwnedStrings();
    Lines.clear();
    // A break is CR LF, LF or CR; a break at the very end starts no further line.
    qsizetype Start = 0;
    // Start marks the first character of the current line. For "a\r\nb\n\nc" the breaks at 1, 4
    // and 5 add "a", "b" and an empty line, moving Start to 3, 5 and 6; "c" is added after the
    // loop.
    for (qsizetype I = 0; I < Text.size(); ++I) {
        const QChar C = Text[I];
        if (C != u'\r' && C != u'\n')
            continue;
        Lines.append(Text.mid(Start, I - Start));
        // Steps over the LF of a CR LF pair, which would otherwise count as a second break and add
        // an empty line.
        if (C == u'\r' && I + 1 < Text.size() && Text[I + 1] == u'\n')
            ++I;
        Start = I + 1;
    }
    // Adds an unterminated last line. An empty text therefore gives no lines at all, unlike the
    // base class, which gives one empty line.
    if (Start < Text.size())
        Lines.append(Text.mid(Start));
    return Lines;
}

// The CR LF after the last line keeps trailing empty lines: a list of one empty string stores 0D
// 0A and reads back as one empty line, while an empty list stores nothing. A line that itself
// contains a break reads back as several.
void TKivMemo::SetAsStrings(const QStringList& Value)
{
    // Encoded first: Value may be this cell's own list.
    QByteArray Bytes;
    for (const QString& Line : Value) {
        Bytes += Line.toUtf8();
        Bytes += "\r\n";
    }
    TMemoryStream& Stream = ValueStream();
    Stream.Clear();
    Stream.WriteBytes(Bytes);
    Stream.SetPosition(0);
}

// TKivGraphic

TKivGraphic::TKivGraphic() : TKivBlob(dtypeGraphic) {}

QString TKivGraphic::ClassName() const
{
    return QStringLiteral("TKivGraphic");
}

// TKivUnknown

TKivUnknown::TKivUnknown() : TKivBlob(dtypeUnknown) {}

QString TKivUnknown::ClassName() const
{
    return QStringLiteral("TKivUnknown");
}

// Replaces the raising blob version, so the inherited AsStrings gives this message as its one
// line; AsStream still answers the stored bytes.
QString TKivUnknown::AsString() const
{
    return KivLoadStr(sKivUnknownFieldType);
}

// Compares exactly, letter case included, and across classes: an integer cell of 1 equals the text
// "1". The null marks themselves are not compared, and a plain blob on either side raises.
bool KivSameText(const TKivData& A, const TKivData& B)
{
    if (typeid(A) == typeid(TKivString) && typeid(B) == typeid(TKivString))
        return static_cast<const TKivString&>(A).ValueString() == static_cast<const TKivString&>(B).ValueString();
    return A.AsString() == B.AsString();
}

// The class chosen here is fixed for the cell's life; SetDataType later changes only the tag, not
// how the value is stored or converted.
std::unique_ptr<TKivData> KivNewData(TKivDataTypes DataType)
{
    switch (DataType) {
    case dtypeUnknown: return std::make_unique<TKivUnknown>();
    case dtypeString: return std::make_unique<TKivString>();
    case dtypeFloat: return std::make_unique<TKivFloat>();
    case dtypeInteger: return std::make_unique<TKivInteger>();
    case dtypeBoolean: return std::make_unique<TKivBoolean>();
    case dtypeDateTime: return std::make_unique<TKivDateTime>();
    case dtypeBlob: return std::make_unique<TKivBlob>();
    case dtypeMemo: return std::make_unique<TKivMemo>();
    case dtypeGraphic: return std::make_unique<TKivGraphic>();
    case dtypeCurrency: return std::make_unique<TKivCurrency>();
    }
    // Reached only by a number outside the enumeration, such as one cast from an integer.
    throw ERangeError(QStringLiteral("%1 is not a value type").arg(int(DataType)));
}

} // namespace kiv
