// The module kivreport-cups.so: libcups's functions for the CUPS backend.

#include "kiv/platform/printer/CupsApi.h"

KIV_MODULE_FUNCTION_TABLE(kiv::TCupsApi, KIV_CUPS_FUNCTIONS)
