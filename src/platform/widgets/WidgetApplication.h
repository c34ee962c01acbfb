#pragma once

// The widget side of the application object: what a program that shows windows
// needs before it shows one.

namespace kiv {

/// True when windows can be shown: a widget application runs on a platform with a
/// screen (not the offscreen or minimal one).
bool CanShowWindows();

/// Raises a clear error naming `What` when no window can be shown.
void RequireWindows(const char* What);

/// Answers the application's message boxes and reports its uncaught errors with
/// message boxes on the screen. Call it once a QApplication exists.
void InstallWidgetHandlers();

} // namespace kiv
