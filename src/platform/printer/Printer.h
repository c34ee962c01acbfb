#pragma once

#include "kiv/platform/printer/DeviceMode.h"
#include "kiv/platform/printer/PrinterBackend.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace kiv {

/// The process-wide printer: the queues of the print system, the selected queue and
/// its current settings. Without a backend, or with a backend that has no queue,
/// there is no printer, which is a normal state: the list is empty, the index is -1,
/// and only the calls that need a printer raise EPrinter.
class TPrinter {
public:
    TPrinter();
    ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    /// Installs the print system and returns the previous one; the queue list is read
    /// again and the default queue selected. Raises EPrinter while printing.
    std::unique_ptr<TPrinterBackend> SetBackend(std::unique_ptr<TPrinterBackend> Backend);
    /// The installed print system; nullptr when there is none.
    TPrinterBackend* Backend() const { return FBackend.get(); }
    /// Counts every SetBackend, so that a cache of queue answers can tell backends apart.
    quint64 BackendGeneration() const { return FGeneration; }

    /// Names of the installed queues.
    const QStringList& Printers();
    /// Reads the queue list again; the selected queue stays selected while it exists.
    void Refresh();
    bool HasPrinters() { return !Printers().isEmpty(); }
    /// The queue the system names as its default, else the first queue; empty when
    /// there is no queue.
    QString DefaultPrinter();

    /// Index of the selected queue in Printers(); -1 when there is no queue.
    int PrinterIndex();
    /// Selects a queue (-1: the default queue) and gives it its default settings.
    /// Raises EPrinter for an index outside the list or while printing.
    void SetPrinterIndex(int Index);
    /// Name of the selected queue; empty when there is none.
    QString PrinterName();

    /// True while a job prints; BeginDoc sets it, EndDoc and Abort clear it.
    bool Printing() const { return FPrinting; }
    void SetPrinting(bool Value) { FPrinting = Value; }

    /// The title the next print job gets.
    const QString& Title() const { return FTitle; }
    void SetTitle(const QString& Value) { FTitle = Value; }
    /// Starts a print job on the selected queue and its first page. Raises EPrinter
    /// when there is no queue, a job is running or the print system refuses the job.
    void BeginDoc();
    /// Ends the current page; nothing when no page is open.
    void EndPage();
    /// Starts the next page of the job with the current settings (DeviceMode()),
    /// ending a page still open. Raises EPrinter when no job runs.
    void StartPage();
    /// Ends the last page and the job, which goes to the print system. The printer is
    /// idle afterwards even when the print system raises an error. Raises EPrinter
    /// when no job runs.
    void EndDoc();
    /// Abandons the job; nothing when no job runs.
    void Abort();
    /// The device context of the running job; nullptr when no job runs.
    TDeviceContext* Handle() const;

    /// The current settings of the selected queue (empty without a queue).
    const TDeviceMode& DeviceMode();
    /// Gives the selected queue the fields that Mode holds, which the queue checks;
    /// the other fields keep their values, except that a new paper (number or form
    /// name) also replaces the old paper's name and size. The result is the new
    /// DeviceMode(). While a job prints, the new settings hold from its next page on.
    /// Raises EPrinter when there is no queue.
    const TDeviceMode& ApplyDeviceMode(const TDeviceMode& Mode);
    /// Gives the selected queue its default settings again.
    void ResetDeviceMode();
    /// The page the selected queue produces with its current settings. Raises EPrinter
    /// when there is no queue.
    TPrinterPageGeometry PageGeometry();

private:
    void LoadQueues();
    int DefaultIndex() const;
    void Select(int Index);
    [[noreturn]] void RaiseNoPrinter() const;
    TPrinterJob& Job() const;
    std::unique_ptr<TPrinterJob> TakeJob();

    std::unique_ptr<TPrinterBackend> FBackend;
    quint64 FGeneration = 0;
    bool FQueuesLoaded = false;
    QStringList FQueues;
    int FIndex = -1;
    TDeviceMode FDeviceMode;
    bool FPrinting = false;
    QString FTitle;
    std::unique_ptr<TPrinterJob> FJob;
    bool FPageOpen = false;
};

/// The printer object of the process.
TPrinter& Printer();

} // namespace kiv
