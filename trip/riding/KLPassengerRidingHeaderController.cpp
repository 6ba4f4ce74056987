/*
 * Shows a riding passenger the driver and, on a shared ride, the fellow passenger, as two pages of
 * a horizontally paged row with dots and a route button under it. Loading the view builds both
 * pages from the ride record, which therefore has to be set first; layout then places everything
 * from the current width. The tap handlers look the person up in the record again and hand over to
 * KLRiderContact for profile, chat, call and route. Whether there is a fellow passenger decides
 * the page count, the scrollable width and the second page's buttons alike.
 */
#include "trip/riding/KLPassengerRidingHeaderController.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "core/model/SimpleUserEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UIPageControl.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "platform/uikit/view/CALayer.h"
#include "trip/riding/KLMultiRideOtherPassengerView.h"
#include "trip/riding/KLOrderDriverInfoView.h"
#include "trip/riding/KLRiderContact.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLPassengerRidingHeaderController) {}

namespace {

constexpr CGFloat kRidingHeaderAvatarSide = 45;

}  // namespace

KLPassengerRidingHeaderController::KLPassengerRidingHeaderController() : rideInfo_(std::make_shared<Json>()) {}

// Replaces the record without touching views already built. Names, pictures and the number of dots
// keep the old ride's values, while the tap handlers and the next layout read the new one.
void KLPassengerRidingHeaderController::setRideInfo(const Json& ride) { rideInfo_ = std::make_shared<Json>(ride); }

const Json* KLPassengerRidingHeaderController::driverRecord() const {
    return KLRiderContact::recordOf(*rideInfo_, "driver_user_info");
}

// Picks the passenger who is not the signed-in user. If passenger1's "cid" is "7" and the user is
// "7", the result is passenger2; if the user is "9", it is passenger1. A ride without
// "multi_ride", or without the chosen record, gives nothing, which the rest of the class takes as
// a ride with a single page.
std::optional<Json> KLPassengerRidingHeaderController::multiPassengerInfo() const {
    const Json* multi = KLRiderContact::recordOf(*rideInfo_, "multi_ride");
    if (!multi) return std::nullopt;
    const Json* first = KLRiderContact::recordOf(*multi, "passenger1");
    const Json* second = KLRiderContact::recordOf(*multi, "passenger2");
    const auto me = KLAuth::userCid();
    // The test of me is needed because two empty optionals compare equal: without it, a signed-out
    // user would match a passenger1 that has no "cid".
    const bool firstIsMe = first && me && platform::stringValue(*first, "cid") == me;
    const Json* fellow = firstIsMe ? second : first;
    if (!fellow) return std::nullopt;
    return *fellow;
}

void KLPassengerRidingHeaderController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    auto content = contentView();
    content->setBackgroundColor(UIColor::whiteColor());
    const CGFloat width = content->bounds().size.width;

    // Has to exist before initDirverInfo and initPassengerInfo, which size their pages by its
    // bounds and add them to it.
    containerScroll_ = alloc<UIScrollView>();
    containerScroll_->initWithFrame(CGRectMake(0, 0, width, kRowHeight));
    containerScroll_->setPagingEnabled(true);
    containerScroll_->setShowsHorizontalScrollIndicator(false);
    containerScroll_->setShowsVerticalScrollIndicator(false);
    // A cross-cast from the controller to its scroll delegate side; it would quietly give null,
    // and the dots would stop following the pages, if the class dropped that interface.
    containerScroll_->setDelegate(std::dynamic_pointer_cast<UIScrollViewDelegate>(self<UIViewController>()));
    content->addSubview(containerScroll_);

    pageControl_ = alloc<UIPageControl>();
    pageControl_->init();
    pageControl_->setPageIndicatorTintColor(KLPalette::rgb(245, 245, 245));
    pageControl_->setCurrentPageIndicatorTintColor(KLPalette::accent());
    pageControl_->setHidesForSinglePage(true);
    // Set before sizeToFit, since layout later centres the dots by the size measured here. A count
    // of 1 hides them altogether.
    pageControl_->setNumberOfPages(multiPassengerInfo() ? 2 : 1);
    pageControl_->sizeToFit();
    content->addSubview(pageControl_);

    initDirverInfo();
    initPassengerInfo();

    routeButton_ = KLRiderContact::imageButton("bg_route_detail", nullptr, "路线地图");
    routeButton_->imageView()->setContentMode(UIViewContentModeScaleAspectFit);
    routeButton_->addTarget(self<NSObject>(), SEL("viewRoute", &KLPassengerRidingHeaderController::viewRoute),
                            UIControlEventTouchUpInside);
    content->addSubview(routeButton_);
}

// Builds the first page. Positions are left to viewDidLayoutSubviews, except for the avatar's
// starting frame; the buttons keep their own size, which layout reads back.
void KLPassengerRidingHeaderController::initDirverInfo() {
    driverView_ = alloc<UIView>();
    driverView_->initWithFrame(containerScroll_->bounds());
    driverView_->setBackgroundColor(UIColor::whiteColor());

    avatarView_ = alloc<UIImageView>();
    avatarView_->initWithFrame(CGRectMake(0, 0, kRidingHeaderAvatarSide, kRidingHeaderAvatarSide));
    // Half the side, 22.5 of 45, makes a circle, and clipping to bounds is what cuts the picture
    // to it.
    avatarView_->layer()->setCornerRadius(kRidingHeaderAvatarSide / 2);
    avatarView_->setClipsToBounds(true);
    avatarView_->setContentMode(UIViewContentModeScaleAspectFill);
    // An image view ignores touches by default, so without this the tap recognizer would not fire.
    avatarView_->setUserInteractionEnabled(true);
    avatarView_->setAccessibilityLabel("车主头像");
    auto tap = alloc<UITapGestureRecognizer>();
    tap->initWithTarget(self<NSObject>(), SEL("viewDriverProfile", &KLPassengerRidingHeaderController::viewDriverProfile));
    avatarView_->addGestureRecognizer(tap);
    driverView_->addSubview(avatarView_);

    driverInfoView_ = KLOrderDriverInfoView::loadFromNib();
    // The nib may yield no view; the page then goes without the card, and each later use checks
    // for it.
    if (driverInfoView_) driverView_->addSubview(driverInfoView_);

    callButton_ = KLRiderContact::imageButton("b22_icon_phone", "b22_icon_phone_grey", "打电话");
    callButton_->addTarget(self<NSObject>(), SEL("callDirver", &KLPassengerRidingHeaderController::callDirver),
                           UIControlEventTouchUpInside);
    // Off until a driver record with a "phone" key turns it on below, so a ride without a driver
    // record leaves it greyed.
    callButton_->setEnabled(false);
    driverView_->addSubview(callButton_);
    messageButton_ = KLRiderContact::imageButton("icon_message_orange", nullptr, "聊天");
    messageButton_->addTarget(self<NSObject>(), SEL("sendMessageToDriver", &KLPassengerRidingHeaderController::sendMessageToDriver),
                              UIControlEventTouchUpInside);
    driverView_->addSubview(messageButton_);

    if (const Json* driver = driverRecord()) {
        if (driverInfoView_) driverInfoView_->setOrderUserInfo(UserInfoEntity::fromDictionary(*driver));
        // Only a "gender" of 2 gets the female picture; a missing key or another value gets the
        // male one.
        const bool female = platform::hasKey(*driver, "gender") && platform::intValue(*driver, "gender") == 2;
        auto placeholder = UIImage::imageNamed(female ? "F0_default_female_colour" : "F0_default_male_colour");
        // Shown at once, so a driver without "logourl" still has a picture, and handed to the
        // download as its placeholder too.
        avatarView_->setImage(placeholder);
        if (platform::hasKey(*driver, "logourl"))
            UIImageView_WebCache::setImageWithURL(avatarView_, platform::stringValue(*driver, "logourl").value_or(""), placeholder);
        callButton_->setEnabled(platform::hasKey(*driver, "phone"));
    }
    containerScroll_->addSubview(driverView_);
}

// Builds the second page even when there is no fellow passenger, but then leaves it unfilled and
// its buttons unwired. It lies one row width to the right, where the content size keeps it out of
// reach.
void KLPassengerRidingHeaderController::initPassengerInfo() {
    passengerView_ = KLMultiRideOtherPassengerView::loadFromNib(self<NSObject>());
    if (!passengerView_) return;
    if (auto fellow = multiPassengerInfo()) {
        passengerView_->updateViewWithUserInfo(SimpleUserEntity::fromDictionary(*fellow));
        auto owner = self<NSObject>();
        passengerView_->chatBtn()->addTarget(
            owner, SEL("sendMessageToPassenger", &KLPassengerRidingHeaderController::sendMessageToPassenger), UIControlEventTouchUpInside);
        passengerView_->callPhoneBtn()->addTarget(owner, SEL("callPassenger", &KLPassengerRidingHeaderController::callPassenger),
                                                  UIControlEventTouchUpInside);
        passengerView_->photoBtn()->addTarget(owner, SEL("viewPassengerProfile", &KLPassengerRidingHeaderController::viewPassengerProfile),
                                              UIControlEventTouchUpInside);
    }
    const CGSize row = containerScroll_->bounds().size;
    passengerView_->setFrame(CGRectMake(row.width, 0, row.width, row.height));
    containerScroll_->addSubview(passengerView_);
}

void KLPassengerRidingHeaderController::viewDidLayoutSubviews() {
    KLBaseController::viewDidLayoutSubviews();
    // The views used below without a check are made in the same viewDidLoad as the scroll view, so
    // this one test covers them. The two nib views can be missing after loading and are tested
    // separately.
    if (!containerScroll_) return;
    const CGFloat width = contentView()->bounds().size.width;
    containerScroll_->setFrame(CGRectMake(0, 0, width, kRowHeight));
    // Page 1 sits at the row's origin whatever page is showing.
    driverView_->setFrame(CGRectMake(0, 0, width, kRowHeight));
    if (passengerView_) passengerView_->setFrame(CGRectMake(width, 0, width, kRowHeight));
    // Two widths let the row page to the fellow passenger, one width leaves nothing to scroll to.
    // The height of 0 rules out vertical scrolling.
    containerScroll_->setContentSize(CGSizeMake(multiPassengerInfo() ? 2 * width : width, 0));

    const CGFloat middle = kRowHeight / 2;
    avatarView_->setFrame(CGRectMake(15, middle - kRidingHeaderAvatarSide / 2, kRidingHeaderAvatarSide, kRidingHeaderAvatarSide));
    const CGSize call = callButton_->frame().size;
    // Works from the right edge inwards, and the order matters: the message button is placed from
    // the call button, and the card ends at the message button. At a width of 375 with buttons 30
    // wide, call starts at 330, message at 290, and the card runs from 70 to 280, 210 wide. On a
    // very narrow view the card's width stops at 0 instead of going negative.
    callButton_->setFrame(CGRectMake(width - 15 - call.width, middle - call.height / 2, call.width, call.height));
    const CGSize message = messageButton_->frame().size;
    messageButton_->setFrame(
        CGRectMake(callButton_->frame().origin.x - 10 - message.width, middle - message.height / 2, message.width, message.height));
    if (driverInfoView_) {
        const CGFloat cardX = CGRectGetMaxX(avatarView_->frame()) + 10;
        // The card's lines stop before the buttons (the car line ends in its own "…").
        const CGFloat cardEnd = messageButton_->frame().origin.x - 10;
        driverInfoView_->setFrame(CGRectMake(cardX, 0, std::max<CGFloat>(0, cardEnd - cardX), kRowHeight));
    }

    const CGSize dots = pageControl_->frame().size;
    // Centres the dots across the row, with their middle 1 point above its lower edge.
    pageControl_->setFrame(CGRectMake((width - dots.width) / 2, kRowHeight - 1 - dots.height / 2, dots.width, dots.height));
    // Starts 100 from the left and ends 15 from the right: 260 wide at a width of 375, and not
    // below 0.
    KLRiderContact::placeRouteButton(*routeButton_, CGRectMake(100, kRowHeight + 5, std::max<CGFloat>(0, width - 15 - 100), 30),
                                     contentView()->bounds().size.height);
}

void KLPassengerRidingHeaderController::updatePage() {
    const CGFloat width = containerScroll_->frame().size.width;
    if (width <= 0) return;
    // Called once scrolling has ended, when the offset should rest on a page edge: 375 / 375 gives
    // page 1. Truncation would count a halfway offset such as 200 as page 0. The width test above
    // avoids dividing by zero before layout.
    pageControl_->setCurrentPage(static_cast<long>(std::trunc(containerScroll_->contentOffset().x / width)));
}

// A drag that goes on gliding is left to scrollViewDidEndDecelerating, so the dots change when the
// page settles and not while it still moves.
void KLPassengerRidingHeaderController::scrollViewDidEndDraggingWillDecelerate(const UIScrollViewRef&, bool decelerate) {
    if (!decelerate) updatePage();
}

void KLPassengerRidingHeaderController::scrollViewDidEndDecelerating(const UIScrollViewRef&) { updatePage(); }

void KLPassengerRidingHeaderController::viewDriverProfile() {
    KLRiderContact::viewProfile(navigationController(), driverRecord(), 2, false);
}

void KLPassengerRidingHeaderController::sendMessageToDriver() {
    KLRiderContact::chat(navigationController(), driverRecord(), *rideInfo_);
}

void KLPassengerRidingHeaderController::callDirver() { KLRiderContact::call(driverRecord()); }

void KLPassengerRidingHeaderController::viewPassengerProfile() {
    const auto fellow = multiPassengerInfo();
    // Turns an empty optional into a null pointer. The record is a local copy, so the pointer is
    // good only during this call and must not be kept; the chat and call handlers below do the
    // same.
    KLRiderContact::viewProfile(navigationController(), fellow ? &*fellow : nullptr, std::nullopt, true);
}

void KLPassengerRidingHeaderController::sendMessageToPassenger() {
    const auto fellow = multiPassengerInfo();
    KLRiderContact::chat(navigationController(), fellow ? &*fellow : nullptr, *rideInfo_);
}

void KLPassengerRidingHeaderController::callPassenger() {
    const auto fellow = multiPassengerInfo();
    KLRiderContact::call(fellow ? &*fellow : nullptr);
}

void KLPassengerRidingHeaderController::viewRoute() { KLRiderContact::viewRoute(navigationController(), *rideInfo_); }
