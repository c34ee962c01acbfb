#pragma once

// The seams through which the report system reaches windows without including a
// widget header: the preview library installs the factories, a program without one
// runs headless. The factories name the report types they carry but include nothing
// of them.

#include <functional>
#include <memory>

namespace kiv {

class TZelZelFile;

/// A preview window that shows a page file while it is recorded and afterwards. The
/// window is owned by the application and lives at least until FinishGenerating.
class TPreviewWindow {
public:
    virtual ~TPreviewWindow();

    /// Shows File, which is still being recorded and stays owned by the caller; the
    /// window shows its finished pages as they come.
    virtual void StartGenerating(TZelZelFile& File) = 0;
    /// The page file is complete: the window owns it from now on.
    virtual void FinishGenerating(std::unique_ptr<TZelZelFile> File) = 0;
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

} // namespace kiv
