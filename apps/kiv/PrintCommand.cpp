/*
 * Carries out two commands: printing a page file and listing the print queues. Both install the
 * print system before they use the printer object. Printing reads the options, loads the file and
 * leaves queue selection and output to PrintPageFile; the listing asks the backend for each
 * queue's capabilities and formats them as JSON or text. Failures leave as exceptions, so a normal
 * return is 0.
 */
#include "CommandLine.h"
#include "Commands.h"
#include "PageFileOutput.h"
#include "PagePrinting.h"

#include "kiv/output/ZelFile.h"
#include "kiv/platform/printer/Printer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace kiv::cli {

namespace {

// Sizes come in tenths of a millimetre; dividing by 10.0 keeps the fraction, and the 'g' format
// drops needless zeros: 2970 gives "297" and 2159 gives "215.9".
QString Millimetres(qint32 Tenths)
{
    return QString::number(Tenths / 10.0, 'g', 6);
}

// Empty lists stay empty arrays here, where QueueText writes "none". The number of copies appears
// only in this form.
QJsonObject QueueJson(const QString& Name, bool IsDefault, const TPrinterCapabilities& Caps)
{
    QJsonArray Papers;
    for (const TPrinterPaper& Paper : Caps.Papers)
        Papers.append(QJsonObject{{"name", Paper.Name},
                                  {"number", Paper.Number},
                                  {"width_mm", Paper.Width / 10.0},
                                  {"length_mm", Paper.Length / 10.0}});
    QJsonArray Bins;
    for (const TPrinterBin& Bin : Caps.Bins)
        Bins.append(QJsonObject{{"name", Bin.Name}, {"number", Bin.Number}});
    QJsonArray Resolutions;
    for (const TPrinterResolution& R : Caps.Resolutions)
        Resolutions.append(QJsonObject{{"x_dpi", R.Horz}, {"y_dpi", R.Vert}});
    return QJsonObject{{"name", Name},       {"default", IsDefault}, {"papers", Papers},
                       {"bins", Bins},       {"resolutions", Resolutions}, {"duplex", Caps.Duplex},
                       {"copies", Caps.Copies}};
}

QString QueueText(const QString& Name, bool IsDefault, const TPrinterCapabilities& Caps)
{
    QStringList Papers;
    for (const TPrinterPaper& Paper : Caps.Papers)
        Papers << QStringLiteral("%1 (%2, %3 x %4 mm)")
                      .arg(Paper.Name)
                      .arg(Paper.Number)
                      .arg(Millimetres(Paper.Width), Millimetres(Paper.Length));
    QStringList Bins;
    for (const TPrinterBin& Bin : Caps.Bins)
        Bins << QStringLiteral("%1 (%2)").arg(Bin.Name).arg(Bin.Number);
    QStringList Resolutions;
    // Equal resolutions are written once: 600 by 600 gives "600", 1200 by 600 gives "1200x600".
    for (const TPrinterResolution& R : Caps.Resolutions)
        Resolutions << (R.Horz == R.Vert ? QString::number(R.Horz) : QStringLiteral("%1x%2").arg(R.Horz).arg(R.Vert));
    const QString None = QStringLiteral("none");
    // One call with all the arguments replaces the markers in a single pass, so a "%1" inside a
    // queue or paper name is not taken for a marker.
    return QStringLiteral("%1%2\n  papers: %3\n  bins: %4\n  resolutions: %5 dpi\n  duplex: %6\n")
        .arg(Name, IsDefault ? QStringLiteral(" (default)") : QString(),
             Papers.isEmpty() ? None : Papers.join(QStringLiteral(", ")),
             Bins.isEmpty() ? None : Bins.join(QStringLiteral(", ")),
             Resolutions.isEmpty() ? None : Resolutions.join(QStringLiteral(", ")),
             Caps.Duplex ? QStringLiteral("yes") : QStringLiteral("no"));
}

} // namespace

int PrintCommand(const QStringList& Args)
{
    const TArguments Arguments(Args, TPrintOptions::Infos());
    const QString FileName = Arguments.SingleOperand("page file");
    const TPrintOptions Options = TPrintOptions::From(Arguments);
    TZelZelFile File;
    // Loading comes before the print system is installed, so an unreadable file fails without
    // involving a printer.
    LoadPageFile(File, FileName);
    InstallPrintSystem();
    // PrintPageFile finishes before printf starts, so nothing goes to stdout when printing fails.
    std::printf("%s\n", PrintPageFile(File, Options).toLocal8Bit().constData());
    return 0;
}

int PrintersCommand(const QStringList& Args)
{
    const TArguments Arguments(Args, {{"--json", false}});
    if (!Arguments.Operands().isEmpty())
        throw TUsageError{QStringLiteral("kiv printers takes no operand")};
    InstallPrintSystem();
    TPrinter& P = Printer();
    const QStringList& Queues = P.Printers();
    const QString Default = P.DefaultPrinter();
    QJsonArray Json;
    QString Text;
    for (const QString& Name : Queues) {
        // Capabilities are asked for by name, which leaves the selected queue unchanged.
        const TPrinterCapabilities Caps = P.Backend()->Capabilities(Name);
        Json.append(QueueJson(Name, Name == Default, Caps));
        Text += QueueText(Name, Name == Default, Caps);
    }
    // Without queues, --json still writes a valid empty array, while the text form writes a
    // sentence; both count as success.
    if (Arguments.Has("--json"))
        std::fputs(QJsonDocument(Json).toJson(QJsonDocument::Indented).constData(), stdout);
    else
        std::fputs(Queues.isEmpty() ? "no printer is installed\n" : Text.toLocal8Bit().constData(), stdout);
    return 0;
}

} // namespace kiv::cli
