/*
 * Shows one page of a page file in a scroll area and can send its pages to a printer. FZelFile is
 * the file shown, and FOwned is set only when the preview also owns it; a switch to another file
 * goes through ShowFile, which goes back to page 1. A change of page or zoom leads to SizePage,
 * which computes the paper size in pixels and the scroll ranges, and paintEvent then plays the
 * visible part through PaintPage. While a print run is active, sizing is skipped and only the
 * surround is painted.
 */
#include "kiv/preview/ZelPreview.h"

#include "kiv/output/ZelConvert.h"
#include "kiv/output/ZelFile.h"
#include "kiv/output/ZelPrinter.h"
#include "kiv/output/ZelUtil.h"
#include "kiv/platform/forms/Application.h"
#include "kiv/platform/forms/Screen.h"
#include "kiv/platform/graphics/Color.h"
#include "kiv/platform/graphics/RasterDeviceContext.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/platform/rtl/Rounding.h"

#include <QKeyEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace kiv {

namespace {

constexpr int ScrollIncrement = 24;
// Home and End scroll to this horizontal position, or the scroll bar's end when it
// is nearer.
constexpr int EndScrollPosition = 2000;
// The order must stay descending, since wheelEvent finds the nearest zoom by the direction of its
// scan.
constexpr std::array<int, 7> FixedZooms = {200, 150, 100, 75, 50, 25, 10}; // index = TZelZoom

QColor SurroundColor()
{
    const std::uint32_t Rgb = ColorToRGB(clBtnFace);
    return QColor(int(Rgb & 0xFF), int((Rgb >> 8) & 0xFF), int((Rgb >> 16) & 0xFF));
}

} // namespace

TZelPreview::TZelPreview(QWidget* Parent) : QAbstractScrollArea(Parent)
{
    setFocusPolicy(Qt::StrongFocus);
    horizontalScrollBar()->setSingleStep(ScrollIncrement);
    verticalScrollBar()->setSingleStep(ScrollIncrement);
    // The picture is made for one scroll position, so each scroll repaints the whole viewport
    // rather than shifting it.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        viewport()->update();
        if (FOnHorzScroll)
            FOnHorzScroll(this);
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        viewport()->update();
        if (FOnVertScroll)
            FOnVertScroll(this);
    });
}

// Defined here because destroying FOwned needs the complete TZelZelFile, which the header only
// declares.
TZelPreview::~TZelPreview() = default;

std::unique_ptr<TZelZelFile> LoadZelFile(const QString& FileName)
{
    auto File = std::make_unique<TZelZelFile>();
    File->LoadFromFile(FileName);
    File->SetFileName(FileName);
    return File;
}

void TZelPreview::LoadFromFile(const QString& FileName)
{
    AdoptZelFile(LoadZelFile(FileName));
}

void TZelPreview::SaveToFile(const QString& FileName)
{
    if (FZelFile)
        FZelFile->SaveToFile(FileName);
}

void TZelPreview::AdoptZelFile(std::unique_ptr<TZelZelFile> File)
{
    // Adopting the file already shown (borrowed until now) keeps page and zoom.
    if (File && File.get() == FZelFile) {
        FOwned = std::move(File);
        return;
    }
    // The pointer is taken first because File is null after the move. Assigning FOwned frees the
    // file owned before, and nothing uses FZelFile until ShowFile replaces it.
    TZelZelFile* Shown = File.get();
    FOwned = std::move(File);
    ShowFile(Shown);
}

void TZelPreview::ShowZelFile(TZelZelFile& File)
{
    // Showing the file already owned must not free it; it stays owned and starts again at page 1.
    if (FOwned.get() != &File)
        FOwned.reset();
    ShowFile(&File);
}

std::unique_ptr<TZelZelFile> TZelPreview::TakeZelFile()
{
    std::unique_ptr<TZelZelFile> File = std::move(FOwned);
    ShowFile(nullptr);
    return File;
}

void TZelPreview::ShowFile(TZelZelFile* File)
{
    FZelFile = File;
    FPage = 1;
    FFailedPage = 0;
    if (FZelFile) {
        FZelFile->SetHorzScale(FZoom);
        FZelFile->SetVertScale(FZoom);
    }
    // The order matters: SizePage reads the paper size from the settings that LoadPageSettings
    // fetches.
    LoadPageSettings();
    SizePage();
    viewport()->update();
}

int TZelPreview::PageCount() const
{
    return FZelFile ? FZelFile->PageCount() : 0;
}

void TZelPreview::SetPage(int Value)
{
    // This check lets NextPage, PriorPage and LastPage pass their number unchecked: page 0 or one
    // past the end changes nothing.
    if (Value == FPage || !FZelFile || Value < 1 || Value > PageCount())
        return;
    FPage = Value;
    LoadPageSettings();
    SizePage();
}

void TZelPreview::LoadPageSettings()
{
    if (!FZelFile)
        return;
    // A page without a settings record (the first page of a file still recording)
    // shows the page file's current settings.
    FZelPrinterSetup.Assign(FZelFile->DocumentPrinterSetup());
    if (PageCount() >= FPage)
        FZelFile->GetPagePrinterInfo(FZelPrinterSetup, FPage);
    else
        FZelPrinterSetup.Assign(FZelFile->ZelPrinterSetup());
}

void TZelPreview::SizePage()
{
    if (FPrinting || !FZelFile)
        return;
    // The sheet is in inches: 8.5 wide at zoom 50 and 96 pixels per inch gives 8.5 * 0.5 * 96 =
    // 408 pixels. In a viewport 300 wide the horizontal scroll range is then 0 to 108.
    const QSizeF Sheet = ZelPageSheet(FZelPrinterSetup);
    const int PixelsPerInch = Screen().PixelsPerInch();
    // A fitting zoom in a tiny control can be 0 or less; the page then has no size.
    const QSize Size(int(std::max<std::int64_t>(0, Round(Sheet.width() * FZoom / 100 * PixelsPerInch))),
                     int(std::max<std::int64_t>(0, Round(Sheet.height() * FZoom / 100 * PixelsPerInch))));
    FPageSize = Size;
    const QSize View = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, Size.width() - View.width()));
    horizontalScrollBar()->setPageStep(std::max(1, View.width()));
    verticalScrollBar()->setRange(0, std::max(0, Size.height() - View.height()));
    verticalScrollBar()->setPageStep(std::max(1, View.height()));
    viewport()->update();
}

void TZelPreview::SetZoom(int Value)
{
    if (Value == FZoom)
        return;
    FZoom = Value;
    if (FZelFile) {
        FZelFile->SetHorzScale(Value);
        FZelFile->SetVertScale(Value);
    }
    SizePage();
}

void TZelPreview::SetZelZoom(TZelZoom Value)
{
    FZelZoom = Value;
    switch (Value) {
    case zzWidth:
        ZoomWidth();
        break;
    case zzHeight:
        ZoomHeight();
        break;
    case zzPage:
        ZoomPage();
        break;
    default:
        SetZoom(FixedZooms[Value]);
        break;
    }
}

// Computes the percentage at which the paper fills Extent pixels, less 2 so that a little room
// remains. With 800 pixels, 8.5 inches and 96 pixels per inch, 80000 / 816 rounds to 98 and the
// zoom becomes 96.
void TZelPreview::FitZoom(double Extent, double PaperInches)
{
    SetZoom(int(Round(Extent * 100 / (PaperInches * Screen().PixelsPerInch()))) - 2);
}

void TZelPreview::ZoomWidth()
{
    // The outer size is used rather than the viewport's, so a scroll bar that appears or goes does
    // not change the zoom.
    FitZoom(width(), ZelPageSheet(FZelPrinterSetup).width());
}

void TZelPreview::ZoomHeight()
{
    FitZoom(height(), ZelPageSheet(FZelPrinterSetup).height());
}

void TZelPreview::ZoomPage()
{
    const QSizeF Sheet = ZelPageSheet(FZelPrinterSetup);
    // A control relatively taller than the page fits its width, else its height.
    if (double(height()) / width() * 100 > Sheet.height() / Sheet.width() * 100)
        ZoomWidth();
    else
        ZoomHeight();
}

double TZelPreview::LoadPercent() const
{
    return FZelFile ? FZelFile->PercentDone() : 0;
}

QString TZelPreview::Description() const
{
    return FZelFile ? FZelFile->Description() : QString();
}

void TZelPreview::SendPagesToPrinter(int StartPage, int EndPage)
{
    if (FPrinting)
        throw EInvalidOperation(QStringLiteral("Printing in progress."));
    FPrinting = true;
    // Moving the callback out makes it serve this run only; a call refused above leaves it in
    // place. The callback can also set one for the next run without destroying itself while it
    // runs.
    std::function<void()> Status = std::exchange(FPrintStatus, nullptr);
    // Needed on success and on failure alike, as FZelPrinter points to a local object that does
    // not outlive the run.
    const auto Finish = [this] {
        FZelPrinter = nullptr;
        FPrinting = false;
        viewport()->update();
    };
    try {
        if (FZelFile) {
            TZelPrinter Consumer;
            FZelPrinter = &Consumer;
            Consumer.SetIgnorePrinterSettings(FIgnorePrinterSettings);
            FZelFile->SetZelPrinterSetup(FZelPrinterSetup);
            // In a file of 5 pages, 0 and 0 give pages 1 to 5, and 3 and 0 give pages 3 to 5.
            const int First = StartPage > 0 ? StartPage : 1;
            const int Last = EndPage > 0 ? EndPage : PageCount();
            if (Status)
                Consumer.SetOnStatus([&Status](TZelPrinter&) { Status(); });
            FZelFile->SendPages(Consumer, First, Last);
            // A job the print system refused at its end is not printed: say so.
            if (!Consumer.ExceptionText().isEmpty())
                throw EPrinter(Consumer.ExceptionText());
        }
    } catch (...) {
        Finish();
        throw;
    }
    Finish();
}

void TZelPreview::paintEvent(QPaintEvent*)
{
    // Playback may pump events (a record handler, a message box); a paint inside a
    // paint would draw into a half-made picture.
    if (FPainting)
        return;
    FPainting = true;
    QPainter Painter(viewport());
    if (FPrinting || !FZelFile)
        Painter.fillRect(viewport()->rect(), SurroundColor());
    else
        PaintPage(Painter);
    FPainting = false;
}

void TZelPreview::PaintPage(QPainter& Painter)
{
    const QSize View = viewport()->size();
    const int PixelsPerInch = Screen().PixelsPerInch();
    const QPoint Scrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
    // One image of the visible area, white as the paper; the page is played into it
    // with the viewport origin at minus the scroll position.
    TRasterDeviceContext DC(std::max(1, View.width()), std::max(1, View.height()), PixelsPerInch);
    // The scale is kept in the file, which another preview may show at its own zoom, so it is set
    // again before each playback.
    FZelFile->SetHorzScale(FZoom);
    FZelFile->SetVertScale(FZoom);
    ZelSetOrigin(DC, PixelsPerInch, PixelsPerInch, -Scrolled.x(), -Scrolled.y());
    // A fitting zoom in a tiny control can be 0 or less: the page then has no size.
    if (PageCount() >= 1 && FZoom > 0) {
        try {
            FZelFile->PlayPage(DC, FPage);
            FFailedPage = 0;
        } catch (const std::exception& E) {
            // Reported once per page, after the paint: a message box inside a paint
            // event would paint again.
            if (FFailedPage != FPage) {
                FFailedPage = FPage;
                const QString Message = QString::fromUtf8(E.what());
                // The text is copied because E is gone when the timer fires; a preview destroyed
                // before then drops the call.
                QTimer::singleShot(0, this, [Message] { Application().HandleException(Exception(Message)); });
            }
        }
    }
    Painter.drawImage(0, 0, DC.Image());
    // The image is white beyond the paper too, so the area outside it is painted over afterwards.
    // A page of 408 x 528 in a viewport of 500 x 400, not scrolled, leaves a strip 92 wide on the
    // right.
    const QRegion Surround = QRegion(viewport()->rect()) - QRegion(QRect(-Scrolled, FPageSize));
    for (const QRect& Part : Surround)
        Painter.fillRect(Part, SurroundColor());
}

void TZelPreview::resizeEvent(QResizeEvent* Event)
{
    // A fitting zoom depends on the control's size and is computed again. SizePage below still has
    // to run, since SetZoom does nothing when the percentage is unchanged.
    if (FZelZoom == zzWidth || FZelZoom == zzHeight || FZelZoom == zzPage)
        SetZelZoom(FZelZoom);
    QAbstractScrollArea::resizeEvent(Event);
    SizePage();
}

void TZelPreview::keyPressEvent(QKeyEvent* Event)
{
    const bool Ctrl = Event->modifiers() & Qt::ControlModifier;
    const bool AnyShift = Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    QScrollBar* Horz = horizontalScrollBar();
    QScrollBar* Vert = verticalScrollBar();
    // Kept to tell whether the key really moved to another page: Page Down on the last page does
    // not call FOnPageChange.
    const int Page = FPage;
    switch (Event->key()) {
    case Qt::Key_PageUp:
        Ctrl ? FirstPage() : PriorPage();
        break;
    case Qt::Key_PageDown:
        Ctrl ? LastPage() : NextPage();
        break;
    case Qt::Key_Up:
        Vert->triggerAction(Ctrl ? QAbstractSlider::SliderPageStepSub : QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Down:
        Vert->triggerAction(Ctrl ? QAbstractSlider::SliderPageStepAdd : QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_Left:
        Horz->triggerAction(Ctrl ? QAbstractSlider::SliderPageStepSub : QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Right:
        Horz->triggerAction(Ctrl ? QAbstractSlider::SliderPageStepAdd : QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (AnyShift) {
            Event->ignore();
            return;
        }
        // With a scroll maximum of 108 End goes to 108; with 3000 it stops at 2000.
        Horz->setValue(Event->key() == Qt::Key_Home ? 0 : std::min(EndScrollPosition, Horz->maximum()));
        break;
    default:
        QAbstractScrollArea::keyPressEvent(Event);
        return;
    }
    Event->accept();
    if (FPage != Page && FOnPageChange)
        FOnPageChange(this);
}

void TZelPreview::wheelEvent(QWheelEvent* Event)
{
    if (!(Event->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(Event);
        return;
    }
    Event->accept();
    const int Delta = Event->angleDelta().y();
    if (Delta == 0)
        return;
    // The next fixed zoom above or below the current one.
    std::optional<TZelZoom> Next;
    // The list runs from large to small, so zooming in keeps the last larger entry and zooming out
    // the first smaller one: from 100 the results are 150 and 75, from a fitted 87 they are 100
    // and 75. At 200, zooming in finds nothing and the handler returns.
    for (int Mode = 0; Mode < int(FixedZooms.size()); ++Mode) {
        const int Percent = FixedZooms[Mode];
        if (Delta > 0 && Percent > FZoom)
            Next = TZelZoom(Mode);
        if (Delta < 0 && Percent < FZoom && !Next)
            Next = TZelZoom(Mode);
    }
    if (!Next)
        return;
    // Choosing a fixed mode also ends a fitting one, so a later resize keeps this percentage.
    SetZelZoom(*Next);
    if (FOnZoomChange)
        FOnZoomChange(this);
}

void TZelPreview::mousePressEvent(QMouseEvent* Event)
{
    QAbstractScrollArea::mousePressEvent(Event);
    if (FOnClick)
        FOnClick(this);
}

} // namespace kiv
