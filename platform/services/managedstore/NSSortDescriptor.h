/*
 * Pairs a sort key with its direction, both fixed at construction since there are no setters.
 * description() joins them for display: the key "name" with ascending true reads "name ascending".
 */
#pragma once
// One key of an ordering: the key and its direction.

#include <memory>
#include <string>

#include "platform/foundation/base/NSObject.h"

class NSSortDescriptor : public NSObject {
public:
    NSSortDescriptor(std::string key, bool ascending) : key_(std::move(key)), ascending_(ascending) {}
    static std::shared_ptr<NSSortDescriptor> sortDescriptorWithKey(std::string key, bool ascending) {
        return std::make_shared<NSSortDescriptor>(std::move(key), ascending);
    }

    const std::string& key() const { return key_; }
    bool ascending() const { return ascending_; }
    std::string description() const override { return key_ + (ascending_ ? " ascending" : " descending"); }

private:
    std::string key_;
    bool ascending_;
};
