#pragma once

#include "kiv/export/ZelExportFilter.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace kiv {

/// What a printed text reads as. The page file records the text a label printed, not
/// its value, so the value is read back conservatively: a number is digits with an
/// optional sign, a leading $, € or £, "," groups of three and a "." fraction; a date
/// is M/D/YYYY (the default short date) or YYYY-MM-DD. Anything else is text.
struct TZelCellValue {
    enum TKind { Text, Number, Date };
    TKind Kind = Text;
    /// A number without groups and with a point, a date as YYYY-MM-DD, else the text.
    QString Plain;
    double Value = 0;
    QDate DateValue;
};
TZelCellValue ZelCellValue(const QString& Printed);

/// Base of the filters that write the text of the pages as a table: one row per
/// distinct y of a page (top to bottom, pages in order) and one column per distinct x
/// of the whole document, so that the labels of a band line up under each other; the
/// texts that fall in one cell are joined by a space. The rows are held until EndDoc,
/// because the columns are known only then.
class TZelTableFilter : public TZelExportFilter {
public:
    using TZelExportFilter::TZelExportFilter;

    void BeginDoc() override;
    void EndPage() override;
    /// Lays the rows out and hands them to WriteTable.
    void EndDoc() override;
    void TextAt(int X, int Y, const QString& Text) override;


protected:
    /// Writes the table to MainStream(); every row has the same number of cells.
    virtual void WriteTable(const std::vector<QStringList>& Rows) = 0;
    /// While WriteTable runs: for each page exported, in order, the index of its first
    /// row in Rows (the number of rows before it).
    const std::vector<std::size_t>& PageStarts() const { return FPageStarts; }

private:
    struct TCell {
        int X;
        QString Text;
    };

    // Rows of the pages done, and those of the page being exported by their y.
    std::vector<std::vector<TCell>> FRows;
    std::map<int, std::vector<TCell>> FPageRows;
    std::vector<std::size_t> FPageStarts;
};

} // namespace kiv
