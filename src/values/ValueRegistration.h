#pragma once

namespace kiv {

/// Registers the report variables and update levels (TKivLevel, TKivDBVar,
/// TKivExprVar, TKivDateTimeVar, TKivPageVar, TKivTotalvar) for form files.
/// Idempotent; a program calls it before loading forms.
void RegisterValueComponents();

} // namespace kiv
