#pragma once
// The base of stored classes. An object made by the program is unmanaged: a plain value
// holding its properties (defaults at first). Once added to a database, or when read from one,
// it is managed: every read goes to its row, so it sees later writes, and writes must happen
// inside a write transaction. An object whose row was deleted is invalidated: reads give nil
// and writes are refused (both logged), never a crash.
//
// Typed access for a subclass's accessors: get<T>("name") with T any type key-value coding
// converts (bool, integers, float, double, std::string, NSData, NSDate, Value,
// std::optional<...>); setValue("name", value).

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/base/PropertyTable.h"
#include "platform/foundation/values/Value.h"
#include "platform/services/objectdb/RLMObjectSchema.h"

class RLMArray;
class RLMRealm;
namespace platform::objectdb {
class Store;
struct Row;
}  // namespace platform::objectdb

class RLMObject : public NSObject {
public:
    RLMObject();
    ~RLMObject() override;

    // The schema of RLMObject itself (no properties); stored classes declare their own with
    // RLM_OBJECT / RLM_OBJECT_DEFINE.
    static const RLMObjectSchema& sharedSchema();
    static const char* storedClassName() { return "RLMObject"; }
    virtual const RLMObjectSchema& objectSchema() const { return sharedSchema(); }

    // The database the object belongs to; nullptr while unmanaged.
    std::shared_ptr<RLMRealm> realm() const;
    bool isManaged() const { return row_ != nullptr; }
    // True once the object's row has been deleted (or its creation rolled back).
    bool isInvalidated() const;

    // A stored property's value (a list property gives its RLMArray as an object).
    Value value(std::string_view property) const;
    // Sets a stored property; false (logged) when the name is unknown, the value does not fit,
    // the object is managed and no write transaction is open, or it is invalidated. A managed
    // object's primary key cannot change.
    bool setValue(std::string_view property, const Value& value);

    template <class T>
    T get(std::string_view property) const {
        if constexpr (std::is_same_v<T, Value>) {
            return value(property);
        } else {
            auto converted = platform::KeyValueConversion<T>::fromValue(storedValue(property));
            return converted ? std::move(*converted) : T{};
        }
    }
    // A list property; nullptr (logged) when the class has no list of that name.
    std::shared_ptr<RLMArray> list(std::string_view property) const;

    // Every stored property that is not a list, in declaration order.
    ValueDictionary dictionaryValue() const;

    // Key-value coding reaches the stored properties first, then what the class declares
    // through the class registry.
    Value valueForKey(std::string_view key) const override;
    void setValueForKey(const Value& value, std::string_view key) override;

    // Two managed objects are equal when they are the same row of the same database.
    bool isEqual(const NSObject* other) const override;
    std::size_t hash() const override;
    std::string description() const override;

private:
    friend class platform::objectdb::Store;
    friend class RLMArray;

    std::vector<Value>& unmanagedValues() const;
    // The value where it is kept (a list property: nil; see value()).
    const Value& storedValue(std::string_view property) const;
    bool setUnmanaged(std::size_t index, const Value& value);

    mutable std::vector<Value> values_;  // unmanaged values, made with the defaults on first use
    mutable bool valuesReady_ = false;
    std::shared_ptr<platform::objectdb::Row> row_;
};

using RLMObjectPtr = std::shared_ptr<RLMObject>;
