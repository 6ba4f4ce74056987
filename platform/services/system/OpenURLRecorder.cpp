/*
 * Passes opening, listing and clearing of URLs straight through to the system's record, holding no
 * state of its own. At boot it registers a driver command that reads the same list, so a test
 * script sees what the app opened.
 */
#include "platform/services/system/OpenURLRecorder.h"

#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/uikit/app/UIApplication.h"

namespace platform {

// The record is the system's side of UIApplication::openURL, so URLs opened either way end in
// one list.
bool OpenURLRecorder::openURL(const std::shared_ptr<NSURL>& url) { return systemOpenURL(url); }

std::vector<std::string> OpenURLRecorder::openedURLs() { return systemOpenedURLs(); }

void OpenURLRecorder::reset() { resetSystemOpenedURLs(); }

bool OpenURLRecorder::newestStartsWith(const std::vector<std::string>& opened, const std::string& prefix) {
    // A search backwards from position 0 can match only at the start. With nothing opened the
    // answer is false, even for an empty prefix.
    return !opened.empty() && opened.back().rfind(prefix, 0) == 0;
}

namespace {

DriverCommandResult openedURLsHook(const std::vector<std::string>& args) {
    if (args.size() > 1) return DriverCommandResult::failed("usage: app.opened [PREFIX]");
    // One copy serves both the listing and the prefix check, so the two agree.
    const auto opened = OpenURLRecorder::openedURLs();
    std::string listed;
    for (const auto& url : opened) listed += (listed.empty() ? "" : "\n") + url;
    if (!args.empty() && !OpenURLRecorder::newestStartsWith(opened, args[0]))
        return DriverCommandResult::notYet("the newest URL opened outside the app does not start with " + args[0] +
                                           (opened.empty() ? " (none opened)" : " (" + opened.back() + ")"));
    return DriverCommandResult::done(listed);
}

[[maybe_unused]] const bool kOpenedURLsHooked = registerBootHook("OpenURLRecorder", 0, [] {
    registerDriverCommand("app.opened", "app.opened [PREFIX]", openedURLsHook);
});

}  // namespace

}  // namespace platform
