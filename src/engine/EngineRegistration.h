#pragma once

namespace kiv {

/// Registers the report components (TKivReport, TKivGrouppage, TKivPage, the band
/// classes and TKivGroup) for form files. Idempotent; a program calls it before
/// loading forms.
void RegisterEngineComponents();

} // namespace kiv
