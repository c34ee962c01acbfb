#pragma once

namespace kiv {

/// Length conversion factors of the report system.
inline constexpr double KivMillimetresPerInch = 25.4;
inline constexpr double KivCentimetresPerInch = 2.54;
inline constexpr double KivMillimetresPerCentimetre = 10.0;

} // namespace kiv
