/*
 * Keeps one selected queue with its settings and at most one running job, and passes requests on
 * to the installed print system. Queries and selection go through LoadQueues first, so the list is
 * read on first use and again after SetBackend. A job runs from BeginDoc over its pages to EndDoc
 * or Abort, which both detach it through TakeJob before they call it.
 */
#include "kiv/platform/printer/Printer.h"

#include "kiv/platform/rtl/Exceptions.h"

namespace kiv {

TPrinter::TPrinter() = default;

TPrinter::~TPrinter() = default;

std::unique_ptr<TPrinterBackend> TPrinter::SetBackend(std::unique_ptr<TPrinterBackend> Backend)
{
    if (FPrinting)
        throw EPrinter(QStringLiteral("Cannot change the print system while printing"));
    // A job left behind by a failed test or caller belongs to the old print system.
    FJob.reset();
    FPageOpen = false;
    // After the swap the parameter holds the previous backend, which goes back to the caller. The
    // list, index and settings below came from it and are dropped; the new backend is first asked
    // by the next LoadQueues.
    std::swap(FBackend, Backend);
    ++FGeneration;
    FQueuesLoaded = false;
    FQueues.clear();
    FIndex = -1;
    FDeviceMode = TDeviceMode();
    return Backend;
}

void TPrinter::LoadQueues()
{
    if (FQueuesLoaded)
        return;
    FQueues = FBackend ? FBackend->Queues() : QStringList();
    // Cleared before Select, so that an error there leaves no index or settings of a former list.
    FIndex = -1;
    FDeviceMode = TDeviceMode();
    if (!FQueues.isEmpty())
        Select(DefaultIndex());
    // Only now: a backend that failed to answer is asked again next time.
    FQueuesLoaded = true;
}

int TPrinter::DefaultIndex() const
{
    if (FQueues.isEmpty())
        return -1;
    // A default name that is not in the list gives -1 and falls back to the first queue: with
    // queues A and B, default B gives 1 and default C gives 0.
    const int Named = int(FQueues.indexOf(FBackend->DefaultQueue()));
    return Named >= 0 ? Named : 0;
}

const QStringList& TPrinter::Printers()
{
    LoadQueues();
    return FQueues;
}

void TPrinter::Refresh()
{
    const QString Selected = PrinterName();
    // Cleared before the backend is asked: if it raises, the next call reads the list again and
    // selects the default queue.
    FQueuesLoaded = false;
    const QStringList Queues = FBackend ? FBackend->Queues() : QStringList();
    const int Index = int(Queues.indexOf(Selected));
    if (Selected.isEmpty() || Index < 0) {
        LoadQueues();
        return;
    }
    // The selected queue is still there: it keeps its settings.
    FQueues = Queues;
    // The position may have moved: B goes from 1 to 0 when A before it is gone.
    FIndex = Index;
    FQueuesLoaded = true;
}

QString TPrinter::DefaultPrinter()
{
    LoadQueues();
    const int Index = DefaultIndex();
    return Index >= 0 ? FQueues.at(Index) : QString();
}

int TPrinter::PrinterIndex()
{
    LoadQueues();
    return FIndex;
}

void TPrinter::SetPrinterIndex(int Index)
{
    if (FPrinting)
        throw EPrinter(QStringLiteral("Cannot select another printer while printing"));
    LoadQueues();
    if (FQueues.isEmpty())
        RaiseNoPrinter();
    if (Index < -1 || Index >= FQueues.size())
        throw EPrinter(QStringLiteral("Printer index %1 is not valid: %2 printers are installed")
                           .arg(Index)
                           .arg(FQueues.size()));
    Select(Index == -1 ? DefaultIndex() : Index);
}

void TPrinter::Select(int Index)
{
    // Asked for before anything is stored, so an error keeps the old index together with its own
    // settings.
    TDeviceMode Defaults = FBackend->DefaultDeviceMode(FQueues.at(Index));
    FIndex = Index;
    FDeviceMode = std::move(Defaults);
}

QString TPrinter::PrinterName()
{
    LoadQueues();
    return FIndex >= 0 ? FQueues.at(FIndex) : QString();
}

const TDeviceMode& TPrinter::DeviceMode()
{
    LoadQueues();
    return FDeviceMode;
}

const TDeviceMode& TPrinter::ApplyDeviceMode(const TDeviceMode& Mode)
{
    LoadQueues();
    if (FIndex < 0)
        RaiseNoPrinter();
    // Changes go into a copy; if the backend raises, the current settings stay as they were.
    TDeviceMode Wanted = FDeviceMode;
    // Paper number, form name and size describe one paper: a new paper replaces all
    // of them.
    if (Mode.Has(DM_PAPERSIZE) || Mode.Has(DM_FORMNAME))
        Wanted.Fields &= ~(DM_PAPERSIZE | DM_FORMNAME | DM_PAPERLENGTH | DM_PAPERWIDTH);
    Wanted.Merge(Mode);
    // What the queue answers is stored, not what was wanted, since it may replace values. A
    // running job sees it at its next StartPage.
    FDeviceMode = FBackend->ApplyDeviceMode(FQueues.at(FIndex), Wanted);
    return FDeviceMode;
}

void TPrinter::ResetDeviceMode()
{
    LoadQueues();
    if (FIndex < 0)
        RaiseNoPrinter();
    Select(FIndex);
}

TPrinterPageGeometry TPrinter::PageGeometry()
{
    LoadQueues();
    if (FIndex < 0)
        RaiseNoPrinter();
    return FBackend->PageGeometry(FQueues.at(FIndex), FDeviceMode);
}

void TPrinter::BeginDoc()
{
    if (FJob)
        throw EPrinter(QStringLiteral("A print job is already running on \"%1\"").arg(PrinterName()));
    LoadQueues();
    if (FIndex < 0)
        RaiseNoPrinter();
    // If the backend refuses, FJob and FPrinting are still unset and there is nothing to undo.
    FJob = FBackend->StartDoc(FQueues.at(FIndex), FTitle);
    FPrinting = true;
    try {
        StartPage();
    } catch (...) {
        // Without this a failed first page would leave the job in place, and the next BeginDoc
        // would raise.
        Abort();
        throw;
    }
}

TPrinterJob& TPrinter::Job() const
{
    if (!FJob)
        throw EPrinter(QStringLiteral("No print job is running; BeginDoc starts one"));
    return *FJob;
}

void TPrinter::EndPage()
{
    if (!FJob || !FPageOpen)
        return;
    // Cleared first, so that a page whose end raises is not ended a second time.
    FPageOpen = false;
    FJob->EndPage();
}

void TPrinter::StartPage()
{
    TPrinterJob& Running = Job();
    EndPage();
    Running.StartPage(FDeviceMode);
    // Set only after the backend has started the page; an error before leaves no page open.
    FPageOpen = true;
}

// Moves the job out and leaves FJob null, so the printer is idle before the job's last calls can
// raise.
std::unique_ptr<TPrinterJob> TPrinter::TakeJob()
{
    FPrinting = false;
    FPageOpen = false;
    return std::move(FJob);
}

void TPrinter::EndDoc()
{
    Job();
    // Read before TakeJob, which clears the flag.
    const bool PageOpen = FPageOpen;
    const std::unique_ptr<TPrinterJob> Ending = TakeJob();
    if (PageOpen)
        Ending->EndPage();
    // Ending owns the job, so it is destroyed on leaving, also when one of these calls raises.
    Ending->EndDoc();
}

void TPrinter::Abort()
{
    if (const std::unique_ptr<TPrinterJob> Aborting = TakeJob())
        Aborting->Abort();
}

TDeviceContext* TPrinter::Handle() const
{
    // The job keeps ownership; the pointer must not be used after EndDoc or Abort.
    return FJob ? &FJob->DeviceContext() : nullptr;
}

void TPrinter::RaiseNoPrinter() const
{
    throw EPrinter(QStringLiteral("No printer is installed"));
}

TPrinter& Printer()
{
    static TPrinter Instance;
    return Instance;
}

} // namespace kiv
