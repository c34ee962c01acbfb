#pragma once

// The functions of libxlsxwriter that the XLSX export calls, reached through the module
// kivreport-xlsx.so, so that the library loads libxlsxwriter (and its compression and
// cryptography libraries) only when a workbook is written.

#include "kiv/platform/rtl/LibraryModule.h"

#include <xlsxwriter.h>

namespace kiv {

#define KIV_XLSX_FUNCTIONS(X)                                                                                  \
    X(workbook_new) X(workbook_add_format) X(workbook_add_worksheet) X(workbook_close) X(format_set_num_format) \
    X(worksheet_write_number) X(worksheet_write_datetime) X(worksheet_write_string) X(lxw_strerror)

/// Each function of KIV_XLSX_FUNCTIONS under its own name.
struct TXlsxApi {
    KIV_XLSX_FUNCTIONS(KIV_MODULE_FUNCTION)
};

} // namespace kiv
