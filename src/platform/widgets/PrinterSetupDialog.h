#pragma once

#include "kiv/platform/printer/PrinterBackend.h"

#include <QDialog>

class QComboBox;
class QSpinBox;

namespace kiv {

class TPrinter;

/// The printer set-up dialog over a printer object: the queue, and the paper, paper
/// source, orientation, two-sided printing and copies as far as that queue offers
/// them. OK selects the queue and applies the choices to it; Cancel changes nothing.
class TPrinterSetupDialog : public QDialog {
public:
    explicit TPrinterSetupDialog(TPrinter& Printer, QWidget* Parent = nullptr);

    /// Shows the dialog modally; true when the choices were applied. Raises EPrinter
    /// when the print system cannot answer or refuses the settings.
    bool Execute();

    QComboBox* Queue() const { return FQueue; }
    QComboBox* Paper() const { return FPaper; }
    QComboBox* Bin() const { return FBin; }
    QComboBox* Orientation() const { return FOrientation; }
    QComboBox* Duplex() const { return FDuplex; }
    QSpinBox* Copies() const { return FCopies; }

private:
    /// Fills the choices with what queue Index offers, showing the printer's current
    /// settings for the selected queue and a queue's defaults for another one.
    void ShowQueue(int Index);
    void Apply();

    TPrinter& FPrinter;
    TPrinterCapabilities FCapabilities;
    QComboBox* FQueue;
    QComboBox* FPaper;
    QComboBox* FBin;
    QComboBox* FOrientation;
    QComboBox* FDuplex;
    QSpinBox* FCopies;
};

} // namespace kiv
