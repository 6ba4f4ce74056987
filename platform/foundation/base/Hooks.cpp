/*
 * Owns the single list of boot hooks that registration fills and a run goes through.
 */
#include "platform/foundation/base/Hooks.h"

namespace platform {

HookList<>& bootHooks() {
    // Never deleted, so it stays usable while static objects are destroyed at exit.
    static HookList<>* hooks = new HookList<>();  // registered from static initialisers
    return *hooks;
}

bool registerBootHook(std::string name, int order, std::function<void()> hook) {
    bootHooks().add(std::move(name), order, std::move(hook));
    return true;
}

void runBootHooks() {
    bootHooks().run();
}

}  // namespace platform
