/*
 * Makes the data source, SQLite and in-memory dataset classes known to the class registry through
 * a single call.
 */
#include "platform/db/DbRegistration.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/db/DataSource.h"
#include "platform/db/MemDataSet.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/SqliteQuery.h"

namespace kiv {

void RegisterDbComponents()
{
    RegisterClasses<TDataSource, TSqliteConnection, TSqliteQuery, TMemDataSet>();
}

} // namespace kiv
