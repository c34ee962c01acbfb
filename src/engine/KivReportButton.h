#pragma once

#include "kiv/platform/classes/Control.h"
#include "kiv/platform/rtl/EnumInfo.h"

#include <functional>

namespace kiv {

class TKivPageSetup;
class TKivReport;

KIV_ENUM(TKivBtnDest, std::uint8_t, bdPrinter, bdScreen, bdDefault);
KIV_ENUM(TKivBtnPrompt, std::uint8_t, bpPrompt, bpNoPrompt, bpDefault);
KIV_ENUM(TKivBtnDataRange, std::uint8_t, brAllRecords, brSingleRecord, brDefault);

/// Called with the page setup of the report's page just before the run.
using TKivOnBeforeRunEvent = std::function<void(TKivPageSetup* PageSetup)>;

/// A button that runs a report, overriding its destination, its prompt and the data
/// range of its page first (each left as it is at its default). It belongs on a form
/// or a panel; a report, a page or a band refuses it.
class TKivReportButton : public TWinControl {
    KIV_PERSISTENT(TKivReportButton, TWinControl)
public:
    explicit TKivReportButton(TComponent* AOwner = nullptr);
    ~TKivReportButton() override;

    /// Raises EAbort for a report, a report page or a band; anything else is taken.
    void SetParent(TWinControl* AParent) override;

    /// Runs the report as set up (when there is one), then OnClick. An error of
    /// OnBeforeRun cancels the run silently; one of the run propagates.
    virtual void Click();

    TKivReport* Report() const { return FReport; }
    void SetReport(TKivReport* Value) { SetReference(FReport, Value); }
    TKivBtnDest Destination() const { return FDestination; }
    void SetDestination(TKivBtnDest Value) { FDestination = Value; }
    TKivBtnPrompt Prompt() const { return FPrompt; }
    void SetPrompt(TKivBtnPrompt Value) { FPrompt = Value; }
    TKivBtnDataRange DataRange() const { return FDataRange; }
    void SetDataRange(TKivBtnDataRange Value) { FDataRange = Value; }
    const TKivOnBeforeRunEvent& OnBeforeRun() const { return FOnBeforeRun; }
    void SetOnBeforeRun(TKivOnBeforeRunEvent Value) { FOnBeforeRun = std::move(Value); }
    const TNotifyEvent& OnClick() const { return FOnClick; }
    void SetOnClick(TNotifyEvent Value) { FOnClick = std::move(Value); }

private:
    /// Applies the overrides and runs the report.
    void RunReport();

    TKivReport* FReport = nullptr;
    TKivBtnDest FDestination = bdDefault;
    TKivBtnPrompt FPrompt = bpDefault;
    TKivBtnDataRange FDataRange = brDefault;
    TKivOnBeforeRunEvent FOnBeforeRun;
    TNotifyEvent FOnClick;
};

} // namespace kiv
