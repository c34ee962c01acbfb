#pragma once

#include "kiv/platform/db/TextCursor.h"

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

class QIODevice;

namespace kiv {

/// Splits CSV bytes (RFC 4180) into records and fields, reading the device in blocks so
/// that a file of any size takes the memory of its longest record only.
///
/// Records end with CRLF or LF; a field in quotes may hold separators, line breaks and
/// doubled quotes. A quote inside an unquoted field, text after a closing quote and a
/// quote left open raise EDatabaseError naming the line and column (both from 1, the
/// column counted in bytes). Separator and quote are single bytes.
class TCsvReader {
public:
    /// One field of the current record.
    struct TCell {
        size_t Offset = 0; // where its bytes start in Bytes()
        size_t Length = 0;
        bool Quoted = false;
        int Column = 1; // where it starts on its line, for messages
    };

    /// Reads from Device, which must stay open while the reader is used; Source names
    /// it in messages.
    TCsvReader(QIODevice& Device, QString Source, char Separator = ',', char Quote = '"');

    /// Reads the next record; false at the end of the bytes. A blank last line is no
    /// record.
    bool ReadRecord();
    const std::vector<TCell>& Cells() const { return FCells; }
    /// The bytes of the current record's fields, one after the other (quotes removed).
    const std::string& Bytes() const { return FBytes; }
    /// The line the current record starts on (from 1).
    qint64 Line() const { return FRecordLine; }
    /// Where the next record starts in the device, for coming back to it with Seek.
    qint64 Position() const { return FCursor.Position(); }
    /// Continues reading at byte Position, which starts the record on line Line.
    void Seek(qint64 Position, qint64 Line) { FCursor.Seek(Position, Line, 1); }
    /// "Source:line:column: Problem".
    [[noreturn]] void Fail(qint64 Line, int Column, const QString& Problem) const
    {
        FCursor.Fail(Line, Column, Problem);
    }

private:
    TTextCursor FCursor;
    char FSeparator;
    char FQuote;
    qint64 FRecordLine = 1;
    std::vector<TCell> FCells;
    std::string FBytes;
};

} // namespace kiv
