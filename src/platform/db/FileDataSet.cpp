/*
 * Serves records from a file through a forward-reading TPass and holds only the current one in
 * memory. A row is built by StartRow, then for each value its bytes are appended to FRowBytes and
 * StoreValue turns them into a typed cell. The Field... methods answer from those cells.
 * TInference finds the narrowest type that fits a column's sample texts, using the same parsers as
 * StoreValue.
 */
#include "kiv/platform/db/FileDataSet.h"

#include "kiv/platform/classes/FilePathProperty.h"
#include "kiv/platform/db/Field.h"

#include <QDir>
#include <charconv>
#include <limits>

namespace kiv {

namespace {

bool ParseInteger(QByteArrayView Text, qint64& Value)
{
    const char* end = Text.data() + Text.size();
    const char* begin = Text.data();
    // std::from_chars accepts a minus but no plus sign, so the plus is stepped over.
    if (begin != end && *begin == '+')
        ++begin;
    const auto result = std::from_chars(begin, end, Value);
    // The whole text must be used up: "12a", empty text and a number beyond 64 bits all fail.
    return begin != end && result.ec == std::errc() && result.ptr == end;
}

bool ParseFloat(QByteArrayView Text, double& Value)
{
    const char* end = Text.data() + Text.size();
    const char* begin = Text.data();
    if (begin != end && *begin == '+')
        ++begin;
    const auto result = std::from_chars(begin, end, Value, std::chars_format::general);
    return begin != end && result.ec == std::errc() && result.ptr == end;
}

bool ParseBoolean(QByteArrayView Text, bool& Value)
{
    // Only the two full words count, in any case, so a column of 0 and 1 stays an integer column.
    const QByteArray lower = Text.toByteArray().toLower();
    Value = lower == "true";
    return Value || lower == "false";
}

} // namespace

// Written out rather than with KIV_PROPERTIES for the FileName property, which notes
// the folder of the form file it is read from.
const TClassInfo& TFileDataSet::StaticClassInfo()
{
    static const TClassInfo Info("TFileDataSet", &TDataSet::StaticClassInfo(), [](TClassInfo& I) {
        I.Add(std::make_unique<TFilePathProperty<TFileDataSet>>(
            "FileName", &TFileDataSet::FileName, &TFileDataSet::SetFileName, &TFileDataSet::SetBaseDirectory));
    });
    return Info;
}

const TClassInfo& TFileDataSet::ClassInfo() const
{
    return StaticClassInfo();
}

TFileDataSet::TFileDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

TFileDataSet::~TFileDataSet() = default;

bool TFileDataSet::InternalOpen()
{
    // Opening the pass fills the field definitions, so it has to come before FieldsRead. The count
    // of -1 means not yet counted, and a first ReadRow that fails means the file has no records.
    FPass = OpenPass(FieldDefsRef());
    FieldsRead();
    FRecordCount = -1;
    FAtFirstRecord = true;
    return ReadRow(*FPass);
}

void TFileDataSet::InternalClose()
{
    FPass.reset();
    ClearRow();
    FAtFirstRecord = false;
}

bool TFileDataSet::InternalFirst()
{
    // Right after opening the pass is on the first record already.
    if (FAtFirstRecord)
        return !IsEmpty();
    FPass->Rewind();
    FAtFirstRecord = true;
    return ReadRow(*FPass);
}

bool TFileDataSet::InternalNext()
{
    // Cleared before reading, so that a later InternalFirst rewinds.
    FAtFirstRecord = false;
    return ReadRow(*FPass);
}

int TFileDataSet::InternalRecordCount()
{
    // Counting uses a second pass and throwaway definitions, which leaves the current record and
    // the dataset's fields alone. The result is kept until the next opening.
    if (FRecordCount < 0) {
        TFieldDefs defs;
        const std::unique_ptr<TPass> counting = OpenPass(defs);
        int count = 0;
        while (count < std::numeric_limits<int>::max() && counting->Skip())
            ++count;
        FRecordCount = count;
    }
    return FRecordCount;
}

void TFileDataSet::InternalInitFieldDefs()
{
    // The pass is dropped at once; only the definitions it filled in are wanted.
    if (FieldDefsRef().Count() == 0)
        OpenPass(FieldDefsRef());
}

void TFileDataSet::Change(QString& Field, const QString& Value)
{
    if (Field == Value)
        return;
    // Closes before the setting changes, since the open pass belongs to the old one. The
    // definitions go too, so that the next opening reads them afresh.
    Close();
    Field = Value;
    FieldDefsRef().Clear();
}

void TFileDataSet::SetFileName(const QString& Value)
{
    Change(FFileName, Value);
}

QString TFileDataSet::FullFileName() const
{
    // An absolute file name ignores the base. With base "/app/forms", "../data/a.csv" becomes
    // "/app/data/a.csv".
    const QDir base(FBaseDirectory.isEmpty() ? QDir::currentPath() : FBaseDirectory);
    return QDir::cleanPath(base.absoluteFilePath(FFileName));
}

// Each value can only clear flags, never set them again. After "1" and "3000000000" FInt32 is gone
// and the type is ftLargeint; a further "2.5" leaves ftFloat.
void TFileDataSet::TInference::Add(QByteArrayView Utf8)
{
    FSeen = true;
    qint64 integer = 0;
    double number = 0;
    bool flag = false;
    const bool isInteger = ParseInteger(Utf8, integer);
    FInt64 = FInt64 && isInteger;
    FInt32 = FInt32 && isInteger && integer >= std::numeric_limits<qint32>::min()
             && integer <= std::numeric_limits<qint32>::max();
    FFloat = FFloat && ParseFloat(Utf8, number);
    FBoolean = FBoolean && ParseBoolean(Utf8, flag);
    const bool isMoment = (FDate || FMoment) && IsoUtf8ToDateTime(Utf8).has_value();
    FDate = FDate && isMoment && Utf8.size() == 10;
    FMoment = FMoment && isMoment;
}

TFieldType TFileDataSet::TInference::Type() const
{
    if (!FSeen)
        return ftString;
    // The order matters: whole numbers also satisfy FFloat, and plain dates also satisfy FMoment,
    // so the narrower type is asked first.
    if (FInt32)
        return ftInteger;
    if (FInt64)
        return ftLargeint;
    if (FFloat)
        return ftFloat;
    if (FBoolean)
        return ftBoolean;
    if (FDate)
        return ftDate;
    if (FMoment)
        return ftDateTime;
    return ftString;
}

void TFileDataSet::StartRow(int Count)
{
    RowChanged();
    FRowBytes.clear();
    FRow.assign(size_t(Count), TCell());
}

void TFileDataSet::ClearRow()
{
    FRow.clear();
    FRowBytes.clear();
    RowChanged();
}

bool TFileDataSet::StoreValue(int FieldNo, TFieldType Type, size_t Start)
{
    TCell& cell = FRow[size_t(FieldNo)];
    // An offset, not a pointer, because FRowBytes may move in memory as later values are appended.
    cell.Offset = Start;
    // The value must be the last thing in FRowBytes: with 8 bytes there and Start 5, it is 3 long.
    cell.Length = FRowBytes.size() - Start;
    cell.Storage = fsText;
    // Trimmed for parsing only; a text cell keeps its blanks.
    const QByteArrayView text = CellBytes(FieldNo).trimmed();
    bool flag = false;
    std::optional<TDateTime> moment;
    switch (FieldKindOf(Type)) {
    case fkInteger:
        cell.Storage = fsInteger;
        return ParseInteger(text, cell.Integer);
    case fkFloat:
        cell.Storage = fsFloat;
        return ParseFloat(text, cell.Float);
    case fkBoolean:
        cell.Storage = fsInteger;
        if (!ParseBoolean(text, flag))
            return false;
        cell.Integer = flag;
        return true;
    case fkTemporal:
        cell.Storage = fsDateTime;
        moment = IsoUtf8ToDateTime(text);
        cell.Float = moment.value_or(0.0);
        return moment.has_value();
    default:
        return true;
    }
}

QByteArrayView TFileDataSet::CellBytes(int FieldNo) const
{
    // The view is good only until FRowBytes changes, so FieldText and FieldBytes return copies.
    const TCell& cell = FRow[size_t(FieldNo)];
    return QByteArrayView(FRowBytes.data() + cell.Offset, qsizetype(cell.Length));
}

TFieldStorage TFileDataSet::FieldStorage(int FieldNo) const
{
    return FRow[size_t(FieldNo)].Storage;
}

qint64 TFileDataSet::FieldInteger(int FieldNo) const
{
    return FRow[size_t(FieldNo)].Integer;
}

double TFileDataSet::FieldFloat(int FieldNo) const
{
    // Also serves fsDateTime, whose moment StoreValue keeps in the same member.
    return FRow[size_t(FieldNo)].Float;
}

QString TFileDataSet::FieldText(int FieldNo) const
{
    return QString::fromUtf8(CellBytes(FieldNo));
}

QByteArray TFileDataSet::FieldBytes(int FieldNo) const
{
    return CellBytes(FieldNo).toByteArray();
}

std::optional<TDateTime> TFileDataSet::FieldTextDateTime(int FieldNo) const
{
    return IsoUtf8ToDateTime(CellBytes(FieldNo));
}

} // namespace kiv
