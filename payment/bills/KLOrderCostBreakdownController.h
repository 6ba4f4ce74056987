#pragma once
// "费用详情": the bills of one ride for its passenger (roleType 1) or its driver (any other
// role). The page asks "/BookingPassenger/getRideBills" or "/BookingDriver/getRideBills" once
// when its view loads and builds its groups from a fixed table of items per role:
//   "费用": the role's fee lines, each kept when its amount is not 0;
//   "支付" (passenger only): at most one line, the pay way whose amount is above 0;
//   "多人拼车": only for a ride the opener marked as a multi-person carpool.
// A group with no line left is not shown. Amounts are read as single-precision numbers from
// numbers or numeric texts; a missing or null entry is 0. Above the groups a note: the
// driver's "本次收益将于次日转入您的账户", or the server's "freeText" for either role, with the
// server's "freeImg" over it for the passenger only. A failed request, or another code,
// leaves the page empty and says nothing.
//
// Opened by the finished pages (`init`, rideId, roleType, isMultiRideSuccess, pushed); the
// class registers by name so they need not include this header.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "payment/bills/KLOrderCostBreakdownItem.h"
#include "platform/foundation/values/Json.h"
#include "ui/screens/KLBaseController.h"

class UIImageView;
class UILabel;
class UIScrollView;
class KLOrderCostBreakdownGroupView;

class KLOrderCostBreakdownController : public KLBaseController {
public:
    // One item's specification: the amount's key in "ride_bills", the text before the amount,
    // the explaining page (a path under the web host's "static") and the small text.
    struct ItemSpec {
        const char* group;
        const char* name;
        const char* costKey;
        const char* costPrefix;
        const char* desPath;
        const char* extraDes;
    };
    // The role's item table in display order.
    static const std::vector<ItemSpec>& itemTable(std::int64_t roleType);
    static std::string multiRulesPage();
    static std::string fiveStarPolicyPage();

    const std::string& rideId() const { return rideId_; }
    void setRideId(const std::string& rideId) { rideId_ = rideId; }
    std::int64_t roleType() const { return roleType_; }
    void setRoleType(std::int64_t roleType) { roleType_ = roleType; }
    bool isMultiRideSuccess() const { return isMultiRideSuccess_; }
    void setIsMultiRideSuccess(bool multi) { isMultiRideSuccess_ = multi; }

    void viewDidLoad() override;

    void sendRequestForCostBreakdown();
    void setFreeOrderInfoView();
    void buildUpBillsView();
    // The pay way line's item name whose amount is above 0, or none.
    std::optional<std::string> getOtherPayWay() const;
    // One line from an item name and the specifications of its role.
    KLOrderCostBreakdownItemRef breakdownItemByItemName(const std::string& name) const;

    // What the page shows: the groups in order, the note and its picture.
    const std::vector<KLOrderCostBreakdownGroupRef>& groups() const { return groups_; }
    const std::vector<std::shared_ptr<KLOrderCostBreakdownGroupView>>& groupViews() const { return groupViews_; }
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UIImageView>& freeImageView() const { return freeImageView_; }
    const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }
    bool hasBills() const { return rideBills_ != nullptr; }

private:
    double amountOf(const char* key) const;
    KLOrderCostBreakdownGroupRef groupOf(const char* groupName) const;

    std::string rideId_;
    std::int64_t roleType_ = 1;
    bool isMultiRideSuccess_ = false;
    std::shared_ptr<Json> rideBills_;
    std::shared_ptr<UIScrollView> scrollView_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIImageView> freeImageView_;
    std::vector<KLOrderCostBreakdownGroupRef> groups_;
    std::vector<std::shared_ptr<KLOrderCostBreakdownGroupView>> groupViews_;
};
