/*
 * Writes the grid of the table filter into a workbook through the function table of the xlsx
 * module. WriteTable opens the workbook, walks the rows once, starting sheets as it goes, and lets
 * ZelCellValue decide the type of each cell. Errors from the cell writes and the final close go
 * through Check, which turns them into exceptions. PageStarts must still match Rows while this
 * runs, since it decides where pages begin.
 */
#include "kiv/export/ZelXlsxFilter.h"

#include "kiv/export/XlsxApi.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/platform/rtl/LibraryModule.h"

#include <memory>

namespace kiv {

namespace {

constexpr lxw_row_t SheetRows = 1048576;

const TXlsxApi& Xlsx()
{
    return LibraryModule<TXlsxApi>("xlsx", "XLSX export");
}

// Closes the workbook when an exception leaves WriteTable early; the result is ignored because an
// error is already on its way.
struct TWorkbookClose {
    void operator()(lxw_workbook* Workbook) const { Xlsx().workbook_close(Workbook); }
};

void Check(lxw_error Error, const QString& FileName)
{
    if (Error != LXW_NO_ERROR)
        throw EWriteError(QStringLiteral("Cannot write the workbook \"%1\": %2")
                              .arg(FileName, QString::fromUtf8(Xlsx().lxw_strerror(Error))));
}

} // namespace

TZelXlsxFilter::TZelXlsxFilter(TComponent* AOwner) : TZelTableFilter(AOwner)
{
    SetDisplayName(QStringLiteral("Excel workbook"));
    SetFileExtension(QStringLiteral("*.xlsx"));
}

void TZelXlsxFilter::WriteTable(const std::vector<QStringList>& Rows)
{
    const TXlsxApi& Api = Xlsx();
    WriteThroughFile(QStringLiteral("export.xlsx"), *MainStream(), [&](const QString& Name) {
        const QByteArray Path = Name.toLocal8Bit();
        std::unique_ptr<lxw_workbook, TWorkbookClose> Workbook(Api.workbook_new(Path.constData()));
        if (!Workbook)
            throw EFCreateError(QStringLiteral("Cannot create the workbook \"%1\"").arg(Name));
        // A date cell holds a serial number, so without this format it would be shown as a plain
        // number.
        lxw_format* DateFormat = Api.workbook_add_format(Workbook.get());
        Api.format_set_num_format(DateFormat, "yyyy-mm-dd");
        lxw_worksheet* Sheet = nullptr;
        const auto AddSheet = [&] {
            if (!(Sheet = Api.workbook_add_worksheet(Workbook.get(), nullptr)))
                throw EWriteError(QStringLiteral("Cannot add a sheet to the workbook \"%1\"").arg(Name));
        };
        // The rows of a sheet count from the row that started it.
        std::size_t SheetStart = 0;
        auto NextPage = PageStarts().begin();
        for (std::size_t Index = 0; Index < Rows.size(); ++Index) {
            // Rows 0 to 1048575 fit on one sheet; the row after them becomes row 0 of the next.
            bool NewSheet = Index == 0 || Index - SheetStart == SheetRows;
            // Passes every start up to this row, even when a sheet is already due. With starts 0,
            // 3, 3 and 5, row 3 passes two of them but starts one sheet, so a page without rows
            // gets none.
            for (; NextPage != PageStarts().end() && *NextPage <= Index; ++NextPage)
                NewSheet = NewSheet || (FSheetPerPage && *NextPage == Index);
            if (NewSheet) {
                AddSheet();
                SheetStart = Index;
            }
            const auto Row = lxw_row_t(Index - SheetStart);
            const QStringList& Cells = Rows[Index];
            for (qsizetype Column = 0; Column < Cells.size() && Column < LXW_COL_MAX; ++Column) {
                if (Cells[Column].isEmpty())
                    continue;
                const TZelCellValue Cell = ZelCellValue(Cells[Column]);
                const auto Col = lxw_col_t(Column);
                switch (Cell.Kind) {
                case TZelCellValue::Number:
                    Check(Api.worksheet_write_number(Sheet, Row, Col, Cell.Value, nullptr), Name);
                    break;
                case TZelCellValue::Date: {
                    lxw_datetime Date{Cell.DateValue.year(), Cell.DateValue.month(), Cell.DateValue.day(), 0, 0, 0};
                    Check(Api.worksheet_write_datetime(Sheet, Row, Col, &Date, DateFormat), Name);
                    break;
                }
                case TZelCellValue::Text:
                    Check(Api.worksheet_write_string(Sheet, Row, Col, Cell.Plain.toUtf8().constData(), nullptr), Name);
                    break;
                }
            }
        }
        // Without rows the loop adds no sheet, so the workbook gets an empty one here.
        if (!Sheet)
            AddSheet();
        // Released first so that the deleter does not close the workbook a second time; closing
        // here lets Check report a failure to write the file.
        Check(Api.workbook_close(Workbook.release()), Name);
    });
}

} // namespace kiv
