/*
 * Turns a click into a report run. Click calls RunReport, which writes the button's overrides into
 * the report and its first page, gives OnBeforeRun the page setup, then starts the run. The
 * overrides are not put back afterwards, so a later click with a setting at its default keeps the
 * value written last.
 */
#include "kiv/engine/KivReportButton.h"

#include "kiv/engine/KivRep.h"
#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/printing/PSetup.h"

namespace kiv {

KIV_PROPERTIES(TKivReportButton, P)
{
    P.String("Caption", &TKivReportButton::Caption, &TKivReportButton::SetCaption);
    P.Component("Report", &TKivReportButton::Report, &TKivReportButton::SetReport);
    P.Enum("Destination", &TKivReportButton::Destination, &TKivReportButton::SetDestination, bdDefault);
    P.Enum("Prompt", &TKivReportButton::Prompt, &TKivReportButton::SetPrompt, bpDefault);
    P.Enum("DataRange", &TKivReportButton::DataRange, &TKivReportButton::SetDataRange, brDefault);
    P.Event("OnBeforeRun", &TKivReportButton::OnBeforeRun, &TKivReportButton::SetOnBeforeRun);
    P.Event("OnClick", &TKivReportButton::OnClick, &TKivReportButton::SetOnClick);
}

TKivReportButton::TKivReportButton(TComponent* AOwner) : TWinControl(AOwner) {}

TKivReportButton::~TKivReportButton() = default;

void TKivReportButton::SetParent(TWinControl* AParent)
{
    // A null parent fails all three casts and passes. Checking before the base call leaves the old
    // parent in place on a refusal.
    if (dynamic_cast<TKivReport*>(AParent) || dynamic_cast<TKivPage*>(AParent) || dynamic_cast<TKivBand*>(AParent))
        throw EAbort(QStringLiteral("%1: a report button does not belong on %2 (%3)")
                         .arg(Name().isEmpty() ? ClassName() : Name(),
                              AParent->Name().isEmpty() ? QStringLiteral("a report part") : AParent->Name(),
                              AParent->ClassName()));
    TWinControl::SetParent(AParent);
}

void TKivReportButton::Click()
{
    if (FReport)
        RunReport();
    // Also reached after a cancelled run, since RunReport then returns normally.
    if (FOnClick)
        FOnClick(this);
}

void TKivReportButton::RunReport()
{
    // The run is over the report's first page.
    TKivPage* Page = FReport->Pages().empty() ? nullptr : FReport->Pages().front();
    // The button can only pick printer or screen; a file destination set on the page survives only
    // with bdDefault.
    if (Page && FDestination != bdDefault)
        Page->PageSetup()->SetDestination(FDestination == bdPrinter ? destPrinter : destScreen);
    if (FPrompt != bpDefault)
        FReport->SetPrompt(FPrompt == bpPrompt);
    if (Page && FDataRange != brDefault)
        Page->SetDataRange(FDataRange == brAllRecords ? drAllRecords : drSingleRecord);
    // Called after the overrides, so the handler has the last word on the destination; a cancelled
    // run leaves them applied.
    if (FOnBeforeRun) {
        try {
            FOnBeforeRun(Page ? Page->PageSetup() : nullptr);
        } catch (...) {
            // The handler's way of saying "do not run": no message.
            return;
        }
    }
    FReport->Run();
}

} // namespace kiv
