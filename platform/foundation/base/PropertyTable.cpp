/*
 * Keeps properties in a map for lookup and their names in a separate list, so declaration order
 * survives sorting.
 */
#include "platform/foundation/base/PropertyTable.h"

namespace platform {

void PropertyTable::add(std::string name, Property property) {
    // Copies name, since the next line may still move it.
    auto [it, inserted] = properties_.insert_or_assign(name, std::move(property));
    if (inserted) order_.push_back(std::move(name));
}

const PropertyTable::Property* PropertyTable::find(std::string_view name) const {
    auto it = properties_.find(name);
    return it == properties_.end() ? nullptr : &it->second;
}

}  // namespace platform
