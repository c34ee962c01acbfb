/*
 * Answers questions about the CUPS queues from a cached TCupsQueue per name and starts print jobs
 * on them. Queries share one connection, opened when first needed, while each job gets its own.
 * The cache is not checked against the server when it is read: QueueRevision is the call that
 * drops an entry whose configuration changed, so callers use it to notice new settings.
 */
#include "kiv/platform/printer/CupsPrinterBackend.h"

#include "kiv/platform/printer/CupsApi.h"
#include "kiv/platform/printer/CupsConnection.h"
#include "kiv/platform/printer/CupsPrintJob.h"
#include "kiv/platform/printer/CupsQueue.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <cstdio>

namespace kiv {

TCupsPrinterBackend::TCupsPrinterBackend(std::chrono::milliseconds Timeout)
    : FTimeout(Timeout),
      FOnWarning([](const QString& Message) { std::fprintf(stderr, "%s\n", qPrintable(Message)); })
{
}

TCupsPrinterBackend::~TCupsPrinterBackend() = default;

QString TCupsPrinterBackend::ServerName() const
{
    return TCupsConnection::ServerName();
}

TCupsConnection& TCupsPrinterBackend::Connection()
{
    // A failed connect throws before the assignment, so the next call tries afresh.
    if (!FConnection)
        FConnection = std::make_unique<TCupsConnection>(FTimeout);
    return *FConnection;
}

void TCupsPrinterBackend::LoadDestinations()
{
    if (FDestinationsLoaded)
        return;
    TCupsConnection& C = Connection();
    ipp_t* Ask = Cups().ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    Cups().ippAddString(Ask, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
    Cups().ippAddString(Ask, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, Cups().cupsUser());
    // A server without any queue answers "not found": that is an empty list.
    const TIppPtr Answer =
        C.Request(Ask, QStringLiteral("Cannot list the printers of \"%1\"").arg(ServerName()), true);
    QStringList Names;
    for (ipp_attribute_t* A = Cups().ippFindAttribute(Answer.get(), "printer-name", IPP_TAG_NAME); A;
         A = Cups().ippFindNextAttribute(Answer.get(), "printer-name", IPP_TAG_NAME))
        Names << QString::fromUtf8(Cups().ippGetString(A, 0, nullptr));
    Names.sort();
    // LPDEST, PRINTER, the lpoptions files, then the server's own default.
    const char* Default = Cups().cupsGetDefault2(C.Http());
    // A default may carry an lpoptions instance: "office/draft" is cut to the queue "office".
    FDefault = Default ? QString::fromUtf8(Default).section(QLatin1Char('/'), 0, 0) : QString();
    FQueues = Names;
    // Set last, so that a failed request leaves the list to be read again.
    FDestinationsLoaded = true;
}

QStringList TCupsPrinterBackend::Queues()
{
    // The printer object asks again after a refresh: the list is read anew each time.
    FDestinationsLoaded = false;
    LoadDestinations();
    return FQueues;
}

QString TCupsPrinterBackend::DefaultQueue()
{
    LoadDestinations();
    return FDefault;
}

TCupsQueue& TCupsPrinterBackend::Queue(const QString& Name)
{
    // The lookup inserts an empty entry, which stays behind when Read throws; hence the null
    // checks here and in QueueRevision. The reference returned lasts until QueueRevision erases
    // the entry.
    std::unique_ptr<TCupsQueue>& Cached = FCache[Name];
    if (!Cached)
        Cached = std::make_unique<TCupsQueue>(TCupsQueue::Read(Connection(), Name));
    return *Cached;
}

quint64 TCupsPrinterBackend::QueueRevision(const QString& Name)
{
    static const char* const Wanted[] = {"printer-config-change-time", nullptr};
    TIppPtr Answer = Connection().PrinterAttributes(Name, Wanted);
    ipp_attribute_t* Time = Cups().ippFindAttribute(Answer.get(), "printer-config-change-time", IPP_TAG_INTEGER);
    // Without the attribute the revision is 0, the same value TCupsQueue::Read falls back to, so
    // such a queue is not reread each time.
    const quint64 Revision = Time ? quint64(Cups().ippGetInteger(Time, 0)) : 0;
    const auto It = FCache.find(Name);
    if (It != FCache.end() && It->second && It->second->Revision() != Revision)
        FCache.erase(It);
    return Revision;
}

TPrinterCapabilities TCupsPrinterBackend::Capabilities(const QString& Name)
{
    return Queue(Name).Capabilities();
}

TDeviceMode TCupsPrinterBackend::DefaultDeviceMode(const QString& Name)
{
    return Queue(Name).Defaults();
}

TDeviceMode TCupsPrinterBackend::ApplyDeviceMode(const QString& Name, const TDeviceMode& Mode)
{
    return Queue(Name).Apply(Mode);
}

TPrinterPageGeometry TCupsPrinterBackend::PageGeometry(const QString& Name, const TDeviceMode& Mode)
{
    return Queue(Name).Geometry(Mode);
}

void TCupsPrinterBackend::WarnWhenStopped(const QString& Name)
{
    static const char* const Wanted[] = {"printer-state", nullptr};
    TIppPtr Answer = Connection().PrinterAttributes(Name, Wanted);
    ipp_attribute_t* State = Cups().ippFindAttribute(Answer.get(), "printer-state", IPP_TAG_ENUM);
    if (!State || Cups().ippGetInteger(State, 0) != IPP_PSTATE_STOPPED) {
        // Forgetting the name lets the next stop warn again.
        FStoppedWarned.erase(Name);
        return;
    }
    // Once while the queue stays stopped, not for each of the jobs of one run.
    if (FStoppedWarned.insert(Name).second && FOnWarning)
        FOnWarning(QStringLiteral("The printer \"%1\" on \"%2\" is stopped; the job waits in its queue until the "
                                  "printer is started again")
                       .arg(Name, ServerName()));
}

std::unique_ptr<TPrinterJob> TCupsPrinterBackend::StartDoc(const QString& Name, const QString& Title)
{
    // Asking for the state also raises EPrinter for an unknown queue, before a job connection is
    // opened.
    WarnWhenStopped(Name);
    // The job streams its document over a connection of its own, leaving the shared one free for
    // queries meanwhile. It also takes a copy of the queue, so erasing the cache entry does not
    // disturb it.
    return std::make_unique<TCupsPrintJob>(std::make_unique<TCupsConnection>(FTimeout), Queue(Name), Title);
}

} // namespace kiv
