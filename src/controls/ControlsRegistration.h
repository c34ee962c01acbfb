#pragma once

namespace kiv {

/// Registers the label classes (TKivLabel, TKivTVLabel, TKivTextLabel, TKivvarlabel,
/// TKivTotalvarLabel, TKivCheckLabel) for form files. Idempotent; a program calls it
/// before loading forms.
void RegisterControlComponents();

} // namespace kiv
