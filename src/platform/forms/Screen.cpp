/*
 * Gives the primary screen's logical resolution, asking Qt anew at each call, and falls back to a
 * fixed value when there is no GUI application or no screen.
 */
#include "kiv/platform/forms/Screen.h"

#include "kiv/platform/rtl/Rounding.h"

#include <QGuiApplication>
#include <QScreen>

namespace kiv {

int TScreen::PixelsPerInch() const
{
    constexpr int NoDisplayPixelsPerInch = 96;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return NoDisplayPixelsPerInch;
    const QScreen* Primary = QGuiApplication::primaryScreen();
    if (!Primary)
        return NoDisplayPixelsPerInch;
    return static_cast<int>(Round(Primary->logicalDotsPerInch()));
}

TScreen& Screen()
{
    static TScreen Instance;
    return Instance;
}

} // namespace kiv
