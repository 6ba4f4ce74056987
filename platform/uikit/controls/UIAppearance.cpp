/*
 * Keeps the recorded appearance rules and replays the matching ones on an object. Recording a rule
 * installs a hook that runs applyAppearance on views entering a window; that picks one rule per
 * property and runs its setter, skipping properties the object has noted as its own. The notes are
 * a list of names associated with the object; the rules are shared behind one mutex.
 */
#include "platform/uikit/controls/UIAppearance.h"

#include <map>
#include <mutex>
#include <set>

#include "platform/foundation/base/AssociatedObjects.h"
#include "platform/foundation/base/Singleton.h"

namespace platform {

namespace {

constexpr const char* kSetKey = "UIAppearance.setByInstance";

struct Rules : NSObject {
    std::mutex mutex;
    std::vector<AppearanceRule> rules;
};

// A singleton, so a test's rules go with its other singletons.
Rules& rules() { return *Singleton<Rules>::shared(); }

// Set while a rule's setter runs, so the setter's note does not count as the instance's.
thread_local bool applying = false;

void installAppearanceHook() {
    static const bool installed = [] {
        UIView::enteredWindowHooks().add("UIAppearance", 0, [](UIView& v) { applyAppearance(v); });
        return true;
    }();
    (void)installed;
}

// Whether the containers appear among the view's ancestors in order (outermost first).
bool containedIn(const UIView& view, const std::vector<std::function<bool(const UIView&)>>& containers) {
    // Gathered innermost first, so the reverse walk starts at the outermost. Other views may sit
    // between matches: for containers {A, B}, the chain A > X > B takes next from 0 to 2.
    std::vector<UIViewRef> ancestors;
    for (auto v = view.superview(); v; v = v->superview()) ancestors.push_back(v);
    std::size_t next = 0;
    for (auto it = ancestors.rbegin(); it != ancestors.rend() && next < containers.size(); ++it) {
        if (containers[next](**it)) ++next;
    }
    return next == containers.size();
}

bool isSetByInstance(const NSObject& object, const std::string& property) {
    const Value list = associated(object).get(kSetKey);
    const ValueArray* a = list.array();
    if (!a) return false;
    for (const auto& v : *a) {
        if (v.string() && *v.string() == property) return true;
    }
    return false;
}

}  // namespace

void recordAppearanceRule(AppearanceRule rule) {
    installAppearanceHook();
    auto& r = rules();
    std::lock_guard lock(r.mutex);
    // Erasing and appending, rather than overwriting in place, also makes a re-recorded rule the
    // latest among equals.
    std::erase_if(r.rules, [&](const AppearanceRule& e) { return e.key == rule.key; });
    r.rules.push_back(std::move(rule));
}

void applyAppearance(NSObject& object) {
    const auto* view = dynamic_cast<const UIView*>(&object);
    // The winning rule per property.
    std::map<std::string, std::function<void(NSObject&)>> chosen;
    std::map<std::string, std::size_t> depth;
    {
        auto& r = rules();
        std::lock_guard lock(r.mutex);
        for (const auto& rule : r.rules) {
            if (!rule.matches(object)) continue;
            if (!rule.containers.empty() && (!view || !containedIn(*view, rule.containers))) continue;
            auto d = depth.find(rule.property);
            // Equal depth falls through, so the later rule overwrites; after a rule of depth 1,
            // one of depth 0 is skipped.
            if (d != depth.end() && d->second > rule.containers.size()) continue;
            depth[rule.property] = rule.containers.size();
            chosen[rule.property] = rule.apply;
        }
    }
    // Setters run after the lock is released: one that led back here or recorded a rule would
    // otherwise lock the same mutex twice.
    for (const auto& [property, apply] : chosen) {
        if (isSetByInstance(object, property)) continue;
        applying = true;
        apply(object);
        applying = false;
    }
}

void noteAppearancePropertySet(NSObject& object, const std::string& property) {
    // Returning early for a known name keeps each name in the list once.
    if (applying || isSetByInstance(object, property)) return;
    Value list = associated(object).get(kSetKey);
    ValueArray a = list.array() ? *list.array() : ValueArray();
    a.push_back(Value(property));
    associated(object).set(kSetKey, Value(std::move(a)));
}

void resetAppearance() {
    auto& r = rules();
    std::lock_guard lock(r.mutex);
    r.rules.clear();
}

}  // namespace platform
