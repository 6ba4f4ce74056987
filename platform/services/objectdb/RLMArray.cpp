/*
 * Keeps an ordered, class-checked list over one of two sources: its own vector, or what the store
 * lists for an owning row and property. Reads of the content start from objects(), which builds a
 * vector for the caller. Each edit changes such a vector and hands the whole of it to assign(),
 * which checks the classes and then writes to the source in use.
 */
#include "platform/services/objectdb/RLMArray.h"

#include "platform/foundation/base/Diagnostics.h"
#include "platform/services/objectdb/ObjectStore.h"
#include "platform/services/objectdb/RLMObject.h"
#include "platform/services/objectdb/RLMRealm.h"

RLMArray::RLMArray(std::string objectClassName) : className_(std::move(objectClassName)) {}

bool RLMArray::isInvalidated() const {
    return owner_ && !owner_->valid;
}

std::shared_ptr<RLMRealm> RLMArray::realm() const {
    return owner_ ? owner_->realm : nullptr;
}

// Returns a copy in both cases, so changing the result does not change the list. A managed list is
// listed from the store again on each call, and count() and objectAtIndex() pay that price too, so
// a loop should take objects() once.
std::vector<std::shared_ptr<RLMObject>> RLMArray::objects() const {
    if (!owner_) return items_;
    auto& store = owner_->realm->store();
    std::vector<std::shared_ptr<RLMObject>> out;
    for (const auto& row : store.listRows(*owner_, property_)) out.push_back(store.objectFor(row));
    return out;
}

NSUInteger RLMArray::count() const {
    return objects().size();
}

std::shared_ptr<RLMObject> RLMArray::objectAtIndex(NSUInteger index) const {
    auto all = objects();
    return index < all.size() ? all[index] : nullptr;
}

std::shared_ptr<RLMObject> RLMArray::firstObject() const {
    return objectAtIndex(0);
}

std::shared_ptr<RLMObject> RLMArray::lastObject() const {
    auto all = objects();
    return all.empty() ? nullptr : all.back();
}

// The comparison is isEqual, by which managed objects match when they share a row and unmanaged
// ones only when they are the same instance. With duplicates the first position is returned.
NSUInteger RLMArray::indexOfObject(const std::shared_ptr<RLMObject>& object) const {
    if (!object) return NSNotFound;
    auto all = objects();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i]->isEqual(object.get())) return i;
    }
    return NSNotFound;
}

// The names must match exactly, so an object of a subclass with its own schema name is refused, as
// is a null pointer.
bool RLMArray::fits(const std::shared_ptr<RLMObject>& object) const {
    if (object && object->objectSchema().className() == className_) return true;
    platform::logProblem("a list of " + className_ + " cannot hold " + (object ? object->className() : "nil"));
    return false;
}

bool RLMArray::assign(std::vector<std::shared_ptr<RLMObject>> objects) {
    // All objects are checked before anything is written, so a single misfit leaves the old
    // content in place.
    for (const auto& object : objects) {
        if (!fits(object)) return false;
    }
    if (owner_) return owner_->realm->store().assignList(*owner_, property_, objects);
    items_ = std::move(objects);
    return true;
}

bool RLMArray::addObject(const std::shared_ptr<RLMObject>& object) {
    return addObjects({object});
}

bool RLMArray::addObjects(const std::vector<std::shared_ptr<RLMObject>>& objects) {
    auto all = this->objects();
    all.insert(all.end(), objects.begin(), objects.end());
    return assign(std::move(all));
}

namespace {

bool outOfRange(NSUInteger index, std::size_t count) {
    if (index < count) return false;
    platform::logProblem("RLMArray: index " + std::to_string(index) + " beyond " + std::to_string(count) + " objects");
    return true;
}

}  // namespace

bool RLMArray::insertObjectAtIndex(const std::shared_ptr<RLMObject>& object, NSUInteger index) {
    auto all = objects();
    // The limit is one past the size, since inserting at the end is allowed: with 3 objects, index
    // 3 appends and index 4 is refused.
    if (outOfRange(index, all.size() + 1)) return false;
    all.insert(all.begin() + static_cast<std::ptrdiff_t>(index), object);
    return assign(std::move(all));
}

bool RLMArray::replaceObjectAtIndexWithObject(NSUInteger index, const std::shared_ptr<RLMObject>& object) {
    auto all = objects();
    if (outOfRange(index, all.size())) return false;
    all[index] = object;
    return assign(std::move(all));
}

bool RLMArray::removeObjectAtIndex(NSUInteger index) {
    auto all = objects();
    if (outOfRange(index, all.size())) return false;
    all.erase(all.begin() + static_cast<std::ptrdiff_t>(index));
    return assign(std::move(all));
}

bool RLMArray::removeLastObject() {
    auto all = objects();
    // An empty list counts as success and returns before assign(), so no write is attempted.
    if (all.empty()) return true;
    all.pop_back();
    return assign(std::move(all));
}

bool RLMArray::removeAllObjects() {
    return assign({});
}

// The results follow list order with one entry per object, duplicates included.
Value RLMArray::valueForKey(std::string_view key) const {
    ValueArray out;
    for (const auto& object : objects()) out.push_back(object->valueForKey(key));
    return Value(std::move(out));
}

std::string RLMArray::description() const {
    return "RLMArray<" + className_ + "> (" + std::to_string(count()) + " objects)";
}
