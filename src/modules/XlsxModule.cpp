// The module kivreport-xlsx.so: libxlsxwriter's functions for the XLSX export.

#include "kiv/export/XlsxApi.h"

KIV_MODULE_FUNCTION_TABLE(kiv::TXlsxApi, KIV_XLSX_FUNCTIONS)
