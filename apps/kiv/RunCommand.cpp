#include "CommandLine.h"
#include "Commands.h"
#include "DataOption.h"
#include "FormParameters.h"
#include "Interruption.h"
#include "PageFileOutput.h"
#include "PagePrinting.h"
#include "ProgressBar.h"
#include "ReportWindows.h"

#include "kiv/engine/KivRep.h"
#include "kiv/output/ZelFile.h"
#include "kiv/platform/forms/Form.h"
#include "kiv/platform/forms/WindowFactories.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/platform/rtl/FormatSettings.h"
#include "kiv/printing/PSetup.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

#include <sys/stat.h>

namespace kiv::cli {

namespace {

void ApplyLocale(const QString& Name)
{
    const QLocale Locale(Name);
    const bool Neutral = Name == QLatin1String("C") || Name == QLatin1String("POSIX");
    // QLocale answers the neutral locale for a name it does not know.
    if (!Neutral && Locale.language() == QLocale::C)
        throw TUsageError{QStringLiteral("unknown locale '%1' (names look like de_DE or en_US)").arg(Name)};
    SetDefaultFormatSettings(TFormatSettings::FromLocale(Locale));
}

TKivReport& FindReport(const TForm& Form, const std::optional<QString>& Name)
{
    std::vector<TKivReport*> Reports;
    QStringList Names;
    for (int I = 0; I < Form.ComponentCount(); ++I)
        if (auto* Report = dynamic_cast<TKivReport*>(Form.Components(I))) {
            Reports.push_back(Report);
            Names << Report->Name();
        }
    if (Reports.empty())
        throw Exception(QStringLiteral("The form file holds no report"));
    if (Name) {
        for (TKivReport* Report : Reports)
            if (Report->Name().compare(*Name, Qt::CaseInsensitive) == 0)
                return *Report;
        throw Exception(QStringLiteral("The form file has no report called '%1'; it has %2")
                            .arg(*Name, Names.join(QStringLiteral(", "))));
    }
    if (Reports.size() > 1)
        throw TUsageError{QStringLiteral("the form file holds the reports %1: choose one with --report NAME")
                              .arg(Names.join(QStringLiteral(", ")))};
    return *Reports.front();
}

bool WritesRichText(const TKivPage& Page)
{
    return Page.OutputType() == otRichText;
}

// Whether OUT's kind suits the page: rich text goes only to .rtf, pages never do.
void CheckOutputFitsPage(TOutputKind Kind, const TKivPage& Page, const QString& Output)
{
    if (Kind == TOutputKind::Rtf && !WritesRichText(Page))
        throw Exception(QStringLiteral("The report draws pages and cannot be written as rich text to \"%1\": "
                                       "use .zel, .pdf or .png (.rtf needs a page with OutputType otRichText)")
                            .arg(Output));
    if (Kind != TOutputKind::Rtf && WritesRichText(Page))
        throw Exception(QStringLiteral("The report writes rich text and cannot be written to \"%1\": use .rtf")
                            .arg(Output));
}

// Without -o: the file the page setup's destination leads to, or nothing for the
// printer and the screen; refuses what a command line cannot do.
std::optional<QString> DestinationFile(const TKivPage& Page)
{
    if (WritesRichText(Page))
        return Page.RtfFile().trimmed().isEmpty() ? QStringLiteral("ZelRtf.rtf") : Page.RtfFile();
    switch (Page.PageSetup()->Destination()) {
    case destScreen:
        if (!CanShowReportWindows())
            throw Exception(QStringLiteral("The report goes to the screen, but there is no display (set DISPLAY "
                                           "or WAYLAND_DISPLAY): give -o FILE.zel, .pdf or .png to write it to a file"));
        break;
    case destFile:
        if (Page.ZelFileName().trimmed().isEmpty())
            throw Exception(QStringLiteral("The report goes to a file, but its page names none (ZelFileName): "
                                           "give -o FILE"));
        return Page.ZelFileName();
    case destPrinter:
        break;
    }
    return std::nullopt;
}

// Which file a name leads to, if any: a run that writes the name replaces it with a
// new file (the atomic writer renames one over it), so an unchanged stamp means that
// nothing was written.
class TFileStamp {
public:
    explicit TFileStamp(const QString& FileName)
    {
        struct stat Status {};
        if (::stat(QFile::encodeName(FileName).constData(), &Status) == 0)
            FFile = {Status.st_dev, Status.st_ino};
    }
    bool operator==(const TFileStamp&) const = default;

private:
    std::optional<std::pair<dev_t, ino_t>> FFile;
};

// What the command line changes of the definition for one run, put back afterwards:
// the prompt, the destination, the rich-text and page file names, the status handler
// and the receiver of the finished page file.
class TRunSettings {
public:
    TRunSettings(TKivReport& Report, TKivPage& Page)
        : FReport(Report), FPage(Page), FPrompt(Report.Prompt()), FDestination(Page.PageSetup()->Destination()),
          FRtfFile(Page.RtfFile()), FZelFileName(Page.ZelFileName()), FOnUpdateStatus(Page.OnUpdateStatus())
    {
    }
    ~TRunSettings()
    {
        FReport.SetPrompt(FPrompt);
        FPage.PageSetup()->SetDestination(FDestination);
        FPage.SetRtfFile(FRtfFile);
        FPage.SetZelFileName(FZelFileName);
        FPage.SetOnUpdateStatus(FOnUpdateStatus);
        if (FReceiver)
            SetPreviewReceiver(std::move(*FReceiver));
    }
    TRunSettings(const TRunSettings&) = delete;
    TRunSettings& operator=(const TRunSettings&) = delete;

    /// The run goes to OUT whatever the definition says, without asking: rich text to
    /// its file, a page file to the caller (Captured).
    void RedirectTo(TOutputKind Kind, const QString& Output, std::unique_ptr<TZelZelFile>& Captured)
    {
        FReport.SetPrompt(false);
        if (Kind == TOutputKind::Rtf) {
            FPage.SetRtfFile(Output);
            return;
        }
        // With no preview window the finished page file comes to the receiver.
        FPage.PageSetup()->SetDestination(destScreen);
        FReceiver = SetPreviewReceiver([&Captured](std::unique_ptr<TZelZelFile> File) { Captured = std::move(File); });
    }

    /// The run writes its page file to OUT through the page setup's file destination,
    /// which records the pages straight into the file, without asking.
    void RecordInto(const QString& Output)
    {
        FReport.SetPrompt(false);
        FPage.PageSetup()->SetDestination(destFile);
        FPage.SetZelFileName(Output);
    }

    /// Shows the page's status changes on Progress, after any handler of the form.
    void ShowProgress(TProgressBar& Progress)
    {
        if (!Progress.Active())
            return;
        FPage.SetOnUpdateStatus([this, &Progress](TKivPage* Page, TKivStatus Stat) {
            if (FOnUpdateStatus)
                FOnUpdateStatus(Page, Stat);
            const QString Label = Stat == ssPrinting ? QStringLiteral("printing")
                                  : FReport.PassCount() > 1
                                      ? QStringLiteral("generating (pass %1 of %2)").arg(FReport.Pass()).arg(FReport.PassCount())
                                      : QStringLiteral("generating");
            QString Detail = QStringLiteral("page %1").arg(Page->PgNum());
            if (Page->PageCount() > 0)
                Detail += QStringLiteral(" of %1").arg(Page->PageCount());
            Progress.Update(Label, Page->PercentDone(), Detail);
        });
    }

private:
    TKivReport& FReport;
    TKivPage& FPage;
    bool FPrompt;
    TKivDestination FDestination;
    QString FRtfFile;
    QString FZelFileName;
    TKivOnUpdateStatus FOnUpdateStatus;
    std::optional<TPreviewReceiver> FReceiver;
};

// Runs the report with Settings prepared by Prepare; Run raises the error of a run
// that failed, after which nothing has been written.
template <class TPrepare>
void RunReport(TKivReport& Report, TKivPage& Page, TPrepare&& Prepare)
{
    TProgressBar Progress;
    CheckInterrupted();
    {
        TRunSettings Settings(Report, Page);
        Prepare(Settings);
        Settings.ShowProgress(Progress);
        // A signal cancels the run as a user's cancel would: nothing is delivered and
        // a rich-text document in progress is dropped with its temporary file.
        const TOnInterrupt Cancel([&Report] {
            Report.SetCancelPrintJob(true);
            Report.AbortReport();
        });
        Report.Run();
    }
    Progress.Clear();
    CheckInterrupted();
}

// Runs the report into a page file of its own.
std::unique_ptr<TZelZelFile> RunToPageFile(TKivReport& Report, TKivPage& Page)
{
    std::unique_ptr<TZelZelFile> Captured;
    RunReport(Report, Page, [&](TRunSettings& Settings) { Settings.RedirectTo(TOutputKind::Zel, {}, Captured); });
    if (!Captured || Captured->PageCount() == 0)
        throw Exception(QStringLiteral("The report made no pages"));
    return Captured;
}

QStringList WritePageFile(TZelZelFile& File, const QString& Output, TOutputKind Kind, int Dpi)
{
    if (Kind == TOutputKind::Zel) {
        File.SaveToFile(Output);
        return {Output};
    }
    TProgressBar Progress;
    return ConvertPages(File, Output, Kind, {1, File.PageCount()}, Dpi, Progress);
}

QStringList RunToOutput(TKivReport& Report, TKivPage& Page, const QString& Output, int Dpi)
{
    const TOutputKind Kind = OutputKindOf(Output);
    CheckOutputFitsPage(Kind, Page, Output);
    CheckOutput(Output, Kind);
    if (Kind == TOutputKind::Rtf) {
        std::unique_ptr<TZelZelFile> Unused;
        RunReport(Report, Page, [&](TRunSettings& Settings) { Settings.RedirectTo(Kind, Output, Unused); });
        return {Output};
    }
    if (Kind == TOutputKind::Zel) {
        const TFileStamp Before(Output);
        RunReport(Report, Page, [&](TRunSettings& Settings) { Settings.RecordInto(Output); });
        if (TFileStamp(Output) == Before)
            throw Exception(QStringLiteral("The report made no pages"));
        return {Output};
    }
    return WritePageFile(*RunToPageFile(Report, Page), Output, Kind, Dpi);
}

// Runs the report and prints its pages; with Output they are written there first.
// When printing fails after the run, the pages are kept in a page file beside the
// form file's name in the current folder, and the error says so.
QStringList RunToPrinter(TKivReport& Report, TKivPage& Page, const QString& FormFile,
                         const std::optional<QString>& Output, int Dpi, const TPrintOptions& Print)
{
    if (WritesRichText(Page))
        throw Exception(QStringLiteral("The report writes rich text, which kiv cannot print: write it with -o FILE.rtf"));
    std::optional<TOutputKind> Kind;
    if (Output) {
        Kind = OutputKindOf(*Output);
        CheckOutputFitsPage(*Kind, Page, *Output);
        CheckOutput(*Output, *Kind);
    }
    InstallPrintSystem();
    // A queue that is not there fails before the run rather than after it.
    SelectPrintQueue(Print);
    const std::unique_ptr<TZelZelFile> File = RunToPageFile(Report, Page);
    QStringList Written;
    if (Output)
        Written = WritePageFile(*File, *Output, *Kind, Dpi);
    try {
        Written << PrintPageFile(*File, Print);
    } catch (const Exception& E) {
        if (Output)
            throw;
        const QString Kept = QFileInfo(FormFile).completeBaseName() + QStringLiteral("-unprinted.zel");
        File->SaveToFile(Kept);
        throw Exception(QStringLiteral("%1 (the pages are kept in \"%2\")").arg(E.Message(), Kept));
    }
    return Written;
}

QStringList RunToDestination(TKivReport& Report, TKivPage& Page)
{
    const std::optional<QString> Target = DestinationFile(Page);
    if (Target)
        CheckOutputFolder(*Target);
    const std::optional<TFileStamp> Before = Target ? std::optional(TFileStamp(*Target)) : std::nullopt;
    const bool ToScreen = !Target && Page.PageSetup()->Destination() == destScreen;
    if (ToScreen)
        PrepareScreenRun();
    RunReport(Report, Page, [](TRunSettings&) {});
    if (ToScreen) {
        WaitForReportWindows();
        CheckInterrupted();
    }
    if (!Target)
        return {};
    if (TFileStamp(*Target) == *Before)
        throw Exception(QStringLiteral("The report did not write \"%1\"").arg(*Target));
    return {*Target};
}

} // namespace

int RunCommand(const QStringList& Args)
{
    std::vector<TOptionInfo> Accepted = {{"-o", true},
                                         {"--report", true},
                                         {"--dpi", true},
                                         {"--locale", true},
                                         {"-p", true, true},
                                         {"--database", true, true},
                                         {"--data", true, true},
                                         {"--list-params", false},
                                         {"--print", false}};
    Accepted.insert(Accepted.end(), TPrintOptions::Infos().begin(), TPrintOptions::Infos().end());
    const TArguments Arguments(Args, Accepted);
    const TPrintOptions Print = TPrintOptions::From(Arguments);
    const QString FormFile = Arguments.SingleOperand("form file");
    const std::optional<QString> Output = Arguments.Value("-o");
    if (Arguments.Has("--dpi") && !(Output && OutputKindOf(*Output) == TOutputKind::Png))
        throw TUsageError{QStringLiteral("--dpi applies to .png output only")};
    const int Dpi = Arguments.IntValue("--dpi", 1, MaxImageDpi, DefaultImageDpi);
    if (const std::optional<QString> Locale = Arguments.Value("--locale"))
        ApplyLocale(*Locale);

    TForm Form;
    TReadOptions Options;
    Options.CompleteLoading = false; // the command line runs the report itself
    Form.LoadFromFile(FormFile, Options);
    ReplaceDataSets(Form, Arguments.Values("--data"));
    TFormParameters Parameters(Form);
    Parameters.OverrideDatabases(Arguments.Values("--database"));
    if (Arguments.Has("--list-params")) {
        const QStringList Lines = Parameters.Describe();
        std::fputs(Lines.isEmpty() ? "The form takes no parameters\n"
                                   : qPrintable(Lines.join(QLatin1Char('\n')) + QLatin1Char('\n')),
                   stdout);
        return 0;
    }
    std::vector<TParameterValue> Values;
    for (const QString& Given : Arguments.Values("-p"))
        Values.push_back(TParameterValue::Parse(Given));
    Parameters.Bind(Values);
    TKivReport& Report = FindReport(Form, Arguments.Value("--report"));
    if (Report.Pages().empty())
        throw Exception(QStringLiteral("The report '%1' has no page").arg(Report.Name()));
    TKivPage& Page = *Report.Pages().front();
    // The printer destination prints as --print does.
    const bool ToPrinter = Arguments.Has("--print") ||
                           (!Output && !WritesRichText(Page) && Page.PageSetup()->Destination() == destPrinter);
    if (Print.Any() && !ToPrinter)
        throw TUsageError{QStringLiteral("the print options apply when the report is printed (--print)")};
    if (ToPrinter)
        PrintWritten(RunToPrinter(Report, Page, FormFile, Output, Dpi, Print));
    else
        PrintWritten(Output ? RunToOutput(Report, Page, *Output, Dpi) : RunToDestination(Report, Page));
    return 0;
}

} // namespace kiv::cli
