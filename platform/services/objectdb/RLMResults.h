#pragma once
// The objects of one stored class that match a query, in an order. Results are live: each
// access sees the database as it is then, so results taken before a write show the write.
// The query runs again only when something it depends on (rows of the class added or
// deleted, a property it filters or sorts on changed) has changed since it last ran.
//
// A query that cannot run (bad format, unknown property) gives results that are always
// empty and keep the error; nothing throws.

#include <cstddef>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/base/NSRange.h"
#include "platform/foundation/values/Value.h"

class NSPredicate;
class RLMObject;
class RLMRealm;
namespace platform::objectdb {
class Store;
struct Query;
}  // namespace platform::objectdb

struct RLMSortDescriptor {
    std::string keyPath;
    bool ascending = true;
};

class RLMResults : public NSObject {
public:
    RLMResults(std::shared_ptr<RLMRealm> realm, std::shared_ptr<platform::objectdb::Query> query);
    ~RLMResults() override;

    const std::string& objectClassName() const;
    std::shared_ptr<RLMRealm> realm() const { return realm_; }
    // Why the query cannot run; nullptr for a good query.
    NSErrorPtr error() const;

    NSUInteger count() const;
    // nullptr when out of range / empty.
    std::shared_ptr<RLMObject> objectAtIndex(NSUInteger index) const;
    std::shared_ptr<RLMObject> firstObject() const;
    std::shared_ptr<RLMObject> lastObject() const;
    NSUInteger indexOfObject(const std::shared_ptr<RLMObject>& object) const;
    // The objects as they are now, as a plain array.
    std::vector<std::shared_ptr<RLMObject>> objects() const;

    // Refines the query (both must hold); placeholders are bound, never pasted into SQL.
    template <class... Args>
    std::shared_ptr<RLMResults> objectsWhere(std::string_view format, Args&&... args) const {
        return objectsWhereArgumentArray(format, ValueArray{Value(std::forward<Args>(args))...});
    }
    std::shared_ptr<RLMResults> objectsWhereArgumentArray(std::string_view format, const ValueArray& arguments) const;
    std::shared_ptr<RLMResults> objectsWithPredicate(const std::shared_ptr<NSPredicate>& predicate) const;

    // Sorted by the property (texts by code point); the new key goes before any earlier sort.
    std::shared_ptr<RLMResults> sortedResultsUsingProperty(std::string_view property, bool ascending) const;
    std::shared_ptr<RLMResults> sortedResultsUsingDescriptors(const std::vector<RLMSortDescriptor>& descriptors) const;

    // Aggregates of a number or date property over the results: nil when there are no results
    // (or the property is of another kind, logged). sum of nothing is 0.
    Value maxOfProperty(std::string_view property) const;
    Value minOfProperty(std::string_view property) const;
    Value sumOfProperty(std::string_view property) const;
    Value averageOfProperty(std::string_view property) const;

    // Each object's property, as an array.
    Value valueForKey(std::string_view key) const override;
    // Sets the property of every object (inside a write transaction).
    void setValueForKey(const Value& value, std::string_view key) override;
    std::string description() const override;

    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = std::shared_ptr<RLMObject>;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = value_type;
        iterator(const RLMResults* results, NSUInteger index) : results_(results), index_(index) {}
        value_type operator*() const { return results_->objectAtIndex(index_); }
        iterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator==(const iterator& other) const { return index_ == other.index_; }

    private:
        const RLMResults* results_;
        NSUInteger index_;
    };
    // Iterates the objects as they are when the loop starts (their count is taken then).
    iterator begin() const;
    iterator end() const { return iterator(this, count()); }

    const std::shared_ptr<platform::objectdb::Query>& query() const { return query_; }

private:
    std::shared_ptr<RLMResults> derived(std::shared_ptr<platform::objectdb::Query> query) const;

    std::shared_ptr<RLMRealm> realm_;
    std::shared_ptr<platform::objectdb::Query> query_;
};

using RLMResultsPtr = std::shared_ptr<RLMResults>;
