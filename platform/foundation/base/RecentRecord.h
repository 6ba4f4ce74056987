#pragma once
// A record that stand-ins keep of what the app did, for tests and scripts to read: the newest
// entries only, oldest first, so a long run does not grow it without end.

#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace platform {

// What such records keep unless they say otherwise: readers look at the newest few, and a
// small bound is reached early in a long run, so the record stops growing soon after start.
inline constexpr std::size_t kRecentRecordKept = 32;

// Appends `entry`, then drops the oldest entries beyond `kept`; answers how many it dropped
// (a record whose entries are named by their place counts them to keep the names stable).
template <class T>
std::size_t appendToRecentRecord(std::vector<T>& record, T entry, std::size_t kept = kRecentRecordKept) {
    record.push_back(std::move(entry));
    if (record.size() <= kept) return 0;
    const std::size_t dropped = record.size() - kept;
    record.erase(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(dropped));
    return dropped;
}

}  // namespace platform
