#pragma once
// Tests of a memory bound run in a process of their own (a death test) whose address space is
// capped a little above what it holds, so that a regression fails the test instead of taking
// the machine's memory.

#include <sys/resource.h>

#include <cstdint>
#include <fstream>

namespace kelotest {

// Caps the address space at what the process maps now plus `extra` bytes.
inline void capAddressSpaceAboveCurrent(std::uint64_t extra) {
    std::ifstream statm("/proc/self/statm");
    unsigned long pages = 0;
    statm >> pages;
    const rlim_t cap = static_cast<rlim_t>(pages) * 4096 + static_cast<rlim_t>(extra);
    const rlimit limit{cap, cap};
    setrlimit(RLIMIT_AS, &limit);
}

}  // namespace kelotest
