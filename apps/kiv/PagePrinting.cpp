/*
 * Turns the print options into settings, selects a queue and sends a page file's pages to it. The
 * printer object is shared by the whole process, so InstallPrintSystem has to run before
 * SelectPrintQueue or PrintPageFile. Options that were not given stay unset, and Override then
 * leaves the corresponding setting as it was.
 */
#include "PagePrinting.h"

#include "kiv/output/ZelFile.h"
#include "kiv/output/ZelPrinter.h"
#include "kiv/platform/printer/CupsPrinterBackend.h"
#include "kiv/platform/printer/Printer.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <cstdio>

namespace kiv::cli {

namespace {

// The most copies kiv prints of a page file at once.
constexpr int MaxCopies = 999;

// An absent option and "none" differ: the first answers nullopt and keeps the page's own duplex
// setting, the second forces simplex.
std::optional<int> DuplexOf(const std::optional<QString>& Text)
{
    if (!Text)
        return std::nullopt;
    if (*Text == QLatin1String("long"))
        return DMDUP_VERTICAL;
    if (*Text == QLatin1String("short"))
        return DMDUP_HORIZONTAL;
    if (*Text == QLatin1String("none"))
        return DMDUP_SIMPLEX;
    throw TUsageError{QStringLiteral("--duplex wants long, short or none, not '%1'").arg(*Text)};
}

} // namespace

void SelectPrintQueue(const TPrintOptions& Options)
{
    const std::optional<QString>& Name = Options.Queue;
    TPrinter& P = Printer();
    // With another backend the cast gives null, and the server name stays empty.
    const auto* Cups = dynamic_cast<const TCupsPrinterBackend*>(P.Backend());
    const QString Server = Cups ? Cups->ServerName() : QString();
    const QStringList& Queues = P.Printers();
    // Tested before the name is looked up, so that an empty list is reported as such and not as an
    // unknown queue.
    if (Queues.isEmpty())
        throw EPrinter(Server.isEmpty() ? QStringLiteral("No printer is installed")
                                        : QStringLiteral("No printer is installed on the print server \"%1\"").arg(Server));
    if (!Name) {
        // Set even when no name was given, so that a queue selected earlier in the process does
        // not stay in force.
        P.SetPrinterIndex(-1);
        return;
    }
    // The match is exact and case-sensitive: "office" does not find "Office".
    const int Index = int(Queues.indexOf(*Name));
    if (Index < 0)
        throw EPrinter(QStringLiteral("The printer \"%1\" does not exist on the print server \"%2\"; it has %3")
                           .arg(*Name, Server, Queues.join(QStringLiteral(", "))));
    P.SetPrinterIndex(Index);
}

namespace {

// The options that change every page's settings, and the installed printer's for
// --ignore-settings.
void Override(TZelPrinterSetup& Settings, const TPrintOptions& Options)
{
    // With --copies 3 alone, pages get 3 copies and collation is turned off; with --collate alone,
    // the page keeps its count and collation is turned on; with neither, both stay.
    if (Options.Copies)
        Settings.SetCopies(*Options.Copies);
    // Copies given on the command line are collated only when it says so.
    if (Options.Copies || Options.Collate)
        Settings.SetCollatedCopies(Options.Collate);
    if (Options.Duplex)
        Settings.SetDuplex(*Options.Duplex);
}

} // namespace

const std::vector<TOptionInfo>& TPrintOptions::Infos()
{
    static const std::vector<TOptionInfo> List = {{"--printer", true}, {"--copies", true},   {"--collate", false},
                                                  {"--pages", true},   {"--duplex", true},   {"--ignore-settings", false}};
    return List;
}

TPrintOptions TPrintOptions::From(const TArguments& Arguments)
{
    TPrintOptions Options;
    Options.Queue = Arguments.Value("--printer");
    // Has is asked first because IntValue falls back to 1, which would look like a choice and
    // override the copies of the pages.
    if (Arguments.Has("--copies"))
        Options.Copies = Arguments.IntValue("--copies", 1, MaxCopies, 1);
    Options.Collate = Arguments.Has("--collate");
    if (const std::optional<QString> Pages = Arguments.Value("--pages"))
        Options.Pages = TPageRange::Parse(*Pages);
    Options.Duplex = DuplexOf(Arguments.Value("--duplex"));
    Options.IgnoreSettings = Arguments.Has("--ignore-settings");
    return Options;
}

bool TPrintOptions::Any() const
{
    // The optionals are tested for presence, not value, so --copies 1 counts as given.
    return Queue || Copies || Collate || Pages || Duplex || IgnoreSettings;
}

void InstallPrintSystem()
{
    auto Cups = std::make_unique<TCupsPrinterBackend>();
    // Simplifying the message folds its line breaks, which keeps each warning on one line.
    Cups->SetOnWarning([](const QString& Message) {
        std::fprintf(stderr, "kiv: warning: %s\n", Message.simplified().toLocal8Bit().constData());
    });
    Printer().SetBackend(std::move(Cups));
}

QString PrintPageFile(TZelZelFile& File, const TPrintOptions& Options)
{
    const TPageRange Pages = Options.Pages.value_or(TPageRange{}).Within(File.PageCount());
    SelectPrintQueue(Options);
    // Follows the selection of the queue, because the setup read, changed and written back here is
    // that of the current printer.
    if (Options.IgnoreSettings) {
        TZelPrinterSetup Current;
        Current.GetData();
        Override(Current, Options);
        Current.SetData();
    }
    TZelPrinter Consumer;
    Consumer.SetIgnorePrinterSettings(Options.IgnoreSettings);
    Consumer.SetOnPageSettings([&](TZelPrinterSetup& Settings) { Override(Settings, Options); });
    File.SendPages(Consumer, Pages.First, Pages.Last);
    // The consumer keeps the failure of a job as text, so it must be looked at after SendPages;
    // otherwise a failed job would be answered as printed.
    if (!Consumer.ExceptionText().isEmpty())
        throw EPrinter(Consumer.ExceptionText());
    return QStringLiteral("printed pages %1-%2 on %3").arg(Pages.First).arg(Pages.Last).arg(Printer().PrinterName());
}

} // namespace kiv::cli
