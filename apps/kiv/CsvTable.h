#pragma once

// Tables in CSV files (RFC 4180), as kiv batch reads its parameters.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace kiv::cli {

/// A table read from CSV text: fields separated by commas, records by CRLF or LF, and
/// a field in double quotes may hold commas, line breaks and doubled quotes. The first
/// record is the header; empty lines between records are skipped.
class TCsvTable {
public:
    /// Parses Bytes, UTF-8 with or without a byte-order mark. Raises kiv::EReadError
    /// naming Source and the line for bytes that are not UTF-8, an unterminated quote,
    /// a quote inside an unquoted field, text after a closing quote and a record whose
    /// field count is not the header's.
    static TCsvTable Parse(const QByteArray& Bytes, const QString& Source);
    /// Parses the file FileName; kiv::EFOpenError when it cannot be read.
    static TCsvTable Load(const QString& FileName);

    const QStringList& Header() const { return FHeader; }
    qsizetype RowCount() const { return qsizetype(FRows.size()); }
    /// The fields of row Index, 0-based, as many as the header has.
    const QStringList& Row(qsizetype Index) const { return FRows[size_t(Index)].Fields; }
    /// The line of the file on which row Index starts, for messages.
    int RowLine(qsizetype Index) const { return FRows[size_t(Index)].Line; }

private:
    struct TRecord {
        QStringList Fields;
        int Line = 0;
    };

    QStringList FHeader;
    std::vector<TRecord> FRows;
};

} // namespace kiv::cli
