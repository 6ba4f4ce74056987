/*
 * Gives a query's rows as objects, counts and aggregates, asking the realm's store anew on each
 * access instead of keeping a list here. Filtering and sorting leave the current results unchanged
 * and return new ones on the same realm, so a chain such as filter, then sort, builds one query
 * step by step. A query that failed is handed on as it is, which lets the first error reach the
 * end of the chain. Each results object shares ownership of its realm and so keeps it alive.
 */
#include "platform/services/objectdb/RLMResults.h"

#include <algorithm>
#include <sstream>

#include "platform/foundation/base/Diagnostics.h"
#include "platform/foundation/text/NSPredicate.h"
#include "platform/services/objectdb/ObjectStore.h"
#include "platform/services/objectdb/RLMRealm.h"

using platform::objectdb::Query;
using platform::objectdb::Store;

RLMResults::RLMResults(std::shared_ptr<RLMRealm> realm, std::shared_ptr<Query> query)
    : realm_(std::move(realm)), query_(std::move(query)) {}

RLMResults::~RLMResults() = default;

const std::string& RLMResults::objectClassName() const {
    // Static because the function returns a reference, which must outlive the call even when the
    // query has no table.
    static const std::string none;
    return query_->table ? query_->table->name : none;
}

NSErrorPtr RLMResults::error() const {
    return query_->error;
}

RLMResults::iterator RLMResults::begin() const {
    // Run the query now, so that the count end() takes is the rows' own.
    realm_->store().evaluate(*query_);
    return iterator(this, 0);
}

NSUInteger RLMResults::count() const {
    return realm_->store().count(*query_);
}

std::shared_ptr<RLMObject> RLMResults::objectAtIndex(NSUInteger index) const {
    Store& store = realm_->store();
    const auto& rows = store.evaluate(*query_);
    return index < rows.size() ? store.objectFor(rows[index]) : nullptr;
}

std::shared_ptr<RLMObject> RLMResults::firstObject() const {
    return objectAtIndex(0);
}

std::shared_ptr<RLMObject> RLMResults::lastObject() const {
    Store& store = realm_->store();
    const auto& rows = store.evaluate(*query_);
    return rows.empty() ? nullptr : store.objectFor(rows.back());
}

NSUInteger RLMResults::indexOfObject(const std::shared_ptr<RLMObject>& object) const {
    // Null objects, and objects for which the store gives no row, cannot be in the results and are
    // answered without running the query.
    const auto* row = object ? Store::rowOf(*object) : nullptr;
    if (!row) return NSNotFound;
    const auto& rows = realm_->store().evaluate(*query_);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Compares row identity, not property values, and scans from the front, so the cost grows
        // with the position.
        if (rows[i].get() == row) return i;
    }
    return NSNotFound;
}

std::vector<std::shared_ptr<RLMObject>> RLMResults::objects() const {
    Store& store = realm_->store();
    std::vector<std::shared_ptr<RLMObject>> out;
    for (const auto& row : store.evaluate(*query_)) out.push_back(store.objectFor(row));
    return out;
}

std::shared_ptr<RLMResults> RLMResults::derived(std::shared_ptr<Query> query) const {
    return std::make_shared<RLMResults>(realm_, std::move(query));
}

std::shared_ptr<RLMResults> RLMResults::objectsWhereArgumentArray(std::string_view format,
                                                                  const ValueArray& arguments) const {
    NSErrorPtr e;
    auto predicate = NSPredicate::predicateWithFormatArgumentArray(format, arguments, &e);
    if (!predicate) {
        // A format that cannot be parsed still yields a results object. It keeps the table, so the
        // class name stays available, and carries the parser's message inside its own error.
        return derived(realm_->store().failedQuery(
            query_->table, NSError::errorWithDomain(RLMErrorDomain, RLMErrorInvalidArgument,
                                                    "the query \"" + std::string(format) +
                                                        "\" cannot be read: " +
                                                        (e ? e->localizedDescription() : std::string()))));
    }
    return objectsWithPredicate(predicate);
}

std::shared_ptr<RLMResults> RLMResults::objectsWithPredicate(const std::shared_ptr<NSPredicate>& predicate) const {
    // Passing on the same query preserves its original error; building a new one would need a
    // table, which may be null.
    if (query_->error || !query_->table) return derived(query_);
    // A null predicate adds no condition and keeps the current filter. With filter A in place and
    // B given, the new query requires A and B; without an earlier filter it is B alone.
    auto combined = !predicate           ? query_->predicate
                    : query_->predicate ? NSPredicate::andPredicateWithSubpredicates({query_->predicate, predicate})
                                         : predicate;
    return derived(realm_->store().makeQuery(*query_->table, combined, query_->sort));
}

std::shared_ptr<RLMResults> RLMResults::sortedResultsUsingProperty(std::string_view property, bool ascending) const {
    return sortedResultsUsingDescriptors({RLMSortDescriptor{std::string(property), ascending}});
}

std::shared_ptr<RLMResults> RLMResults::sortedResultsUsingDescriptors(
    const std::vector<RLMSortDescriptor>& descriptors) const {
    if (query_->error || !query_->table) return derived(query_);
    std::vector<RLMSortDescriptor> sort = descriptors;
    // Earlier keys follow the new ones as tie-breakers unless their key path is already there.
    // Sorting by name and then by age gives age, name; sorting that by name descending gives name
    // descending, age, with the old name entry dropped.
    for (const auto& old : query_->sort) {
        if (std::none_of(sort.begin(), sort.end(), [&](const RLMSortDescriptor& d) { return d.keyPath == old.keyPath; }))
            sort.push_back(old);
    }
    return derived(realm_->store().makeQuery(*query_->table, query_->predicate, std::move(sort), query_.get()));
}

Value RLMResults::maxOfProperty(std::string_view property) const {
    if (!query_->table) return Value();
    return realm_->store().aggregate(*query_, "max", property);
}

Value RLMResults::minOfProperty(std::string_view property) const {
    if (!query_->table) return Value();
    return realm_->store().aggregate(*query_, "min", property);
}

Value RLMResults::sumOfProperty(std::string_view property) const {
    // The sum of nothing is the integer 0, whereas the other aggregates answer nil when there is
    // no table.
    if (!query_->table) return Value(std::int64_t{0});
    return realm_->store().aggregate(*query_, "sum", property);
}

Value RLMResults::averageOfProperty(std::string_view property) const {
    if (!query_->table) return Value();
    return realm_->store().aggregate(*query_, "avg", property);
}

Value RLMResults::valueForKey(std::string_view key) const {
    ValueArray out;
    // Goes through objects(), a plain array taken beforehand, so the values come out in result
    // order, one for each object.
    for (const auto& object : objects()) out.push_back(object->valueForKey(key));
    return Value(std::move(out));
}

void RLMResults::setValueForKey(const Value& value, std::string_view key) {
    Store& store = realm_->store();
    if (!query_->table || !store.requireWrite("setting a property of results")) return;
    // Resolved once before the loop; a negative index means the class has no such stored property,
    // and no row is touched.
    const int property = query_->table->schema->indexOfProperty(key);
    if (property < 0) {
        platform::logProblem(query_->table->name + " has no stored property " + std::string(key));
        return;
    }
    // A copy: changing the property may change what the query matches.
    const auto rows = store.evaluate(*query_);
    for (const auto& row : rows) {
        // Stops at the first refused write. Rows before it have already been set and nothing here
        // undoes them, so the caller must cancel the transaction to drop a partial change.
        if (!store.setProperty(*row, property, value)) return;
    }
}

std::string RLMResults::description() const {
    std::ostringstream out;
    // Building this text runs count(), so even printing the results goes to the store.
    out << "RLMResults<" << objectClassName() << "> (" << count() << " objects)";
    return out.str();
}
