#pragma once

// The functions of libcups that the CUPS backend calls, reached through the module
// kivreport-cups.so, so that the library loads libcups (with its TLS, Kerberos and
// service discovery libraries) only when a program prints or asks for the queues.

#include "kiv/platform/rtl/LibraryModule.h"

#include <cups/cups.h>

namespace kiv {

#define KIV_CUPS_FUNCTIONS(X)                                                                                       \
    X(cupsAddOption) X(cupsCancelDestJob) X(cupsCopyDestInfo) X(cupsCreateDestJob) X(cupsDoRequest)               \
    X(cupsEncryption) X(cupsFinishDestDocument) X(cupsFreeDestInfo) X(cupsFreeDests) X(cupsFreeOptions)           \
    X(cupsGetDefault2) X(cupsGetNamedDest) X(cupsLastError) X(cupsLastErrorString) X(cupsServer)                  \
    X(cupsStartDestDocument) X(cupsUser) X(cupsWriteRequestData) X(httpAssembleURIf) X(httpClose) X(httpConnect2) \
    X(httpSetTimeout) X(ippAddString) X(ippAddStrings) X(ippDelete) X(ippFindAttribute) X(ippFindNextAttribute)   \
    X(ippGetCollection) X(ippGetCount) X(ippGetInteger) X(ippGetRange) X(ippGetResolution) X(ippGetString)        \
    X(ippGetValueTag) X(ippNewRequest) X(ippPort) X(pwgFormatSizeName) X(pwgMediaForPWG)

/// Each function of KIV_CUPS_FUNCTIONS under its own name.
struct TCupsApi {
    KIV_CUPS_FUNCTIONS(KIV_MODULE_FUNCTION)
};

/// The functions, from the module, loaded on the first call; raises Exception when
/// the module is not installed.
const TCupsApi& Cups();

} // namespace kiv
