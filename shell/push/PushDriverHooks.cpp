// Driver hooks of the push road, for headless scripts:
//   "app.top CLASS [KEY=VALUE...]"  the app's top screen is of the class and its properties
//                                   read as given (scripts wait for it);
//   "app.counters WORK HOME"        the driver's on-work and off-work push counts.

#include <string>
#include <vector>

#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "shell/push/KLDriverPushInfo.h"
#include "shell/push/PushPayload.h"

namespace {

platform::DriverCommandResult pushHooksTopScreen(const std::vector<std::string>& args) {
    if (args.empty()) return platform::DriverCommandResult::failed("app.top expects a class name");
    auto navigation = KLPushPayload::rootNavigation();
    auto top = navigation ? navigation->topViewController() : nullptr;
    const std::string shown = top ? top->className() : "nothing";
    // A mismatch is notYet rather than failed, because the awaited screen may still be on its way;
    // failed is kept for malformed arguments, which waiting cannot cure.
    if (shown != args[0]) return platform::DriverCommandResult::notYet("app.top: the top screen is " + shown);
    std::string seen = shown;
    for (std::size_t i = 1; i < args.size(); ++i) {
        // Only the first "=" splits, so the value may hold more of them: "a=b=c" reads key "a" and
        // value "b=c".
        const auto equals = args[i].find('=');
        if (equals == std::string::npos) return platform::DriverCommandResult::failed("app.top: " + args[i] + " is no KEY=VALUE");
        const std::string key = args[i].substr(0, equals);
        // A property without text reads as "", so "KEY=" matches it.
        const std::string value = top->valueForKey(key).stringValue().value_or("");
        if (value != args[i].substr(equals + 1))
            return platform::DriverCommandResult::notYet("app.top: " + key + " is \"" + value + "\"");
        seen += " " + key + "=" + value;
    }
    return platform::DriverCommandResult::done(seen);
}

platform::DriverCommandResult pushHooksCounters(const std::vector<std::string>& args) {
    auto counters = KLDriverPushInfo::sharedInfo();
    const std::string seen = std::to_string(counters->workCount()) + " " + std::to_string(counters->homeCount());
    // The arguments are joined into the same form as the counts, so 3 and 0 become "3 0" and the
    // comparison is of text. With no arguments it stays empty and the current counts are simply
    // reported.
    std::string expected;
    for (const auto& arg : args) expected += (expected.empty() ? "" : " ") + arg;
    if (!expected.empty() && expected != seen) return platform::DriverCommandResult::notYet("app.counters: " + seen);
    return platform::DriverCommandResult::done(seen);
}

// The constant exists for the side effect of its initialiser. The commands themselves are
// registered later, when the boot hook runs.
[[maybe_unused]] const bool kPushDriverHooksRegistered = platform::registerBootHook("PushDriverHooks", 0, [] {
    platform::registerDriverCommand("app.top", "app.top CLASS [KEY=VALUE...]", pushHooksTopScreen);
    platform::registerDriverCommand("app.counters", "app.counters [WORK HOME]", pushHooksCounters);
});

}  // namespace
