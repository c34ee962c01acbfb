/*
 * Chooses an output kind from a file name, checks that the target can be written and converts a
 * range of pages to it. OutputKindOf and CheckOutput come first, so that a bad name or folder
 * shows before costly work; ConvertPages then dispatches on the kind. Interrupts end a conversion
 * as TInterrupted: PNG tests for them in its page callback, PDF polls through a function it is
 * given, and a filter is checked only before and after it runs.
 */
#include "PageFileOutput.h"

#include "Interruption.h"
#include "ProgressBar.h"

#include "kiv/export/ZelExportFilter.h"
#include "kiv/export/ZelHtmlFilter.h"
#include "kiv/export/ZelStandardFilters.h"
#include "kiv/output/ZelConvert.h"
#include "kiv/output/ZelFile.h"
#include "kiv/platform/classes/Streams.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

namespace kiv::cli {

namespace {

const QString ConvertingLabel = QStringLiteral("converting");

QString PagesDetail(int Done, int Total)
{
    return QStringLiteral("page %1 of %2").arg(Done).arg(Total);
}

QStringList ConvertToPng(TZelZelFile& File, const QString& FileName, TPageRange Range, int Dpi,
                         TProgressBar& Progress)
{
    const int Total = Range.Last - Range.First + 1;
    return ZelConvertToPng(File, FileName, Dpi, Range.First, Range.Last, [&](int Page) {
        // Throwing out of the callback is what stops the conversion to images.
        CheckInterrupted();
        const int Done = Page - Range.First;
        // The percentage counts the pages before this one, while the text names the current one:
        // in the range 3 to 6, page 4 shows 25 and "page 2 of 4".
        Progress.Update(ConvertingLabel, Done * 100 / Total, PagesDetail(Done + 1, Total));
    });
}

} // namespace

void PrintWritten(const QStringList& Names)
{
    for (const QString& Name : Names)
        std::printf("%s\n", qPrintable(Name));
}

void LoadPageFile(TZelZelFile& File, const QString& FileName)
{
    try {
        File.LoadFromFile(FileName);
    } catch (Exception& E) {
        // The exception is changed through the reference and rethrown with a bare throw, so its
        // own type reaches the caller.
        NameFileInError(E, FileName);
        throw;
    }
}

void NameFileInError(Exception& E, const QString& FileName)
{
    if (!E.Message().contains(FileName))
        E.SetMessage(FileName + QStringLiteral(": ") + E.Message());
}

void PrintFormats()
{
    ZelRegisterStandardFilters();
    QTextStream Out(stdout);
    for (const TZelExportFilter* Filter : ExportFiltersList())
        Out << Filter->Extensions().join(u',') << u'\t' << Filter->DisplayName() << u'\n';
}

TOutputKind OutputKindOf(const QString& FileName)
{
    // Only the part after the last dot counts: "a.zel.PDF" gives "pdf".
    const QString Suffix = QFileInfo(FileName).suffix().toLower();
    if (Suffix == QLatin1String("zel"))
        return TOutputKind::Zel;
    if (Suffix == QLatin1String("pdf"))
        return TOutputKind::Pdf;
    if (Suffix == QLatin1String("png"))
        return TOutputKind::Png;
    if (Suffix == QLatin1String("rtf"))
        return TOutputKind::Rtf;
    ZelRegisterStandardFilters();
    if (ZelFindExportFilter(Suffix))
        return TOutputKind::Filter;
    throw TUsageError{QStringLiteral("cannot tell what to write from the name '%1': use .zel, .pdf, .png or .rtf, "
                                     "or a format of kiv convert --list-formats")
                          .arg(FileName)};
}

void CheckOutputFolder(const QString& FileName)
{
    // The absolute path makes a bare name such as "out.pdf" check the current folder.
    const QFileInfo Folder(QFileInfo(FileName).absolutePath());
    if (!Folder.isDir())
        throw EFCreateError(QStringLiteral("Cannot create \"%1\": the folder \"%2\" does not exist")
                                .arg(FileName, Folder.filePath()));
    if (!Folder.isWritable())
        throw EFCreateError(QStringLiteral("Cannot create \"%1\": the folder \"%2\" is not writable")
                                .arg(FileName, Folder.filePath()));
}

void CheckOutput(const QString& FileName, TOutputKind Kind)
{
    CheckOutputFolder(FileName);
    if (Kind != TOutputKind::Png)
        TAtomicFileStream::CheckTarget(FileName);
}

// Kind must be Pdf, Png or Filter: Zel and Rtf are not tested for and would be written as PDF.
// WritePageFile handles Zel itself before it calls this.
QStringList ConvertPages(TZelZelFile& File, const QString& FileName, TOutputKind Kind, TPageRange Range,
                         int Dpi, TProgressBar& Progress, bool PagesGiven)
{
    CheckInterrupted();
    if (Kind == TOutputKind::Png)
        return ConvertToPng(File, FileName, Range, Dpi, Progress);
    if (Kind == TOutputKind::Filter) {
        TZelExportFilter* Filter = ZelFindExportFilter(QFileInfo(FileName).suffix());
        // The filter is looked up, not created here, so the range and the file-per-page choice are
        // set on each call rather than left from an earlier conversion.
        Filter->SetFirstPage(Range.First);
        Filter->SetLastPage(Range.Last);
        if (auto* Html = dynamic_cast<TZelHtmlFilter*>(Filter))
            Html->SetFilePerPage(PagesGiven);
        Progress.Update(ConvertingLabel, 0,
                        QStringLiteral("%1 page(s) to %2").arg(Range.Last - Range.First + 1).arg(Filter->DisplayName()));
        Filter->GenerateToFile(File, FileName, 0);
        // A signal that came during GenerateToFile is noticed here at the latest, and the names
        // are then not reported as written.
        CheckInterrupted();
        return Filter->WrittenFiles();
    }
    // The PDF is drawn in one call: the bar shows the pages it holds.
    Progress.Update(ConvertingLabel, 0, QStringLiteral("%1 page(s) to PDF").arg(Range.Last - Range.First + 1));
    ZelConvertToPdf(File, FileName, Range.First, Range.Last, ZelPdfResolution, [] { return InterruptSignal() != 0; });
    // Turns a stop requested through the polled function into TInterrupted, whichever way the
    // converter returned.
    CheckInterrupted();
    return {FileName};
}

} // namespace kiv::cli
