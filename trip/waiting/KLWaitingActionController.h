#pragma once
// The panel at the foot of a passenger's waiting content: the same-way companions strip
// (80 points), the "拼车1+1" switch (50) and the row of actions (70): "通知拼友", "感谢费" and,
// except for a goods delivery, "自由留言". Its height follows the order:
//
//   the switch stays   no "mride_price_info", "person_num" <= 3, "type" <= 6, no "pkg_info"
//                      (otherwise the row moves up to 80 and the panel is 150 high)
//   goods delivery     no strip either: the row at 0, the panel 70 high
//   a thanks fee       "感谢费" reads "%.0f元" of "price" - "suggest_price", orange
//   a message or note  "自由留言" turns orange
//
// Without order information the panel keeps its whole 200 points. The panel shows one
// snapshot: a change the server accepted reloads the whole order screen through its waiting
// delegate.

#include <memory>

#include "platform/foundation/values/Json.h"
#include "shell/screens/KLBaseController.h"

class CustomButton;
class KLHorizoneLayoutView;

class WaitingActionDelegate {
public:
    virtual ~WaitingActionDelegate() = default;
    virtual void orderInfoNeedsUpdate() = 0;
};

class KLWaitingActionController : public KLBaseController {
public:
    static constexpr CGFloat kFullHeight = 200;

    KLWaitingActionController();

    const Json& orderInfos() const { return *orderInfos_; }
    void setOrderInfos(const Json& orderInfos);
    std::shared_ptr<WaitingActionDelegate> waitingDelegate() const { return waitingDelegate_.lock(); }
    void setWaitingDelegate(const std::shared_ptr<WaitingActionDelegate>& delegate) { waitingDelegate_ = delegate; }

    // The panel's height for the order information it holds.
    CGFloat panelHeight() const { return height_; }
    const UIViewRef& samewayView() const { return samewayView_; }
    const UIViewRef& multiSwitch() const { return multiSwitch_; }
    const std::shared_ptr<KLHorizoneLayoutView>& groupedActions() const { return groupedActions_; }
    const std::shared_ptr<CustomButton>& informFriendButton() const { return informFriendBtn_; }
    const std::shared_ptr<CustomButton>& thanksFeeButton() const { return thanksFeeBtn_; }
    const std::shared_ptr<CustomButton>& messageButton() const { return messageBtn_; }

    void viewDidLoad() override;
    void initViews();
    void updateViews(const Json* ride);

    virtual void viewSameWay() {}
    virtual void informFriend() {}
    virtual void addThanksFee() {}
    virtual void modifyMessage() {}

private:
    std::shared_ptr<CustomButton> actionButton(const char* title, const char* image);

    std::shared_ptr<Json> orderInfos_;
    std::weak_ptr<WaitingActionDelegate> waitingDelegate_;
    UIViewRef samewayView_;
    UIViewRef multiSwitch_;
    std::shared_ptr<KLHorizoneLayoutView> groupedActions_;
    std::shared_ptr<CustomButton> informFriendBtn_, thanksFeeBtn_, messageBtn_;
    CGFloat height_ = kFullHeight;
};
