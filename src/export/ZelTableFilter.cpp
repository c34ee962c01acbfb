/*
 * Gathers the printed texts by page and y and turns them into a grid with one column per distinct
 * x. TextAt fills FPageRows for the current page, EndPage moves those rows to FRows in order of y,
 * and EndDoc derives the columns and passes the grid to WriteTable. ZelCellValue works on its own,
 * reading a printed text back as a number or a date.
 */
#include "kiv/export/ZelTableFilter.h"

#include <QRegularExpression>

#include <algorithm>
#include <set>

namespace kiv {

namespace {

const QRegularExpression& NumberPattern()
{
    static const QRegularExpression Pattern(
        QStringLiteral("^([-+]?)[$€£]?(\\d{1,3}(?:,\\d{3})+|\\d+)(\\.\\d+)?$"));
    return Pattern;
}

const QRegularExpression& ShortDatePattern()
{
    static const QRegularExpression Pattern(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    return Pattern;
}

const QRegularExpression& IsoDatePattern()
{
    static const QRegularExpression Pattern(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    return Pattern;
}

} // namespace

TZelCellValue ZelCellValue(const QString& Printed)
{
    const QString Text = Printed.trimmed();
    TZelCellValue Cell;
    if (const QRegularExpressionMatch M = NumberPattern().match(Text); M.hasMatch()) {
        Cell.Kind = TZelCellValue::Number;
        // "-$1,234.50" is captured as "-", "1,234" and ".50" and becomes "-1234.50"; a plus sign
        // or currency sign is dropped. "1,23" does not match at all and stays text.
        Cell.Plain = (M.captured(1) == QLatin1String("-") ? QStringLiteral("-") : QString()) +
                     M.captured(2).remove(u',') + M.captured(3);
        Cell.Value = Cell.Plain.toDouble();
        return Cell;
    }
    QDate Date;
    if (const QRegularExpressionMatch M = ShortDatePattern().match(Text); M.hasMatch())
        Date = QDate(M.captured(3).toInt(), M.captured(1).toInt(), M.captured(2).toInt());
    else if (const QRegularExpressionMatch M = IsoDatePattern().match(Text); M.hasMatch())
        Date = QDate(M.captured(1).toInt(), M.captured(2).toInt(), M.captured(3).toInt());
    // An impossible date such as "2/30/2024" matches the pattern but is not valid, so it falls
    // through to text.
    if (Date.isValid()) {
        Cell.Kind = TZelCellValue::Date;
        Cell.Plain = Date.toString(Qt::ISODate);
        Cell.DateValue = Date;
        return Cell;
    }
    Cell.Plain = Printed;
    return Cell;
}

void TZelTableFilter::BeginDoc()
{
    FRows.clear();
    FPageRows.clear();
    FPageStarts.clear();
}

void TZelTableFilter::EndPage()
{
    // Taken before the rows are appended, so a page without text shares its start with the next
    // page.
    FPageStarts.push_back(FRows.size());
    for (auto& [Y, Row] : FPageRows)
        FRows.push_back(std::move(Row));
    FPageRows.clear();
}

void TZelTableFilter::TextAt(int X, int Y, const QString& Text)
{
    if (!Text.trimmed().isEmpty())
        FPageRows[Y].push_back({X, Text});
}

void TZelTableFilter::EndDoc()
{
    std::set<int> Xs;
    for (const std::vector<TCell>& Row : FRows)
        for (const TCell& Cell : Row)
            Xs.insert(Cell.X);
    const std::vector<int> Columns(Xs.begin(), Xs.end());
    std::vector<QStringList> Table;
    Table.reserve(FRows.size());
    for (std::vector<TCell>& Row : FRows) {
        // Stable, so that texts at the same x are joined in the order they arrived.
        std::stable_sort(Row.begin(), Row.end(), [](const TCell& A, const TCell& B) { return A.X < B.X; });
        // With columns at 10, 120 and 200, a row with texts at 10 and 200 gets an empty middle
        // field.
        QStringList& Fields = Table.emplace_back(qsizetype(Columns.size()));
        for (const TCell& Cell : Row) {
            QString& Field = Fields[std::lower_bound(Columns.begin(), Columns.end(), Cell.X) - Columns.begin()];
            Field = Field.isEmpty() ? Cell.Text : Field + u' ' + Cell.Text;
        }
    }
    FRows.clear();
    WriteTable(Table);
}

} // namespace kiv
