#pragma once

#include "kiv/printing/PSetup.h"
#include "kiv/printing/ZelSetup.h"

#include <QAbstractScrollArea>
#include <functional>
#include <memory>

namespace kiv {

class TZelPrinter;
class TZelZelFile;

/// Reads the page file FileName, which remembers its name.
std::unique_ptr<TZelZelFile> LoadZelFile(const QString& FileName);

/// A scrolling view of one page of a page file at a zoom. Each paint plays the page
/// into one off-screen image of the visible area through the raster device context,
/// at the screen's resolution, so it shows what the PDF and the printout show.
///
/// The preview shows a page file that it owns (LoadFromFile, AdoptZelFile) or one it
/// only borrows (ShowZelFile: a file still being recorded, or the file of another
/// preview); a borrowed file must outlive its showing.
class TZelPreview : public QAbstractScrollArea {
public:
    using TNotifyEvent = std::function<void(TZelPreview* Sender)>;

    explicit TZelPreview(QWidget* Parent = nullptr);
    ~TZelPreview() override;

    /// Loads a page file; on error the preview keeps what it showed and the error
    /// propagates.
    void LoadFromFile(const QString& FileName);
    /// Writes the shown page file atomically; nothing without one.
    void SaveToFile(const QString& FileName);
    /// Shows File and owns it; page 1. A null file shows nothing.
    void AdoptZelFile(std::unique_ptr<TZelZelFile> File);
    /// Shows File without owning it, from page 1 even when it has no page yet.
    void ShowZelFile(TZelZelFile& File);
    /// Lets go of the shown file and answers it when the preview owned it (nullptr
    /// for a borrowed one); the preview is empty afterwards.
    std::unique_ptr<TZelZelFile> TakeZelFile();
    /// The page file shown; nullptr without one.
    TZelZelFile* ZelFile() const { return FZelFile; }
    bool OwnsZelFile() const { return FOwned != nullptr; }

    /// Printer settings of the page shown; they give the paper size.
    const TZelPrinterSetup& ZelPrinterSetup() const { return FZelPrinterSetup; }
    TZelPrinterSetup& ZelPrinterSetup() { return FZelPrinterSetup; }
    void SetZelPrinterSetup(const TZelPrinterSetup& Value) { FZelPrinterSetup.Assign(Value); }

    int Page() const { return FPage; }
    /// Moves to page Value; ignored unless it is a page of the file other than the
    /// current one.
    void SetPage(int Value);
    /// The page file's live page count; 0 without a file.
    int PageCount() const;
    void NextPage() { SetPage(FPage + 1); }
    void PriorPage() { SetPage(FPage - 1); }
    void FirstPage() { SetPage(1); }
    void LastPage() { SetPage(PageCount()); }

    /// Zoom in percent.
    int Zoom() const { return FZoom; }
    void SetZoom(int Value);
    TZelZoom ZelZoom() const { return FZelZoom; }
    /// Stores the mode and applies it: a fixed percentage or a fitting zoom.
    void SetZelZoom(TZelZoom Value);
    /// Fits the page's width, height or whole page into the control's outer size;
    /// they set Zoom, not ZelZoom.
    void ZoomWidth();
    void ZoomHeight();
    void ZoomPage();

    /// The page file's progress (0 to 100); 0 without a file.
    double LoadPercent() const;
    /// The page file's description; empty without a file.
    QString Description() const;

    bool IgnorePrinterSettings() const { return FIgnorePrinterSettings; }
    void SetIgnorePrinterSettings(bool Value) { FIgnorePrinterSettings = Value; }
    /// Called before each page goes out and at the end, during the next print run
    /// only; ZelPrinter() then tells the page and takes a stop or an abort.
    void SetPrintStatus(std::function<void()> Status) { FPrintStatus = std::move(Status); }
    bool Printing() const { return FPrinting; }
    /// The printer consumer of the print run; nullptr when none runs.
    TZelPrinter* ZelPrinter() const { return FZelPrinter; }
    void SendPageToPrinter() { SendPagesToPrinter(FPage, FPage); }
    /// Prints pages StartPage to EndPage on the printer object's queue, with copies,
    /// collation and the settings recorded for each page (or, with
    /// IgnorePrinterSettings, the printer's current ones); 0 or less means the first
    /// and the last page. Raises "Printing in progress." during a print run, and the
    /// error that ended a job.
    void SendPagesToPrinter(int StartPage, int EndPage);

    /// The size of the zoomed paper in pixels.
    QSize PageSize() const { return FPageSize; }

    void SetOnClick(TNotifyEvent Handler) { FOnClick = std::move(Handler); }
    void SetOnVertScroll(TNotifyEvent Handler) { FOnVertScroll = std::move(Handler); }
    void SetOnHorzScroll(TNotifyEvent Handler) { FOnHorzScroll = std::move(Handler); }
    /// After the user moved to another page with the keyboard.
    void SetOnPageChange(TNotifyEvent Handler) { FOnPageChange = std::move(Handler); }
    /// After the user zoomed with Ctrl and the mouse wheel.
    void SetOnZoomChange(TNotifyEvent Handler) { FOnZoomChange = std::move(Handler); }

    /// Repaints the page now: after a page of a growing file has become complete.
    void Refresh() { viewport()->update(); }

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;

private:
    void ShowFile(TZelZelFile* File);
    void LoadPageSettings();
    void SizePage();
    void FitZoom(double Extent, double PaperInches);
    void PaintPage(QPainter& Painter);

    std::unique_ptr<TZelZelFile> FOwned;
    TZelZelFile* FZelFile = nullptr;
    TZelPrinterSetup FZelPrinterSetup;
    QSize FPageSize;
    int FPage = 1;
    int FZoom = 100;
    TZelZoom FZelZoom = zz100;
    bool FIgnorePrinterSettings = false;
    bool FPrinting = false;
    TZelPrinter* FZelPrinter = nullptr;
    bool FPainting = false;
    // The page whose playback failed, so that its error is reported once, not on
    // every repaint.
    int FFailedPage = 0;
    std::function<void()> FPrintStatus;
    TNotifyEvent FOnClick;
    TNotifyEvent FOnVertScroll;
    TNotifyEvent FOnHorzScroll;
    TNotifyEvent FOnPageChange;
    TNotifyEvent FOnZoomChange;
};

} // namespace kiv
