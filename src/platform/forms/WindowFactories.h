#pragma once

// The seams through which the report system reaches windows without including a
// widget header: the preview library installs the factories, a program without one
// runs headless. The factories name the report types they carry but include nothing
// of them.

#include <cstdint>
#include <functional>
#include <memory>

namespace kiv {

class TKivPage;
class TKivPageSetup;
class TKivReport;
class TZelZelFile;
enum TKivStatus : std::uint8_t;

/// A preview window that shows a page file while it is recorded and afterwards. The
/// window is owned by the application and lives at least until FinishGenerating.
class TPreviewWindow {
public:
    virtual ~TPreviewWindow();

    /// Shows File, which is still being recorded and stays owned by the caller; the
    /// window shows its finished pages as they come.
    virtual void StartGenerating(TZelZelFile& File) = 0;
    /// The page file is complete: the window owns it from now on. A null file: the
    /// run was discarded and the window closes.
    virtual void FinishGenerating(std::unique_ptr<TZelZelFile> File) = 0;
    /// `Handler` is to be called when the user closes the window while the file is
    /// still being recorded, so that generation stops; an empty handler: nobody to
    /// tell. The default window cannot be closed early and ignores it.
    virtual void SetOnAbort(std::function<void()> Handler);
};

/// Makes a preview window, or answers nullptr when none can be shown.
using TPreviewWindowFactory = std::function<TPreviewWindow*()>;
/// Receives a finished preview page file when no preview window is shown.
using TPreviewReceiver = std::function<void(std::unique_ptr<TZelZelFile> File)>;

/// Installs the factory of preview windows (an empty one: none) and returns the
/// previous one.
TPreviewWindowFactory SetPreviewWindowFactory(TPreviewWindowFactory Factory);
/// A new preview window from the installed factory; nullptr without one (headless).
TPreviewWindow* CreatePreviewWindow();

/// Installs what receives finished preview page files in a headless program and
/// returns the previous receiver.
TPreviewReceiver SetPreviewReceiver(TPreviewReceiver Receiver);
/// The installed receiver; empty when none is installed.
const TPreviewReceiver& PreviewReceiver();

/// The status window of a report run: shows what the run does and lets the user stop
/// it (through the report's SetCancelPrintJob and AbortReport). The report owns the
/// window for one pass.
class TReportStatusWindow {
public:
    virtual ~TReportStatusWindow();

    /// A status change of the page being run; after ssEnd no more changes come.
    virtual void UpdateStatus(TKivPage& Page, TKivStatus Stat) = 0;
};

/// Makes the status window of a run of `Report`, or answers nullptr when none can be
/// shown.
using TReportStatusWindowFactory = std::function<std::unique_ptr<TReportStatusWindow>(TKivReport& Report)>;

/// Installs the factory of status windows (an empty one: none) and returns the
/// previous one.
TReportStatusWindowFactory SetReportStatusWindowFactory(TReportStatusWindowFactory Factory);
/// A new status window from the installed factory; nullptr without one (headless).
std::unique_ptr<TReportStatusWindow> CreateReportStatusWindow(TKivReport& Report);

/// The dialog that asks where a report goes before it runs.
class TReportDestinationDialog {
public:
    virtual ~TReportDestinationDialog();

    /// Shows the dialog modally on `Setup`, which it edits (destination, page range,
    /// copies); true when the user chose to print.
    virtual bool Execute(TKivPageSetup& Setup) = 0;
};

using TReportDestinationDialogFactory = std::function<std::unique_ptr<TReportDestinationDialog>()>;

/// Installs the factory of destination dialogs (an empty one: none) and returns the
/// previous one.
TReportDestinationDialogFactory SetReportDestinationDialogFactory(TReportDestinationDialogFactory Factory);
/// A new destination dialog from the installed factory; nullptr without one
/// (headless: the report runs to the page setup's destination).
std::unique_ptr<TReportDestinationDialog> CreateReportDestinationDialog();

} // namespace kiv
