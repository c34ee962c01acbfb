#include "controls/ControlsRegistration.h"

#include "controls/KivCtrl.h"
#include "controls/KivImageLabel.h"
#include "platform/classes/ClassRegistry.h"

namespace kiv {

void RegisterControlComponents()
{
    RegisterClasses<TKivLabel, TKivTVLabel, TKivTextLabel, TKivvarlabel, TKivTotalvarLabel, TKivCheckLabel>();
    RegisterClass<TKivImageLabel>();
}

} // namespace kiv
