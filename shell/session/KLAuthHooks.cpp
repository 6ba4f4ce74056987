// The driver command "session.logout": the app's own logout (KLAuth::logoutCompletion), for
// scripts while no screen offers one. Like the app's logout it is local: the server's session
// stays open.

#include "core/session/KLAuth.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/host/DriverHooks.h"

namespace {

platform::DriverCommandResult authHooksLogout(const std::vector<std::string>& arguments) {
    if (!arguments.empty()) return platform::DriverCommandResult::failed("usage: session.logout");
    // A logout without a session would pass silently: a script expecting one is wrong.
    if (!KLAuth::isLoggedIn()) return platform::DriverCommandResult::failed("nobody is logged in");
    const std::string cid = KLAuth::userCid().value_or("");
    KLAuth::logoutCompletion(nullptr);
    return platform::DriverCommandResult::done("logged out " + cid);
}

[[maybe_unused]] const bool kAuthHooksRegistered = platform::registerBootHook("KLAuth.hooks", 0, [] {
    platform::registerDriverCommand("session.logout", "session.logout", authHooksLogout);
});

}  // namespace
