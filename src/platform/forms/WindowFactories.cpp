/*
 * Keeps one replaceable std::function for each kind of window and one for the receiver of finished
 * files. The Set functions swap a value in and hand back the old one, so a caller can restore it
 * later; the Create functions call the installed factory or answer nullptr. Callers must therefore
 * check for nullptr, which a factory may return as well.
 */
#include "kiv/platform/forms/WindowFactories.h"

#include <utility>

namespace kiv {

namespace {

/// The one installed value of a seam (a factory or the receiver); empty at start.
template <class T>
T& Installed()
{
    // The slot is chosen by type alone: two seams whose aliases named the same std::function type
    // would share one value, so each needs its own signature.
    static T Value;
    return Value;
}

} // namespace

TPreviewWindow::~TPreviewWindow() = default;

void TPreviewWindow::SetOnAbort(std::function<void()>) {}

TPreviewWindowFactory SetPreviewWindowFactory(TPreviewWindowFactory Value)
{
    return std::exchange(Installed<TPreviewWindowFactory>(), std::move(Value));
}

TPreviewWindow* CreatePreviewWindow()
{
    return Installed<TPreviewWindowFactory>() ? Installed<TPreviewWindowFactory>()() : nullptr;
}

TPreviewReceiver SetPreviewReceiver(TPreviewReceiver Value)
{
    return std::exchange(Installed<TPreviewReceiver>(), std::move(Value));
}

// The reference is to the slot itself, so a later SetPreviewReceiver changes what it shows.
const TPreviewReceiver& PreviewReceiver()
{
    return Installed<TPreviewReceiver>();
}

TReportStatusWindow::~TReportStatusWindow() = default;

TReportStatusWindowFactory SetReportStatusWindowFactory(TReportStatusWindowFactory Value)
{
    return std::exchange(Installed<TReportStatusWindowFactory>(), std::move(Value));
}

std::unique_ptr<TReportStatusWindow> CreateReportStatusWindow(TKivReport& Report)
{
    return Installed<TReportStatusWindowFactory>() ? Installed<TReportStatusWindowFactory>()(Report) : nullptr;
}

TReportDestinationDialog::~TReportDestinationDialog() = default;

TReportDestinationDialogFactory SetReportDestinationDialogFactory(TReportDestinationDialogFactory Value)
{
    return std::exchange(Installed<TReportDestinationDialogFactory>(), std::move(Value));
}

std::unique_ptr<TReportDestinationDialog> CreateReportDestinationDialog()
{
    return Installed<TReportDestinationDialogFactory>() ? Installed<TReportDestinationDialogFactory>()() : nullptr;
}

} // namespace kiv
