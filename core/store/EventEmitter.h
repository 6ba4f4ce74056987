#pragma once
// The base of objects that tell several listeners at once that something changed: a named
// event is emitted and every target registered for that name gets its action, at once, in
// the order of registration.
//
// A registration holds its target strongly, so whoever registers must unload again (a screen
// does it when it disappears). Handlers may register or unload during an emit: the walk in
// progress goes over the entries as they stood when it began, and the change counts from the
// next emit. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/base/Selector.h"

class EventEmitter : public NSObject {
public:
    using HandlerList = std::vector<TargetAction>;

    EventEmitter() = default;

    // Appends target/action to the event's list. The action takes no argument, or one that
    // is always nil. No duplicate check: registering twice calls twice.
    void on(const std::string& event, const std::shared_ptr<NSObject>& handler, SEL selector);
    // Removes every entry of the event whose target equals the handler, whatever its action.
    void unload(const std::string& event, const std::shared_ptr<NSObject>& handler);
    void unload(const std::string& event, const NSObject* handler);
    // unload for every event.
    void unloadHandler(const std::shared_ptr<NSObject>& handler);
    void unloadHandler(const NSObject* handler);
    // Calls the event's handlers synchronously, in registration order.
    void emit(const std::string& event);

    // Event name -> handler entries. A list exists from its first registration on and goes
    // when its last handler is unloaded.
    const std::map<std::string, HandlerList, std::less<>>& eventHandlers() const { return eventHandlers_; }

private:
    std::map<std::string, HandlerList, std::less<>> eventHandlers_;
};
