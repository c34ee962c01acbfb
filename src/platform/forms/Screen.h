#pragma once

namespace kiv {

/// The screen as the report system sees it: its logical resolution.
class TScreen {
public:
    /// Logical pixels per inch of the primary screen, rounded; 96 without a display.
    int PixelsPerInch() const;
};

/// The process-wide screen object.
TScreen& Screen();

} // namespace kiv
