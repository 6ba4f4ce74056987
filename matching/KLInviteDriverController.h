#pragma once
// Inviting a driver to take my ride too: a chat message with my ride's card, then a text.
//
// KLInviteDriverBottomController is the bar under another user's order that a driver serves:
// the driver's card with chat, profile and invite ("捎上我", "邀请车主接单" or "联系车主"); its
// height (163, or 105 when there is nothing to invite to) and the button's title follow the
// order and my ride. Inviting with my ride opens the invite screen; without it a driver chats
// and a passenger books the same trip.
//
// KLInviteDriverController is the modal invite screen (storyboard "KLOrderInfo", scene
// "InviteDriver"): my ride's summary, the message (at most 200 characters; "发送" only with
// one) and the send. When the driver's ride is a 1+1 ride and mine is not, my ride is switched
// to 1+1 first: on code 0 it is marked 1+1 and open order screens reload; a failure shows the
// server's message and leaves my ride as it is. The invitation goes out in both cases and the
// screen closes without waiting for the chat's sends.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/values/Json.h"
#include "platform/foundation/values/Value.h"
#include "platform/uikit/text/UITextView.h"
#include "ui/screens/KLBaseController.h"

class KLBarButtonItem;
class KLInviteDriverView;
class KLOrderAddressView;
class KLTextInputView;
class RideEntity;
class UIImageView;
class UILabel;

class KLInviteDriverController : public KLBaseController, public UITextViewDelegate {
public:
    static constexpr std::int64_t kMaxMessageLength = 200;

    const std::shared_ptr<RideEntity>& rideEntity() const { return rideEntity_; }
    void setRideEntity(std::shared_ptr<RideEntity> ride) { rideEntity_ = std::move(ride); }
    const std::shared_ptr<RideEntity>& myRideEntity() const { return myRideEntity_; }
    void setMyRideEntity(std::shared_ptr<RideEntity> ride) { myRideEntity_ = std::move(ride); }

    virtual void configWithMyRideEntity(const std::shared_ptr<RideEntity>& ride);
    virtual void clickInviteDriver();
    virtual void inviteDriver();
    void openMultiRide();
    void closeView();
    void textViewDidChange(const UITextViewRef& textView) override;

    const std::shared_ptr<KLTextInputView>& textInputView() const { return inputView_; }
    const std::shared_ptr<KLBarButtonItem>& sendBtn() const { return sendBtn_; }
    const std::shared_ptr<UILabel>& startTimeLabel() const { return startTimeLabel_; }
    const std::shared_ptr<UILabel>& extraDescriptionLabel() const { return extraDescriptionLabel_; }
    const std::shared_ptr<UIImageView>& timeTypeImageView() const { return timeTypeImageView_; }
    const std::shared_ptr<UIImageView>& rideTypeTagImageView() const { return rideTypeTagImageView_; }
    const std::shared_ptr<KLOrderAddressView>& addressView() const { return addressView_; }
    const UIViewRef& coreView() const { return coreView_; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void touchesEnded(const UITouchSet& touches, const UIEventRef& event) override;

protected:
    void updateSendButton();
    // Sends my ride's card (the inserted ride id as given) and the message to the driver, then
    // closes. Nothing without a driver.
    void sendInvitation(const Json& driver, const std::string& avatarKey, const std::string& insertedRideId);

private:
    void buildViews();

    std::shared_ptr<RideEntity> rideEntity_;
    std::shared_ptr<RideEntity> myRideEntity_;
    std::shared_ptr<KLTextInputView> inputView_;
    std::shared_ptr<KLBarButtonItem> sendBtn_;
    UIViewRef coreView_;
    std::shared_ptr<UILabel> startTimeLabel_, extraDescriptionLabel_;
    std::shared_ptr<UIImageView> timeTypeImageView_, rideTypeTagImageView_;
    std::shared_ptr<KLOrderAddressView> addressView_;
};

class KLInviteDriverBottomController : public KLBaseController {
public:
    static constexpr CGFloat kTallHeight = 163;
    static constexpr CGFloat kShortHeight = 105;

    const ValueDictionary& ride() const { return ride_; }
    void setRide(ValueDictionary ride) { ride_ = std::move(ride); }
    const ValueDictionary& fromRide() const { return fromRide_; }
    void setFromRide(ValueDictionary ride) { fromRide_ = std::move(ride); }
    const std::shared_ptr<KLInviteDriverView>& driverView() const { return driverView_; }
    // The bar's height as the order and my ride decide it (none: keep the current one).
    std::optional<CGFloat> barHeight() const { return barHeight_; }

    void chatWithDriver();
    void viewDriverInfo();
    void inviteDriver();

    void viewDidLoad() override;

private:
    ValueDictionary ride_;
    ValueDictionary fromRide_;
    std::shared_ptr<KLInviteDriverView> driverView_;
    std::optional<CGFloat> barHeight_;
};

namespace InviteDriverParts {

// What a chat screen with a driver is opened with.
struct ChatTarget {
    std::shared_ptr<Json> driver;  // the driver record, or none
    std::string avatarKey;  // "logourl" or "img_url"
    std::string tripId;
    std::int64_t fateScore = 0;
    std::string fateUrl;
    std::optional<std::string> tripIdInserted;
    std::optional<std::string> idType;
    std::shared_ptr<RideEntity> ride;
};
// Goes back to an open chat with the driver on the root stack, else pushes a new one on nav.
void chatWithDriver(const std::shared_ptr<UINavigationController>& nav, const ChatTarget& target);
void viewDriverProfile(const std::shared_ptr<UINavigationController>& nav, const std::string& cid);
// Presents the controller in a new navigation controller from nav.
void presentInNavigation(const std::shared_ptr<UINavigationController>& nav, const UIViewControllerRef& controller);
// The booking form for the same trip: type 21 with a return time, else 3 with empty 1+1 prices.
void bookSameRide(const std::shared_ptr<UINavigationController>& nav, const std::shared_ptr<RideEntity>& ride,
                  const std::optional<std::string>& returnTime);
// A ride dictionary (empty: none) read as a ride record.
std::shared_ptr<RideEntity> rideOf(const ValueDictionary& ride);

}  // namespace InviteDriverParts
