#pragma once

#include "kiv/export/ZelTableFilter.h"

namespace kiv {

/// Writes the text of the pages as comma-separated values (RFC 4180, UTF-8 without a
/// byte-order mark, CRLF line ends), laid out as TZelTableFilter says: numbers as plain
/// numbers with a point, dates as YYYY-MM-DD, other text as printed.
class TZelCsvFilter : public TZelTableFilter {
public:
    explicit TZelCsvFilter(TComponent* AOwner = nullptr);

    /// The text of a cell as written: its plain value (ZelCellValue), quoted when it
    /// holds a comma, a quote or a line break.
    static QString CsvField(const QString& Printed);

protected:
    void WriteTable(const std::vector<QStringList>& Rows) override;
};

} // namespace kiv
