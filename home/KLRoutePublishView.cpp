/*
 * Lays out two bars with computed frames and turns their button taps into blocks supplied by the
 * caller. Each bar comes from a publishView() factory whose 375-point width is only a starting
 * size: autoresizing masks then stretch the labels and hold the buttons at the right edge. In the
 * larger bar the time label has two sources, the profile through configViewByOrderType and a route
 * record through setRoute, and the later write wins. Whether buttons or searching picture show is
 * settled in animatePublish alone, which setPublishState drives. Taps change no state here; the
 * owner reacts in its block.
 */
#include "home/KLRoutePublishView.h"

#include <cmath>

#include "core/model/MapPointEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/model/UserProfileEntity.h"
#include "core/session/GlobalObj.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CAAnimation.h"
#include "platform/uikit/view/CALayer.h"
#include "platform/uikit/view/NSValue.h"
#include "ui/UILabel+Plain.h"

KELO_CLASS(KLRoutePublishView) {}
KELO_CLASS(KLRoutePublishForTipView) {}

namespace {

// Adding, finding and removing the spin must use the same key, otherwise stopping would miss the
// running animation.
constexpr const char* kRotatingKey = "rotating";

// Components run from 0 to 1. The divisor is 255.0 because the integer division 139 / 255 would
// give 0.
UIColorRef publishOrange() { return UIColor::colorWithRed(1.0, 139.0 / 255, 15.0 / 255, 1); }
UIColorRef publishGrey() { return UIColor::colorWithRed(102.0 / 255, 102.0 / 255, 102.0 / 255, 1); }


// Filled means a white title on orange; otherwise an orange title with no background set. Frame,
// corner and target are left to the caller.
std::shared_ptr<UIButton> publishButton(const char* title, bool filled) {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setTitle(title, UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    button->setTitleColor(filled ? UIColor::whiteColor() : publishOrange(), UIControlStateNormal);
    if (filled) button->setBackgroundColor(publishOrange());
    return button;
}

// A missing point gives an empty text, so the label is cleared and doesn't keep an address from
// the previous order type.
std::string publishPointName(const std::shared_ptr<MapPointEntity>& point) { return point ? point->short_address : std::string(); }

}  // namespace

std::shared_ptr<KLRoutePublishView> KLRoutePublishView::publishView() {
    auto view = alloc<KLRoutePublishView>();
    // The subviews are created in initWithFrame and the other methods use them without a null
    // check, so it has to run before any of them.
    view->initWithFrame(CGRectMake(0, 0, 375, 100));
    return view;
}

void KLRoutePublishView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::whiteColor());
    const CGFloat w = frame.size.width;
    // The labels end 5 points before the edit button: at width 375 they span 15 to 260 and the
    // button starts at 265.
    timeLabel_ = UILabel_Plain::label(CGRectMake(15, 12, w - 130, 20), 15, UIColor::blackColor());
    startAddrLabel_ = UILabel_Plain::label(CGRectMake(15, 40, w - 130, 18), 13, publishGrey());
    endAddrLabel_ = UILabel_Plain::label(CGRectMake(15, 64, w - 130, 18), 13, publishGrey());
    for (const auto& label : {timeLabel_, startAddrLabel_, endAddrLabel_}) {
        label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        addSubview(label);
    }
    editeBtn_ = publishButton("编辑", false);
    editeBtn_->setFrame(CGRectMake(w - 110, 35, 40, 30));
    editeBtn_->addTarget(self<NSObject>(), SEL("edit", &KLRoutePublishView::edit), UIControlEventTouchUpInside);
    publishBtn_ = publishButton("公开行程", true);
    publishBtn_->setFrame(CGRectMake(w - 70, 35, 60, 30));
    publishBtn_->layer()->setCornerRadius(4);
    publishBtn_->setClipsToBounds(true);
    publishBtn_->addTarget(self<NSObject>(), SEL("publish", &KLRoutePublishView::publish), UIControlEventTouchUpInside);
    loadingImageView_ = alloc<UIImageView>();
    loadingImageView_->initWithImage(UIImage::imageNamed("icon_route_searching"));
    // Picture and text lie over the buttons' area, as only one pair is visible at a time. All four
    // are centred on y = 50, for example 41 + 18 / 2 and 35 + 30 / 2.
    loadingImageView_->setFrame(CGRectMake(w - 110, 41, 18, 18));
    searchingLabel_ = UILabel_Plain::label(CGRectMake(w - 88, 40, 80, 20), 13, publishOrange());
    searchingLabel_->setText("寻找乘客中");
    for (const auto& view : std::initializer_list<UIViewRef>{editeBtn_, publishBtn_, loadingImageView_, searchingLabel_}) {
        view->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
        addSubview(view);
    }
    // Has to come last, since it shows or hides the four views made above. State 0 starts the bar
    // with its buttons visible.
    setPublishState(0);
}

void KLRoutePublishView::willMoveToWindow(const std::shared_ptr<UIWindow>& window) {
    UIView::willMoveToWindow(window);
    // The window is null when the view is leaving one, and then nothing is refreshed. Before a
    // type is configured orderType_ is 0, so the refresh changes no label. With type 1 or 2 and a
    // profile it also replaces a time written by setRoute.
    if (window) updateAddress();
}

void KLRoutePublishView::configViewByOrderType(std::int64_t orderType) {
    // Stored before the checks below, so if the profile isn't there yet, the next entry into a
    // window tries again with this type.
    orderType_ = orderType;
    if (orderType != 1 && orderType != 2) return;
    auto user = GlobalObj::userInfoEntity();
    auto profile = user ? user->user_profile_info : nullptr;
    if (!profile) return;
    // Type 1 goes from the living point to the working point; type 2 swaps the two and takes the
    // off-work time.
    const bool onWork = orderType == 1;
    startTime_ = onWork ? profile->onwork_time : profile->offwork_time;
    // startTime_ keeps the bare profile time; the prefix is only in the label.
    timeLabel_->setText((onWork ? "上班时间：" : "下班时间：") + startTime_);
    startAddrLabel_->setText(publishPointName(onWork ? profile->living_point : profile->working_point));
    endAddrLabel_->setText(publishPointName(onWork ? profile->working_point : profile->living_point));
}

void KLRoutePublishView::setRoute(const Value& route) {
    route_ = route;
    // Without a usable time text the label stays as it is, though route_ has already been
    // replaced. startTime_ isn't touched here, so it can differ from the time shown.
    if (auto time = route["plan_start_time"].stringValue(); time && !time->empty()) {
        timeLabel_->setText(ApplicationUtils::staticDateFormatWithTimeString(*time));
    }
}

void KLRoutePublishView::setPublishState(std::int64_t state) {
    publishState_ = state;
    // All non-zero states look alike. Calling animatePublish directly changes the look but leaves
    // publishState_ as it was.
    animatePublish(state != 0);
}

void KLRoutePublishView::animatePublish(bool on) {
    loadingImageView_->setHidden(!on);
    searchingLabel_->setHidden(!on);
    editeBtn_->setHidden(on);
    publishBtn_->setHidden(on);
    auto layer = loadingImageView_->layer();
    if (!on) {
        layer->removeAnimationForKey(kRotatingKey);
        return;
    }
    // Going from one non-zero state to another arrives here with the spin running; leaving it
    // alone avoids a visible jump back to the start angle.
    if (layer->animationForKey(kRotatingKey)) return;
    // A quarter turn every 1.25 s, without end.
    auto turn = CABasicAnimation::animationWithKeyPath("transform");
    // Cumulative repeats each begin where the last one ended, 0 to 90 to 180 degrees, so a full
    // circle takes 4 x 1.25 = 5 s. Without that the picture would snap back after every quarter. A
    // full turn as the target wouldn't move at all, because its matrix equals the identity.
    turn->setToValue(Value(NSValue::valueWithCATransform3D(CATransform3DMakeRotation(M_PI / 2, 0, 0, 1))));
    turn->setDuration(kRotationSeconds);
    turn->setCumulative(true);
    turn->setRepeatCount(9.2233720368547758e18f);
    layer->addAnimation(turn, kRotatingKey);
}

void KLRoutePublishView::edit() {
    if (editBlock_) editBlock_();
}

void KLRoutePublishView::publish() {
    // Counted before the block runs, and also when no block is set.
    UsageAnalytics::primary()->event("d_orderlist_ppublish");
    if (publishBlock_) publishBlock_();
}

std::shared_ptr<KLRoutePublishForTipView> KLRoutePublishForTipView::publishView() {
    auto view = alloc<KLRoutePublishForTipView>();
    view->initWithFrame(CGRectMake(0, 0, 375, 40));
    return view;
}

void KLRoutePublishForTipView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::colorWithRed(1.0, 246.0 / 255, 236.0 / 255, 1));
    // At width 375 the tip spans 15 to 280 and the button 290 to 360, which leaves a gap of 10.
    tipLabel_ = UILabel_Plain::label(CGRectMake(15, 0, frame.size.width - 110, frame.size.height), 13, publishGrey());
    tipLabel_->setText("没有合适的订单？公开行程让乘客找到你");
    // A narrow phone's tip takes the bar's second line.
    tipLabel_->setNumberOfLines(2);
    tipLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    addSubview(tipLabel_);
    publishBtn_ = publishButton("公开行程", true);
    // Centred vertically: in a bar 40 high the button starts at (40 - 26) / 2 = 7.
    publishBtn_->setFrame(CGRectMake(frame.size.width - 85, (frame.size.height - 26) / 2, 70, 26));
    publishBtn_->layer()->setCornerRadius(4);
    publishBtn_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    publishBtn_->addTarget(self<NSObject>(), SEL("publishRoute", &KLRoutePublishForTipView::publishRoute), UIControlEventTouchUpInside);
    addSubview(publishBtn_);
}

void KLRoutePublishForTipView::setText(const std::optional<std::string>& text) {
    // An empty string, unlike nullopt, does clear the tip.
    if (text) tipLabel_->setText(*text);
}

void KLRoutePublishForTipView::publishRoute() {
    if (publishBlock_) publishBlock_();
}
