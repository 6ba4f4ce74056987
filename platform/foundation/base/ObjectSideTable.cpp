#include "platform/foundation/base/ObjectSideTable.h"

namespace platform {

ObjectSideTable& ObjectSideTable::of(const NSObject& obj) {
    ObjectSideTable* table = obj.sideTable_.load(std::memory_order_acquire);
    if (table) return *table;
    auto* made = new ObjectSideTable();
    if (obj.sideTable_.compare_exchange_strong(table, made, std::memory_order_acq_rel)) return *made;
    delete made;  // another thread was first; `table` now holds its table
    return *table;
}

void ObjectSideTable::destroy(const NSObject& obj) {
    // Releasing associated values runs their destructors, which may touch the owner's table
    // again; whatever they make is released here as well.
    while (ObjectSideTable* table = obj.sideTable_.exchange(nullptr, std::memory_order_acq_rel)) delete table;
}

}  // namespace platform
