#pragma once
// An ordered list of objects of one stored class, the value of a list property. The list of
// an unmanaged object is a plain array; the list of a managed object reads and writes the
// database (writes inside a write transaction; an unmanaged object put into it is added to
// the database first). Removing an object from a list does not delete it.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/base/NSRange.h"
#include "platform/foundation/values/Value.h"

class RLMObject;
class RLMRealm;
namespace platform::objectdb {
class Store;
struct Row;
}  // namespace platform::objectdb

class RLMArray : public NSObject {
public:
    // An unmanaged list of objects of the class.
    explicit RLMArray(std::string objectClassName);

    const std::string& objectClassName() const { return className_; }
    bool isManaged() const { return owner_ != nullptr; }
    // True when the owning object was deleted.
    bool isInvalidated() const;
    std::shared_ptr<RLMRealm> realm() const;

    NSUInteger count() const;
    // nullptr when out of range.
    std::shared_ptr<RLMObject> objectAtIndex(NSUInteger index) const;
    std::shared_ptr<RLMObject> firstObject() const;
    std::shared_ptr<RLMObject> lastObject() const;
    NSUInteger indexOfObject(const std::shared_ptr<RLMObject>& object) const;
    std::vector<std::shared_ptr<RLMObject>> objects() const;

    // Each false (logged) for an object of another class, an index out of range, or a managed
    // list outside a write transaction.
    bool addObject(const std::shared_ptr<RLMObject>& object);
    bool addObjects(const std::vector<std::shared_ptr<RLMObject>>& objects);
    bool insertObjectAtIndex(const std::shared_ptr<RLMObject>& object, NSUInteger index);
    bool replaceObjectAtIndexWithObject(NSUInteger index, const std::shared_ptr<RLMObject>& object);
    bool removeObjectAtIndex(NSUInteger index);
    bool removeLastObject();
    bool removeAllObjects();

    // The property of every object, as an array.
    Value valueForKey(std::string_view key) const override;
    std::string description() const override;

private:
    friend class platform::objectdb::Store;
    friend class RLMObject;
    // Replaces the whole content (the one write path of both kinds).
    bool assign(std::vector<std::shared_ptr<RLMObject>> objects);
    bool fits(const std::shared_ptr<RLMObject>& object) const;

    std::string className_;
    std::vector<std::shared_ptr<RLMObject>> items_;  // unmanaged
    std::shared_ptr<platform::objectdb::Row> owner_;  // managed: the owning row and property
    int property_ = -1;
};

using RLMArrayPtr = std::shared_ptr<RLMArray>;
