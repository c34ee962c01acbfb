#include "library/KivLibrary.h"

#include "controls/ControlsRegistration.h"
#include "engine/EngineRegistration.h"
#include "export/ZelStandardFilters.h"
#include "platform/classes/ClassRegistry.h"
#include "platform/classes/Control.h"
#include "platform/db/DbRegistration.h"
#include "platform/forms/Form.h"
#include "values/ValueRegistration.h"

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
