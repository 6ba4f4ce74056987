#pragma once
// Booking's own remembered choices, kept per user in the standard user defaults. For now the
// person count of the last to-work or from-work booking, which the commute forms start with:
// an integer under "OnOffWorkPersonCount_<cid>", 0 when none was stored. Without a logged-in
// user nothing is read (0) or written.

#include <cstdint>
#include <memory>

#include "platform/foundation/base/NSObject.h"

class NSUserDefaults;

inline constexpr const char* kOnOffWorkPersonCountKeyFormat = "OnOffWorkPersonCount_%@";

class KLUserDefaults : public NSObject {
public:
    static std::shared_ptr<KLUserDefaults> sharedUserDefaults();

    // The standard user defaults (asked each time: a test or a new sandbox may replace them).
    std::shared_ptr<NSUserDefaults> userDefaults() const;

    std::int64_t lastOnOffWorkPersonCount() const;
    void setLastOnOffWorkPersonCount(std::int64_t count);
};
