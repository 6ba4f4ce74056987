/*
 * Keeps keyed values beside an object, in a mutex-guarded table reached through the object's side
 * table. An entry has a strong and a weak slot, and reads try the strong one first. Writes move
 * the displaced entry out of the map and let it die after unlocking, because its destructor may
 * come back to the same non-recursive mutex.
 */
#include "platform/foundation/base/AssociatedObjects.h"

#include "platform/foundation/base/ObjectSideTable.h"

namespace platform {

Value AssociatedObjects::get(std::string_view key) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end()) return Value();
    if (it->second.value) return it->second.value;
    return Value(it->second.weak.lock());
}

void AssociatedObjects::set(std::string_view key, Value value, AssociationPolicy policy) {
    // Read without the lock: it is written once, before the ownerless table is first handed out.
    if (inert_) return;
    Entry replaced;
    {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(key);
        if (value.isNil()) {
            if (it == entries_.end()) return;
            replaced = std::move(it->second);
            entries_.erase(it);
        } else {
            Entry entry;
            // A weak entry leaves the strong slot nil, which is what sends get() on to the weak
            // pointer.
            if (policy == AssociationPolicy::Weak && value.type() == Value::Type::Object) {
                entry.weak = value.object();
            } else {
                entry.value = std::move(value);
            }
            if (it == entries_.end()) {
                entries_.emplace(std::string(key), std::move(entry));
            } else {
                replaced = std::move(it->second);
                it->second = std::move(entry);
            }
        }
    }
    // `replaced` is released here, outside the lock.
}

std::vector<std::string> AssociatedObjects::keys() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& [key, entry] : entries_) out.push_back(key);
    return out;
}

AssociatedObjects& associated(const NSObject* owner) {
    if (!owner) {
        // Allocated once and never freed, so calls made during static destruction still find it.
        static AssociatedObjects* none = [] {
            auto* table = new AssociatedObjects();
            table->inert_ = true;
            return table;
        }();
        return *none;
    }
    return ObjectSideTable::of(*owner).associations;
}

AssociatedObjects& associated(const NSObject& owner) {
    return associated(&owner);
}

}  // namespace platform
