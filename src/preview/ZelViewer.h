#pragma once

#include "kiv/platform/forms/WindowFactories.h"
#include "kiv/preview/ZelPreview.h"

#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QSplitter;
class QTimer;
class QToolButton;

namespace kiv {

class TZelMeter;
class TZelViewer;

/// What the viewer is busy with: a report still generating its page file, a print run.
enum TZelViewerModeFlag : std::uint8_t { vmGenerating = 1, vmPrinting = 2 };
using TZelViewerMode = std::uint8_t;

/// Called with every new viewer at the end of its creation, so that an application
/// can adjust it.
using TZelViewEvent = std::function<void(TZelViewer* Viewer)>;

/// The initial folder of the viewer's open and save dialogs.
extern QString ZelViewerDir;
extern TZelViewEvent ZelViewEvent;

/// The preview window: menu, tool bar and two previews side by side (the right one
/// shown in the two-page view). It shows a page file opened from disk, or one that a
/// report is still generating (StartGenerating), whose pages appear as they are
/// complete; the stop button and closing the window abort that report.
class TZelViewer : public QMainWindow, public TPreviewWindow {
public:
    explicit TZelViewer(QWidget* Parent = nullptr);
    ~TZelViewer() override;

    // The window of a generating report.
    void StartGenerating(TZelZelFile& File) override;
    void FinishGenerating(std::unique_ptr<TZelZelFile> File) override;
    void SetOnAbort(std::function<void()> Handler) override { FOnAbort = std::move(Handler); }

    bool Generating() const { return FGenerating; }
    void SetGenerating(bool Value);
    TZelViewerMode ViewerMode() const { return FViewerMode; }

    TZelPreview* LeftPreview() const { return FLeftPreview; }
    TZelPreview* RightPreview() const { return FRightPreview; }
    /// The preview that navigation, zoom, save and print act on.
    TZelPreview* CurrentPreview() const { return FCurrentPreview; }
    void SelectPreview(TZelPreview* Preview);

    /// Shows the progress, the page indicator and the caption of the current page.
    void UpdatePage();
    /// Selects Zoom in the zoom box and applies it.
    void SetZoom(TZelZoom Zoom);
    /// Goes to page Number: at or past the last page to the last, below 1 to the first.
    void GotoPage(int Number);
    /// Loads FileName into the current preview; errors propagate.
    void OpenFile(const QString& FileName);
    /// Saves the current page file as FileName with the extension ".zel"; errors
    /// propagate.
    void SaveFile(const QString& FileName);
    /// Empties the current preview.
    void CloseFile();
    /// Turns the two-page view on or off.
    void SetTwoPages(bool Value);
    bool TwoPages() const;
    void SetSynchronized(bool Value);
    /// Stops the generating report (as the stop button does).
    void Abort();

    QLabel* PageNum() const { return FPageNum; }
    QComboBox* ZoomValues() const { return FZoomValues; }
    QToolButton* StopButton() const { return FStop; }
    TZelMeter* LoadMeter() const { return FLoadMeter; }
    QSplitter* Splitter() const { return FSplitter; }

protected:
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void CreateToolBar();
    void CreateMenus();
    void UpdateControls();
    /// A page move of the current preview followed by UpdatePage: a slot of its own
    /// for each move, so that buttons and menu items connect to a member function.
    template <void (TZelPreview::*Move)()>
    void Navigate()
    {
        (FCurrentPreview->*Move)();
        UpdatePage();
    }
    void ZoomValuesChange();
    void AskGotoPage();
    void AskOpen();
    void AskSave();
    /// Edits the printer object's settings, starting from the current preview's
    /// printer setup, which takes over what the printer accepted.
    void PrinterSetup();
    /// Asks for the pages and settings, then prints.
    void Print();
    void PrintPages(int StartPage, int EndPage, bool IgnorePrinterSettings);
    void ShowKeyboardHelp();
    /// Lets the current preview drop its page file without freeing one that the other
    /// preview shows too (which then owns it).
    void ReleaseCurrentFile();
    TZelPreview* OtherPreview() const;
    void FollowScroll(TZelPreview* Source);
    /// Runs Action and reports what it raises through the application.
    void Reporting(const std::function<void()>& Action);

    TZelPreview* FLeftPreview;
    TZelPreview* FRightPreview;
    TZelPreview* FCurrentPreview = nullptr;
    QSplitter* FSplitter;
    QWidget* FToolBar = nullptr;
    QComboBox* FZoomValues = nullptr;
    QLabel* FPageNum = nullptr;
    TZelMeter* FLoadMeter = nullptr;
    QToolButton* FSave = nullptr;
    QToolButton* FStop = nullptr;
    QMenu* FFileMenu = nullptr;
    QAction* FSynchronized = nullptr;
    QAction* FViewToolbar = nullptr;
    QAction* FTwoPages = nullptr;
    QTimer* FFollow;
    std::function<void()> FOnAbort;
    TZelViewerMode FViewerMode = 0;
    bool FGenerating = false;
    bool FShowFirst = true;
    bool FSyncing = false;
    // Closed while its report generated: the window goes once the run lets go of it.
    bool FClosedEarly = false;
};

/// Shows a saved page file in a maximized viewer and returns when it is closed.
void ZelFileView(const QString& FileName);

} // namespace kiv
