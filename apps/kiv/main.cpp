// kiv: the command line of Kiv Report. Runs the reports of form files and converts
// and describes page files; see Usage below.
//
// Errors are one line "kiv: ..." with exit status 1; usage errors print the usage
// and exit with status 2. SIGINT, SIGTERM and SIGHUP stop kiv with status 128 + the
// signal's number, leaving no new output behind.

#include "CommandLine.h"
#include "Commands.h"
#include "Interruption.h"
#include "ReportWindows.h"

#include "kiv/library/KivLibrary.h"
#include "kiv/library/KivVersion.h"
#include "kiv/output/ZelMissingCharacters.h"
#include "kiv/platform/forms/Application.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <QGuiApplication>
#include <QStringList>

#include <cstdio>
#include <cstring>

namespace kiv::cli {

namespace {

// Goes to standard output when help is asked for and to standard error after a usage error.
// Neither place adds a line break, so the text has to end with its own.
constexpr const char* Usage =
    "usage: kiv run FORM [-o OUT] [--report NAME] [--dpi N] [--locale NAME] [--print [PRINT OPTIONS]]\n"
    "               [-p NAME[:TYPE]=VALUE ...] [--database [NAME=]FILE ...]\n"
    "               [--data NAME=FILE.csv|FILE.json[#/POINTER] ...]\n"
    "       kiv run --list-params FORM [--database [NAME=]FILE ...]\n"
    "       kiv batch FORM --params FILE.csv -o PATTERN [-j N] [--shard I/N | auto/N]\n"
    "               [--report NAME] [--dpi N] [--locale NAME] [--database [NAME=]FILE ...]\n"
    "               [--data NAME=FILE ...]\n"
    "       kiv convert IN.zel -o OUT.pdf|OUT.png|OUT.csv|OUT.xlsx|OUT.svg|OUT.html [--pages A-B] [--dpi N]\n"
    "               [--sheet-per-page] [--lenient]\n"
    "       kiv convert --list-formats\n"
    "       kiv print IN.zel [PRINT OPTIONS]\n"
    "       kiv printers [--json]\n"
    "       kiv info IN.zel [--json] [--lenient]\n"
    "       kiv tree FORM\n"
    "       kiv classes [CLASS] [--json | --markdown]\n"
    "       kiv view IN.zel\n"
    "       kiv --help | --version\n"
    "\n"
    "  run      run the report of the form file FORM. The extension of OUT chooses what is\n"
    "           written: .zel a page file, .pdf one PDF document, .png one image per page\n"
    "           (OUT-1.png, OUT-2.png ...), .rtf the document of a rich-text page, another\n"
    "           extension the export format of that name (kiv convert --list-formats).\n"
    "           Without -o the page setup's destination decides (a file, the printer, or\n"
    "           the screen: the viewer shows the pages while the report generates).\n"
    "           --print prints the pages too (after writing OUT when -o is given).\n"
    "  batch    run the report once per row of FILE.csv, whose header names the -p\n"
    "           parameters (NAME or NAME:TYPE) and whose rows hold their values; each\n"
    "           {NAME} in PATTERN is the row's value, made safe as a file name. A failed\n"
    "           row is reported and the others go on; the status is 1 when any failed\n"
    "  convert  write the pages of a page file as one PDF document, as PNG images or in\n"
    "           an export format (.csv, .xlsx, .svg, .html); --list-formats names the formats\n"
    "  info     show a page file's version, description, page count, resolution and the\n"
    "           paper size and orientation of its pages\n"
    "  print    print a page file through CUPS, each page on the paper it was recorded\n"
    "           with\n"
    "  printers show the print queues (the default one marked) with their papers, paper\n"
    "           sources, resolutions and duplex\n"
    "  tree     show the components of a form file, nested as in the file\n"
    "  classes  list the classes a form file may hold with their properties: type,\n"
    "           default and the values of enumerations (see docs/form-files.md)\n"
    "  view     show a page file in the viewer window\n"
    "\n"
    "  -o OUT         the file to write; for batch a pattern whose {NAME} are the row's values\n"
    "  --params FILE  the CSV file whose rows a batch runs\n"
    "  --report NAME  the report to run when the form file holds several\n"
    "  --dpi N        resolution of .png images in pixels per inch (default 150)\n"
    "  --locale NAME  format numbers and dates as in this locale (de_DE, en_US ...)\n"
    "                 instead of the system's\n"
    "  --pages A-B    the pages to convert: A-B, A, A- or -B (default all); a web\n"
    "                 page then is one file per page (OUT-1.html ...)\n"
    "  --sheet-per-page  for .xlsx: each page on a sheet of its own\n"
    "  -p NAME=VALUE  a value for the form's parameter NAME: its queries' :NAME (always\n"
    "                 bound, never put into the SQL) and its parameter variables. Text\n"
    "                 unless typed as NAME:TYPE=VALUE, TYPE int, float, currency, date\n"
    "                 (YYYY-MM-DD), datetime (YYYY-MM-DDTHH:MM[:SS]) or bool\n"
    "  --database FILE  the database file of the form's connection; NAME=FILE for the\n"
    "                 connection NAME when the form has several\n"
    "  --data NAME=FILE  read the rows of the form's dataset NAME, whatever its class,\n"
    "                 from FILE: a CSV file whose header names the same fields, or a\n"
    "                 JSON array of objects (FILE.json#/a/b for the array at /a/b)\n"
    "  -j N           the runs a batch makes at a time (default: one per core)\n"
    "  --shard I/N    run only the rows R with (R - 1) mod N = I - 1 (rows from 1 after the\n"
    "                 header); auto/N takes I - 1 from JOB_COMPLETION_INDEX or\n"
    "                 SLURM_ARRAY_TASK_ID - SLURM_ARRAY_TASK_MIN (see docs/scaling.md)\n"
    "  --list-params  print the parameters the form takes, and what takes each\n"
    "  --json         print the information as JSON\n"
    "  --lenient      accept pages that end early at a record kiv cannot read: convert\n"
    "                 draws them as far as they go, with a warning per page, instead\n"
    "                 of failing\n"
    "  --markdown     print the classes as the reference tables of docs/form-files.md\n"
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
    // simplified() trims the ends and turns each run of white space, line breaks included, into
    // one space: "a\n  b" becomes "a b". The result is in the locale's encoding for the terminal.
    // The returned array owns its bytes, so a caller may use constData() only within the same full
    // expression.
    return Message.simplified().toLocal8Bit();
}

// Looks through the whole list, the command's name included, so "kiv --help" and "kiv run --help"
// are answered alike. An empty list gives false, which leaves it to Dispatch to report that no
// command was given.
bool AsksForHelp(const QStringList& Args)
{
    for (const QString& Arg : Args) {
        // A bare "--" ends the search: in "kiv info -- --help" the last word goes on to the
        // command instead of printing the usage.
        if (Arg == QLatin1String("--"))
            return false;
        if (Arg == QLatin1String("--help") || Arg == QLatin1String("-h"))
            return true;
    }
    return false;
}

// Takes the arguments without the program's name and returns the exit status. What a command
// throws is not caught here but passes to main, which turns it into a message and a status; a
// TUsageError thrown here ends as status 2.
int Dispatch(const QStringList& Args)
{
    // Comes before the command is looked up, so help needs no valid command: "kiv nosuch -h"
    // prints the usage and returns 0.
    if (AsksForHelp(Args)) {
        std::fputs(Usage, stdout);
        return 0;
    }
    // Has to come before front(), which must not be called on an empty list.
    if (Args.isEmpty())
        throw TUsageError{QStringLiteral("no command given")};
    const QString& Command = Args.front();
    // Counts only as the first argument; further on it is left to the command to interpret.
    if (Command == QLatin1String("--version")) {
        std::printf("kiv %s\n", KIV_VERSION_STRING);
        return 0;
    }
    using TCommand = int (*)(const QStringList&);
    // A new command needs an entry here, a function of the TCommand signature and its lines in
    // Usage. If it may show windows, MakeApplication must know its name too, because that function
    // picks the application class from argv[1] before this table is consulted.
    static const std::pair<const char*, TCommand> Commands[] = {
        {"run", RunCommand},     {"batch", BatchCommand},       {"convert", ConvertCommand},   {"info", InfoCommand},
        {"print", PrintCommand}, {"printers", PrintersCommand}, {"tree", TreeCommand},
        {"classes", ClassesCommand}, {"view", ViewCommand}};
    // Names match exactly, case included. The command gets the list without its own name: {"info",
    // "a.zel"} arrives as {"a.zel"}.
    for (const auto& [Name, Function] : Commands)
        if (Command == QLatin1String(Name))
            return Function(Args.mid(1));
    throw TUsageError{QStringLiteral("unknown command '%1'").arg(Command)};
}

} // namespace

} // namespace kiv::cli

int main(int argc, char** argv)
{
    // Stands before the application object is made, because Qt reads environment variables such as
    // QT_QPA_PLATFORM while constructing it.
    kiv::PrepareGuiEnvironment();
    // Qt keeps references to argc and argv, so both must outlive the application; as main's own
    // parameters they do. Owner destroys the application only when main returns, after the cleanup
    // and the messages below.
    const std::unique_ptr<QGuiApplication> Owner = kiv::cli::MakeApplication(argc, argv);
    QGuiApplication& App = *Owner;
    QCoreApplication::setApplicationName(QStringLiteral("kiv"));
    kiv::KivInitialize();
    // Warnings go to standard error, so they don't mix with what a command prints on standard
    // output, such as JSON. They leave the exit status as it is.
    kiv::SetMissingCharacterHandler([](const QString& Warning) {
        std::fprintf(stderr, "kiv: warning: %s\n", Warning.toLocal8Bit().constData());
    });

    // Stays 0 when TInterrupted is caught; the signal check at the end then supplies the status.
    int Status = 0;
    try {
        // Inside the try, so that an exception from the installation is reported like a command's,
        // and ahead of Dispatch, so that the handlers are in place before a command starts work.
        kiv::cli::InstallInterruptHandlers();
        // arguments() leaves out the options Qt took for itself, such as -platform, and mid(1)
        // drops the program's name.
        Status = kiv::cli::Dispatch(App.arguments().mid(1));
    } catch (const kiv::cli::TInterrupted&) {
        // Reported below.
    } catch (const kiv::cli::TUsageError& E) {
        // The message is squeezed to one line, but the usage is printed as it stands, with its
        // line breaks.
        std::fprintf(stderr, "kiv: %s\n%s", kiv::cli::OneLine(E.Message).constData(), kiv::cli::Usage);
        Status = 2;
    } catch (const std::exception& E) {
        // After a signal, errors are what the stop left (an aborted conversion, a run
        // that delivered no pages): the signal is the news.
        if (!kiv::cli::InterruptSignal())
            std::fprintf(stderr, "kiv: %s\n", kiv::cli::OneLine(QString::fromUtf8(E.what())).constData());
        // Set even when the message was held back; after a signal the return below replaces it.
        Status = 1;
    }
    // Reached after success and after each exception caught above, while the application object
    // still exists.
    kiv::ReleaseFontConfiguration();
    // A signal decides the status however far the command came, as a shell expects
    // of a program that a signal stopped.
    if (const int Signal = kiv::cli::InterruptSignal()) {
        // sigabbrev_np gives the name without its prefix, "INT" for SIGINT, hence the "SIG" in the
        // format.
        std::fprintf(stderr, "kiv: stopped by SIG%s\n", sigabbrev_np(Signal));
        // SIGHUP (1) gives 129, SIGINT (2) 130 and SIGTERM (15) 143, whatever Status holds by now.
        return 128 + Signal;
    }
    // Without a signal this is the command's own result, 1 after an error or 2 after a usage
    // error.
    return Status;
}
