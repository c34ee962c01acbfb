#include "controls/ControlsRegistration.h"

#include "controls/KivCtrl.h"
#include "controls/KivCtrlGraphic.h"
#include "controls/KivImageLabel.h"
#include "controls/ZelRtfC.h"
#include "platform/classes/ClassRegistry.h"

namespace kiv {

void RegisterControlComponents()
{
    RegisterClasses<TKivLabel, TKivTVLabel, TKivTextLabel, TKivvarlabel, TKivTotalvarLabel, TKivCheckLabel>();
    RegisterClasses<TKivLine, TKivShape, TKivBarCodeLabel, TKivVerticalDivider, TKivCustomLabel>();
    RegisterClass<TKivImageLabel>();
    RegisterClasses<TKivRichTextLabel>();
}

} // namespace kiv
