/*
 * Asks where a report goes and which pages and copies it prints, editing a page setup supplied by
 * the caller. Execute copies the setup into the controls and runs the dialog; the Print button of
 * the base class then calls Accept, which writes the controls back. Cancelling skips Accept, so
 * nothing entered reaches the setup.
 */
#include "kiv/preview/KivReportDestination.h"

#include "kiv/printing/PSetup.h"
#include "kiv/resources/KivStrings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kiv {

TKivReportDestination::TKivReportDestination(QWidget* Parent)
    : TPrintRangeDialog(Parent, false), FGoPrinter(new QRadioButton(KivLoadStr(sKivPrinter))),
      FGoScreen(new QRadioButton(KivLoadStr(sKivScreen)))
{
    setObjectName(QStringLiteral("kivReportDestination"));
    auto* Group = new QGroupBox(KivLoadStr(sKivDestination));
    auto* Layout = new QVBoxLayout(Group);
    Layout->addWidget(FGoPrinter);
    Layout->addWidget(FGoScreen);
    FGoScreen->setChecked(true);
    TopArea()->addWidget(Group);
}

bool TKivReportDestination::Execute(TKivPageSetup& Setup)
{
    // Accept works through this pointer, which is set only while the dialog runs and cleared
    // before Execute returns.
    FPageSetup = &Setup;
    const bool Printers = Setup.AnyPrinters();
    FGoPrinter->setEnabled(Printers);
    PrinterSetup()->setEnabled(Printers);
    (Setup.Destination() != destPrinter ? FGoScreen : FGoPrinter)->setChecked(true);
    ShowRange(Setup.RangeStart(), Setup.RangeEnd());
    Copies()->setText(QString::number(Setup.Copies()));
    CollatedCopies()->setChecked(Setup.CollatedCopies());
    if (Printers)
        Setup.LoadSettings();
    const bool Confirmed = exec() == QDialog::Accepted;
    FPageSetup = nullptr;
    return Confirmed;
}

void TKivReportDestination::FillPageRange()
{
    if (StartRange()->text().isEmpty())
        StartRange()->setText(QStringLiteral("1"));
    if (EndRange()->text().isEmpty())
        EndRange()->setText(QStringLiteral("0"));
}

void TKivReportDestination::Accept()
{
    // Every entry is read before anything changes, so that a bad one changes nothing.
    const bool All = RangeAll()->isChecked();
    // All pages is stored as 0 and 0, the pair for which ShowRange chooses the All button next
    // time.
    const int Start = All ? 0 : EditNumber(StartRange());
    const int End = All ? 0 : EditNumber(EndRange());
    const int CopyCount = EditNumber(Copies());
    TKivPageSetup& Setup = *FPageSetup;
    Setup.SetDestination(FGoPrinter->isChecked() ? destPrinter : destScreen);
    Setup.SetRangeStart(Start);
    Setup.SetRangeEnd(End);
    const bool Printers = Setup.AnyPrinters();
    // CopySettings runs before the two setters below so that the copies and collation entered here
    // have the last word; LoadSettings follows them so that it works from the final values.
    if (Printers)
        Setup.CopySettings();
    Setup.SetCopies(CopyCount);
    Setup.SetCollatedCopies(CollatedCopies()->isChecked());
    if (Printers)
        Setup.LoadSettings();
    accept();
}

} // namespace kiv
