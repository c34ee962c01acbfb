#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace kiv {

/// What the print dialogs share: the page range (all pages, optionally the current
/// one, or from-to), copies, collation and the Print and Cancel buttons. Print runs
/// Accept; an entry that is not a number is reported and the dialog stays open. The
/// Printer Setup button, enabled while printers are installed, edits the printer
/// object, from which Accept takes the settings over.
class TPrintRangeDialog : public QDialog {
public:
    QRadioButton* RangeAll() const { return FRangeAll; }
    /// Nullptr in a dialog without the current-page choice.
    QRadioButton* RangeCurrent() const { return FRangeCurrent; }
    QRadioButton* RangePages() const { return FRangePages; }
    QLineEdit* StartRange() const { return FStartRange; }
    QLineEdit* EndRange() const { return FEndRange; }
    QLineEdit* Copies() const { return FCopies; }
    QCheckBox* CollatedCopies() const { return FCollatedCopies; }
    /// Opens the printer set-up dialog on the printer object.
    QPushButton* PrinterSetup() const { return FPrinterSetup; }

protected:
    TPrintRangeDialog(QWidget* Parent, bool WithCurrentPage);

    /// Takes the entries over and closes the dialog with OK; raises for a bad entry.
    virtual void Accept() = 0;
    /// The range choice the Pages button makes: the texts it puts into empty edits.
    virtual void FillPageRange() = 0;

    /// Shows Start and End (each only when above 0); Pages is chosen when either is.
    void ShowRange(int Start, int End);
    /// The number in Edit, trailing blanks removed; an empty edit counts as 0.
    static int EditNumber(QLineEdit* Edit);
    void EnableRangeEdits(bool Value);
    /// The column above the range group, for a dialog's own choices.
    QVBoxLayout* TopArea() const { return FTopArea; }

private:
    QRadioButton* FRangeAll;
    QRadioButton* FRangeCurrent = nullptr;
    QRadioButton* FRangePages;
    QLineEdit* FStartRange;
    QLineEdit* FEndRange;
    QLineEdit* FCopies;
    QCheckBox* FCollatedCopies;
    QPushButton* FPrinterSetup;
    QVBoxLayout* FTopArea;
};

} // namespace kiv
