#pragma once

#include "kiv/platform/graphics/PainterDeviceContext.h"
#include "kiv/platform/graphics/PdfGlyphLog.h"

#include <QPageLayout>
#include <QPageSize>
#include <memory>

class QIODevice;
class QPdfWriter;

namespace kiv {

class TAtomicFileStream;
class TStreamDevice;

/// A device context that writes a PDF file and reports itself as a raster printer at
/// its resolution. Fonts are embedded, so text stays selectable. The file appears
/// only when EndDoc succeeds; until then it is written under a temporary name. A file
/// whose text has characters outside the BMP gets them into its text layer at EndDoc
/// (Qt's writer leaves them out); a document written into a stream leaves that to its
/// owner, through UnicodeGaps.
class TPdfDeviceContext : public TPainterDeviceContext {
public:
    /// Resolution in pixels per inch, 72 to 4800.
    explicit TPdfDeviceContext(QString FileName, int Resolution = 600);
    /// Writes the document into Target (open for writing), which must outlive the
    /// document; what an abandoned document has written stays there.
    explicit TPdfDeviceContext(QIODevice& Target, int Resolution = 600);
    /// An unfinished document is abandoned; no file is left behind.
    ~TPdfDeviceContext() override;

    /// The sheet of the next page to start and of those after it. Between pages the
    /// sheet may change as a printer's would; within a page it takes effect at the next
    /// StartPage. The capabilities (PHYSICALWIDTH ...) follow the sheet of the page.
    /// Unprintable margins (millimetres, as the sheet is turned) make the device
    /// behave as a printer's: (0, 0) is the corner of the printable area, and
    /// PHYSICALOFFSETX/Y, HORZRES and VERTRES tell the margins.
    void SetPageLayout(const QPageSize& Size, QPageLayout::Orientation Orientation,
                       const QMarginsF& UnprintableMillimetres = {});
    /// Resolution of the next document, 72 to 4800 pixels per inch; the running
    /// document keeps its own.
    void SetResolution(int Resolution);
    /// Pages started so far in the current document.
    int PageCount() const { return FPages; }
    /// After EndDoc: the characters outside the BMP that the document's text layer
    /// lacks, for JoinPdfFiles to complete (done already for a file).
    const TPdfUnicodeGaps& UnicodeGaps() const { return FGaps; }

protected:
    /// Raises EFCreateError when the file cannot be created.
    bool DoStartDoc(const QString& Title) override;
    bool DoStartPage() override;
    bool DoEndPage() override;
    /// Raises EWriteError naming the file and the reason when any write to it failed or
    /// it cannot be completed; the file is then not left behind. A document without a page
    /// is not a PDF file: it answers false and writes nothing.
    bool DoEndDoc() override;
    bool DoAbortDoc() override;
    void ShapedTextDrawn(const QList<QGlyphRun>& Runs, const QString& Text) override;

private:
    void ApplyLayout();
    void Discard();

    QString FFileName;
    QIODevice* FTarget = nullptr;   // instead of the file
    int FResolution;
    QPageLayout FLayout;
    QMarginsF FMargins; // unprintable, millimetres
    std::unique_ptr<TAtomicFileStream> FFile;
    std::unique_ptr<TStreamDevice> FFileDevice; // the writer's view of FFile
    std::unique_ptr<QPdfWriter> FWriter;
    bool FInPage = false;
    int FPages = 0;
    TPdfGlyphLog FGlyphLog;
    TPdfUnicodeGaps FGaps;
};

} // namespace kiv
