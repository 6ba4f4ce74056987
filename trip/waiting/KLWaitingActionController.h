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
// delegate (a voice note through the "Notification_setNeedsUpdate" notification). A refused
// change shows the server's word and leaves the panel as it is.
//
// The thanks fee chooser starts one step above the fee already added (or at the
// recommendation, when higher), never above the maximum, and allows nothing below its start
// once a fee was added. A friend told of the order gets the trip card, then the text.

#include <memory>
#include <optional>
#include <string>

#include "booking/KLLeaveMessageController.h"
#include "booking/KLSettingChooseView.h"
#include "platform/foundation/values/Json.h"
#include "shell/links/KLLinks.h"
#include "trip/riding/KLMultiSwitchView.h"
#include "ui/KLAlertView.h"
#include "ui/screens/KLBaseController.h"

class CustomButton;
class KLHorizoneLayoutView;
class KLSameWayView;
class UITextField;

class WaitingActionDelegate {
public:
    virtual ~WaitingActionDelegate() = default;
    virtual void orderInfoNeedsUpdate() = 0;
};

class KLWaitingActionController : public KLBaseController,
                                  public KLSelectFriendSegmentControllerDelegate,
                                  public MultiSwithDelegate,
                                  public KLSettingChooseDelegate,
                                  public KLMessageDelegate,
                                  public KLAlertDelegate {
public:
    static constexpr CGFloat kFullHeight = 200;

    KLWaitingActionController();

    const Json& orderInfos() const { return *orderInfos_; }
    void setOrderInfos(const Json& orderInfos);
    std::shared_ptr<WaitingActionDelegate> waitingDelegate() const { return waitingDelegate_.lock(); }
    void setWaitingDelegate(const std::shared_ptr<WaitingActionDelegate>& delegate) { waitingDelegate_ = delegate; }

    // The panel's height for the order information it holds.
    CGFloat panelHeight() const { return height_; }
    const std::shared_ptr<KLSameWayView>& samewayView() const { return samewayView_; }
    const std::shared_ptr<KLMultiSwitchView>& multiSwitch() const { return multiSwitch_; }
    const std::shared_ptr<UITextField>& thanksFeeField() const { return thanksFeeField_; }
    const std::shared_ptr<KLSettingChooseView>& thanksFeeChooser() const { return thanksFeeChooser_; }
    const std::shared_ptr<KLHorizoneLayoutView>& groupedActions() const { return groupedActions_; }
    const std::shared_ptr<CustomButton>& informFriendButton() const { return informFriendBtn_; }
    const std::shared_ptr<CustomButton>& thanksFeeButton() const { return thanksFeeBtn_; }
    const std::shared_ptr<CustomButton>& messageButton() const { return messageBtn_; }

    void viewDidLoad() override;
    void initViews();
    void updateViews(const Json* ride);

    virtual void viewSameWay();
    virtual void informFriend();
    virtual void addThanksFee();
    virtual void modifyMessage();

    void multiSwithChanged(const std::shared_ptr<KLMultiSwitchView>& view) override;
    void alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) override;
    void selectedFriend(const std::optional<ValueDictionary>& dic) override;
    void chooseViewDidSelectWithStyle(const std::shared_ptr<KLSettingChooseView>& view, long style) override;
    void chooseViewDidCancel(const std::shared_ptr<KLSettingChooseView>& view) override;
    void messageDidFinishedVoiceRecordDurationURL(const std::string& text, const std::optional<NSData>& voice, double duration,
                                                  const std::optional<std::string>& url) override;

    // The requests: a change of the order's fields, the voice note set (a URL) or removed.
    void updateOrderState(const Json& fields);
    void updateVoiceRecordWithURL(const std::optional<std::string>& url);
    void _informFriend(const std::optional<ValueDictionary>& dic);

private:
    std::shared_ptr<CustomButton> actionButton(const char* title, const char* image);
    const Json* rideRecord() const;
    void presentInNavigation(const UIViewControllerRef& root);

    std::shared_ptr<Json> orderInfos_;
    std::weak_ptr<WaitingActionDelegate> waitingDelegate_;
    std::shared_ptr<KLSameWayView> samewayView_;
    std::shared_ptr<KLMultiSwitchView> multiSwitch_;
    std::shared_ptr<UITextField> thanksFeeField_;
    std::shared_ptr<KLSettingChooseView> thanksFeeChooser_;
    std::shared_ptr<KLHorizoneLayoutView> groupedActions_;
    std::shared_ptr<CustomButton> informFriendBtn_, thanksFeeBtn_, messageBtn_;
    CGFloat height_ = kFullHeight;
};
