/*
 * Builds a modal form for a printer's settings, fills it from the print system and writes the
 * confirmed choices back. Execute lists the queues and has ShowQueue load the current one; a later
 * change of queue runs ShowQueue again, and after OK Apply turns the widgets into a device mode.
 * ShowQueue and Apply share FCapabilities: the paper box stores indexes into its paper list, so
 * the two must be refilled together. The printer object is changed only in Apply.
 */
#include "kiv/platform/widgets/PrinterSetupDialog.h"

#include "kiv/platform/printer/Printer.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>

#include <algorithm>

namespace kiv {

namespace {

// Copies are made by repeating pages, so the queue's own limit does not apply.
constexpr int MaxCopies = 9999;

// Selects the item whose data is Value; the first item when none has it.
void SelectData(QComboBox* Box, int Value)
{
    // findData answers -1 for a missing value, which max turns into the first item.
    Box->setCurrentIndex(std::max(0, Box->findData(Value)));
}

} // namespace

// The widgets are created without a parent; the form layout hands them to the dialog, which then
// deletes them.
TPrinterSetupDialog::TPrinterSetupDialog(TPrinter& Printer, QWidget* Parent)
    : QDialog(Parent), FPrinter(Printer), FQueue(new QComboBox), FPaper(new QComboBox), FBin(new QComboBox),
      FOrientation(new QComboBox), FDuplex(new QComboBox), FCopies(new QSpinBox)
{
    setWindowTitle(QStringLiteral("Printer Setup"));
    FOrientation->addItem(QStringLiteral("Portrait"), DMORIENT_PORTRAIT);
    FOrientation->addItem(QStringLiteral("Landscape"), DMORIENT_LANDSCAPE);
    FDuplex->addItem(QStringLiteral("One-sided"), DMDUP_SIMPLEX);
    FDuplex->addItem(QStringLiteral("Two-sided, long edge"), DMDUP_VERTICAL);
    FDuplex->addItem(QStringLiteral("Two-sided, short edge"), DMDUP_HORIZONTAL);
    FCopies->setRange(1, MaxCopies);

    auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* Layout = new QFormLayout(this);
    Layout->addRow(QStringLiteral("&Printer:"), FQueue);
    Layout->addRow(QStringLiteral("P&aper:"), FPaper);
    Layout->addRow(QStringLiteral("&Source:"), FBin);
    Layout->addRow(QStringLiteral("&Orientation:"), FOrientation);
    Layout->addRow(QStringLiteral("&Two-sided:"), FDuplex);
    Layout->addRow(QStringLiteral("&Copies:"), FCopies);
    Layout->addRow(Buttons);
}

// The first ShowQueue runs unguarded, so an error for the current queue reaches the caller before
// the dialog appears.
bool TPrinterSetupDialog::Execute()
{
    FQueue->clear();
    FQueue->addItems(FPrinter.Printers());
    FQueue->setCurrentIndex(FPrinter.PrinterIndex());
    ShowQueue(FPrinter.PrinterIndex());
    // Choosing another queue shows what that one offers; an error there is the
    // print system's and is reported when the dialog closes.
    QString QueueError;
    // Connected only after the box is filled, or filling it would already run ShowQueue. The
    // exception is held back because it must not pass through Qt's event loop; a later queue that
    // loads without error clears it.
    const auto Connection = connect(FQueue, &QComboBox::currentIndexChanged, this, [this, &QueueError](int Index) {
        try {
            ShowQueue(Index);
            QueueError.clear();
        } catch (const EPrinter& E) {
            QueueError = E.Message();
        }
    });
    const bool Confirmed = exec() == QDialog::Accepted;
    // The handler refers to the local QueueError, so it must not outlive this call.
    disconnect(Connection);
    if (!QueueError.isEmpty())
        throw EPrinter(QueueError);
    if (Confirmed)
        Apply();
    return Confirmed;
}

void TPrinterSetupDialog::ShowQueue(int Index)
{
    // Emptied before the print system is asked: if that throws, the paper and bin boxes are empty
    // and Apply leaves both settings out.
    FPaper->clear();
    FBin->clear();
    FCapabilities = {};
    if (Index < 0 || !FPrinter.Backend())
        return;
    const QString Name = FQueue->itemText(Index);
    const TDeviceMode Mode =
        Index == FPrinter.PrinterIndex() ? FPrinter.DeviceMode() : FPrinter.Backend()->DefaultDeviceMode(Name);
    FCapabilities = FPrinter.Backend()->Capabilities(Name);
    // The item data is the index in Papers, not the paper number, because several user sizes can
    // share DMPAPER_USER.
    for (int I = 0; I < FCapabilities.Papers.size(); ++I)
        FPaper->addItem(FCapabilities.Papers[I].Name, I);
    for (const TPrinterBin& Bin : FCapabilities.Bins)
        FBin->addItem(Bin.Name, Bin.Number);
    // A user size is known by its form name; a standard paper by its number.
    int Paper = -1;
    for (int I = 0; I < FCapabilities.Papers.size() && Paper < 0; ++I) {
        const TPrinterPaper& P = FCapabilities.Papers[I];
        if (P.Number == Mode.PaperSize && (P.Number != DMPAPER_USER || P.Name == Mode.FormName))
            Paper = I;
    }
    FPaper->setCurrentIndex(std::max(0, Paper));
    SelectData(FBin, Mode.DefaultSource);
    SelectData(FOrientation, Mode.Orientation);
    SelectData(FDuplex, FCapabilities.Duplex ? Mode.Duplex : DMDUP_SIMPLEX);
    FPaper->setEnabled(FPaper->count() > 0);
    FBin->setEnabled(FBin->count() > 0);
    FDuplex->setEnabled(FCapabilities.Duplex);
    // A mode with 0 copies is shown as 1.
    FCopies->setValue(std::max<int>(1, Mode.Copies));
}

void TPrinterSetupDialog::Apply()
{
    const int Index = FQueue->currentIndex();
    if (Index < 0)
        return;
    // The queue is switched first, so that the mode below is applied to the chosen one.
    if (Index != FPrinter.PrinterIndex())
        FPrinter.SetPrinterIndex(Index);
    // Starts from a fresh mode and sets only what the queue offers; orientation and copies are set
    // for every queue.
    TDeviceMode Mode;
    if (FPaper->count() > 0) {
        const TPrinterPaper& Paper = FCapabilities.Papers[FPaper->currentData().toInt()];
        Mode.Set(DM_PAPERSIZE, Paper.Number);
        Mode.SetFormName(Paper.Name);
        // Only a user size needs its measurements; a standard paper is identified by its number.
        if (Paper.Number == DMPAPER_USER) {
            Mode.Set(DM_PAPERWIDTH, qint16(Paper.Width));
            Mode.Set(DM_PAPERLENGTH, qint16(Paper.Length));
        }
    }
    if (FBin->count() > 0)
        Mode.Set(DM_DEFAULTSOURCE, qint16(FBin->currentData().toInt()));
    Mode.Set(DM_ORIENTATION, qint16(FOrientation->currentData().toInt()));
    if (FCapabilities.Duplex)
        Mode.Set(DM_DUPLEX, qint16(FDuplex->currentData().toInt()));
    // The spin box stops at MaxCopies, 9999, which fits the 16-bit field.
    Mode.Set(DM_COPIES, qint16(FCopies->value()));
    FPrinter.ApplyDeviceMode(Mode);
}

} // namespace kiv
