/*
 * Builds the controls and the shared behaviour of the print dialogs, leaving to derived classes
 * what the entries are applied to. A derived class can fill the range through ShowRange before the
 * dialog runs; Print calls its Accept, which can read the edits with EditNumber and closes the
 * dialog itself. The range edits are enabled only while the Pages button is chosen, a state kept
 * by the click handlers and by ShowRange.
 */
#include "kiv/preview/PrintRangeDialog.h"

#include "kiv/platform/forms/Application.h"
#include "kiv/platform/printer/Printer.h"
#include "kiv/platform/widgets/PrinterSetupDialog.h"
#include "kiv/platform/rtl/Conversions.h"
#include "kiv/resources/KivStrings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kiv {

namespace {

QLineEdit* NumberEdit(QWidget* Parent)
{
    auto* Edit = new QLineEdit(Parent);
    Edit->setFixedWidth(48);
    return Edit;
}

} // namespace

TPrintRangeDialog::TPrintRangeDialog(QWidget* Parent, bool WithCurrentPage)
    : QDialog(Parent), FRangeAll(new QRadioButton(KivLoadStr(sKivAll))),
      FRangePages(new QRadioButton(KivLoadStr(sKivPages))), FStartRange(NumberEdit(this)), FEndRange(NumberEdit(this)),
      FCopies(NumberEdit(this)), FCollatedCopies(new QCheckBox(KivLoadStr(sKivCollate))),
      FPrinterSetup(new QPushButton(KivLoadStr(sKivPrinterSetup))), FTopArea(new QVBoxLayout)
{
    setWindowTitle(KivLoadStr(sKivReportDestination));
    auto* Range = new QGroupBox(KivLoadStr(sKivRange));
    auto* RangeLayout = new QGridLayout(Range);
    RangeLayout->addWidget(FRangeAll, 0, 0, 1, 4);
    if (WithCurrentPage) {
        FRangeCurrent = new QRadioButton(KivLoadStr(sKivCurrentPage));
        RangeLayout->addWidget(FRangeCurrent, 1, 0, 1, 4);
        connect(FRangeCurrent, &QRadioButton::clicked, this, [this] { EnableRangeEdits(false); });
    }
    // Row 1 stays empty in a dialog without the current-page button, so the rows below keep their
    // numbers.
    RangeLayout->addWidget(FRangePages, 2, 0, 1, 4);
    RangeLayout->addWidget(new QLabel(KivLoadStr(sKivFrom)), 3, 0);
    RangeLayout->addWidget(FStartRange, 3, 1);
    RangeLayout->addWidget(new QLabel(KivLoadStr(sKivTo)), 3, 2);
    RangeLayout->addWidget(FEndRange, 3, 3);
    FRangeAll->setChecked(true);
    EnableRangeEdits(false);
    connect(FRangeAll, &QRadioButton::clicked, this, [this] { EnableRangeEdits(false); });
    connect(FRangePages, &QRadioButton::clicked, this, [this] {
        FillPageRange();
        FStartRange->setEnabled(true);
        FEndRange->setEnabled(true);
    });

    auto* Print = new QPushButton(KivLoadStr(sKivPrint));
    auto* Cancel = new QPushButton(KivLoadStr(sKivCancel));
    Print->setDefault(true);
    connect(Print, &QPushButton::clicked, this, [this] {
        // The error is caught here because an exception must not travel through Qt's event loop.
        // An Accept that throws before closing the dialog leaves it open for a correction.
        try {
            Accept();
        } catch (const std::exception& E) {
            Application().HandleException(E);
        }
    });
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
    FPrinterSetup->setEnabled(Printer().HasPrinters());
    connect(FPrinterSetup, &QPushButton::clicked, this, [this] {
        try {
            TPrinterSetupDialog(Printer(), this).Execute();
        } catch (const std::exception& E) {
            Application().HandleException(E);
        }
    });
    auto* CopiesRow = new QHBoxLayout;
    CopiesRow->addWidget(new QLabel(KivLoadStr(sKivCopies)));
    CopiesRow->addWidget(FCopies);
    auto* Buttons = new QVBoxLayout;
    Buttons->addWidget(Print);
    Buttons->addWidget(Cancel);
    Buttons->addWidget(FPrinterSetup);
    Buttons->addStretch();
    Buttons->addLayout(CopiesRow);
    Buttons->addWidget(FCollatedCopies);

    auto* Left = new QVBoxLayout;
    // FTopArea is still empty but already part of the layout, so a derived constructor can add its
    // own group afterwards.
    Left->addLayout(FTopArea);
    Left->addWidget(Range);
    auto* Layout = new QHBoxLayout(this);
    Layout->addLayout(Left);
    Layout->addLayout(Buttons);
}

// ShowRange(3, 0) shows 3 with an empty end and chooses Pages; ShowRange(0, 0) empties both edits
// and chooses All.
void TPrintRangeDialog::ShowRange(int Start, int End)
{
    FStartRange->setText(Start > 0 ? QString::number(Start) : QString());
    FEndRange->setText(End > 0 ? QString::number(End) : QString());
    const bool Pages = Start > 0 || End > 0;
    (Pages ? FRangePages : FRangeAll)->setChecked(true);
    // setChecked does not emit clicked, so the handlers that switch the edits do not run and the
    // state is set here.
    FStartRange->setEnabled(Pages);
    FEndRange->setEnabled(Pages);
}

// Only blanks at the end are removed: "12  " gives 12, and an edit holding nothing but blanks
// gives 0. StrToInt raises for text that is not a number, and the error passes through to the
// caller.
int TPrintRangeDialog::EditNumber(QLineEdit* Edit)
{
    QString Text = Edit->text();
    while (Text.endsWith(QLatin1Char(' ')))
        Text.chop(1);
    return Text.isEmpty() ? 0 : StrToInt(Text);
}

void TPrintRangeDialog::EnableRangeEdits(bool Value)
{
    if (!Value) {
        FStartRange->clear();
        FEndRange->clear();
    }
    FStartRange->setEnabled(Value);
    FEndRange->setEnabled(Value);
}

} // namespace kiv
