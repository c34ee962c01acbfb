#include "library/KivLibrary.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/classes/Control.h"
#include "platform/db/DataSource.h"
#include "platform/db/MemDataSet.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/SqliteQuery.h"
#include "platform/forms/Form.h"

namespace kiv {

void KivInitialize()
{
    static const bool Initialized = [] {
        // Registered here rather than by static initialisers in each unit: a static
        // library drops the object files nobody references, and their initialisers
        // with them.
        RegisterClasses<TForm, TCustomPanel, TScrollBox>();
        RegisterClasses<TDataSource, TMemDataSet, TSqliteConnection, TSqliteQuery>();
        return true;
    }();
    (void)Initialized;
}

} // namespace kiv
