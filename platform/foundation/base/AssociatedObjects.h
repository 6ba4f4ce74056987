#pragma once
// Values attached to an object by key from outside its class (a red dot on any view, the
// loading view of a button). They live in the object's side table and are released with it.
//
//     platform::associated(view).set("UIVIEW_REDDOT_VIEW", dot);
//     auto dot = platform::associated(view).get("UIVIEW_REDDOT_VIEW").object<UIView>();
//
// A strong value keeps its object alive as long as the owner (two objects holding each other
// strongly form a cycle that lasts until one key is cleared); a weak one reads nil once its
// object is gone.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/values/Value.h"

namespace platform {

enum class AssociationPolicy {
    Strong,
    Weak,  // objects are held weakly; other kinds of value are kept as they are
};

class AssociatedObjects {
public:
    // The value for the key; nil when unset or when a weakly held object is gone.
    Value get(std::string_view key) const;
    // Sets or replaces the key; nil removes it. The value replaced is released after the
    // table is unlocked, so its destruction may use the table again.
    void set(std::string_view key, Value value, AssociationPolicy policy = AssociationPolicy::Strong);
    void remove(std::string_view key) { set(key, Value()); }
    // Keys set, sorted.
    std::vector<std::string> keys() const;

    AssociatedObjects() = default;
    AssociatedObjects(const AssociatedObjects&) = delete;
    AssociatedObjects& operator=(const AssociatedObjects&) = delete;

private:
    friend AssociatedObjects& associated(const NSObject* owner);
    struct Entry {
        Value value;                  // nil while the object is held weakly
        std::weak_ptr<NSObject> weak;
    };
    mutable std::mutex mutex_;
    std::map<std::string, Entry, std::less<>> entries_;
    bool inert_ = false;  // the table of no object: ignores sets
};

// The associated values of an object. A null pointer gives a table that ignores sets and
// reads nil, as messages to nil do.
AssociatedObjects& associated(const NSObject& owner);
AssociatedObjects& associated(const NSObject* owner);
template <class T>
AssociatedObjects& associated(const std::shared_ptr<T>& owner) {
    return associated(static_cast<const NSObject*>(owner.get()));
}

}  // namespace platform
