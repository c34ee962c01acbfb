/*
 * Looks up the report system's fixed messages and captions by number in a compile-time table.
 * KivLoadStr finds an entry by binary search, which works only because the table is kept in
 * ascending id order. KivFmtLoadStr builds on it and fills the one placeholder that some of the
 * texts contain. The table is constant, so the two functions share no changing state and can be
 * called in any order.
 */
#include "kiv/resources/KivStrings.h"

#include <algorithm>
#include <iterator>

namespace kiv {

namespace {

// One row of the table. Text points to a string literal, which lives as long as the program, so
// nothing has to own or free it.
struct TStringEntry {
    int Id;
    const char16_t* Text;
};

// Sorted by id.
constexpr TStringEntry StringTable[] = {
    {sKivRunError, u"Could not run report, Error: 60655"},
    {sKivPrinterBusy, u"The printer is busy, please wait."},
    {sKivNoPageDataSource,
     u"The DataSource property on the TKivGroupPage component is not filled in.  You need to "
     u"set this property to let the report know what database to skip thru.  Right click the "
     u"glasses button, this selects the TKivGroupPage component."},
    {sKivCircularReference, u"Circular variable reference for variable: %s"},
    {sKivBadDataType, u"Datatype is bad for variable: %s"},
    {sKivInvalidTotalAccess, u"Invalid access to totalvar: %s"},
    {sKivUnknownFieldType, u"Unknown type, check to see if field exists."},
    {sKivBlobAsString, u"I am not allowing blob or graphic value AsString."},
    {sKivSubDataRepeat, u"Look in the help on how to set repeat on a subdata band."},
    {sKivDeleteBand, u"You are not allowed to delete a band outside of the page manager."},
    {sKivDeleteGroup, u"You are not allowed to delete a group outside of the page manager"},
    {sKivDeleteGroupPage, u"You cannot delete this Group Page"},
    {sKivCopyReport, u"You cannot copy a report."},
    {sKivConfirmDeleteReport, u"Are you sure you want to delete this report?"},
    {sKivFillInCaption, u"Fill in caption."},
    {sKivFillInVariable, u"Fill in variable."},
    {sKivNoPagesInRange, u"no pages in the range"},
    {sKivNoPrintableHeight, u"The margins leave no printable height: the page is %s"},
    {sKivCollate, u"Collate"},
    {sKivReportDestination, u"Report Destination"},
    {sKivRange, u"Range"},
    {sKivDestination, u"Destination"},
    {sKivPrinter, u"P&rinter"},
    {sKivScreen, u"Scr&een"},
    {sKivAll, u"All"},
    {sKivPages, u"Pages"},
    {sKivFrom, u"From"},
    {sKivTo, u"To"},
    {sKivPrint, u"&Print"},
    {sKivCancel, u"&Cancel"},
    {sKivPrinterSetup, u"Printer &Setup"},
    {sKivCopies, u"Copies"},
    {sKivCurrentPage, u"Current Page"},
    {sKivPrintingWait, u"Printing, Please Wait..."},
    {sKivGeneratingWait, u"Generating, Please Wait ..."},
    {sKivPageLabel, u"Page:"},
    {sKivAbort, u"Abort"},
    {sKivPrintStatus, u"Print Status"},
    {sKivDiscardReport, u"Yes      - Discard Report"},
    {sKivRetainReport, u"No       - Retain partial report"},
    {sKivContinueReport, u"Cancel - Continue generating report"},
    {sKivAbortReport, u"Abort Report?"},
    {sKivPageMovement, u"Page Movement"},
    {sKivGotoPage, u"GoTo Page:"},
    {sKivGo, u"&Go"},
    {sKivGotoCancel, u"&Cancel"},
    {sZelViewer, u"Zel Viewer"},
    {sZelFileMenu, u"&File"},
    {sZelOptionsMenu, u"&Options"},
    {sZelNavigateMenu, u"&Navigate"},
    {sZelOpen, u"&Open"},
    {sZelClose, u"&Close"},
    {sZelSave, u"&Save"},
    {sZelPrinterSetup, u"Printer Setup"},
    {sZelPrint, u"Print"},
    {sZelExit, u"&Exit"},
    {sZelSynchronize, u"&Synchronize"},
    {sZelToolbar, u"&Toolbar"},
    {sZelTwoPage, u"Two Pa&ge"},
    {sZelNextPage, u"Next Page"},
    {sZelPreviousPage, u"Previous Page"},
    {sZelFirstPage, u"First Page"},
    {sZelLastPage, u"Last Page"},
    {sZelJumpToPage, u"Jump To Page"},
    {sZelCloseButton, u"&Close"},
    {sZelCloseHint, u"Close the Preview Window"},
    {sZelPrintHint, u"Send To Printer, Right-Click to skip prompt"},
    {sZelAbortReport, u"Abort Report"},
    {sZelZoomHint, u"Double Click Toolbar for Zoom Toggle between Page/100%"},
    {sZelPageNumberHint, u"Double Click for Jump to specific page"},
};

// Stops the build when a row is inserted out of order, because the binary search would then miss
// entries that are present. The test rejects a smaller id after a larger one but lets equal
// neighbours pass; of two rows with the same id, the search would return the first.
static_assert(std::is_sorted(std::begin(StringTable), std::end(StringTable),
                             [](const TStringEntry& A, const TStringEntry& B) { return A.Id < B.Id; }));

} // namespace

QString KivLoadStr(int Id)
{
    // Finds the first row whose id is not below the one asked for. The ids have gaps between their
    // groups, so a row cannot be reached by subtracting the first id from Id.
    const auto* Found = std::lower_bound(std::begin(StringTable), std::end(StringTable), Id,
                                         [](const TStringEntry& E, int Key) { return E.Id < Key; });
    // The end test must come first, since the end position may not be dereferenced. The id test
    // catches the gaps: 56418 lands on the row of 56420, which is not a match.
    if (Found == std::end(StringTable) || Found->Id != Id)
        return {};
    // Without a length, fromUtf16 reads up to the terminating zero of the literal and copies the
    // characters.
    return QString::fromUtf16(Found->Text);
}

QString KivFmtLoadStr(int Id, const QString& Arg)
{
    QString Text = KivLoadStr(Id);
    // An unknown id gives an empty text, where the search returns -1, so the result stays empty
    // and Arg is dropped.
    const qsizetype At = Text.indexOf(QLatin1String("%s"));
    // Only the first "%s" is replaced, and Arg goes in as it stands, without being searched for
    // further placeholders. With sKivBadDataType and "Total" the result is "Datatype is bad for
    // variable: Total".
    if (At >= 0)
        Text.replace(At, 2, Arg);
    return Text;
}

} // namespace kiv
