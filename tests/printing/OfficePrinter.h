#pragma once

// A queue with the kind of answers a real office printer gives: driver paper names
// that differ from the standard ones, a driver-specific paper number, named bins.
#include "kiv/platform/printer/FakePrinterBackend.h"

namespace kiv {

inline TFakeQueue OfficeQueue(const QString& Name = QStringLiteral("office"))
{
    TFakeQueue Q;
    Q.Name = Name;
    Q.Capabilities.Papers = {
        {QStringLiteral("Letter 8 1/2 x 11 in"), DMPAPER_LETTER, 2159, 2794},
        {QStringLiteral("A4"), DMPAPER_A4, 2100, 2970},
        {QStringLiteral("A5"), DMPAPER_A5, 1480, 2100},
        {QStringLiteral("Letter Small 8 1/2 x 11 in"), 400, 2159, 2794},
        {QStringLiteral("Custom"), DMPAPER_USER, 0, 0},
    };
    Q.Capabilities.Bins = {{QStringLiteral("Tray 1"), DMBIN_UPPER},
                           {QStringLiteral("Manual Feed Slot"), 261},
                           {QStringLiteral("Tray 2"), DMBIN_LOWER}};
    Q.Capabilities.Resolutions = {{300, 300}, {600, 600}};
    Q.Capabilities.Duplex = true;
    Q.Capabilities.Copies = 99;
    TDeviceMode& D = Q.Defaults;
    D.Set(DM_ORIENTATION, DMORIENT_PORTRAIT);
    D.Set(DM_PAPERSIZE, DMPAPER_A4);
    D.SetFormName(QStringLiteral("A4"));
    D.Set(DM_SCALE, 100);
    D.Set(DM_COPIES, 1);
    D.Set(DM_DEFAULTSOURCE, DMBIN_UPPER);
    D.Set(DM_PRINTQUALITY, 300);
    D.Set(DM_COLOR, DMCOLOR_COLOR);
    D.Set(DM_DUPLEX, DMDUP_SIMPLEX);
    D.Set(DM_YRESOLUTION, 300);
    D.Set(DM_TTOPTION, DMTT_DOWNLOAD);
    D.Set(DM_COLLATE, DMCOLLATE_TRUE);
    Q.Margins = QMargins(42, 42, 42, 42);
    return Q;
}

} // namespace kiv
