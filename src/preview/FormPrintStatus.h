#pragma once

#include "kiv/platform/forms/WindowFactories.h"

#include <QDialog>

class QLabel;

namespace kiv {

class TKivReport;
class TZelMeter;

/// The status window of a report run: what it does, the page it is on, the part
/// done, and an abort button that asks whether to discard or keep what was made.
class TFormPrintStatus : public QDialog, public TReportStatusWindow {
public:
    explicit TFormPrintStatus(TKivReport& Report, QWidget* Parent = nullptr);

    void UpdateStatus(TKivPage& Page, TKivStatus Stat) override;
    /// Asks whether to abort: Yes discards the report, No keeps the part made.
    void AskAbort();

    QLabel* WaitText() const { return FWait; }
    QLabel* PageNumber() const { return FPageNumber; }
    TZelMeter* LoadMeter() const { return FLoadMeter; }

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    TKivReport& FReport;
    TKivPage* FPage = nullptr;
    QLabel* FWait;
    QLabel* FPageNumber;
    TZelMeter* FLoadMeter;
    bool FClosing = false;
};

} // namespace kiv
