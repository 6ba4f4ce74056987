/*
 * Registers a boot hook during static initialisation; the hook makes errors with a text under
 * "message" in their user info describe themselves with it. For other errors the provider answers
 * nullopt.
 */
#include "core/api/NSError+Stringify.h"

#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/base/NSError.h"

namespace {

[[maybe_unused]] const bool installed =
    platform::registerBootHook("NSError.stringify", 0, [] { NSError_Stringify::install(); });

}  // namespace

namespace NSError_Stringify {

void install() {
    NSError::setDescriptionProvider([](const NSError& error) -> std::optional<std::string> {
        const Value& message = error.userInfo()[kMessageKey];
        if (const std::string* text = message.string()) return *text;
        return std::nullopt;
    });
}

}  // namespace NSError_Stringify
