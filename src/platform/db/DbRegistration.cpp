#include "platform/db/DbRegistration.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/db/CsvDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/JsonDataSet.h"
#include "platform/db/MemDataSet.h"
#include "platform/db/SqlConnection.h"
#include "platform/db/SqlQuery.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/SqliteQuery.h"

namespace kiv {

void RegisterDbComponents()
{
    RegisterClasses<TDataSource, TSqliteConnection, TSqliteQuery, TSqlConnection, TSqlQuery, TMemDataSet, TCsvDataSet, TJsonDataSet>();
}

} // namespace kiv
