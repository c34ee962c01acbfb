/*
 * Hands the label classes to the class registry in one variadic template call.
 */
#include "controls/ControlsRegistration.h"

#include "controls/KivCtrl.h"
#include "platform/classes/ClassRegistry.h"

namespace kiv {

void RegisterControlComponents()
{
    RegisterClasses<TKivLabel, TKivTVLabel, TKivTextLabel, TKivvarlabel, TKivTotalvarLabel, TKivCheckLabel>();
}

} // namespace kiv
