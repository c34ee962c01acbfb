/*
 * Puts the report, page, band, group, guide and button classes into the class registry with one
 * call; their shared base TKivAttachedBand is not among them.
 */
#include "kiv/engine/EngineRegistration.h"

#include "kiv/engine/KivRep.h"
#include "kiv/engine/KivReportButton.h"
#include "kiv/platform/classes/ClassRegistry.h"

namespace kiv {

void RegisterEngineComponents()
{
    RegisterClasses<TKivReport, TKivPage, TKivGrouppage, TKivBand, TKivSubBand, TKivOverlayBand,
                    TKivSubDataBand, TKivDataHeadBand, TKivDataFootBand, TKivGroup, TKivDSGuide, TKivDataSourceGuide,
                    TKivReportButton>();
}

} // namespace kiv
