/*
 * Cuts a stream of CSV bytes into records, deciding each step from one byte of lookahead. Each
 * ReadRecord call discards the cells and bytes of the call before, so callers copy what they want
 * to keep. Malformed input ends in Fail, which does not return.
 */
#include "kiv/platform/db/CsvReader.h"

#include "kiv/platform/rtl/Exceptions.h"

namespace kiv {

namespace {

/// A longer record is taken for a quote left open: it is refused before it fills memory.
constexpr size_t MaxRecordBytes = size_t(64) << 20;

} // namespace

TCsvReader::TCsvReader(QIODevice& Device, QString Source, char Separator, char Quote)
    : FCursor(Device, std::move(Source)), FSeparator(Separator), FQuote(Quote)
{
}

bool TCsvReader::ReadRecord()
{
    FCells.clear();
    FBytes.clear();
    // Taken before any field is read, because a quoted field may carry the cursor over several
    // lines.
    FRecordLine = FCursor.Line();
    if (FCursor.Peek() < 0)
        return false;
    for (;;) {
        TCell cell;
        // An offset stays valid when FBytes reallocates as it grows: the record a,"bc" gives the
        // bytes abc and the cells (0, 1) and (1, 2).
        cell.Offset = FBytes.size();
        cell.Column = FCursor.Column();
        int c = FCursor.Peek();
        if (c == FQuote) {
            cell.Quoted = true;
            const qint64 openLine = FCursor.Line();
            const int openColumn = FCursor.Column();
            FCursor.Advance();
            for (;;) {
                c = FCursor.Peek();
                if (c < 0)
                    Fail(openLine, openColumn, QStringLiteral("the quote opened here is never closed"));
                if (c == FQuote) {
                    FCursor.Advance();
                    // Two quotes in a row stand for one quote character, so "a""b" yields a"b;
                    // anything else means the first one closed the field.
                    if (FCursor.Peek() != FQuote)
                        break;
                }
                FBytes.push_back(char(c));
                FCursor.Advance();
                if (FBytes.size() > MaxRecordBytes)
                    Fail(openLine, openColumn, QStringLiteral("the field quoted here runs over 64 MiB"));
            }
            c = FCursor.Peek();
            if (c >= 0 && c != FSeparator && c != '\n' && c != '\r')
                Fail(FCursor.Line(), FCursor.Column(), QStringLiteral("a closing quote must end the field"));
        } else {
            while (c >= 0 && c != FSeparator && c != '\n' && c != '\r') {
                if (c == FQuote)
                    Fail(FCursor.Line(), FCursor.Column(), QStringLiteral("a quote inside a field that does not start with one"));
                FBytes.push_back(char(c));
                FCursor.Advance();
                c = FCursor.Peek();
                if (FBytes.size() > MaxRecordBytes)
                    Fail(FRecordLine, 1, QStringLiteral("the record runs over 64 MiB"));
            }
        }
        cell.Length = FBytes.size() - cell.Offset;
        FCells.push_back(cell);
        // A separator promises another field, so "x," at the end of the input gives two cells, the
        // second empty.
        if (c == FSeparator) {
            FCursor.Advance();
            continue;
        }
        if (c == '\r') {
            FCursor.Advance();
            if (FCursor.Peek() != '\n')
                Fail(FCursor.Line(), FCursor.Column(), QStringLiteral("a carriage return not followed by a line feed"));
        }
        // After a carriage return c still holds it, so the line feed is skipped here. A last
        // record without a line break leaves c negative, with nothing to skip.
        if (c >= 0)
            FCursor.Advance(); // the line feed
        return true;
    }
}

} // namespace kiv
