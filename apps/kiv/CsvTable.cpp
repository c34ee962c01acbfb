#include "CsvTable.h"

#include "platform/rtl/Exceptions.h"

#include <QFile>
#include <QStringDecoder>

namespace kiv::cli {

namespace {

// Splits decoded text into records, following the quotes of RFC 4180 over the
// characters one by one.
class TCsvReader {
public:
    TCsvReader(const QString& Text, const QString& Source) : FText(Text), FSource(Source) {}

    bool AtEnd() const { return FPos >= FText.size(); }
    int Line() const { return FLine; }

    void SkipEmptyLines()
    {
        while (!AtEnd() && (Peek() == u'\n' || (Peek() == u'\r' && PeekAt(1) == u'\n')))
            EndLine();
    }

    /// The fields of the record at the current position, which moves past its end.
    QStringList ReadRecord()
    {
        QStringList Fields;
        for (;;) {
            Fields << ReadField();
            if (AtEnd())
                return Fields;
            if (Peek() == u',') {
                ++FPos;
                continue;
            }
            EndLine();
            return Fields;
        }
    }

    [[noreturn]] void Fail(int Line, const QString& What) const
    {
        throw EReadError(QStringLiteral("%1, line %2: %3").arg(FSource).arg(Line).arg(What));
    }

private:
    QChar Peek() const { return FText[FPos]; }
    QChar PeekAt(qsizetype Offset) const { return FPos + Offset < FText.size() ? FText[FPos + Offset] : QChar(); }
    bool AtFieldEnd() const { return AtEnd() || Peek() == u',' || Peek() == u'\n' || (Peek() == u'\r' && PeekAt(1) == u'\n'); }

    void EndLine()
    {
        FPos += Peek() == u'\r' ? 2 : 1;
        ++FLine;
    }

    QString ReadField()
    {
        if (AtEnd() || Peek() != u'"') {
            const qsizetype Start = FPos;
            while (!AtFieldEnd()) {
                if (Peek() == u'"')
                    Fail(FLine, QStringLiteral("a quote inside a field that does not start with one"));
                ++FPos;
            }
            return FText.mid(Start, FPos - Start);
        }
        const int Opened = FLine;
        ++FPos;
        QString Field;
        for (;;) {
            if (AtEnd())
                Fail(Opened, QStringLiteral("the quote opened here is not closed"));
            const QChar C = Peek();
            ++FPos;
            if (C == u'"') {
                if (!AtEnd() && Peek() == u'"') {
                    Field += u'"';
                    ++FPos;
                    continue;
                }
                if (!AtFieldEnd())
                    Fail(FLine, QStringLiteral("text after the closing quote of a field"));
                return Field;
            }
            if (C == u'\n')
                ++FLine;
            Field += C;
        }
    }

    const QString& FText;
    const QString& FSource;
    qsizetype FPos = 0;
    int FLine = 1;
};

} // namespace

TCsvTable TCsvTable::Parse(const QByteArray& Bytes, const QString& Source)
{
    QStringDecoder Decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString Text = Decoder.decode(Bytes.startsWith("\xEF\xBB\xBF") ? Bytes.mid(3) : Bytes);
    if (Decoder.hasError()) {
        const int Line = int(Text.left(Text.indexOf(QChar::ReplacementCharacter)).count(u'\n')) + 1;
        throw EReadError(QStringLiteral("%1, line %2: the text is not UTF-8").arg(Source).arg(Line));
    }
    TCsvReader Reader(Text, Source);
    TCsvTable Table;
    Reader.SkipEmptyLines();
    if (Reader.AtEnd())
        throw EReadError(QStringLiteral("%1: the file is empty; it needs a header of parameter names").arg(Source));
    Table.FHeader = Reader.ReadRecord();
    for (Reader.SkipEmptyLines(); !Reader.AtEnd(); Reader.SkipEmptyLines()) {
        TRecord Record;
        Record.Line = Reader.Line();
        Record.Fields = Reader.ReadRecord();
        if (Record.Fields.size() != Table.FHeader.size())
            Reader.Fail(Record.Line, QStringLiteral("%1 fields where the header has %2")
                                         .arg(Record.Fields.size())
                                         .arg(Table.FHeader.size()));
        Table.FRows.push_back(std::move(Record));
    }
    return Table;
}

TCsvTable TCsvTable::Load(const QString& FileName)
{
    QFile File(FileName);
    if (!File.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot read \"%1\": %2").arg(FileName, File.errorString()));
    const QByteArray Bytes = File.readAll();
    if (File.error() != QFileDevice::NoError)
        throw EFOpenError(QStringLiteral("Cannot read \"%1\": %2").arg(FileName, File.errorString()));
    return Parse(Bytes, FileName);
}

} // namespace kiv::cli
