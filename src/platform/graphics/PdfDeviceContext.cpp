/*
 * Turns the inherited painter calls into a PDF document written either to a named file or to a
 * device supplied by the caller. Starting a document creates the writer, each page start applies
 * the current layout, and ending the document closes the writer before the output is committed.
 * Text drawn with font fallback is logged along the way, and if that log reports gaps, a file is
 * read back and written a second time with them filled in. A document that fails, is aborted or
 * has no pages goes through Discard instead.
 */
#include "kiv/platform/graphics/PdfDeviceContext.h"
#include "kiv/platform/graphics/PdfFileJoin.h"
#include "kiv/platform/classes/StreamDevice.h"
#include "kiv/platform/classes/Streams.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <QPdfWriter>
#include <cmath>

namespace kiv {

namespace {

int CheckedResolution(int Resolution)
{
    if (Resolution < 72 || Resolution > 4800)
        throw ERangeError(QStringLiteral("A PDF resolution of %1 pixels per inch is outside 72 to 4800")
                              .arg(Resolution));
    return Resolution;
}

// The sheet in inches from the unit the page size is defined in, since Qt rounds the
// sizes it converts (A4 would come out as 8.27 x 11.69 inches).
QSizeF SheetInches(const QPageLayout& Layout)
{
    const QPageSize Size = Layout.pageSize();
    QSizeF Inches;
    switch (Size.definitionUnits()) {
    case QPageSize::Millimeter: Inches = Size.definitionSize() / 25.4; break;
    case QPageSize::Point: Inches = Size.definitionSize() / 72; break;
    case QPageSize::Inch: Inches = Size.definitionSize(); break;
    default: Inches = Size.size(QPageSize::Inch); break;
    }
    return Layout.orientation() == QPageLayout::Landscape ? Inches.transposed() : Inches;
}

// Rounds to the nearest pixel: A4 is 210 mm wide, so at 600 pixels per inch 8.2677 inches gives
// 4961, where the rounded 8.27 would give 4962.
int Pixels(double Inches, int Resolution)
{
    return int(std::lround(Inches * Resolution));
}

TDeviceCaps SheetCaps(const QPageLayout& Layout, const QMarginsF& Margins, int Resolution)
{
    const QSizeF Inches = SheetInches(Layout);
    TDeviceCaps Caps = TDeviceCaps::Printer(Pixels(Inches.width(), Resolution),
                                            Pixels(Inches.height(), Resolution), Resolution, Resolution);
    Caps.PhysicalOffsetX = Pixels(Margins.left() / 25.4, Resolution);
    Caps.PhysicalOffsetY = Pixels(Margins.top() / 25.4, Resolution);
    // The physical size stays the whole sheet while the printable size loses both margins: 5 mm
    // left and right at 600 pixels per inch take 118 pixels each, leaving 4725 of 4961.
    Caps.HorzRes -= Caps.PhysicalOffsetX + Pixels(Margins.right() / 25.4, Resolution);
    Caps.VertRes -= Caps.PhysicalOffsetY + Pixels(Margins.bottom() / 25.4, Resolution);
    return Caps;
}

} // namespace

TPdfDeviceContext::TPdfDeviceContext(QString FileName, int Resolution)
    : TPainterDeviceContext(TDeviceCaps{}, false),
      FFileName(std::move(FileName)),
      FResolution(CheckedResolution(Resolution)),
      FLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0))
{
    // The base class is constructed before the layout members exist, so it starts with default
    // capabilities that are replaced here.
    SetCaps(SheetCaps(FLayout, FMargins, FResolution));
}

TPdfDeviceContext::TPdfDeviceContext(QIODevice& Target, int Resolution)
    : TPdfDeviceContext(QStringLiteral("(stream)"), Resolution)
{
    // The device is not owned and must outlive the document. With it set no file is opened, and
    // the placeholder name only shows up in error messages.
    FTarget = &Target;
}

TPdfDeviceContext::~TPdfDeviceContext()
{
    // The painter belongs to the base class and would outlive the writer it draws on, so painting
    // has to stop here.
    Discard();
}

void TPdfDeviceContext::SetResolution(int Resolution)
{
    FResolution = CheckedResolution(Resolution);
    // Within a page the capabilities must keep matching what is being drawn; DoEndPage catches up
    // on the change.
    if (!FInPage)
        SetCaps(SheetCaps(FLayout, FMargins, FResolution));
}

void TPdfDeviceContext::SetPageLayout(const QPageSize& Size, QPageLayout::Orientation Orientation,
                                      const QMarginsF& UnprintableMillimetres)
{
    FLayout = QPageLayout(Size, Orientation, QMarginsF(0, 0, 0, 0));
    FMargins = UnprintableMillimetres;
    if (!FInPage)
        SetCaps(SheetCaps(FLayout, FMargins, FResolution));
}

bool TPdfDeviceContext::DoStartDoc(const QString& Title)
{
    if (FWriter)
        return false;
    if (!FTarget) {
        FFile = std::make_unique<TAtomicFileStream>(FFileName);
        FFileDevice = std::make_unique<TStreamDevice>(*FFile);
    }
    FWriter = std::make_unique<QPdfWriter>(FTarget ? FTarget : FFileDevice.get());
    FWriter->setResolution(FResolution);
    FWriter->setTitle(Title);
    FWriter->setCreator(QStringLiteral("Kiv Report"));
    FPages = 0;
    FGlyphLog = {};
    FGaps = {};
    return true;
}

void TPdfDeviceContext::ApplyLayout()
{
    FWriter->setPageLayout(FLayout);
    const TDeviceCaps Caps = SheetCaps(FLayout, FMargins, FResolution);
    SetCaps(Caps);
    SetDeviceOrigin(Caps.PhysicalOffsetX, Caps.PhysicalOffsetY);
}

bool TPdfDeviceContext::DoStartPage()
{
    if (!FWriter || FInPage)
        return false;
    ApplyLayout();
    // Beginning to paint on a QPdfWriter opens the first page by itself, so newPage is needed only
    // from the second on.
    if (FPages == 0)
        BeginPaint(FWriter.get());
    else
        FWriter->newPage();
    if (!Painting()) {
        Discard();
        throw EWriteError(QStringLiteral("Cannot draw on the PDF file \"%1\"").arg(FFileName));
    }
    FInPage = true;
    ++FPages;
    return true;
}

bool TPdfDeviceContext::DoEndPage()
{
    if (!FInPage)
        return false;
    FInPage = false;
    SetCaps(SheetCaps(FLayout, FMargins, FResolution));
    return true;
}

bool TPdfDeviceContext::DoEndDoc()
{
    if (!FWriter)
        return false;
    FInPage = false;
    if (FPages == 0) {
        Discard();
        return false;
    }
    // Painting must end before the writer goes, and the writer before its output is checked and
    // committed.
    EndPaint();
    FWriter.reset();
    FGaps = FGlyphLog.Gaps();
    // Output to the caller's device ends here; its gaps stay in FGaps and are not filled in.
    if (!FFile)
        return true;
    try {
        FFileDevice->CheckWritten();
        if (FGaps.IsEmpty()) {
            FFile->Commit();
        } else {
            // The document, read back, is written once more with its text completed.
            FFile->Finish();
            TAtomicFileStream Completed(FFileName);
            // The first file is only the source and is never committed; the completed one takes
            // the final name.
            JoinPdfFiles({FFile->FinishedFileName()}, Completed, {FGaps});
            Completed.Commit();
        }
    } catch (...) {
        Discard();
        throw;
    }
    FFileDevice.reset();
    FFile.reset();
    return true;
}

bool TPdfDeviceContext::DoAbortDoc()
{
    if (!FWriter)
        return false;
    Discard();
    return true;
}

void TPdfDeviceContext::ShapedTextDrawn(const QList<QGlyphRun>& Runs, const QString& Text)
{
    FGlyphLog.Add(Runs, Text);
}

void TPdfDeviceContext::Discard()
{
    // Tears down from user to used: painter, writer, device, file. Repeated calls are harmless, as
    // resetting an empty pointer does nothing.
    EndPaint();
    FWriter.reset();
    FFileDevice.reset();
    FFile.reset(); // removes the unfinished file
    FInPage = false;
}

} // namespace kiv
