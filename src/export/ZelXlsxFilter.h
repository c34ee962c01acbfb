#pragma once

#include "kiv/export/ZelTableFilter.h"

namespace kiv {

/// Writes the text of the pages as a spreadsheet workbook (.xlsx), laid out as
/// TZelTableFilter says, on one sheet, or with SheetPerPage on one sheet per page
/// (either continued on further sheets past a sheet's 1,048,576 rows): numbers as
/// number cells, dates as date cells shown YYYY-MM-DD, other text as text cells.
class TZelXlsxFilter : public TZelTableFilter {
public:
    explicit TZelXlsxFilter(TComponent* AOwner = nullptr);

    /// Whether each page starts a sheet of its own; off at first.
    bool SheetPerPage() const { return FSheetPerPage; }
    void SetSheetPerPage(bool Value) { FSheetPerPage = Value; }

protected:
    void WriteTable(const std::vector<QStringList>& Rows) override;

private:
    bool FSheetPerPage = false;
};

} // namespace kiv
