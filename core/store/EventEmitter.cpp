#include "core/store/EventEmitter.h"

#include <iterator>
#include <vector>

namespace {

bool sameTarget(const TargetAction& entry, const NSObject* handler) {
    if (handler == nullptr) return false;
    if (entry.isTarget(handler)) return true;
    auto target = entry.target();
    return target && target->isEqual(handler);
}

// Takes the handler's entries out of the list, the others keeping their order. The caller lets
// them go once its table is in order: a target's last reference may go with them, and its
// destructor may unload too.
EventEmitter::HandlerList takeHandler(EventEmitter::HandlerList& handlers, const NSObject* handler) {
    EventEmitter::HandlerList kept, gone;
    if (handler == nullptr) return gone;
    for (auto& entry : handlers) (sameTarget(entry, handler) ? gone : kept).push_back(std::move(entry));
    handlers.swap(kept);
    return gone;
}

}  // namespace

void EventEmitter::on(const std::string& event, const std::shared_ptr<NSObject>& handler, SEL selector) {
    if (!handler) return;
    eventHandlers_[event].emplace_back(handler, std::move(selector), TargetAction::Hold::Strong);
}

void EventEmitter::unload(const std::string& event, const std::shared_ptr<NSObject>& handler) {
    unload(event, handler.get());
}

// A list left empty goes: events named by a ride id are new with every order, and each would
// otherwise keep its entry for the rest of the run. An emit under way walks its own copy.
void EventEmitter::unload(const std::string& event, const NSObject* handler) {
    auto found = eventHandlers_.find(event);
    if (found == eventHandlers_.end()) return;
    const HandlerList gone = takeHandler(found->second, handler);
    if (found->second.empty()) eventHandlers_.erase(found);
}

void EventEmitter::unloadHandler(const std::shared_ptr<NSObject>& handler) { unloadHandler(handler.get()); }

void EventEmitter::unloadHandler(const NSObject* handler) {
    std::vector<HandlerList> gone;
    for (auto it = eventHandlers_.begin(); it != eventHandlers_.end();) {
        gone.push_back(takeHandler(it->second, handler));
        it = it->second.empty() ? eventHandlers_.erase(it) : std::next(it);
    }
}

void EventEmitter::emit(const std::string& event) {
    auto found = eventHandlers_.find(event);
    if (found == eventHandlers_.end() || found->second.empty()) return;
    // The entries as they stand now: handlers added or unloaded by a handler count from the
    // next emit, and the copies keep every target of this walk alive until it ends.
    const HandlerList snapshot = found->second;
    for (const auto& entry : snapshot) entry.send();
}
