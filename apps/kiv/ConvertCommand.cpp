/*
 * Turns a page file into PDF, PNG images or a format written by an export filter. The options are
 * checked first, before the input is opened, so a wrong use fails early. Then the file is loaded,
 * the wanted range is fitted to its page count, and the pages of that range and the output name
 * are checked. Conversion starts only after these checks have passed.
 */
#include "CommandLine.h"
#include "Commands.h"
#include "IncompletePages.h"
#include "PageFileOutput.h"
#include "ProgressBar.h"

#include "kiv/export/ZelXlsxFilter.h"
#include "kiv/output/ZelFile.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <QFileInfo>

namespace kiv::cli {

int ConvertCommand(const QStringList& Args)
{
    const TArguments Arguments(Args,
                               {{"-o", true},
                                {"--pages", true},
                                {"--dpi", true},
                                {"--list-formats", false},
                                {"--sheet-per-page", false},
                                LenientOption});
    // Answered before the operand is asked for, so --list-formats works without a page file.
    if (Arguments.Has("--list-formats")) {
        PrintFormats();
        return 0;
    }
    const QString Input = Arguments.SingleOperand("page file");
    const std::optional<QString> Output = Arguments.Value("-o");
    if (!Output)
        throw TUsageError{QStringLiteral("convert needs -o OUT.pdf, -o OUT.png or another format of --list-formats")};
    const TOutputKind Kind = OutputKindOf(*Output);
    if (Kind != TOutputKind::Pdf && Kind != TOutputKind::Png && Kind != TOutputKind::Filter)
        throw TUsageError{QStringLiteral("convert writes .pdf or .png, or a format of --list-formats, not '%1'").arg(*Output)};
    if (Kind != TOutputKind::Png && Arguments.Has("--dpi"))
        throw TUsageError{QStringLiteral("--dpi applies to .png output only")};
    const int Dpi = Arguments.IntValue("--dpi", 1, MaxImageDpi, DefaultImageDpi);
    // The cast gives null for a suffix without a filter and for a filter of another class, so one
    // test of Workbook refuses --sheet-per-page for everything but a workbook.
    auto* Workbook = Kind == TOutputKind::Filter ? dynamic_cast<TZelXlsxFilter*>(ZelFindExportFilter(QFileInfo(*Output).suffix()))
                                                 : nullptr;
    if (Arguments.Has("--sheet-per-page") && !Workbook)
        throw TUsageError{QStringLiteral("--sheet-per-page applies to .xlsx output only")};
    // The filter comes from a lookup and is not made here, so the setting is written when it is
    // false too.
    if (Workbook)
        Workbook->SetSheetPerPage(Arguments.Has("--sheet-per-page"));
    const std::optional<QString> Pages = Arguments.Value("--pages");
    const TPageRange Wanted = Pages ? TPageRange::Parse(*Pages) : TPageRange{};

    TZelZelFile File;
    LoadPageFile(File, Input);
    if (File.PageCount() == 0)
        throw EReadError(QStringLiteral("The page file \"%1\" holds no pages").arg(Input));
    const TPageRange Range = Wanted.Within(File.PageCount());
    CheckPagesComplete(File, Input, Range, Arguments.Has(LenientOption.Name));
    CheckOutput(*Output, Kind);
    TProgressBar Progress;
    // Range no longer tells whether --pages was given, so that is passed on separately.
    const QStringList Written =
        ReadingPageFile(Input, [&] { return ConvertPages(File, *Output, Kind, Range, Dpi, Progress, Pages.has_value()); });
    Progress.Clear();
    PrintWritten(Written);
    return 0;
}

} // namespace kiv::cli
