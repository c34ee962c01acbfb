/*
 * Fills a print dialog from a printer setup and, on acceptance, writes the choices back and keeps
 * the page range for the caller. The setup is held by reference, so it must outlive the dialog.
 */
#include "kiv/preview/ZelPrintDestination.h"

#include "kiv/preview/ZelPreview.h"
#include "kiv/printing/ZelSetup.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

namespace kiv {

TZelPrintDestination::TZelPrintDestination(QWidget* Parent, TZelPreview* Preview, TZelPrinterSetup& Setup)
    : TPrintRangeDialog(Parent, true), FPreview(Preview), FSetup(Setup)
{
    Copies()->setText(QString::number(Setup.Copies()));
    CollatedCopies()->setChecked(Setup.CollatedCopies());
}

void TZelPrintDestination::FillPageRange()
{
    StartRange()->setText(FPreview ? QStringLiteral("1") : QString());
    EndRange()->setText(FPreview ? QString::number(FPreview->PageCount()) : QString());
}

void TZelPrintDestination::Accept()
{
    // Every entry is read before anything changes, so that a bad one changes nothing.
    const int CopyCount = EditNumber(Copies());
    int Start = 0;
    int End = 0;
    if (RangeCurrent()->isChecked()) {
        // With page 3 showing, both ends become 3; without a preview both are 0.
        Start = End = FPreview ? FPreview->Page() : 0;
    } else if (RangePages()->isChecked()) {
        Start = EditNumber(StartRange());
        End = EditNumber(EndRange());
    }
    // GetData comes before the two setters, so that what it fetches cannot overwrite the values
    // entered here.
    FSetup.GetData();
    FSetup.SetCollatedCopies(CollatedCopies()->isChecked());
    FSetup.SetCopies(CopyCount);
    FSetup.SetData();
    FStartPage = Start;
    FEndPage = End;
    accept();
}

} // namespace kiv
