#pragma once

#include <QString>

namespace kiv {

/// Identifiers of the fixed messages and captions of the report system.
enum TKivStringId : int {
    // Engine and variables.
    sKivRunError = 56400,
    sKivPrinterBusy = 56401,
    sKivNoPageDataSource = 56402,
    sKivCircularReference = 56403,
    sKivBadDataType = 56404,
    sKivInvalidTotalAccess = 56405,
    sKivUnknownFieldType = 56406,
    sKivBlobAsString = 56407,
    sKivSubDataRepeat = 56408,
    sKivDeleteBand = 56409,
    sKivDeleteGroup = 56410,
    sKivDeleteGroupPage = 56411,
    sKivCopyReport = 56412,
    sKivConfirmDeleteReport = 56413,
    sKivFillInCaption = 56414,
    sKivFillInVariable = 56415,
    sKivNoPagesInRange = 56416,
    sKivNoPrintableHeight = 56417,
    // Destination dialog.
    sKivCollate = 56420,
    sKivReportDestination = 56421,
    sKivRange = 56422,
    sKivDestination = 56423,
    sKivPrinter = 56424,
    sKivScreen = 56425,
    sKivAll = 56426,
    sKivPages = 56427,
    sKivFrom = 56428,
    sKivTo = 56429,
    sKivPrint = 56430,
    sKivCancel = 56431,
    sKivPrinterSetup = 56432,
    sKivCopies = 56433,
    // Status windows.
    sKivCurrentPage = 56440,
    sKivPrintingWait = 56441,
    sKivGeneratingWait = 56442,
    sKivPageLabel = 56443,
    sKivAbort = 56444,
    sKivPrintStatus = 56445,
    // Abort prompt.
    sKivDiscardReport = 56450,
    sKivRetainReport = 56451,
    sKivContinueReport = 56452,
    sKivAbortReport = 56453,
    // Go-to-page dialog.
    sKivPageMovement = 56460,
    sKivGotoPage = 56461,
    sKivGo = 56462,
    sKivGotoCancel = 56463,
    // Viewer.
    sZelViewer = 56470,
    sZelFileMenu = 56471,
    sZelOptionsMenu = 56472,
    sZelNavigateMenu = 56473,
    sZelOpen = 56474,
    sZelClose = 56475,
    sZelSave = 56476,
    sZelPrinterSetup = 56477,
    sZelPrint = 56478,
    sZelExit = 56479,
    sZelSynchronize = 56480,
    sZelToolbar = 56481,
    sZelTwoPage = 56482,
    sZelNextPage = 56483,
    sZelPreviousPage = 56484,
    sZelFirstPage = 56485,
    sZelLastPage = 56486,
    sZelJumpToPage = 56487,
    sZelCloseButton = 56488,
    sZelCloseHint = 56489,
    sZelPrintHint = 56490,
    sZelAbortReport = 56491,
    sZelZoomHint = 56492,
    sZelPageNumberHint = 56493,
};

/// The text of a fixed message; an empty text for an id the table does not hold.
QString KivLoadStr(int Id);

/// The text of a fixed message with its "%s" replaced by `Arg`.
QString KivFmtLoadStr(int Id, const QString& Arg);

} // namespace kiv
