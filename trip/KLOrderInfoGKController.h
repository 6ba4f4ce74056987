#pragma once
// The one way into an order's detail. The opener sets the ride id and, where it matters, the
// side the order is opened from (role 1 passenger, 2 driver, 0 when not set), the driver's
// running ride it might join as a second pick-up (insert), the list or push it came from
// (fromType), the viewer's own ride (fromRide) and line (accessoryLine); then it pushes the
// entry.
//
// Each time the entry comes on screen it loads "/BookingDriver/getRideOrderDetail" ("ride_id",
// "user_cid" and, only when insert is set, "insert_ride_id") under a loading box, keeping
// itself weakly: a reply after it was closed is dropped, and so is the reply of a load that a
// later appearance's load overtook, whichever lands first. The reply becomes the order
// information of the order screen that fits the viewer (trip/detail/KLOrderRoles.h), made by
// class name, given the entry's context, and put in the entry's place on the navigation stack
// without animation, so going back returns to the opener. Without a ride id it shows the toast
// "缺少订单ID，请检查参数传递" and loads nothing. A failed request, a refused reply, a reply
// without "ride", a ride without "passenger_user_info" or an order screen no class answers
// leave the entry on the stack with a grey label: the server's message, or
// "无法加载订单详情，请稍后再试".

#include <memory>
#include <string>

#include "core/api/NewestReply.h"
#include "platform/foundation/values/Json.h"
#include "shell/links/KLOrderEntry.h"
#include "ui/screens/KLBaseController.h"

class MapLineEntity;
class UILabel;

class KLOrderInfoGKController : public KLBaseController, public KLOrderEntry {
public:
    KLOrderInfoGKController();

    const std::string& rid() const override { return rid_; }
    void setRid(std::string value) override { rid_ = std::move(value); }
    long role() const override { return role_; }
    void setRole(long value) override { role_ = value; }
    long fromType() const override { return fromType_; }
    void setFromType(long value) override { fromType_ = value; }
    const std::string& insert() const override { return insert_; }
    void setInsert(std::string value) override { insert_ = std::move(value); }
    const Json& fromRide() const override { return *fromRide_; }
    void setFromRide(const Json& ride) override;
    const std::shared_ptr<MapLineEntity>& accessoryLine() const override { return accessoryLine_; }
    void setAccessoryLine(std::shared_ptr<MapLineEntity> line) override { accessoryLine_ = std::move(line); }

    // Detail requests sent so far.
    int loadCount() const { return loadCount_; }
    // The failure label, once shown.
    const std::shared_ptr<UILabel>& failureLabel() const { return failureLabel_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // What a reply leads to (the request's completion).
    void handleDetailReply(const std::optional<Json>& reply, bool success);
    void showFailure(const std::optional<std::string>& message);

private:
    std::string rid_;
    long role_ = 0;
    long fromType_ = 0;
    std::string insert_;
    std::shared_ptr<Json> fromRide_;
    std::shared_ptr<MapLineEntity> accessoryLine_;
    std::shared_ptr<UILabel> failureLabel_;
    int loadCount_ = 0;
    NewestReply detailReplies_;
};
