/*
 * Makes the label classes known to the class registry, in one function, so that a form file naming
 * one of them can be turned into objects when it loads.
 */
#include "kiv/controls/ControlsRegistration.h"

#include "kiv/controls/KivCtrl.h"
#include "kiv/controls/KivCtrlGraphic.h"
#include "kiv/controls/KivImageLabel.h"
#include "kiv/controls/ZelRtfC.h"
#include "kiv/platform/classes/ClassRegistry.h"

namespace kiv {

void RegisterControlComponents()
{
    RegisterClasses<TKivLabel, TKivTVLabel, TKivTextLabel, TKivvarlabel, TKivTotalvarLabel, TKivCheckLabel>();
    RegisterClasses<TKivLine, TKivShape, TKivBarCodeLabel, TKivVerticalDivider, TKivCustomLabel>();
    RegisterClass<TKivImageLabel>();
    RegisterClasses<TKivRichTextLabel>();
}

} // namespace kiv
