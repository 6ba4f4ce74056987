/*
 * Shows another passenger's order as a route map with a driver bar, a friend button or nothing at
 * its foot, chosen once in viewDidLoad. The order, the fromRide record and the accessory line
 * therefore have to be set before the view loads. ride() decides whether there is a usable order:
 * without one only the floating panel is built, layout has nothing to place and addFriend returns.
 * The driver bar shares the height with the map, while the friend button sits inside the map's
 * bottom view.
 */
#include "trip/riding/KLToPassengerMainController.h"

#include <nlohmann/json.hpp>

#include "core/model/SimpleUserEntity.h"
#include "matching/KLInviteDriverController.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "shell/links/KLLinks.h"
#include "shell/session/KLFriendManger.h"
#include "trip/riding/KLOrderRouteController.h"
#include "trip/riding/KLRiderContact.h"
#include "ui/KLPalette.h"
#include "ui/media/UIImage+Size.h"
#include "ui/overlays/KLFloatingAdsController.h"
#include "ui/screens/KLBaseNavigationController.h"

KELO_CLASS(KLToPassengerMainController) {}
KELO_CLASS(KLDriverRouteCancelledMainController) {}

// Both records start as null Json values, so the accessors and ride() can dereference the pointers
// before anything is set.
KLToPassengerMainController::KLToPassengerMainController()
    : orderInfos_(std::make_shared<Json>()), fromRide_(std::make_shared<Json>()) {}

// Replacing the record ends the life of the old one, and with it any pointer ride() returned
// earlier.
void KLToPassengerMainController::setOrderInfos(const Json& orderInfos) { orderInfos_ = std::make_shared<Json>(orderInfos); }

void KLToPassengerMainController::setFromRide(const Json& ride) { fromRide_ = std::make_shared<Json>(ride); }

// Looks the entry up anew on each call and returns a pointer into the stored record, or nullptr
// when it is not an object.
const Json* KLToPassengerMainController::ride() const { return KLRiderContact::recordOf(*orderInfos_, "ride"); }

// The view is loaded here, between the parent link and the closing notice, so a child should have
// its order or ride by now.
void KLToPassengerMainController::addChild(const std::shared_ptr<KLBaseController>& child) {
    addChildViewController(child);
    contentView()->addSubview(child->view());
    child->didMoveToParentViewController(self<UIViewController>());
}

void KLToPassengerMainController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    const Json* order = ride();
    if (order) {
        routeController_ = alloc<KLOrderRouteController>();
        routeController_->init();
        routeController_->setOrder(*order);
        routeController_->setShowLocate(true);
        addChild(routeController_);
        if (accessoryLine_) routeController_->setAccessoryLine(accessoryLine_);

        const Json* passenger = KLRiderContact::recordOf(*order, "passenger_user_info");
        // The driver comes first: an order with one gets the bar even when its passenger is not a
        // friend yet. With neither a driver nor a stranger as passenger the map has no foot.
        if (platform::hasKey(*order, "driver_user_info")) {
            driverBottom_ = alloc<KLInviteDriverBottomController>();
            driverBottom_->init();
            // The bar takes dictionaries, not Json. A record that yields no dictionary is not
            // passed on, which leaves that side of the bar unset.
            const Value rideValue = Value::fromJson(*order);
            if (auto dictionary = rideValue.dictionary()) driverBottom_->setRide(*dictionary);
            const Value fromValue = Value::fromJson(*fromRide_);
            if (auto dictionary = fromValue.dictionary()) driverBottom_->setFromRide(*dictionary);
            addChild(driverBottom_);
        } else if (passenger && !KLFriendManger::isMyFriend(platform::stringValue(*passenger, "cid"))) {
            const CGFloat width = contentView()->bounds().size.width;
            buttonContainer_ = alloc<UIView>();
            buttonContainer_->initWithFrame(CGRectMake(0, 0, width, 60));
            routeController_->setBottomView(buttonContainer_);
            addFriendButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
            // Margins of 10 on both sides: at a width of 375 the button is 355 wide. The flexible
            // width set next keeps these margins when the container is resized.
            addFriendButton_->setFrame(CGRectMake(10, 10, width - 20, 40));
            addFriendButton_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
            // One accent-coloured pixel is enough, as the button stretches its background image
            // over its bounds.
            addFriendButton_->setBackgroundImage(UIImage_Size::imageWithColorSize(KLPalette::accent(), CGSizeMake(1, 1)),
                                                 UIControlStateNormal);
            addFriendButton_->setTitle(kAddFriendTitle, UIControlStateNormal);
            addFriendButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
            addFriendButton_->titleLabel()->setFont(UIFont::systemFontOfSize(16));
            addFriendButton_->layer()->setCornerRadius(4);
            // The corner radius alone does not cut the background image; clipping does.
            addFriendButton_->setClipsToBounds(true);
            addFriendButton_->addTarget(self<NSObject>(), SEL("addFriend", &KLToPassengerMainController::addFriend),
                                        UIControlEventTouchUpInside);
            buttonContainer_->addSubview(addFriendButton_);
            routeController_->setBottomView(buttonContainer_);
        }
    }

    adsController_ = alloc<KLFloatingAdsController>();
    adsController_->init();
    if (platform::hasKey(*orderInfos_, "ad_entity")) adsController_->setAds((*orderInfos_)["ad_entity"]);
    if (order) {
        // order points to const Json, whose operator[] must not be given a missing key, so hasKey
        // is asked first.
        const Json content = platform::hasKey(*order, "initiator_comment") ? (*order)["initiator_comment"] : Json("");
        if (platform::hasKey(*order, "voice_msg")) adsController_->setVoiceMsg((*order)["voice_msg"]);
        adsController_->setMessage(Json{{"content", content}});
    }
    addChild(adsController_);
    // The panel has to stay above the map and the bar, which were added before it.
    contentView()->bringSubviewToFront(adsController_->view());
}

void KLToPassengerMainController::viewDidLayoutSubviews() {
    KLBaseController::viewDidLayoutSubviews();
    layoutSubcontrollers();
}

void KLToPassengerMainController::layoutSubcontrollers() {
    // The driver bar is only made together with the map, so this one test covers both.
    if (!routeController_) return;
    // The children live in the content view (the whole view under an order screen).
    const CGRect bounds = contentView()->bounds();
    // The bar keeps the height its view already has and the map takes the rest: with 600 points
    // and a bar of 70, the map ends at 530 and the bar begins there.
    if (driverBottom_) {
        const CGFloat bar = driverBottom_->view()->frame().size.height;
        routeController_->view()->setFrame(CGRectMake(0, 0, bounds.size.width, bounds.size.height - bar));
        driverBottom_->view()->setFrame(CGRectMake(0, CGRectGetMaxY(routeController_->view()->frame()), bounds.size.width, bar));
    } else {
        // The friend button needs no room of its own here, because its container belongs to the
        // map.
        routeController_->view()->setFrame(bounds);
    }
    // Done last, so that the map reloads with the frame it has just been given.
    routeController_->reloadMapview();
}

// Reads the order at the moment of the tap. An order without a passenger record still asks for the
// form, with no user in it.
void KLToPassengerMainController::addFriend() {
    const Json* order = ride();
    if (!order) return;
    const Json* passenger = KLRiderContact::recordOf(*order, "passenger_user_info");
    auto request = KLLinks::friendRequestForm(
        {.user = passenger ? SimpleUserEntity::fromDictionary(*passenger) : nullptr, .title = std::string(kRequestTitle)});
    // Without a form nothing is presented, rather than an empty navigation controller.
    if (!request) return;
    auto wrapper = alloc<KLBaseNavigationController>();
    wrapper->initWithRootViewController(request);
    presentViewController(wrapper, true);
}
