#pragma once

#include "kiv/platform/printer/PrinterBackend.h"

#include <QMargins>

#include <memory>
#include <vector>

namespace kiv {

/// One queue of the fake print system, as a test describes it.
struct TFakeQueue {
    QString Name;
    TPrinterCapabilities Capabilities;
    TDeviceMode Defaults;
    /// Unprintable margins, tenths of a millimetre.
    QMargins Margins;
};

/// One page a fake queue printed.
struct TFakePrintedPage {
    /// The settings the page was started with.
    TDeviceMode Mode;
    /// The page geometry of those settings, which the job's device context answered.
    TPrinterPageGeometry Geometry;
    /// The device-context calls that drew the page (the lines of TLoggingDeviceContext),
    /// from the end of the previous page to the end of this one.
    QStringList Calls;
};

/// One job sent to a fake queue.
struct TFakePrintJob {
    QString Queue;
    QString Title;
    std::vector<TFakePrintedPage> Pages;
    bool Ended = false;
    bool Aborted = false;
};

/// A print system that answers from data a test gives it and logs what it is asked
/// and what is applied to it.
class TFakePrinterBackend : public TPrinterBackend {
public:
    /// Adds a queue; the first one added becomes the default unless another is set.
    void AddQueue(TFakeQueue Queue);
    void SetDefaultQueue(const QString& Name) { FDefault = Name; }
    /// Replaces what a queue can do and marks it changed.
    void ChangeCapabilities(const QString& Name, TPrinterCapabilities Capabilities);

    /// Number of Capabilities queries for a queue so far.
    int CapabilityQueries(const QString& Name) const;

    /// One ApplyDeviceMode call: the queue and the settings it got.
    struct TApplied {
        QString Queue;
        TDeviceMode Mode;
    };
    const std::vector<TApplied>& Applied() const { return FApplied; }
    void ClearLog() { FApplied.clear(); }

    /// Every job started so far, in order; a job's record fills while it runs.
    const std::vector<std::shared_ptr<const TFakePrintJob>>& Jobs() const { return FJobs; }
    /// While Message is not empty, ending a job raises EPrinter with it (the job is
    /// then neither ended nor aborted).
    void FailEndDoc(const QString& Message) { FEndDocError = Message; }

    QStringList Queues() override;
    QString DefaultQueue() override { return FDefault; }
    quint64 QueueRevision(const QString& Queue) override;
    TPrinterCapabilities Capabilities(const QString& Queue) override;
    TDeviceMode DefaultDeviceMode(const QString& Queue) override;
    /// Logs Mode and takes it as it is, giving a paper number without a form name the
    /// name of the queue's paper of that number, as drivers do.
    TDeviceMode ApplyDeviceMode(const QString& Queue, const TDeviceMode& Mode) override;
    /// Paper from the mode's paper number (or its own length and width for a user
    /// size), turned by its orientation, at the first resolution the queue lists
    /// (300 dpi when it lists none), less the queue's margins.
    TPrinterPageGeometry PageGeometry(const QString& Queue, const TDeviceMode& Mode) override;
    /// A job that draws on a logging device context and records its pages and their
    /// settings in Jobs().
    std::unique_ptr<TPrinterJob> StartDoc(const QString& Queue, const QString& Title) override;

private:
    struct TEntry {
        TFakeQueue Queue;
        quint64 Revision = 1;
        int Queries = 0;
    };
    TEntry& Find(const QString& Name);
    const TEntry* FindOrNull(const QString& Name) const;

    std::vector<TEntry> FEntries;
    QString FDefault;
    std::vector<TApplied> FApplied;
    std::vector<std::shared_ptr<const TFakePrintJob>> FJobs;
    QString FEndDocError;
};

/// Installs a fake print system into Printer() for one scope and puts the previous
/// one back at its end.
class TFakePrinterScope {
public:
    explicit TFakePrinterScope(std::vector<TFakeQueue> Queues = {});
    ~TFakePrinterScope();
    TFakePrinterScope(const TFakePrinterScope&) = delete;
    TFakePrinterScope& operator=(const TFakePrinterScope&) = delete;

    TFakePrinterBackend& Backend() const { return *FBackend; }

private:
    TFakePrinterBackend* FBackend;
    std::unique_ptr<TPrinterBackend> FPrevious;
};

} // namespace kiv
