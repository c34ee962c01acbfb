#include "engine/EngineRegistration.h"

#include "engine/KivRep.h"
#include "engine/KivReportButton.h"
#include "platform/classes/ClassRegistry.h"

namespace kiv {

void RegisterEngineComponents()
{
    RegisterClasses<TKivReport, TKivPage, TKivGrouppage, TKivBand, TKivSubBand, TKivOverlayBand,
                    TKivSubDataBand, TKivDataHeadBand, TKivDataFootBand, TKivGroup, TKivDSGuide, TKivDataSourceGuide,
                    TKivReportButton>();
}

} // namespace kiv
