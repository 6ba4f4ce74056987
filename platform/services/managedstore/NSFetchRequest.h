#pragma once
// What a context fetches: the objects of one entity that match a predicate, in the order of
// the sort descriptors, from an offset, at most a limit (0: no limit).

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Value.h"
#include "platform/services/managedstore/NSSortDescriptor.h"

class NSPredicate;

class NSFetchRequest : public NSObject {
public:
    explicit NSFetchRequest(std::string entityName) : entityName_(std::move(entityName)) {}
    static std::shared_ptr<NSFetchRequest> fetchRequestWithEntityName(std::string entityName) {
        return std::make_shared<NSFetchRequest>(std::move(entityName));
    }

    const std::string& entityName() const { return entityName_; }

    const std::shared_ptr<NSPredicate>& predicate() const { return predicate_; }
    void setPredicate(std::shared_ptr<NSPredicate> predicate);
    // Parses the format with its arguments (always bound). A format that does not parse makes
    // every fetch of the request fail with that error, rather than fetch everything.
    template <class... Args>
    void setPredicateWithFormat(std::string_view format, Args&&... args) {
        setPredicateWithFormatArgumentArray(format, ValueArray{Value(std::forward<Args>(args))...});
    }
    void setPredicateWithFormatArgumentArray(std::string_view format, const ValueArray& arguments);
    // Why the predicate could not be made (nullptr when it could).
    const NSErrorPtr& predicateError() const { return predicateError_; }

    const std::vector<std::shared_ptr<NSSortDescriptor>>& sortDescriptors() const { return sortDescriptors_; }
    void setSortDescriptors(std::vector<std::shared_ptr<NSSortDescriptor>> descriptors) {
        sortDescriptors_ = std::move(descriptors);
    }
    std::size_t fetchLimit() const { return fetchLimit_; }
    void setFetchLimit(std::size_t limit) { fetchLimit_ = limit; }
    std::size_t fetchOffset() const { return fetchOffset_; }
    void setFetchOffset(std::size_t offset) { fetchOffset_ = offset; }
    // Whether objects inserted, changed and deleted but not saved count (true by default).
    bool includesPendingChanges() const { return includesPendingChanges_; }
    void setIncludesPendingChanges(bool include) { includesPendingChanges_ = include; }

    std::string description() const override;

private:
    std::string entityName_;
    std::shared_ptr<NSPredicate> predicate_;
    NSErrorPtr predicateError_;
    std::vector<std::shared_ptr<NSSortDescriptor>> sortDescriptors_;
    std::size_t fetchLimit_ = 0;
    std::size_t fetchOffset_ = 0;
    bool includesPendingChanges_ = true;
};
