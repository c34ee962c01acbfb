#include "kiv/library/KivLibrary.h"

#include "kiv/controls/ControlsRegistration.h"
#include "kiv/engine/EngineRegistration.h"
#include "kiv/export/ZelStandardFilters.h"
#include "kiv/platform/classes/ClassRegistry.h"
#include "kiv/platform/classes/Control.h"
#include "kiv/platform/db/DbRegistration.h"
#include "kiv/platform/forms/Form.h"
#include "kiv/values/ValueRegistration.h"

namespace kiv {

void KivInitialize()
{
    static const bool Initialized = [] {
        // Registered here rather than by static initialisers in each unit: a static
        // library drops the object files nobody references, and their initialisers
        // with them.
        RegisterClasses<TForm, TCustomPanel, TScrollBox>();
        RegisterDbComponents();
        RegisterValueComponents();
        RegisterEngineComponents();
        RegisterControlComponents();
        // The export formats every program offers: kiv, and the viewer's save dialog.
        ZelRegisterStandardFilters();
        return true;
    }();
    (void)Initialized;
}

} // namespace kiv
