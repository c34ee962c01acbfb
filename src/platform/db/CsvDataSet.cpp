/*
 * Presents a CSV file as typed rows. OpenPass checks the settings, takes the field names from the
 * header and the types from Columns or from a sample of the records, and returns a pass standing
 * at the first data record. ReadRow then turns one record at a time into a row by the definitions
 * made there, so it depends on OpenPass having run first. Both use AppendText, which brings a cell
 * to UTF-8 whatever the file's encoding.
 */
#include "kiv/platform/db/CsvDataSet.h"

#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/db/CsvReader.h"
#include "kiv/platform/db/Field.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <QFile>
#include <QStringDecoder>

namespace kiv {

namespace {

/// Windows-1252 code points of the bytes 0x80 to 0x9F; the five the code page leaves
/// unassigned keep their own value, as the C1 controls.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

/// A pass over a CSV file.
class TCsvPass final : public TFileDataSet::TPass {
public:
    // The file is still closed here; OpenPass opens it before the first record is read.
    TCsvPass(const QString& Path, char Separator, char Quote) : File(Path), Reader(File, Path, Separator, Quote) {}

    void Rewind() override { Reader.Seek(Start, StartLine); }
    // Moves past a record without decoding its cells or checking their number, which ReadRow does.
    bool Skip() override { return Reader.ReadRecord(); }

    // Must stay declared before Reader, which is constructed with a reference to it and has to be
    // destroyed first.
    QFile File;
    TCsvReader Reader;
    // Where the first data record begins. OpenPass sets both values once the header is read; until
    // then they mean the start of the file.
    qint64 Start = 0;
    qint64 StartLine = 1;
};

} // namespace

KIV_PROPERTIES(TCsvDataSet, P)
{
    P.String("Separator", &TCsvDataSet::Separator, &TCsvDataSet::SetSeparator, QStringLiteral(","));
    P.String("Quote", &TCsvDataSet::Quote, &TCsvDataSet::SetQuote, QStringLiteral("\""));
    P.String("Encoding", &TCsvDataSet::Encoding, &TCsvDataSet::SetEncoding, QStringLiteral("UTF-8"));
    P.StringList("Columns", &TCsvDataSet::Columns, &TCsvDataSet::SetColumns);
}

TCsvDataSet::TCsvDataSet(TComponent* AOwner) : TFileDataSet(AOwner) {}

TCsvDataSet::~TCsvDataSet()
{
    // Closed here and not left to the base destructor, where virtual calls no longer reach this
    // class.
    Close();
}

void TCsvDataSet::SetSeparator(const QString& Value) { Change(FSeparator, Value); }
void TCsvDataSet::SetQuote(const QString& Value) { Change(FQuote, Value); }
void TCsvDataSet::SetEncoding(const QString& Value) { Change(FEncoding, Value); }

// An equal list leaves an open data set open. A different one closes it before the change, and
// drops the field definitions because they were derived from the old list.
void TCsvDataSet::SetColumns(const QStringList& Value)
{
    if (Value == FColumns)
        return;
    Close();
    FColumns = Value;
    FieldDefsRef().Clear();
}

// Only ASCII is accepted because such a character is the same single byte in both encodings, so
// the reader can look for it before the text is decoded. A tab passes. An empty Value fails the
// size test first, so Value[0] is not touched.
char TCsvDataSet::SingleChar(const QString& Value, const char* What) const
{
    if (Value.size() != 1 || Value[0].unicode() >= 128 || Value[0] == QLatin1Char('\n')
        || Value[0] == QLatin1Char('\r'))
        throw EDatabaseError(QStringLiteral("%1: the %2 must be one ASCII character other than a "
                                            "line break, not '%3'")
                                 .arg(DisplayName(), QLatin1String(What), Value));
    return char(Value[0].unicode());
}

std::unique_ptr<TFileDataSet::TPass> TCsvDataSet::OpenPass(TFieldDefs& Defs) const
{
    const char separator = SingleChar(FSeparator, "Separator");
    const char quote = SingleChar(FQuote, "Quote");
    if (separator == quote)
        throw EDatabaseError(QStringLiteral("%1: Separator and Quote are the same character").arg(DisplayName()));
    // AppendText treats whatever is not UTF-8 as Windows-1252, so a further encoding has to be
    // added there as well as here.
    if (FEncoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0
        && FEncoding.compare(QLatin1String("Windows-1252"), Qt::CaseInsensitive) != 0)
        throw EDatabaseError(QStringLiteral("%1: unknown Encoding '%2' (UTF-8 or Windows-1252)")
                                 .arg(DisplayName(), FEncoding));
    if (FileName().isEmpty())
        throw EDatabaseError(QStringLiteral("%1: no FileName is given").arg(DisplayName()));
    const QString path = FullFileName();
    auto pass = std::make_unique<TCsvPass>(path, separator, quote);
    if (!pass->File.open(QIODevice::ReadOnly))
        throw EDatabaseError(QStringLiteral("%1: cannot open \"%2\": %3")
                                 .arg(DisplayName(), path, pass->File.errorString()));
    TCsvReader& reader = pass->Reader;
    if (!reader.ReadRecord())
        reader.Fail(1, 1, QStringLiteral("the file is empty; its first line must name the columns"));

    // The header names the columns; Columns declares the types of some.
    Defs.Clear();
    std::string name;
    std::vector<int> undecided;
    for (int i = 0; i < int(reader.Cells().size()); ++i) {
        name.clear();
        AppendText(reader, i, name);
        QString column = QString::fromStdString(name).trimmed();
        if (i == 0 && column.startsWith(QChar(0xFEFF)))
            column = column.mid(1);
        // Names have to be unique because Columns lines are matched to the header by name.
        if (column.isEmpty() || Defs.IndexOf(column) >= 0)
            reader.Fail(1, reader.Cells()[size_t(i)].Column,
                        column.isEmpty() ? QStringLiteral("a column without a name")
                                         : QStringLiteral("the column name '%1' comes twice").arg(column));
        TFieldType type = ftUnknown;
        int size = 0;
        // The search goes on after a match, so with two lines for one column the later one decides
        // both type and size. "Id:ftInteger" gives size 0, a third part of "40" gives 40, and one
        // that is no number gives 0.
        for (const QString& line : FColumns) {
            const QStringList parts = line.split(QLatin1Char(':'));
            if (parts[0].trimmed().compare(column, Qt::CaseInsensitive) != 0)
                continue;
            if (parts.size() < 2 || parts.size() > 3 || !FindFieldType(parts[1].trimmed(), type))
                throw EDatabaseError(QStringLiteral("%1: Columns line '%2' is not Name:Type or "
                                                    "Name:Type:Size with a field type such as ftInteger")
                                         .arg(DisplayName(), line));
            size = parts.size() == 3 ? parts[2].trimmed().toInt() : 0;
        }
        if (type == ftUnknown)
            undecided.push_back(i);
        Defs.Add(column, type, size);
    }
    // A misspelt name in Columns raises here; otherwise its column would silently get an inferred
    // type.
    for (const QString& line : FColumns)
        if (Defs.IndexOf(line.section(QLatin1Char(':'), 0, 0).trimmed()) < 0)
            throw EDatabaseError(QStringLiteral("%1: Columns declares '%2', which the header of \"%3\" "
                                                "does not name")
                                     .arg(DisplayName(), line.section(QLatin1Char(':'), 0, 0), path));

    // Taken before the sampling below, which moves the reader on.
    pass->Start = reader.Position();
    pass->StartLine = reader.Line() + 1;
    if (!undecided.empty()) {
        std::vector<TInference> inference(undecided.size());
        std::string text;
        // The count is tested before ReadRecord, so no record beyond the sample is read.
        for (int record = 0; record < InferRecords && reader.ReadRecord(); ++record)
            for (size_t k = 0; k < undecided.size(); ++k) {
                // inference[k] belongs to column undecided[k]. A record too short for the column
                // is passed over here and refused later by ReadRow.
                const int column = undecided[k];
                if (column >= int(reader.Cells().size()))
                    continue;
                const TCsvReader::TCell& cell = reader.Cells()[size_t(column)];
                // An unquoted empty cell says nothing about the type, while a quoted empty one
                // counts as a value.
                if (!cell.Quoted && cell.Length == 0)
                    continue;
                text.clear();
                AppendText(reader, column, text);
                // The view points into text, which the next cell overwrites, so it holds only
                // during this call.
                inference[k].Add(QByteArrayView(text.data(), qsizetype(text.size())).trimmed());
            }
        TFieldDefs typed;
        for (int i = 0; i < Defs.Count(); ++i) {
            // With undecided holding 1 and 3, column 3 is found at offset 1 and takes its type
            // from inference[1]; column 2 is not found and keeps its declared type.
            const auto found = std::find(undecided.begin(), undecided.end(), i);
            typed.Add(Defs.Items(i).Name(),
                      found == undecided.end() ? Defs.Items(i).DataType()
                                               : inference[size_t(found - undecided.begin())].Type(),
                      Defs.Items(i).Size());
        }
        Defs = typed;
        // The sampled records are data too and have to be delivered again from the first.
        pass->Rewind();
    }
    return pass;
}

void TCsvDataSet::AppendText(const TCsvReader& Reader, int Index, std::string& Out) const
{
    const TCsvReader::TCell& cell = Reader.Cells()[size_t(Index)];
    const char* bytes = Reader.Bytes().data() + cell.Offset;
    if (FEncoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0) {
        // The decoding serves only as a check. It happens on conversion to QString, so the result
        // must be built before hasError is asked. Stateless makes a sequence cut off at the end of
        // the cell an error instead of keeping it for a next call.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        (void)QString(decoder(QByteArrayView(bytes, qsizetype(cell.Length))));
        if (decoder.hasError())
            Reader.Fail(Reader.Line(), cell.Column,
                        QStringLiteral("the field is not valid UTF-8 (set Encoding to Windows-1252 "
                                       "for such a file)"));
        Out.append(bytes, cell.Length);
        return;
    }
    for (size_t i = 0; i < cell.Length; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        // Byte 0x80 takes entry 0, U+20AC, while 0xE9 lies outside the table and is its own code
        // point, U+00E9.
        AppendUtf8(byte >= 0x80 && byte < 0xA0 ? Cp1252High[byte - 0x80] : byte, Out);
    }
}

bool TCsvDataSet::ReadRow(TPass& Pass)
{
    // The cast relies on the pass being one that OpenPass of this class made.
    TCsvReader& reader = static_cast<TCsvPass&>(Pass).Reader;
    if (!reader.ReadRecord())
        return false;
    const TFieldDefs& defs = FieldDefsRef();
    if (int(reader.Cells().size()) != defs.Count())
        reader.Fail(reader.Line(), 1,
                    QStringLiteral("%1 fields where the header names %2 columns")
                        .arg(QString::number(reader.Cells().size()), QString::number(defs.Count())));
    StartRow(defs.Count());
    for (int i = 0; i < defs.Count(); ++i) {
        const TCsvReader::TCell& field = reader.Cells()[size_t(i)];
        // An unquoted empty cell stores nothing, so the field stays as StartRow left it; a quoted
        // empty one goes through StoreValue.
        if (!field.Quoted && field.Length == 0)
            continue;
        // The text is appended straight to the row's bytes, and StoreValue finds it by this
        // offset, which must be taken before the append.
        const size_t start = RowBytes().size();
        AppendText(reader, i, RowBytes());
        const TFieldType type = defs.Items(i).DataType();
        // An inferred type can fail here: a column with only whole numbers in the sample may hold
        // a word further down. The message quotes at most 40 characters of the value.
        if (!StoreValue(i, type, start))
            reader.Fail(reader.Line(), field.Column,
                        QStringLiteral("'%1' is no value for the %2 column %3 (a type Columns does not "
                                       "declare is read from the first %4 records)")
                            .arg(FieldText(i).left(40), FieldTypeName(type), defs.Items(i).Name(),
                                 QString::number(InferRecords)));
    }
    return true;
}

} // namespace kiv
