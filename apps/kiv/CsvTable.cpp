/*
 * Reads CSV bytes into a header and rows of text fields, all held in memory. Load reads the whole
 * file and hands its bytes to Parse, which pulls one record at a time from TCsvReader, skips empty
 * lines, decodes the fields and takes the first remaining record as the header. Errors the reader
 * raises as EDatabaseError leave Parse as EReadError, so a caller handles one class for bad
 * content.
 */
#include "CsvTable.h"

#include "kiv/platform/db/CsvReader.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <QBuffer>
#include <QFile>
#include <QStringDecoder>

namespace kiv::cli {

namespace {

// The fields of the reader's current record, decoded; raises EReadError for bytes
// that are not UTF-8.
QStringList DecodedFields(const TCsvReader& Reader, const QString& Source)
{
    QStringList Fields;
    for (const TCsvReader::TCell& Cell : Reader.Cells()) {
        // Each cell gets a new stateless decoder, so a multi-byte character cut off at the end of
        // a cell is an error there and does not wait for the next cell's bytes.
        QStringDecoder Decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        Fields << Decoder.decode(QByteArrayView(Reader.Bytes().data() + Cell.Offset, qsizetype(Cell.Length)));
        if (Decoder.hasError())
            throw EReadError(QStringLiteral("%1:%2:%3: the text is not UTF-8")
                                 .arg(Source, QString::number(Reader.Line()), QString::number(Cell.Column)));
    }
    return Fields;
}

// A line with nothing on it, which the table skips.
bool IsEmptyLine(const TCsvReader& Reader)
{
    // A quoted empty field ("") is a value, so in a table of one column such a line stays a row.
    return Reader.Cells().size() == 1 && Reader.Cells().front().Length == 0 && !Reader.Cells().front().Quoted;
}

} // namespace

TCsvTable TCsvTable::Parse(const QByteArray& Bytes, const QString& Source)
{
    // Left in, the mark would become part of the first header name. Device refers to Text without
    // copying it, so Text must outlive the reader.
    QByteArray Text = Bytes.startsWith("\xEF\xBB\xBF") ? Bytes.mid(3) : Bytes;
    QBuffer Device(&Text);
    Device.open(QIODevice::ReadOnly);
    TCsvReader Reader(Device, Source);
    TCsvTable Table;
    try {
        bool HaveHeader = false;
        while (Reader.ReadRecord()) {
            if (IsEmptyLine(Reader))
                continue;
            const QStringList Fields = DecodedFields(Reader, Source);
            if (!HaveHeader) {
                Table.FHeader = Fields;
                HaveHeader = true;
                continue;
            }
            if (Fields.size() != Table.FHeader.size())
                throw EReadError(QStringLiteral("%1:%2: %3 fields where the header has %4")
                                     .arg(Source, QString::number(Reader.Line()), QString::number(Fields.size()),
                                          QString::number(Table.FHeader.size())));
            Table.FRows.push_back({Fields, int(Reader.Line())});
        }
        if (!HaveHeader)
            throw EReadError(Source + QStringLiteral(": the file is empty; it needs a header of parameter names"));
    } catch (const EDatabaseError& E) {
        throw EReadError(E.Message()); // the reader's own "file:line:column: problem"
    }
    return Table;
}

TCsvTable TCsvTable::Load(const QString& FileName)
{
    QFile File(FileName);
    if (!File.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot read \"%1\": %2").arg(FileName, File.errorString()));
    const QByteArray Bytes = File.readAll();
    // readAll answers what it got even when reading fails midway; without this test a cut-off file
    // could pass for a shorter table.
    if (File.error() != QFileDevice::NoError)
        throw EFOpenError(QStringLiteral("Cannot read \"%1\": %2").arg(FileName, File.errorString()));
    return Parse(Bytes, FileName);
}

} // namespace kiv::cli
