#pragma once
// The process's resident memory as the kernel counts it, for benchmarks that report a peak.

#include <fstream>
#include <string>

namespace kelo::bench {

// kB from /proc/self/status ("VmRSS", "VmHWM": the peak since the last reset).
inline double statusKilobytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1));
    }
    return 0;
}

inline void resetPeakResidentSet() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace kelo::bench
