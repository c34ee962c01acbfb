/*
 * Hands the concrete data-access classes to the class registry in a single call; a class has to
 * stand in this list for the call to make it known there.
 */
#include "kiv/platform/db/DbRegistration.h"

#include "kiv/platform/classes/ClassRegistry.h"
#include "kiv/platform/db/CsvDataSet.h"
#include "kiv/platform/db/DataSource.h"
#include "kiv/platform/db/JsonDataSet.h"
#include "kiv/platform/db/MemDataSet.h"
#include "kiv/platform/db/SqlConnection.h"
#include "kiv/platform/db/SqlQuery.h"
#include "kiv/platform/db/SqliteConnection.h"
#include "kiv/platform/db/SqliteQuery.h"

namespace kiv {

void RegisterDbComponents()
{
    RegisterClasses<TDataSource, TSqliteConnection, TSqliteQuery, TSqlConnection, TSqlQuery, TMemDataSet, TCsvDataSet, TJsonDataSet>();
}

} // namespace kiv
