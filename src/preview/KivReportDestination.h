#pragma once

#include "kiv/platform/forms/WindowFactories.h"
#include "kiv/preview/PrintRangeDialog.h"

namespace kiv {

/// The prompt before a report runs: printer or screen, page range, copies and
/// collation, edited into the report page's page setup.
class TKivReportDestination : public TPrintRangeDialog, public TReportDestinationDialog {
public:
    explicit TKivReportDestination(QWidget* Parent = nullptr);

    /// Shows the dialog modally on Setup; true when the user chose to print.
    bool Execute(TKivPageSetup& Setup) override;

    QRadioButton* GoPrinter() const { return FGoPrinter; }
    QRadioButton* GoScreen() const { return FGoScreen; }

protected:
    void Accept() override;
    void FillPageRange() override;

private:
    QRadioButton* FGoPrinter;
    QRadioButton* FGoScreen;
    TKivPageSetup* FPageSetup = nullptr;
};

} // namespace kiv
