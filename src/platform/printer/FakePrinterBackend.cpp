/*
 * Simulates printer queues in memory and records what is asked of them. Most calls look a queue up
 * by name and raise EPrinter when it does not exist. StartDoc hands out a job that shares its
 * record with FJobs; the job adds a page at StartPage and stores the logged drawing calls in it
 * when that page ends. TFakePrinterScope puts such a backend into Printer() and restores the
 * previous one on destruction.
 */
#include "kiv/platform/printer/FakePrinterBackend.h"

#include "kiv/platform/graphics/LoggingDeviceContext.h"
#include "kiv/platform/printer/Printer.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <algorithm>

namespace kiv {

void TFakePrinterBackend::AddQueue(TFakeQueue Queue)
{
    // The first queue added becomes the default; its name is read before Queue is moved from.
    if (FDefault.isEmpty())
        FDefault = Queue.Name;
    FEntries.push_back({std::move(Queue)});
}

void TFakePrinterBackend::ChangeCapabilities(const QString& Name, TPrinterCapabilities Capabilities)
{
    TEntry& Entry = Find(Name);
    Entry.Queue.Capabilities = std::move(Capabilities);
    // Lets a caller that compares QueueRevision values notice that the capabilities it holds are
    // outdated.
    ++Entry.Revision;
}

int TFakePrinterBackend::CapabilityQueries(const QString& Name) const
{
    const TEntry* Entry = FindOrNull(Name);
    // An unknown queue counts as never queried; nothing is raised here, unlike in the calls that
    // use Find.
    return Entry ? Entry->Queries : 0;
}

namespace {

// The returned pointer is const when List is. Of several queues with the same name, the first
// added is found.
template <typename Entries>
auto FindEntry(Entries& List, const QString& Name) -> decltype(&*List.begin())
{
    const auto It = std::find_if(List.begin(), List.end(),
                                 [&](const auto& E) { return E.Queue.Name == Name; });
    return It == List.end() ? nullptr : &*It;
}

const TPrinterPaper* FindPaper(const TFakeQueue& Queue, qint16 Number)
{
    const auto& Papers = Queue.Capabilities.Papers;
    const auto It = std::find_if(Papers.begin(), Papers.end(),
                                 [&](const TPrinterPaper& P) { return P.Number == Number; });
    return It == Papers.end() ? nullptr : &*It;
}

} // namespace

const TFakePrinterBackend::TEntry* TFakePrinterBackend::FindOrNull(const QString& Name) const
{
    return FindEntry(FEntries, Name);
}

TFakePrinterBackend::TEntry& TFakePrinterBackend::Find(const QString& Name)
{
    if (TEntry* Entry = FindEntry(FEntries, Name))
        return *Entry;
    throw EPrinter(QStringLiteral("The printer \"%1\" does not exist").arg(Name));
}

QStringList TFakePrinterBackend::Queues()
{
    QStringList Names;
    for (const TEntry& Entry : FEntries)
        Names << Entry.Queue.Name;
    return Names;
}

quint64 TFakePrinterBackend::QueueRevision(const QString& Queue)
{
    return Find(Queue).Revision;
}

TPrinterCapabilities TFakePrinterBackend::Capabilities(const QString& Queue)
{
    TEntry& Entry = Find(Queue);
    ++Entry.Queries;
    return Entry.Queue.Capabilities;
}

TDeviceMode TFakePrinterBackend::DefaultDeviceMode(const QString& Queue)
{
    return Find(Queue).Queue.Defaults;
}

TDeviceMode TFakePrinterBackend::ApplyDeviceMode(const QString& Queue, const TDeviceMode& Mode)
{
    const TEntry& Entry = Find(Queue);
    // Logs the mode as requested, without the form name filled in below; an unknown queue has
    // already raised and leaves no entry.
    FApplied.push_back({Queue, Mode});
    TDeviceMode Accepted = Mode;
    if (Mode.Has(DM_PAPERSIZE) && !Mode.Has(DM_FORMNAME))
        if (const TPrinterPaper* Paper = FindPaper(Entry.Queue, Mode.PaperSize))
            Accepted.SetFormName(Paper->Name);
    return Accepted;
}

namespace {

TPrinterPageGeometry FakeGeometry(const TFakeQueue& Q, const TDeviceMode& Mode)
{
    qint32 Width = Mode.PaperWidth;
    qint32 Length = Mode.PaperLength;
    // The size of a listed paper wins over the width and length in Mode, which still apply to
    // DMPAPER_USER and to a number the queue does not list.
    if (Mode.PaperSize != DMPAPER_USER) {
        if (const TPrinterPaper* Paper = FindPaper(Q, Mode.PaperSize)) {
            Width = Paper->Width;
            Length = Paper->Length;
        }
    }
    if (Mode.Orientation == DMORIENT_LANDSCAPE)
        std::swap(Width, Length);

    TPrinterPageGeometry G;
    const auto& Resolutions = Q.Capabilities.Resolutions;
    G.DpiX = Resolutions.isEmpty() ? 300 : Resolutions.first().Horz;
    G.DpiY = Resolutions.isEmpty() ? 300 : Resolutions.first().Vert;
    // An inch is 254 tenths of a millimetre. The product is formed in 64 bits and the fraction is
    // dropped: 2100 tenths at 300 dpi give 630000 / 254 = 2480 pixels.
    const auto Pixels = [](qint32 Tenths, qint32 Dpi) { return qint32(qint64(Tenths) * Dpi / 254); };
    G.PhysicalWidth = Pixels(Width, G.DpiX);
    G.PhysicalHeight = Pixels(Length, G.DpiY);
    G.OffsetX = Pixels(Q.Margins.left(), G.DpiX);
    G.OffsetY = Pixels(Q.Margins.top(), G.DpiY);
    G.PrintableWidth = G.PhysicalWidth - G.OffsetX - Pixels(Q.Margins.right(), G.DpiX);
    G.PrintableHeight = G.PhysicalHeight - G.OffsetY - Pixels(Q.Margins.bottom(), G.DpiY);
    return G;
}

TDeviceCaps PrinterCaps(const TPrinterPageGeometry& G)
{
    TDeviceCaps Caps;
    Caps.Technology = DT_RASPRINTER;
    Caps.LogPixelsX = G.DpiX;
    Caps.LogPixelsY = G.DpiY;
    Caps.HorzRes = G.PrintableWidth;
    Caps.VertRes = G.PrintableHeight;
    Caps.PhysicalWidth = G.PhysicalWidth;
    Caps.PhysicalHeight = G.PhysicalHeight;
    Caps.PhysicalOffsetX = G.OffsetX;
    Caps.PhysicalOffsetY = G.OffsetY;
    return Caps;
}

// The logging device with the page geometry of each page's settings.
class TFakeJobDeviceContext : public TLoggingDeviceContext {
public:
    using TLoggingDeviceContext::TLoggingDeviceContext;
    using TPainterDeviceContext::SetCaps;
};

class TFakeJob : public TPrinterJob {
public:
    TFakeJob(TFakeQueue Queue, std::shared_ptr<TFakePrintJob> Record, QString EndDocError)
        : FQueue(std::move(Queue)), FRecord(std::move(Record)), FEndDocError(std::move(EndDocError)),
          FDC(PrinterCaps(FakeGeometry(FQueue, FQueue.Defaults)))
    {
    }

    TDeviceContext& DeviceContext() override { return FDC; }

    void StartPage(const TDeviceMode& Mode) override
    {
        // Closes a page left open before a new one is added, because EndPage stores the calls in
        // the last page of the record.
        EndPage();
        const TPrinterPageGeometry Geometry = FakeGeometry(FQueue, Mode);
        FDC.SetCaps(PrinterCaps(Geometry));
        FRecord->Pages.push_back({Mode, Geometry, {}});
        FPageOpen = true;
    }

    void EndPage() override
    {
        // Makes a repeated EndPage harmless and keeps Pages.back() from being reached before the
        // first page.
        if (!FPageOpen)
            return;
        FPageOpen = false;
        FRecord->Pages.back().Calls = FDC.Calls();
        FDC.ClearCalls();
    }

    void EndDoc() override
    {
        // The last page is stored before an error is raised, so a failing job keeps its pages
        // while Ended is not set.
        EndPage();
        if (!FEndDocError.isEmpty())
            throw EPrinter(FEndDocError);
        FRecord->Ended = true;
    }

    void Abort() override { FRecord->Aborted = true; }

private:
    // Must stay declared before FDC, whose initial caps are computed from it.
    TFakeQueue FQueue;
    std::shared_ptr<TFakePrintJob> FRecord;
    QString FEndDocError;
    TFakeJobDeviceContext FDC;
    bool FPageOpen = false;
};

} // namespace

TPrinterPageGeometry TFakePrinterBackend::PageGeometry(const QString& Queue, const TDeviceMode& Mode)
{
    return FakeGeometry(Find(Queue).Queue, Mode);
}

std::unique_ptr<TPrinterJob> TFakePrinterBackend::StartDoc(const QString& Queue, const QString& Title)
{
    const TFakeQueue& Q = Find(Queue).Queue;
    auto Record = std::make_shared<TFakePrintJob>();
    Record->Queue = Queue;
    Record->Title = Title;
    // The record stays readable here after the job is destroyed.
    FJobs.push_back(Record);
    return std::make_unique<TFakeJob>(Q, std::move(Record), FEndDocError);
}

TFakePrinterScope::TFakePrinterScope(std::vector<TFakeQueue> Queues)
{
    auto Backend = std::make_unique<TFakePrinterBackend>();
    for (TFakeQueue& Queue : Queues)
        Backend->AddQueue(std::move(Queue));
    // Taken before ownership passes to Printer() in the next line, which leaves Backend null.
    FBackend = Backend.get();
    FPrevious = Printer().SetBackend(std::move(Backend));
}

TFakePrinterScope::~TFakePrinterScope()
{
    // Printing is switched off while the fake backend is still installed.
    Printer().SetPrinting(false);
    Printer().SetBackend(std::move(FPrevious));
}

} // namespace kiv
