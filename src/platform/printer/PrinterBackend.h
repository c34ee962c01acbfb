#pragma once

#include "kiv/platform/printer/DeviceMode.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace kiv {

class TDeviceContext;

/// A paper form a queue offers.
struct TPrinterPaper {
    QString Name;        ///< the queue's name for the form
    qint16 Number = 0;   ///< paper number (DMPAPER_*); DMPAPER_USER for a size of its own
    qint32 Width = 0;    ///< portrait width, tenths of a millimetre
    qint32 Length = 0;   ///< portrait length, tenths of a millimetre

    friend bool operator==(const TPrinterPaper&, const TPrinterPaper&) = default;
};

/// A paper source a queue offers.
struct TPrinterBin {
    QString Name;
    qint16 Number = 0; ///< bin number (DMBIN_*)

    friend bool operator==(const TPrinterBin&, const TPrinterBin&) = default;
};

/// A resolution a queue offers, in dots per inch.
struct TPrinterResolution {
    qint32 Horz = 0;
    qint32 Vert = 0;

    friend bool operator==(const TPrinterResolution&, const TPrinterResolution&) = default;
};

/// What a queue can do, in the order its driver lists it.
struct TPrinterCapabilities {
    QList<TPrinterPaper> Papers;
    QList<TPrinterBin> Bins;
    QList<TPrinterResolution> Resolutions;
    bool Duplex = false;
    qint32 Copies = 0; ///< most copies the queue makes itself; 0 when unknown
};

/// The page a queue produces with given settings, in device pixels (the device
/// capabilities PHYSICALWIDTH/HEIGHT, PHYSICALOFFSETX/Y, HORZRES/VERTRES, LOGPIXELSX/Y).
struct TPrinterPageGeometry {
    qint32 DpiX = 0;
    qint32 DpiY = 0;
    qint32 PhysicalWidth = 0;
    qint32 PhysicalHeight = 0;
    qint32 OffsetX = 0; ///< unprintable margin at the left
    qint32 OffsetY = 0; ///< unprintable margin at the top
    qint32 PrintableWidth = 0;
    qint32 PrintableHeight = 0;

    friend bool operator==(const TPrinterPageGeometry&, const TPrinterPageGeometry&) = default;
};

/// One print job: pages drawn on a device context and handed to the print system.
/// Device coordinates count from the top left corner of the printable area, as on a
/// printer's device context, and GetDeviceCaps answers the page geometry of the
/// page's settings. A job the print system cannot take in one piece (a setting that
/// cannot change inside a job changes from one page to the next) is split by the
/// backend, not by its callers.
class TPrinterJob {
public:
    virtual ~TPrinterJob();

    /// The device context the pages are drawn on; it lives as long as the job.
    virtual TDeviceContext& DeviceContext() = 0;
    /// Starts a page printed with Mode.
    virtual void StartPage(const TDeviceMode& Mode) = 0;
    /// Ends the page that was started.
    virtual void EndPage() = 0;
    /// Ends the job (and a page still open) and hands it to the print system.
    virtual void EndDoc() = 0;
    /// Abandons the job: nothing of it is printed.
    virtual void Abort() = 0;
};

/// The print system as the printer object sees it. Queues are named as the system
/// names them; every call may raise EPrinter when the system cannot answer. Having no
/// queue at all is a normal state.
class TPrinterBackend {
public:
    virtual ~TPrinterBackend();

    /// Names of the installed queues, in a stable order.
    virtual QStringList Queues() = 0;
    /// The queue the system prints to by default; empty when it names none.
    virtual QString DefaultQueue() = 0;
    /// A number that changes whenever what Capabilities answers for Queue may have
    /// changed (a new driver, other media loaded). Cheap to ask.
    virtual quint64 QueueRevision(const QString& Queue) = 0;
    /// Asks the queue what it can do. May be slow.
    virtual TPrinterCapabilities Capabilities(const QString& Queue) = 0;
    /// The settings a queue starts with when it is selected afresh.
    virtual TDeviceMode DefaultDeviceMode(const QString& Queue) = 0;
    /// Takes new settings for Queue and answers them as the queue will use them
    /// (values it cannot honour replaced by its own).
    virtual TDeviceMode ApplyDeviceMode(const QString& Queue, const TDeviceMode& Mode) = 0;
    /// The page Queue produces with Mode.
    virtual TPrinterPageGeometry PageGeometry(const QString& Queue, const TDeviceMode& Mode) = 0;
    /// Opens a print job titled Title on Queue; its pages are started by the caller.
    virtual std::unique_ptr<TPrinterJob> StartDoc(const QString& Queue, const QString& Title) = 0;
};

} // namespace kiv
