#pragma once

#include "kiv/platform/db/DataLink.h"

namespace kiv {

class TKivDSGuide;

/// The data link of a data-source guide: it knows the guide it belongs to.
class TZelDataLink : public TDataLink {
public:
    explicit TZelDataLink(TKivDSGuide* Guide) : FDSG(Guide) {}

    /// The guide the link belongs to.
    TKivDSGuide* DSG() const { return FDSG; }

private:
    TKivDSGuide* FDSG;
};

} // namespace kiv
