#include "core/store/EventEmitter.h"

#include <vector>

namespace {

bool sameTarget(const TargetAction& entry, const NSObject* handler) {
    if (handler == nullptr) return false;
    if (entry.isTarget(handler)) return true;
    auto target = entry.target();
    return target && target->isEqual(handler);
}

// Collects the matching entries first and drops them all after the walk. A list left empty
// stays but gives its storage back: events named by a ride id are new with every order, and
// each would otherwise keep the buffer of its last handler for the rest of the run.
void removeHandler(EventEmitter::HandlerList& handlers, const NSObject* handler) {
    if (handler == nullptr) return;
    std::erase_if(handlers, [handler](const TargetAction& entry) { return sameTarget(entry, handler); });
    if (handlers.empty()) EventEmitter::HandlerList().swap(handlers);
}

}  // namespace

void EventEmitter::on(const std::string& event, const std::shared_ptr<NSObject>& handler, SEL selector) {
    if (!handler) return;
    eventHandlers_[event].emplace_back(handler, std::move(selector), TargetAction::Hold::Strong);
}

void EventEmitter::unload(const std::string& event, const std::shared_ptr<NSObject>& handler) {
    unload(event, handler.get());
}

void EventEmitter::unload(const std::string& event, const NSObject* handler) {
    auto found = eventHandlers_.find(event);
    if (found != eventHandlers_.end()) removeHandler(found->second, handler);
}

void EventEmitter::unloadHandler(const std::shared_ptr<NSObject>& handler) { unloadHandler(handler.get()); }

void EventEmitter::unloadHandler(const NSObject* handler) {
    for (auto& entry : eventHandlers_) removeHandler(entry.second, handler);
}

void EventEmitter::emit(const std::string& event) {
    auto found = eventHandlers_.find(event);
    if (found == eventHandlers_.end() || found->second.empty()) return;
    // The entries as they stand now: handlers added or unloaded by a handler count from the
    // next emit, and the copies keep every target of this walk alive until it ends.
    const HandlerList snapshot = found->second;
    for (const auto& entry : snapshot) entry.send();
}
