#pragma once

// What kiv writes a page file as: the output kinds that file names choose, and the
// conversion of pages to PDF and PNG files with progress.

#include "CommandLine.h"

#include "kiv/platform/rtl/Exceptions.h"

#include <QString>
#include <QStringList>

namespace kiv {
class TZelZelFile;
}

namespace kiv::cli {

class TProgressBar;

/// Filter: a registered export filter of the file's extension (ZelFindExportFilter).
enum class TOutputKind { Zel, Pdf, Png, Rtf, Filter };

/// Writes the registered export filters to stdout, one a line: extensions, a tab and
/// the display name.
void PrintFormats();

/// Resolution of PNG images when --dpi is not given.
constexpr int DefaultImageDpi = 150;
/// The highest resolution --dpi accepts.
constexpr int MaxImageDpi = 4800;

/// Writes each name on a line of its own to stdout: the files a command made.
void PrintWritten(const QStringList& Names);

/// Loads the page file FileName into File; an error names the file.
void LoadPageFile(TZelZelFile& File, const QString& FileName);

/// Puts "FileName: " before the message of E unless it names the file already.
void NameFileInError(Exception& E, const QString& FileName);

/// Answers Work(), which reads pages of the page file loaded from FileName: an error
/// in the bytes of a page (EReadError) names the file besides the page.
template <typename TWork>
auto ReadingPageFile(const QString& FileName, TWork&& Work) -> decltype(Work())
{
    try {
        return Work();
    } catch (EReadError& E) {
        NameFileInError(E, FileName);
        throw;
    }
}

/// The kind the extension of FileName names (.zel, .pdf, .png, .rtf, in any case);
/// any other is a usage error.
TOutputKind OutputKindOf(const QString& FileName);

/// Raises kiv::EFCreateError when FileName cannot be written because its folder is
/// missing or read-only, so that a command fails before its work rather than after.
void CheckOutputFolder(const QString& FileName);
/// CheckOutputFolder, and for the kinds written to FileName itself (all but the
/// numbered images) kiv::EFCreateError when FileName leads to a file that cannot be
/// replaced: a folder, device, pipe or socket, or a read-only file.
void CheckOutput(const QString& FileName, TOutputKind Kind);

/// Writes the pages Range (already within the file) of File as one PDF document
/// (Kind Pdf), as one PNG image per page at Dpi (Kind Png, "OUT-1.png" ...) or in the
/// export format of FileName's extension (Kind Filter; a web page then is one file
/// per page when PagesGiven, as the pages were asked for with --pages), showing the
/// pages done on Progress, and answers the names of the files written.
/// Every file appears only when complete, the images only when all are; when a page
/// fails, no file is changed and the error propagates.
QStringList ConvertPages(TZelZelFile& File, const QString& FileName, TOutputKind Kind, TPageRange Range,
                         int Dpi, TProgressBar& Progress, bool PagesGiven = false);

} // namespace kiv::cli
