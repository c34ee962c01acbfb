#pragma once

namespace kiv {

/// Registers the data-access components (TDataSource, TSqliteConnection, TSqliteQuery,
/// TSqlConnection, TSqlQuery, TMemDataSet, TCsvDataSet, TJsonDataSet) for form files. Idempotent; a program calls it before loading forms.
void RegisterDbComponents();

} // namespace kiv
