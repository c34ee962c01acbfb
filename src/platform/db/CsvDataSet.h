#pragma once

#include "kiv/platform/db/FileDataSet.h"

#include <QStringList>
#include <string>

namespace kiv {

class TCsvReader;

/// A read-only dataset over a CSV file (RFC 4180) whose first record names the
/// columns. The file is streamed: however large it is, the dataset holds one record.
///
/// Separator and Quote are single characters (',' and '"' by default); Encoding is
/// "UTF-8" (the default; a leading byte-order mark is skipped) or "Windows-1252". An
/// empty unquoted field is null, "" the empty text.
///
/// Columns may declare the types of some columns, one "Name:Type" or "Name:Type:Size"
/// line each, as TMemDataSet's Columns; a column not declared takes its type from its
/// values in the first InferRecords records: ftInteger when all are integers that fit
/// 32 bits, else ftLargeint, ftFloat for numbers with '.' decimals, ftBoolean for
/// True/False, ftDate or ftDateTime for ISO 8601 dates and moments, else (and when all
/// are null) ftString. A value its column's type cannot hold fails the read, naming
/// the file, line and column.
class TCsvDataSet : public TFileDataSet {
    KIV_PERSISTENT(TCsvDataSet, TFileDataSet)
public:
    explicit TCsvDataSet(TComponent* AOwner = nullptr);
    ~TCsvDataSet() override;

    const QString& Separator() const { return FSeparator; }
    void SetSeparator(const QString& Value);
    const QString& Quote() const { return FQuote; }
    void SetQuote(const QString& Value);
    const QString& Encoding() const { return FEncoding; }
    void SetEncoding(const QString& Value);
    const QStringList& Columns() const { return FColumns; }
    void SetColumns(const QStringList& Value);

protected:
    /// Reads the header into Defs, inferring the types Columns does not declare from
    /// the first records.
    std::unique_ptr<TPass> OpenPass(TFieldDefs& Defs) const override;
    bool ReadRow(TPass& Pass) override;

private:
    /// The text of a field in UTF-8, converted from the file's encoding.
    void AppendText(const TCsvReader& Reader, int Index, std::string& Out) const;
    char SingleChar(const QString& Value, const char* What) const;

    QString FSeparator = QStringLiteral(",");
    QString FQuote = QStringLiteral("\"");
    QString FEncoding = QStringLiteral("UTF-8");
    QStringList FColumns;

};

} // namespace kiv
