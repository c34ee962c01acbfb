#pragma once

#include "kiv/platform/printer/PrinterBackend.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace kiv {

class TCupsConnection;
struct TCupsQueue;

/// The print system of CUPS, over libcups and IPP: the server CUPS is configured for
/// (CUPS_SERVER, client.conf), its destinations (lpoptions and the server's default
/// choose the default one), their capabilities from the printer's IPP attributes, and
/// jobs that are rendered to PDF and streamed to the queue as they are drawn.
///
/// Every wait on the server is bounded: connecting and each answer take at most the
/// timeout, and a server that stays silent raises EPrinter naming it. Every error
/// names the queue or the server and says what CUPS answered.
class TCupsPrinterBackend : public TPrinterBackend {
public:
    using TWarningHandler = std::function<void(const QString& Message)>;

    explicit TCupsPrinterBackend(std::chrono::milliseconds Timeout = std::chrono::seconds(10));
    ~TCupsPrinterBackend() override;

    /// Receives the warning that a job is accepted but cannot print now (a stopped
    /// queue), once while the queue stays stopped; by default it goes to stderr as
    /// one line.
    void SetOnWarning(TWarningHandler Handler) { FOnWarning = std::move(Handler); }
    /// "host:port" of the server, as the messages name it.
    QString ServerName() const;

    QStringList Queues() override;
    QString DefaultQueue() override;
    /// The queue's printer-config-change-time, which CUPS moves whenever its driver,
    /// media or options change.
    quint64 QueueRevision(const QString& Queue) override;
    TPrinterCapabilities Capabilities(const QString& Queue) override;
    TDeviceMode DefaultDeviceMode(const QString& Queue) override;
    /// Keeps what the queue offers; a paper, bin, resolution or duplex it does not
    /// offer becomes its default, copies are limited to what it can make.
    TDeviceMode ApplyDeviceMode(const QString& Queue, const TDeviceMode& Mode) override;
    /// The sheet of the mode's paper (turned for landscape), at the mode's resolution
    /// (else the queue's default), less the margins the queue announces for that size.
    TPrinterPageGeometry PageGeometry(const QString& Queue, const TDeviceMode& Mode) override;
    /// A job on a connection of its own. The first page creates the CUPS job; a page
    /// whose IPP job settings differ from the page before ends that job and starts
    /// another, so each page prints with its own paper, orientation and sides.
    std::unique_ptr<TPrinterJob> StartDoc(const QString& Queue, const QString& Title) override;

private:
    TCupsConnection& Connection();
    void LoadDestinations();
    TCupsQueue& Queue(const QString& Name);
    /// Warns once that a queue is stopped, until it is seen running again.
    void WarnWhenStopped(const QString& Name);

    std::chrono::milliseconds FTimeout;
    TWarningHandler FOnWarning;
    std::unique_ptr<TCupsConnection> FConnection;
    bool FDestinationsLoaded = false;
    QStringList FQueues;
    QString FDefault;
    std::map<QString, std::unique_ptr<TCupsQueue>> FCache;
    std::set<QString> FStoppedWarned;
};

} // namespace kiv
