#pragma once

// Puts the viewer and the report's dialogs behind the engine's window seams: a
// program that shows windows calls InstallReportWindows once its QApplication exists.

namespace kiv {

/// Installs the factories of the viewer window (which frees itself when closed),
/// the destination prompt and the status window of a run.
void InstallReportWindows();

/// Returns once no viewer window is shown any more.
void WaitForViewers();

} // namespace kiv
