#pragma once
// The records of the cost breakdown: one line of amounts and one titled group of lines.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/base/NSObject.h"

class KLOrderCostBreakdownItem : public NSObject {
public:
    std::string costName;
    double cost = 0;
    // The prefix and the amount with "%.2f".
    std::string costString;
    std::optional<std::string> costDescriptionLink;
    std::optional<std::string> costExtraDescription;
};
using KLOrderCostBreakdownItemRef = std::shared_ptr<KLOrderCostBreakdownItem>;

class KLOrderCostBreakdownGroup : public NSObject {
public:
    std::string groupName;
    std::vector<KLOrderCostBreakdownItemRef> items;
};
using KLOrderCostBreakdownGroupRef = std::shared_ptr<KLOrderCostBreakdownGroup>;
