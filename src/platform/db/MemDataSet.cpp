/*
 * Keeps a table in memory: FColumns describes the columns, and each record is a list of variant
 * cells in the same order, one per column. Values enter as QVariants or as comma-separated text
 * lines, and leave through the typed field getters or as text lines again. Columns and the set of
 * records change while the dataset is closed; changing one cell needs it open and on a record.
 * Opening copies the columns into the field definitions, and FRecNo then marks the current record,
 * -1 meaning none.
 */
#include "kiv/platform/db/MemDataSet.h"

#include "kiv/platform/db/Field.h"
#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <QDateTime>
#include <limits>
#include <utility>

namespace kiv {

namespace {

// Positions of the alternatives in the TValue variant, used with index() and std::get. The order
// here must follow the variant.
enum TValueIndex { viNull, viInteger, viFloat, viText, viBlob, viDateTime };

// Memo types are blobs too, but hold text, so they are written as text and not in hexadecimal.
bool IsBinaryBlobType(TFieldType Type)
{
    return IsBlobFieldType(Type) && !IsMemoFieldType(Type);
}

/// Splits a row line at its commas; Quoted tells which values were in quotes.
bool SplitRow(const QString& Line, QStringList& Values, QList<bool>& Quoted)
{
    qsizetype i = 0;
    const qsizetype n = Line.size();
    while (true) {
        QString value;
        bool quoted = false;
        // A quote opens a quoted value just as its very first character; after a blank or other
        // text it is an ordinary character.
        if (i < n && Line.at(i) == QLatin1Char('"')) {
            quoted = true;
            ++i;
            while (true) {
                if (i >= n)
                    return false; // no closing quote
                if (Line.at(i) == QLatin1Char('"')) {
                    // Two quotes in a row stand for one quote inside the value; a single one
                    // closes it.
                    if (i + 1 < n && Line.at(i + 1) == QLatin1Char('"')) {
                        value += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += Line.at(i++);
            }
            if (i < n && Line.at(i) != QLatin1Char(','))
                return false; // text after the closing quote
        } else {
            const qsizetype comma = Line.indexOf(QLatin1Char(','), i);
            const qsizetype end = comma < 0 ? n : comma;
            value = Line.mid(i, end - i);
            i = end;
        }
        Values.append(value);
        Quoted.append(quoted);
        if (i >= n)
            return true;
        ++i; // the comma
    }
}

QString QuoteIfNeeded(const QString& Text)
{
    // Empty text needs quotes because an unquoted empty value reads back as null. A comma would
    // split the value, and a leading x' would be taken for hexadecimal in a binary column.
    const bool plain = !Text.isEmpty() && !Text.contains(QLatin1Char(','))
        && !Text.contains(QLatin1Char('"')) && Text.trimmed() == Text
        && !Text.startsWith(QLatin1String("x'"), Qt::CaseInsensitive);
    if (plain)
        return Text;
    QString quoted = Text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

KIV_PROPERTIES(TMemDataSet, P)
{
    P.StringList("Columns", &TMemDataSet::Columns, &TMemDataSet::SetColumns);
    P.StringList("Rows", &TMemDataSet::Rows, &TMemDataSet::SetRows);
}

TMemDataSet::TMemDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

TMemDataSet::~TMemDataSet()
{
    Close();
}

void TMemDataSet::CheckClosed(const char* Operation) const
{
    if (Active())
        throw EDatabaseError(QStringLiteral("%1: cannot %2 while the dataset is open")
                                 .arg(DisplayName(), QLatin1String(Operation)));
}

void TMemDataSet::AddField(const QString& Name, TFieldType Type, int Size)
{
    CheckClosed("add a field");
    // The colon separates the parts of a line in Columns, so a name holding one could not be read
    // back.
    if (Name.contains(QLatin1Char(':')))
        throw EDatabaseError(
            QStringLiteral("%1: a field name cannot hold ':' ('%2')").arg(DisplayName(), Name));
    FColumns.Add(Name, Type, Size);
    // Existing records get a null cell, which keeps one cell per column.
    for (TRecord& record : FRecords)
        record.emplace_back();
}

void TMemDataSet::ClearFields()
{
    CheckClosed("clear the fields");
    FColumns.Clear();
    FRecords.clear();
}

void TMemDataSet::AppendRecord(const QVariantList& Values)
{
    CheckClosed("append a record");
    if (Values.size() > FColumns.Count())
        throw EDatabaseError(QStringLiteral("%1: %2 values for %3 fields")
                                 .arg(DisplayName(), QString::number(Values.size()),
                                      QString::number(FColumns.Count())));
    // Sized by the columns, not by Values, so fields without a given value stay null. The record
    // is added after all conversions succeeded; a bad value leaves the records as they were.
    TRecord record(size_t(FColumns.Count()));
    for (int i = 0; i < Values.size(); ++i)
        record[size_t(i)] = FromVariant(Values[i], FColumns.Items(i));
    FRecords.push_back(std::move(record));
}

void TMemDataSet::ClearRecords()
{
    CheckClosed("clear the records");
    FRecords.clear();
}

void TMemDataSet::SetFieldValue(const QString& FieldName, const QVariant& Value)
{
    // Unlike the other changes, this one needs an open dataset.
    if (!Active() || FRecNo < 0)
        throw EDatabaseError(QStringLiteral("%1: there is no current record to change").arg(DisplayName()));
    TField* field = FieldByName(FieldName);
    // The index of the field serves as the position of both the column and the cell.
    FRecords[size_t(FRecNo)][size_t(field->Index())] =
        FromVariant(Value, FColumns.Items(field->Index()));
    RowChanged();
    RecordChangedBy(field);
}

QStringList TMemDataSet::Columns() const
{
    QStringList lines;
    for (int i = 0; i < FColumns.Count(); ++i) {
        const TFieldDef& def = FColumns.Items(i);
        QString line = def.Name() + QLatin1Char(':') + FieldTypeName(def.DataType());
        // A size of 0 is left out; SetColumns reads a line without a size as 0.
        if (def.Size() != 0)
            line += QLatin1Char(':') + QString::number(def.Size());
        lines.append(line);
    }
    return lines;
}

void TMemDataSet::SetColumns(const QStringList& Value)
{
    CheckClosed("change the columns");
    // Collected apart from FColumns, so that a bad line raises with the old columns and records
    // still in place.
    TFieldDefs columns;
    for (int i = 0; i < Value.size(); ++i) {
        const QStringList parts = Value[i].split(QLatin1Char(':'));
        TFieldType type = ftUnknown;
        bool sizeOk = true;
        const int size = parts.size() == 3 ? parts[2].trimmed().toInt(&sizeOk) : 0;
        const QString typeName = parts.value(1).trimmed();
        // The type is looked up as written and then with "ft" in front, so both "Integer" and
        // "ftInteger" can name ftInteger.
        if (parts.size() < 2 || parts.size() > 3 || !sizeOk
            || !(FindFieldType(typeName, type) || FindFieldType(QLatin1String("ft") + typeName, type)))
            throw EDatabaseError(QStringLiteral("%1: column %2 '%3' is not of the form "
                                                "Name:Type or Name:Type:Size with a field type "
                                                "such as ftInteger")
                                     .arg(DisplayName(), QString::number(i + 1), Value[i]));
        columns.Add(parts[0].trimmed(), type, size);
    }
    FColumns = columns;
    // The old records were laid out for the old columns.
    FRecords.clear();
}

QStringList TMemDataSet::Rows() const
{
    QStringList lines;
    for (const TRecord& record : FRecords) {
        QStringList values;
        // A null cell becomes an empty value, so a record of three nulls is written as two commas.
        for (size_t i = 0; i < record.size(); ++i)
            values.append(ToText(record[i], FColumns.Items(int(i))));
        lines.append(values.join(QLatin1Char(',')));
    }
    return lines;
}

void TMemDataSet::SetRows(const QStringList& Value)
{
    CheckClosed("change the records");
    // While loading, the lines are just stored; a mistake in them is reported from Loaded.
    if (ComponentState().Contains(csLoading)) {
        FStreamedRows = Value; // the columns may come later in the file
        return;
    }
    // Parsed into a separate list first, so an error in one line keeps the present records. Rows
    // are numbered from 1 in messages.
    std::vector<TRecord> records;
    for (int i = 0; i < Value.size(); ++i)
        records.push_back(ParseRow(Value[i], i + 1));
    FRecords = std::move(records);
}

void TMemDataSet::Loaded()
{
    if (!FStreamedRows.isEmpty()) {
        // Takes the lines and empties FStreamedRows in one step, so they are not kept or parsed
        // again even if a row raises.
        const QStringList rows = std::exchange(FStreamedRows, {});
        // Loaded runs with csLoading still set; parse directly.
        std::vector<TRecord> records;
        for (int i = 0; i < rows.size(); ++i)
            records.push_back(ParseRow(rows[i], i + 1));
        FRecords = std::move(records);
    }
    TDataSet::Loaded();
}

bool TMemDataSet::InternalOpen()
{
    for (int i = 0; i < FColumns.Count(); ++i) {
        const TFieldDef& def = FColumns.Items(i);
        FieldDefsRef().Add(def.Name(), def.DataType(), def.Size());
    }
    return InternalFirst();
}

bool TMemDataSet::InternalFirst()
{
    // An empty dataset has no current record, and the result tells the caller so.
    FRecNo = FRecords.empty() ? -1 : 0;
    RowChanged();
    return FRecNo == 0;
}

bool TMemDataSet::InternalNext()
{
    // On the last record the position stays where it is: with 3 records, FRecNo 2 gives 3 >= 3 and
    // false.
    if (FRecNo + 1 >= int(FRecords.size()))
        return false;
    ++FRecNo;
    RowChanged();
    return true;
}

void TMemDataSet::InternalInitFieldDefs()
{
    FieldDefsRef() = FColumns;
}

const TMemDataSet::TValue& TMemDataSet::Current(int FieldNo) const
{
    // Static because a reference to it is returned. A default TValue is null, so without a current
    // record every field reads as null.
    static const TValue null;
    if (FRecNo < 0)
        return null;
    return FRecords[size_t(FRecNo)][size_t(FieldNo)];
}

TFieldStorage TMemDataSet::FieldStorage(int FieldNo) const
{
    // Works because the storage kinds are numbered like the alternatives of the variant; a new one
    // must be added to both at the same position.
    return TFieldStorage(Current(FieldNo).index());
}

qint64 TMemDataSet::FieldInteger(int FieldNo) const
{
    // The cell must hold an integer, otherwise std::get throws std::bad_variant_access;
    // FieldStorage tells which getter fits.
    return std::get<viInteger>(Current(FieldNo));
}

double TMemDataSet::FieldFloat(int FieldNo) const
{
    const TValue& value = Current(FieldNo);
    // Date and time cells answer their day count as a plain number.
    return value.index() == viDateTime ? std::get<viDateTime>(value).Value
                                       : std::get<viFloat>(value);
}

QString TMemDataSet::FieldText(int FieldNo) const
{
    const TValue& value = Current(FieldNo);
    // Text and blob cells can each be read as the other, with UTF-8 in between.
    return value.index() == viBlob ? QString::fromUtf8(std::get<viBlob>(value))
                                   : std::get<viText>(value);
}

QByteArray TMemDataSet::FieldBytes(int FieldNo) const
{
    const TValue& value = Current(FieldNo);
    return value.index() == viBlob ? std::get<viBlob>(value) : std::get<viText>(value).toUtf8();
}

TMemDataSet::TValue TMemDataSet::FromVariant(const QVariant& Value, const TFieldDef& Def) const
{
    // The kind of the given value, not the column type, picks the alternative; the column matters
    // just for floating-point values and in the error message.
    switch (VariantStorage(Value)) {
    case fsNull:
        return {};
    case fsInteger:
        // An unsigned value above 9223372036854775807 would turn negative in the signed cell, so
        // it is refused.
        if (Value.typeId() == QMetaType::ULongLong
            && Value.toULongLong() > qulonglong(std::numeric_limits<qint64>::max()))
            throw ERangeError(QStringLiteral("%1: value %2 for field '%3' is beyond 64 bits")
                                  .arg(DisplayName(), QString::number(Value.toULongLong()), Def.Name()));
        return qint64(Value.toLongLong());
    case fsFloat:
        // A number given for a date or time column is taken as a day count.
        if (FieldKindOf(Def.DataType()) == fkTemporal)
            return TDateTimeValue{Value.toDouble()};
        return Value.toDouble();
    case fsDateTime:
        // A time of day is stored as a fraction of a day: 06:00 is 21600000 / 86400000 = 0.25.
        if (Value.typeId() == QMetaType::QTime)
            return TDateTimeValue{Value.toTime().msecsSinceStartOfDay() / 86400000.0};
        // Moments in another time zone, UTC included, are converted to local time before they are
        // stored.
        return TDateTimeValue{DateTimeFromQDateTime(Value.toDateTime().toLocalTime())};
    case fsBlob:
        return Value.toByteArray();
    case fsText:
        break;
    }
    return Value.toString();
}

TMemDataSet::TValue TMemDataSet::FromText(const QString& Text, bool Quoted, const TFieldDef& Def) const
{
    // Nothing between two commas is null, while "" goes on as empty text; that is valid in a text
    // column but an error in a numeric one.
    if (Text.isEmpty() && !Quoted)
        return {};
    const TFieldType type = Def.DataType();
    // Always throws. The TValue return type just lets it stand in the conditional expressions and
    // return statements below.
    auto bad = [&](const char* what) -> TValue {
        throw EConvertError(QStringLiteral("%1: '%2' is not a valid %3 for field '%4'")
                                .arg(DisplayName(), Text, QLatin1String(what), Def.Name()));
    };
    bool ok = false;
    const TFieldKind kind = FieldKindOf(type);
    if (kind == fkInteger) {
        const qint64 value = Text.trimmed().toLongLong(&ok);
        return ok ? TValue(value) : bad("integer");
    }
    if (kind == fkFloat) {
        const double value = Text.trimmed().toDouble(&ok);
        return ok ? TValue(value) : bad("number");
    }
    if (kind == fkBoolean) {
        const QString text = Text.trimmed();
        // Booleans are stored as the integers 1 and 0; ToText uses the column type to write them
        // as words again.
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return qint64(1);
        if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return qint64(0);
        return bad("Boolean");
    }
    if (kind == fkTemporal) {
        if (const std::optional<TDateTime> value = IsoTextToDateTime(Text))
            return TDateTimeValue{*value};
        return bad("ISO 8601 date or time");
    }
    if (IsBinaryBlobType(type) && !Quoted && Text.startsWith(QLatin1String("x'"), Qt::CaseInsensitive)
        && Text.endsWith(QLatin1Char('\''))) {
        // Drops the two characters x' in front and the quote at the end: x'4A6f' has 7 characters,
        // so 4 remain.
        const QByteArray hex = Text.mid(2, Text.size() - 3).toLatin1();
        const QByteArray bytes = QByteArray::fromHex(hex);
        // fromHex skips characters that are no hexadecimal digits instead of failing. Converting
        // back and comparing finds them, as well as an odd number of digits.
        if (bytes.toHex() != hex.toLower())
            return bad("hexadecimal blob");
        return bytes;
    }
    return Text;
}

TMemDataSet::TRecord TMemDataSet::ParseRow(const QString& Line, int Row) const
{
    QStringList values;
    QList<bool> quoted;
    if (!SplitRow(Line, values, quoted))
        throw EDatabaseError(QStringLiteral("%1: row %2 has a quote that is not closed "
                                            "or text after a closing quote: %3")
                                 .arg(DisplayName(), QString::number(Row), Line));
    if (values.size() > FColumns.Count())
        throw EDatabaseError(QStringLiteral("%1: row %2 has %3 values for %4 columns")
                                 .arg(DisplayName(), QString::number(Row), QString::number(values.size()),
                                      QString::number(FColumns.Count())));
    // A line may have fewer values than there are columns; the remaining cells stay null.
    TRecord record(size_t(FColumns.Count()));
    for (int i = 0; i < values.size(); ++i) {
        try {
            record[size_t(i)] = FromText(values[i], quoted[i], FColumns.Items(i));
        } catch (Exception& e) {
            // Changes the message of the exception in flight and rethrows the same object, so its
            // type is preserved for the caller.
            e.SetMessage(e.Message() + QStringLiteral(" (row %1)").arg(Row));
            throw;
        }
    }
    return record;
}

QString TMemDataSet::ToText(const TValue& Value, const TFieldDef& Def) const
{
    switch (Value.index()) {
    case viInteger:
        // Boolean cells hold integers, so just the column type tells them from numbers.
        if (Def.DataType() == ftBoolean)
            return std::get<viInteger>(Value) ? QStringLiteral("True") : QStringLiteral("False");
        return QString::number(std::get<viInteger>(Value));
    case viFloat:
        // Writes the fewest digits that still read back as the same double, such as 0.1.
        return QString::number(std::get<viFloat>(Value), 'g', QLocale::FloatingPointShortest);
    case viText:
        return QuoteIfNeeded(std::get<viText>(Value));
    case viBlob:
        if (IsBinaryBlobType(Def.DataType()))
            return QStringLiteral("x'") + QString::fromLatin1(std::get<viBlob>(Value).toHex())
                + QLatin1Char('\'');
        return QuoteIfNeeded(QString::fromUtf8(std::get<viBlob>(Value)));
    case viDateTime:
        return DateTimeToQDateTime(std::get<viDateTime>(Value).Value).toString(Qt::ISODateWithMs);
    // Null gives empty text without quotes, which FromText reads as null again.
    default:
        return {};
    }
}

} // namespace kiv
