#pragma once

namespace kiv {

/// Registers the data-access components (TDataSource, TSqliteConnection, TSqliteQuery,
/// TMemDataSet) for form files. Idempotent; a program calls it before loading forms.
void RegisterDbComponents();

} // namespace kiv
