#pragma once

// Windows of kiv: the viewer of kiv view and of a run to the screen. Two programs
// implement this header. kiv-windows shows the windows itself, with Qt Widgets. kiv
// links no widget code, so that every command that shows nothing starts without
// loading the widget library; where a window is needed, it hands the whole command
// over to kiv-windows (installed beside it, or in the library's libexec folder).

#include <QGuiApplication>

#include <memory>

namespace kiv::cli {

/// The application object for the command in argv: a widget application where the
/// command may show windows and this program shows them, else a GUI application (fonts
/// and painting need one).
std::unique_ptr<QGuiApplication> MakeApplication(int& argc, char** argv);

/// Whether a run may go to the screen. kiv answers true, leaving the check to
/// kiv-windows, which reports a missing display as it would for its own command.
bool CanShowReportWindows();

/// Before a run to the screen: installs the viewer and the widget message boxes. kiv
/// instead runs the command in kiv-windows and does not return (raises Exception when
/// kiv-windows cannot be started).
void PrepareScreenRun();

/// After a run to the screen: waits until the user has closed the viewers; a signal
/// closes them.
void WaitForReportWindows();

} // namespace kiv::cli
