#pragma once

namespace kiv {

/// Starts the library: registers every component class that form files may name and
/// sets the process-wide defaults of each subsystem. Call it once before loading a
/// form file; calling it again does nothing.
///
///     QGuiApplication App(argc, argv);
///     kiv::KivInitialize();
///     kiv::TForm Form;
///     Form.LoadFromFile("report.kfm");
void KivInitialize();

} // namespace kiv
