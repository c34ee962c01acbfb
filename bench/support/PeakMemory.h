#pragma once

// Peak resident memory of the benchmark process, for benchmarks that report it.

#include <fstream>
#include <string>

namespace kiv::bench {

/// Peak and current resident memory of the process in kilobytes (VmHWM, VmRSS).
inline long StatusKb(const char* Key)
{
    std::ifstream Status("/proc/self/status");
    std::string Line;
    const std::string Prefix = std::string(Key) + ":";
    while (std::getline(Status, Line))
        if (Line.rfind(Prefix, 0) == 0)
            return std::stol(Line.substr(Prefix.size()));
    return 0;
}

/// Starts a new peak-memory measurement (the kernel resets VmHWM to the current RSS).
inline void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace kiv::bench
