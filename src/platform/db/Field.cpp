/*
 * Converts one column's value from the form the dataset stores to the form a reader asks for. The
 * numeric, date and Boolean readers switch on the declared family (FKind) to see whether the
 * conversion is offered. The Stored... helpers then switch on the current record's storage, so
 * that declared type and stored form may differ. Decoded text and the dates parsed from it are
 * kept with the dataset's FRowVersion, so a changed row must come with a changed version. The ISO
 * readers near the top also work without a field.
 */
#include "kiv/platform/db/Field.h"

#include "kiv/platform/classes/Streams.h"
#include "kiv/platform/rtl/Conversions.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/platform/rtl/FormatSettings.h"
#include "kiv/platform/rtl/Rounding.h"

#include <QDateTime>
#include <cmath>
#include <limits>
#include <optional>

namespace kiv {

namespace {

/// Days between the Julian day epoch and the TDateTime epoch (1899-12-30 00:00).
constexpr double JulianDayOfDateTimeZero = 2415018.5;

/// True, T, Yes, Y, 1 / False, F, No, N, 0 or nothing, in any case.
std::optional<bool> TextToBoolean(const QString& Text)
{
    const QString text = Text.trimmed();
    for (const char* yes : {"true", "t", "yes", "y", "1"})
        if (text.compare(QLatin1String(yes), Qt::CaseInsensitive) == 0)
            return true;
    for (const char* no : {"false", "f", "no", "n", "0", ""})
        if (text.compare(QLatin1String(no), Qt::CaseInsensitive) == 0)
            return false;
    return std::nullopt;
}

} // namespace

// A type neither listed here nor known as a blob becomes fkOther. Its text can still be read, but
// the integer, float, currency, date and Boolean readers then raise EDatabaseError.
TFieldKind FieldKindOf(TFieldType Type)
{
    switch (Type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
    case ftGuid:
        return fkText;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftLongWord:
    case ftShortint:
    case ftByte:
        return fkInteger;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
    case ftExtended:
    case ftSingle:
        return fkFloat;
    case ftBoolean:
        return fkBoolean;
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
        return fkTemporal;
    default:
        return IsBlobFieldType(Type) ? fkBlob : fkOther;
    }
}

namespace {

/// A wall-clock date and time as TDateTime. Built from the parts directly: a local
/// QDateTime would ask the time zone database on every value, a system call per field.
std::optional<TDateTime> WallClock(const QDate& Date, const QTime& Time)
{
    TDateTime Day = 0;
    // Qt's fromString gives an invalid QDate or QTime for text it cannot read, so callers pass its
    // result on unchecked and get nullopt here.
    if (!Date.isValid() || !Time.isValid() || !TryEncodeDate(Date.year(), Date.month(), Date.day(), Day))
        return std::nullopt;
    return ComposeDateTime(Day, EncodeTime(Time.hour(), Time.minute(), Time.second(), Time.msec()));
}

/// Whether the time part of an ISO text carries a zone ("Z" or an offset).
bool HasZone(QStringView TimePart)
{
    // Pass the time part alone: in a whole "2024-03-01T13:45" the hyphens of the date would count
    // as an offset.
    return TimePart.endsWith(QLatin1Char('Z')) || TimePart.contains(QLatin1Char('+')) ||
           TimePart.contains(QLatin1Char('-'));
}

/// A plain "YYYY-MM-DD" date read digit by digit, the form nearly every stored date
/// has; empty for any other text, which the general parser then reads. Char is
/// char16_t for a QString, char for UTF-8 bytes.
template <class Char>
std::optional<TDateTime> PlainIsoDate(const Char* Text, qsizetype Size)
{
    // The size is tested first because it makes the fixed positions 4 and 7 readable.
    if (Size != 10 || Text[4] != Char('-') || Text[7] != Char('-'))
        return std::nullopt;
    // The number the characters From to To - 1 spell; -1 when one is no digit.
    const auto Number = [Text](int From, int To) {
        int Value = 0;
        for (int I = From; I < To; ++I) {
            const Char C = Text[I];
            if (C < Char('0') || C > Char('9'))
                return -1;
            Value = Value * 10 + (C - Char('0'));
        }
        return Value;
    };
    const int Year = Number(0, 4);
    const int Month = Number(5, 7);
    const int Day = Number(8, 10);
    // A whole day: midnight adds nothing to it.
    TDateTime Result = 0;
    // A part with a non-digit is -1 and ends here; a well-formed but impossible one, such as month
    // 13, is left to TryEncodeDate.
    if (Year < 1 || Month < 0 || Day < 0 || !TryEncodeDate(Year, Month, Day, Result))
        return std::nullopt;
    return Result;
}

} // namespace

std::optional<TDateTime> IsoTextToDateTime(const QString& Text)
{
    const QString text = Text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Twelve characters are the length of "13:45:10.250", the longest time taken here. The colon
    // tells a time from a date, and a hyphen rules it out.
    if (text.size() <= 12 && text.contains(QLatin1Char(':')) && !text.contains(QLatin1Char('-'))) {
        const QTime time = QTime::fromString(text, Qt::ISODateWithMs);
        if (!time.isValid())
            return std::nullopt;
        // A time alone is a fraction of a day: "06:00" is 21600000 ms, and 21600000 / 86400000
        // gives 0.25.
        return time.msecsSinceStartOfDay() / 86400000.0;
    }
    if (const std::optional<TDateTime> Plain = PlainIsoDate(text.utf16(), text.size()))
        return Plain;
    // Ten characters that PlainIsoDate refused get a second reading by Qt's own parser.
    if (text.size() == 10)
        return WallClock(QDate::fromString(text, Qt::ISODate), QTime(0, 0));
    QString iso = text;
    // The test below looks for 'T' only, so "2024-03-01 13:45" has to take that form first.
    if (iso.size() > 10 && iso.at(10) == QLatin1Char(' '))
        iso[10] = QLatin1Char('T');
    // Without a zone the text is already wall-clock time, so date and time are read apart and no
    // time zone is consulted.
    if (iso.size() > 11 && iso.at(10) == QLatin1Char('T') && !HasZone(QStringView(iso).mid(11)))
        return WallClock(QDate::fromString(iso.left(10), Qt::ISODate),
                         QTime::fromString(iso.mid(11), Qt::ISODateWithMs));
    QDateTime moment = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!moment.isValid())
        return std::nullopt;
    // On a machine two hours ahead of UTC, "2024-03-01T13:45:10Z" becomes 15:45:10.
    if (moment.timeSpec() != Qt::LocalTime)
        moment = moment.toLocalTime();
    return DateTimeFromQDateTime(moment);
}

// A plain date needs no QString this way. Padded text fails the ten-byte test and takes the
// general route, which trims it.
std::optional<TDateTime> IsoUtf8ToDateTime(QByteArrayView Utf8)
{
    if (const std::optional<TDateTime> Plain = PlainIsoDate(Utf8.data(), Utf8.size()))
        return Plain;
    return IsoTextToDateTime(QString::fromUtf8(Utf8));
}

TField::TField(TDataSet* DataSet, int Index, const TFieldDef& Def)
    : FDataSet(DataSet), FIndex(Index), FFieldName(Def.Name()), FDataType(Def.DataType()),
      FKind(FieldKindOf(Def.DataType())), FSize(Def.Size())
{
}

TField::~TField() = default;

// The storage is asked of the dataset on each call, never remembered, since the same column may
// hold an integer in one record and text or null in the next.
TFieldStorage TField::Storage() const
{
    return FDataSet->FieldStorage(FIndex);
}

QString TField::AsString() const
{
    switch (FKind) {
    case fkBoolean: {
        const TFieldStorage storage = Storage();
        if (storage == fsNull)
            return {};
        if (storage == fsText || storage == fsBlob) {
            // Text that is no Boolean is shown as it is rather than lost.
            const QString text = StoredText();
            const std::optional<bool> value = TextToBoolean(text);
            // A stored "y" shows as "True", while "maybe" stays "maybe".
            return value ? BoolToStr(*value, true) : text;
        }
        return BoolToStr(StoredBoolean(), true);
    }
    case fkTemporal:
        return TemporalText();
    default:
        return StoredText();
    }
}

int TField::AsInteger() const
{
    // The value is fetched in 64 bits so that the range can be tested before narrowing: 3000000000
    // raises the error instead of wrapping to a negative number.
    const qint64 value = AsLargeInt();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw ERangeError(QStringLiteral("Value %1 of field '%2' is beyond the range of a 32-bit "
                                         "integer; read it with AsLargeInt")
                              .arg(value)
                              .arg(FFieldName));
    return int(value);
}

qint64 TField::AsLargeInt() const
{
    switch (FKind) {
    case fkText:
    case fkInteger:
    case fkFloat:
        return StoredInteger();
    case fkBoolean:
        return AsBoolean() ? 1 : 0;
    default:
        // AccessError does not return, which is why this branch and its like in the other readers
        // give no value.
        AccessError("Integer");
    }
}

double TField::AsFloat() const
{
    switch (FKind) {
    case fkText:
    case fkInteger:
    case fkFloat:
        return StoredFloat();
    case fkTemporal:
        // A date goes through StoredDateTime, so the result counts days as a TDateTime does, even
        // when the dataset holds a Julian day, Unix seconds or ISO text.
        return StoredDateTime();
    default:
        AccessError("Float");
    }
}

Currency TField::AsCurrency() const
{
    switch (FKind) {
    case fkText:
    case fkFloat:
        return Currency::FromDouble(StoredFloat());
    case fkInteger:
        // Integer fields avoid the double, which holds whole numbers exactly only up to 2^53.
        return Currency::FromInt64(StoredInteger());
    default:
        AccessError("Currency");
    }
}

TDateTime TField::AsDateTime() const
{
    switch (FKind) {
    case fkText:
    case fkTemporal:
        return StoredDateTime();
    default:
        AccessError("DateTime");
    }
}

bool TField::AsBoolean() const
{
    switch (FKind) {
    case fkText: {
        // As the host library's string fields: a text starting with T or Y is True.
        const QString text = StoredText();
        // Only the first character counts, and nothing is trimmed: "Yes" and "table" are True, "1"
        // and " yes" are False. A field declared Boolean reads the text "1" as True, since it goes
        // through TextToBoolean.
        return !text.isEmpty() && QStringLiteral("TtYy").contains(text.at(0));
    }
    case fkInteger:
    case fkFloat:
    case fkBoolean:
        return StoredBoolean();
    default:
        AccessError("Boolean");
    }
}

QByteArray TField::AsBytes() const
{
    // Storage decides here, not the declared type, so text and blobs skip any conversion to
    // QString. Other values take the form AsString gives them: an integer 1 in a Boolean field
    // yields the bytes of "True".
    switch (Storage()) {
    case fsNull:
        return {};
    case fsText:
    case fsBlob:
        return FDataSet->FieldBytes(FIndex);
    default:
        return AsString().toUtf8();
    }
}

QString TField::DisplayText() const
{
    // The storage test keeps null and text out of the currency format; a null amount shows as
    // empty, not as zero.
    if (FDataType == ftCurrency && (Storage() == fsInteger || Storage() == fsFloat))
        return FloatToStrF(StoredFloat(), ffCurrency, 15, DefaultFormatSettings().CurrencyDecimals);
    return AsString();
}

QString TField::StoredText() const
{
    switch (Storage()) {
    case fsNull:
        return {};
    case fsInteger:
        return IntToStr(FDataSet->FieldInteger(FIndex));
    case fsFloat:
        return FloatToStr(FDataSet->FieldFloat(FIndex));
    case fsDateTime:
        return DateTimeToStr(FDataSet->FieldFloat(FIndex));
    case fsBlob:
        // Latin-1 maps each byte to one character, so binary data keeps its length and content.
        // Memos, and blob values in fields of other families, are decoded as text below.
        if (FKind == fkBlob && !IsMemoFieldType(FDataType))
            return QString::fromLatin1(FDataSet->FieldBytes(FIndex));
        [[fallthrough]];
    case fsText:
        break;
    }
    return RecordText();
}

// Meant for text or blob storage; StoredText sorts out the rest first. The reference leads to the
// field's own cache, which a later record overwrites, so a caller that keeps the text must copy
// it.
const QString& TField::RecordText() const
{
    if (FTextVersion != FDataSet->FRowVersion) {
        // The same text as the record before keeps its QString, which the variables and
        // labels holding it then share.
        if (FTextVersion == 0 || !FDataSet->FieldTextIs(FIndex, FText))
            FText = FDataSet->FieldText(FIndex);
        FTextVersion = FDataSet->FRowVersion;
    }
    return FText;
}

// A failed parse is kept as well: nullopt with the current version means the text was tried and is
// no date, so it is not parsed again for this record.
const std::optional<TDateTime>& TField::RecordTextDateTime() const
{
    if (FTextDateTimeVersion != FDataSet->FRowVersion) {
        // Stored text is handed to the dataset to read, which may work from its raw bytes; a blob
        // is decoded by StoredText first.
        FTextDateTime = Storage() == fsText ? FDataSet->FieldTextDateTime(FIndex)
                                            : IsoTextToDateTime(StoredText());
        FTextDateTimeVersion = FDataSet->FRowVersion;
    }
    return FTextDateTime;
}

qint64 TField::StoredInteger() const
{
    switch (Storage()) {
    case fsNull:
        return 0;
    case fsInteger:
        return FDataSet->FieldInteger(FIndex);
    case fsFloat:
    case fsDateTime: {
        const double value = FDataSet->FieldFloat(FIndex);
        // Beyond ±2^63 (or NaN) the rounded value has no 64-bit form.
        if (!(std::fabs(value) < 9223372036854775808.0))
            throw ERangeError(QStringLiteral("Value %1 of field '%2' is beyond the range of a "
                                             "64-bit integer")
                                  .arg(value)
                                  .arg(FFieldName));
        return Round(value);
    }
    default: {
        // Text has to spell a whole number. A stored float 12.5 is rounded, but the text "12.5"
        // raises EConvertError, and so does empty text, which is not null.
        const QString text = StoredText();
        bool ok = false;
        const qint64 value = text.trimmed().toLongLong(&ok);
        if (!ok)
            ConvertError(text, "integer value");
        return value;
    }
    }
}

double TField::StoredFloat() const
{
    switch (Storage()) {
    case fsNull:
        return 0.0;
    case fsInteger:
        return double(FDataSet->FieldInteger(FIndex));
    case fsFloat:
    case fsDateTime:
        return FDataSet->FieldFloat(FIndex);
    default: {
        // Numbers in text are read in the form databases store them: '.' decimals.
        const QString text = StoredText();
        bool ok = false;
        const double value = text.trimmed().toDouble(&ok);
        if (!ok)
            ConvertError(text, "floating point value");
        return value;
    }
    }
}

TDateTime TField::StoredDateTime() const
{
    switch (Storage()) {
    case fsNull:
        return 0.0;
    case fsDateTime:
        return FDataSet->FieldFloat(FIndex);
    case fsFloat:
        // The Julian day 2460370.5 gives 45352.0, which is midnight of 2024-03-01.
        return FDataSet->FieldFloat(FIndex) - JulianDayOfDateTimeZero;
    case fsInteger:
        // The count runs from 1970-01-01 00:00 UTC, so 86400 is one day later, expressed in local
        // time.
        return DateTimeFromQDateTime(
            QDateTime::fromSecsSinceEpoch(FDataSet->FieldInteger(FIndex)).toLocalTime());
    default:
        // Both text and blob storage arrive here and share the parse that TemporalText uses.
        if (const std::optional<TDateTime>& value = RecordTextDateTime())
            return *value;
        ConvertError(StoredText(), "date and time");
    }
}

bool TField::StoredBoolean() const
{
    switch (Storage()) {
    case fsNull:
        return false;
    case fsInteger:
        return FDataSet->FieldInteger(FIndex) != 0;
    case fsFloat:
        return FDataSet->FieldFloat(FIndex) != 0.0;
    default: {
        const QString text = StoredText();
        // Blank text counts as False; other text outside the two word lists raises EConvertError,
        // where AsString on a Boolean field would show it.
        if (const std::optional<bool> value = TextToBoolean(text))
            return *value;
        ConvertError(text, "boolean value");
    }
    }
}

QString TField::TemporalText() const
{
    const TFieldStorage storage = Storage();
    if (storage == fsNull)
        return {};
    TDateTime value = 0.0;
    if (storage == fsText || storage == fsBlob) {
        // Text that is no date is shown as it is rather than lost.
        const std::optional<TDateTime>& parsed = RecordTextDateTime();
        if (!parsed)
            return StoredText();
        value = *parsed;
    } else {
        value = StoredDateTime();
    }
    // The declared type picks the format, whatever was stored: a ftDate field holding "2024-03-01
    // 13:45" shows the date alone.
    switch (FDataType) {
    case ftDate:
        return DateToStr(value);
    case ftTime:
        return TimeToStr(value);
    default:
        return DateTimeToStr(value);
    }
}

void TField::ConvertError(const QString& Text, const char* What) const
{
    // The arg overload with several arguments fills all places in one pass, so a "%2" inside the
    // offending text is left as it is.
    throw EConvertError(QStringLiteral("'%1' is not a valid %2 (field '%3')")
                            .arg(Text, QLatin1String(What), FFieldName));
}

void TField::AccessError(const char* TypeName) const
{
    throw EDatabaseError(QStringLiteral("Cannot access field '%1' as type %2")
                             .arg(FFieldName, QLatin1String(TypeName)));
}

void TBlobField::SaveToStream(TStream& Stream) const
{
    const QByteArray bytes = AsBytes();
    Stream.WriteBuffer(bytes.constData(), bytes.size());
}

// Fetches the whole value to count it; a caller that needs the bytes too does better to call
// AsBytes once and take its size.
qint64 TBlobField::BlobSize() const
{
    return AsBytes().size();
}

bool TBlobField::IsMemo() const
{
    return IsMemoFieldType(DataType());
}

// Dropping the first two characters of the type name leaves "Memo" of "ftMemo".
QString TBlobField::DisplayText() const
{
    // "(MEMO)", "(GRAPHIC)" ... for a value, "(Memo)" ... for null.
    const QString kind = FieldTypeName(DataType()).mid(2);
    return QLatin1Char('(') + (IsNull() ? kind : kind.toUpper()) + QLatin1Char(')');
}

} // namespace kiv
