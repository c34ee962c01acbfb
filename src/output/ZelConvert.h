#pragma once

// Conversions of page files to image files and PDF, for the command line and the
// viewer: each page on a sheet of the size and orientation its printer settings give.

#include <QImage>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>

namespace kiv {

class TZelPrinterSetup;
class TZelZelFile;

/// The sheet of a page in inches, as oriented: the paper width and length of the
/// settings, else the size of their paper number turned by their orientation, else
/// Letter so turned. Sizes outside 0.1 to 200 inches are not taken.
QSizeF ZelPageSheet(const TZelPrinterSetup& Settings);

/// FileName with the page number before the extension: "report.png" gives
/// "report-2.png" for page 2.
QString ZelNumberedFileName(const QString& FileName, int Page);
/// Page (1-based) drawn on a white image of its sheet at Resolution pixels per inch
/// (1 to 4800), at actual size. Raises ERangeError for a page that is not complete.
QImage ZelPageToImage(TZelZelFile& ZelFile, int Page, int Resolution);

/// Writes one page as a PNG file. The file is written under a temporary name in its
/// folder and renamed when complete; EFCreateError or EWriteError tell what failed,
/// naming the file and the system's reason.
void ZelSavePageImage(TZelZelFile& ZelFile, int Page, int Resolution, const QString& FileName);

/// Writes the pages FirstPage .. LastPage as PNG files named after FileName with the
/// page number before the extension ("report.png" gives "report-1.png" ...), and
/// answers their names. The files replace those of the same names only when every page
/// is written: on an error none is changed. OnPage, when given, is called before each
/// page is drawn.
QStringList ZelConvertToPng(TZelZelFile& ZelFile, const QString& FileName, int Resolution, int FirstPage,
                            int LastPage, const std::function<void(int Page)>& OnPage = {});

/// The resolution at which ZelConvertToPdf draws unless told otherwise.
constexpr int ZelPdfResolution = 600;

/// Asked before each page of a conversion, possibly on several threads at once: true
/// stops the conversion with EAbort.
using TZelStopQuery = bool (*)();

/// Writes the pages FirstPage .. LastPage as one PDF file drawn at Resolution pixels
/// per inch (72 to 4800), each page on its own sheet, with the fonts embedded so that
/// the text can be selected and searched. The file appears only when it is complete;
/// when Stop answers true, it does not appear and EAbort is raised.
void ZelConvertToPdf(TZelZelFile& ZelFile, const QString& FileName, int FirstPage, int LastPage,
                     int Resolution = ZelPdfResolution, TZelStopQuery Stop = nullptr);

} // namespace kiv
