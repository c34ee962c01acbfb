// kiv: the command line of Kiv Report. Runs the reports of form files and converts
// and describes page files; see Usage below.
//
// Errors are one line "kiv: ..." with exit status 1; usage errors print the usage
// and exit with status 2.

#include "CommandLine.h"
#include "Commands.h"

#include "library/KivLibrary.h"
#include "platform/forms/Application.h"
#include "platform/rtl/Exceptions.h"

#include <QGuiApplication>
#include <QStringList>

#include <cstdio>

namespace kiv::cli {

namespace {

constexpr const char* Usage =
    "usage: kiv run FORM [-o OUT] [--report NAME] [--dpi N] [--locale NAME] [--print [PRINT OPTIONS]]\n"
    "       kiv convert IN.zel -o OUT.pdf|OUT.png [--pages A-B] [--dpi N]\n"
    "       kiv print IN.zel [PRINT OPTIONS]\n"
    "       kiv printers [--json]\n"
    "       kiv info IN.zel [--json]\n"
    "       kiv tree FORM\n"
    "       kiv --help | --version\n"
    "\n"
    "  run      run the report of the form file FORM. The extension of OUT chooses what is\n"
    "           written: .zel a page file, .pdf one PDF document, .png one image per page\n"
    "           (OUT-1.png, OUT-2.png ...), .rtf the document of a rich-text page. Without\n"
    "           -o the page setup's destination decides (a file, or the printer).\n"
    "           --print prints the pages too (after writing OUT when -o is given).\n"
    "  convert  write the pages of a page file as one PDF document or as PNG images\n"
    "  info     show a page file's version, description, page count, resolution and the\n"
    "           paper size and orientation of its pages\n"
    "  print    print a page file through CUPS, each page on the paper it was recorded\n"
    "           with\n"
    "  printers show the print queues (the default one marked) with their papers, paper\n"
    "           sources, resolutions and duplex\n"
    "  tree     show the components of a form file, nested as in the file\n"
    "\n"
    "  -o OUT         the file to write\n"
    "  --report NAME  the report to run when the form file holds several\n"
    "  --dpi N        resolution of .png images in pixels per inch (default 150)\n"
    "  --locale NAME  format numbers and dates as in this locale (de_DE, en_US ...)\n"
    "                 instead of the system's\n"
    "  --pages A-B    the pages to convert: A-B, A, A- or -B (default all)\n"
    "  --json         print the information as JSON\n"
    "\n"
    "PRINT OPTIONS:\n"
    "  --printer QUEUE        the queue to print on (default: the default queue of CUPS)\n"
    "  --copies N             print N copies, uncollated unless --collate is given\n"
    "  --collate              print whole copies one after the other\n"
    "  --pages A-B            the pages to print (default all)\n"
    "  --duplex long|short|none  two-sided along the long or short edge, or one-sided\n"
    "  --ignore-settings      print with the queue's current settings rather than those\n"
    "                         recorded for each page\n";

// Messages of the library may span lines; kiv reports each error on one.
QByteArray OneLine(const QString& Message)
{
    return Message.simplified().toLocal8Bit();
}

bool AsksForHelp(const QStringList& Args)
{
    for (const QString& Arg : Args) {
        if (Arg == QLatin1String("--"))
            return false;
        if (Arg == QLatin1String("--help") || Arg == QLatin1String("-h"))
            return true;
    }
    return false;
}

int Dispatch(const QStringList& Args)
{
    if (AsksForHelp(Args)) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (Args.isEmpty())
        throw TUsageError{QStringLiteral("no command given")};
    const QString& Command = Args.front();
    if (Command == QLatin1String("--version")) {
        std::printf("kiv %s\n", KIV_VERSION);
        return 0;
    }
    using TCommand = int (*)(const QStringList&);
    static const std::pair<const char*, TCommand> Commands[] = {
        {"run", RunCommand},     {"convert", ConvertCommand},   {"info", InfoCommand},
        {"print", PrintCommand}, {"printers", PrintersCommand}, {"tree", TreeCommand}};
    for (const auto& [Name, Function] : Commands)
        if (Command == QLatin1String(Name))
            return Function(Args.mid(1));
    throw TUsageError{QStringLiteral("unknown command '%1'").arg(Command)};
}

} // namespace

} // namespace kiv::cli

int main(int argc, char** argv)
{
    kiv::PrepareGuiEnvironment();
    QGuiApplication App(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kiv"));
    kiv::KivInitialize();

    try {
        return kiv::cli::Dispatch(App.arguments().mid(1));
    } catch (const kiv::cli::TUsageError& E) {
        std::fprintf(stderr, "kiv: %s\n%s", kiv::cli::OneLine(E.Message).constData(), kiv::cli::Usage);
        return 2;
    } catch (const kiv::Exception& E) {
        std::fprintf(stderr, "kiv: %s\n", kiv::cli::OneLine(E.Message()).constData());
        return 1;
    } catch (const std::exception& E) {
        std::fprintf(stderr, "kiv: %s\n", kiv::cli::OneLine(QString::fromUtf8(E.what())).constData());
        return 1;
    }
}
