/*
 * Turns the elements of a JSON array into dataset rows. Opening a pass reads up to InferRecords
 * elements to collect field names and guess their types, then rewinds the same reader, so rows
 * start again at the first element. FieldsRead must fill the name map before ReadRow runs, because
 * ReadRow finds the field of each member through it. Values travel as text: from the reader's
 * buffer into the row buffer, where StoreValue converts them.
 */
#include "kiv/platform/db/JsonDataSet.h"

#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/db/Field.h"
#include "kiv/platform/db/JsonReader.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <QFile>

namespace kiv {

namespace {

/// The bytes a value stands for as text: Booleans as "true" and "false".
void AppendValueText(const TJsonReader& Reader, const TJsonReader::TValue& Value, std::string& Out)
{
    // The reader stores no bytes for true and false, so their words are supplied here. Both
    // callers skip nulls beforehand.
    switch (Value.Kind) {
    case TJsonReader::jkTrue:
        Out += "true";
        break;
    case TJsonReader::jkFalse:
        Out += "false";
        break;
    default:
        Out.append(Reader.Bytes(), Value.Offset, Value.Length);
        break;
    }
}

/// A pass over a JSON file.
class TJsonPass final : public TFileDataSet::TPass {
public:
    explicit TJsonPass(const QString& Path) : File(Path), Reader(File, Path) {}

    void Rewind() override { Reader.Rewind(); }
    // Parses the element in full, so a malformed one raises even when it is just being counted or
    // passed over.
    bool Skip() override { return Reader.ReadRecord(); }

    // Declared before Reader so that it is constructed first and destroyed last; Reader is built
    // over it.
    QFile File;
    TJsonReader Reader;
};

} // namespace

KIV_PROPERTIES(TJsonDataSet, P)
{
    P.String("Pointer", &TJsonDataSet::Pointer, &TJsonDataSet::SetPointer);
}

TJsonDataSet::TJsonDataSet(TComponent* AOwner) : TFileDataSet(AOwner) {}

TJsonDataSet::~TJsonDataSet()
{
    // Closed here, while virtual calls still reach the overrides of this class.
    Close();
}

void TJsonDataSet::SetPointer(const QString& Value)
{
    Change(FPointer, Value);
}

std::unique_ptr<TFileDataSet::TPass> TJsonDataSet::OpenPass(TFieldDefs& Defs) const
{
    if (FileName().isEmpty())
        throw EDatabaseError(QStringLiteral("%1: no FileName is given").arg(DisplayName()));
    const QString path = FullFileName();
    auto pass = std::make_unique<TJsonPass>(path);
    if (!pass->File.open(QIODevice::ReadOnly))
        throw EDatabaseError(QStringLiteral("%1: cannot open \"%2\": %3")
                                 .arg(DisplayName(), path, pass->File.errorString()));
    TJsonReader& reader = pass->Reader;
    reader.Open(FPointer);

    QStringList names;
    std::vector<TInference> inference;
    std::string text;
    for (int record = 0; record < InferRecords && reader.ReadRecord(); ++record)
        for (const TJsonReader::TValue& value : reader.Values()) {
            const QString name = QString::fromStdString(value.Name);
            // Field names are case-insensitive: "Name" and "name" are one field.
            qsizetype index = -1;
            for (qsizetype i = 0; i < names.size() && index < 0; ++i)
                if (names[i].compare(name, Qt::CaseInsensitive) == 0)
                    index = i;
            // names and inference grow together and share an index. With {"a":1} and then
            // {"b":2,"A":3}, a gets index 0, b gets 1, and A adds its 3 to index 0.
            if (index < 0) {
                names << name;
                inference.emplace_back();
                index = names.size() - 1;
            }
            // A null registers the field name but says nothing about the type.
            if (value.Kind == TJsonReader::jkNull)
                continue;
            text.clear();
            AppendValueText(reader, value, text);
            inference[size_t(index)].Add(QByteArrayView(text.data(), qsizetype(text.size())));
        }
    Defs.Clear();
    for (qsizetype i = 0; i < names.size(); ++i)
        Defs.Add(names[i], inference[size_t(i)].Type());
    reader.Rewind();
    return pass;
}

void TJsonDataSet::FieldsRead()
{
    // The keys are lower-cased just as ReadRow lower-cases member names; the two must stay alike
    // or lookups miss.
    FFieldNos.clear();
    for (int i = 0; i < FieldDefsRef().Count(); ++i)
        FFieldNos.insert(FieldDefsRef().Items(i).Name().toLower(), i);
}

bool TJsonDataSet::ReadRow(TPass& Pass)
{
    TJsonReader& reader = static_cast<TJsonPass&>(Pass).Reader;
    if (!reader.ReadRecord())
        return false;
    const TFieldDefs& defs = FieldDefsRef();
    StartRow(defs.Count());
    for (const TJsonReader::TValue& value : reader.Values()) {
        if (value.Kind == TJsonReader::jkNull)
            continue;
        const auto found = FFieldNos.constFind(QString::fromStdString(value.Name).toLower());
        if (found == FFieldNos.constEnd())
            continue;
        const int fieldNo = *found;
        // The row buffer already holds the bytes of earlier fields, so the start of this value is
        // noted before appending.
        const size_t start = RowBytes().size();
        AppendValueText(reader, value, RowBytes());
        const TFieldType type = defs.Items(fieldNo).DataType();
        if (!StoreValue(fieldNo, type, start))
            reader.Fail(value.Line, value.Column,
                        QStringLiteral("'%1' is no value for the %2 field %3 (its type is read from the "
                                       "first %4 elements)")
                            .arg(FieldText(fieldNo).left(40), FieldTypeName(type), defs.Items(fieldNo).Name(),
                                 QString::number(InferRecords)));
    }
    return true;
}

} // namespace kiv
