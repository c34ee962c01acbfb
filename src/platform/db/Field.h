#pragma once

#include "kiv/platform/db/DataSet.h"
#include "kiv/platform/rtl/Currency.h"
#include "kiv/platform/rtl/DateTime.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace kiv {

class TStream;

/// The families of field types; the types of one family offer the same conversions.
enum TFieldKind : quint8 { fkText, fkInteger, fkFloat, fkBoolean, fkTemporal, fkBlob, fkOther };
/// The family of Type.
TFieldKind FieldKindOf(TFieldType Type);

/// Reads an ISO 8601 date, time or both ("2024-03-01", "13:45:10.250",
/// "2024-03-01 13:45", "2024-03-01T13:45:10Z"); a moment with a zone offset is
/// converted to local time. nullopt when the text is none of these.
std::optional<TDateTime> IsoTextToDateTime(const QString& Text);
/// As IsoTextToDateTime, for text in UTF-8; a plain date is read from the bytes.
std::optional<TDateTime> IsoUtf8ToDateTime(QByteArrayView Utf8);

/// One column of a dataset's current record, with conversions between the field's
/// type and the forms a reader asks for.
///
/// The value comes from the dataset as it stores it (its storage class), so a column
/// may hold a value of another kind than its declared type; conversions then go from
/// what is stored. A null value reads as the empty text, 0, 0.0, False. AsString never
/// fails: text that a date or Boolean field cannot read is shown as it is.
/// Text that does not parse raises EConvertError, a number out of range ERangeError,
/// and a conversion the type does not offer EDatabaseError; all name the field.
///
/// Date and time values are accepted as stored by the dataset (a TDateTime), as ISO
/// 8601 text ("2024-03-01", "2024-03-01 13:45:10.250", "2024-03-01T13:45", "13:45:10";
/// a trailing "Z" or "+02:00" converts the moment to local time), as a REAL Julian day
/// number (SQLite's julianday()) or as an INTEGER count of Unix seconds (SQLite's
/// unixepoch(), converted to local time).
class TField {
public:
    TField(TDataSet* DataSet, int Index, const TFieldDef& Def);
    virtual ~TField();
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    TDataSet* DataSet() const { return FDataSet; }
    /// Position of the field in its dataset's field list.
    int Index() const { return FIndex; }
    const QString& FieldName() const { return FFieldName; }
    TFieldType DataType() const { return FDataType; }
    int Size() const { return FSize; }

    /// How the current value is stored (fsNull for a null value).
    TFieldStorage Storage() const;
    bool IsNull() const { return Storage() == fsNull; }

    /// The value as text: numbers as FloatToStr and IntToStr give them, Booleans "True" and
    /// "False", dates, times and both as DateToStr, TimeToStr and DateTimeToStr.
    QString AsString() const;
    /// Raises ERangeError for a value beyond 32 bits (read it with AsLargeInt).
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    Currency AsCurrency() const;
    TDateTime AsDateTime() const;
    bool AsBoolean() const;
    /// The stored bytes: blobs as they are, text as UTF-8, numbers as their text.
    QByteArray AsBytes() const;

    /// The text a grid of the host library shows for the value: as AsString, except
    /// that a currency field shows the currency format and a blob field its class,
    /// "(MEMO)" when it holds a value and "(Memo)" when it is null.
    virtual QString DisplayText() const;

private:
    /// The storage's natural text: numbers in the runtime library's form, text as is.
    QString StoredText() const;
    [[noreturn]] void AccessError(const char* TypeName) const;
    [[noreturn]] void ConvertError(const QString& Text, const char* What) const;
    qint64 StoredInteger() const;
    double StoredFloat() const;
    TDateTime StoredDateTime() const;
    bool StoredBoolean() const;
    QString TemporalText() const;
    /// The dataset's text of a text or blob value, converted once per record.
    const QString& RecordText() const;
    /// The date and time an ISO text value reads as (nullopt: it is none), parsed once
    /// per record.
    const std::optional<TDateTime>& RecordTextDateTime() const;

    TDataSet* FDataSet;
    int FIndex;
    QString FFieldName;
    TFieldType FDataType;
    TFieldKind FKind;
    int FSize;
    // What RecordText and RecordTextDateTime made, with the dataset's row version at
    // the time (0: nothing yet). A report reads every field more than once a record.
    mutable QString FText;
    mutable quint64 FTextVersion = 0;
    mutable std::optional<TDateTime> FTextDateTime;
    mutable quint64 FTextDateTimeVersion = 0;
};

/// A field whose value is a byte or text stream (blob, memo, graphic ...).
class TBlobField : public TField {
public:
    using TField::TField;

    /// Writes the value's bytes, unchanged, at the stream's position; nothing for null.
    /// Memo text is written as stored (UTF-8 for SQLite text), so nothing is lost.
    void SaveToStream(TStream& Stream) const;
    /// Number of bytes of the value (0 for null).
    qint64 BlobSize() const;
    /// True for the memo types, whose bytes are text.
    bool IsMemo() const;

    QString DisplayText() const override;
};

} // namespace kiv
