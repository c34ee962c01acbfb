#pragma once

namespace kiv {

/// Creates and registers the filters of the library (PDF, CSV, XLSX, SVG, HTML) once; later calls do
/// nothing. They live until the program ends.
void ZelRegisterStandardFilters();

} // namespace kiv
