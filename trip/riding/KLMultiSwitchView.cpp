/*
 * Shows a two-line offer with a switch and reports the user's flips to a weakly held observer.
 * Measuring and layout share the same line heights, so the height that sizeThatFits reports
 * matches where layoutSubviews puts the lines. The dialogue and the accepting request are static
 * functions that use no view state; flipping the switch starts neither of them, so the callers
 * have to connect the steps.
 */
#include "trip/riding/KLMultiSwitchView.h"

#include <algorithm>
#include <cmath>

#include "core/api/KLPhpClient.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/controls/UISwitch.h"
#include "ui/KLAlertView.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLMultiSwitchView) {}

void KLMultiSwitchView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    initViews();
    setBackgroundColor(UIColor::whiteColor());
}

void KLMultiSwitchView::initViews() {
    auto label = [this](const char* text, CGFloat size) {
        auto l = alloc<UILabel>();
        l->initWithFrame(CGRectZero);
        l->setText(text);
        l->setFont(UIFont::systemFontOfSize(size));
        l->setTextColor(KLPalette::rgb(51, 51, 51));
        addSubview(l);
        return l;
    };
    titleLabel_ = label("拼车1+1", 15);
    subtitleLabel_ = label("拼成可返20%", 12);
    // Created with an empty frame; layoutSubviews later reads the switch's own size and only
    // positions it.
    switch_ = alloc<UISwitch>();
    switch_->initWithFrame(CGRectZero);
    switch_->setOn(false);
    switch_->setOnTintColor(KLPalette::accent());
    switch_->setAccessibilityLabel("拼车1+1");
    switch_->addTarget(self<NSObject>(), SEL("switchChanged", &KLMultiSwitchView::switchChanged), UIControlEventValueChanged);
    addSubview(switch_);
    setNeedsLayout();
}

namespace {
constexpr CGFloat kMultiSwitchHeight = 50;
constexpr CGFloat kMultiSwitchTop = 10, kMultiSwitchGap = 5, kMultiSwitchBottom = 5;
// Takes 60 points off the width, so 375 leaves 315 for the text; a view narrower than 60 gets 0
// and not a negative width.
CGFloat multiSwitchTextWidth(CGFloat width) { return std::max<CGFloat>(0, width - 20 - 40); }
}  // namespace

// Rounds up so that a fractional text height is not cut off. The 1000 is just a generous height
// limit for measuring.
std::pair<CGFloat, CGFloat> KLMultiSwitchView::lineHeights(CGFloat width) const {
    const CGFloat textWidth = multiSwitchTextWidth(width);
    return {std::ceil(titleLabel_->sizeThatFits(CGSizeMake(textWidth, 1000)).height),
            std::ceil(subtitleLabel_->sizeThatFits(CGSizeMake(textWidth, 1000)).height)};
}

CGSize KLMultiSwitchView::sizeThatFits(CGSize size) const {
    const auto [title, subtitle] = lineHeights(size.width);
    return CGSizeMake(size.width, std::max(kMultiSwitchHeight, kMultiSwitchTop + title + kMultiSwitchGap + subtitle + kMultiSwitchBottom));
}

void KLMultiSwitchView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    const CGFloat textWidth = multiSwitchTextWidth(b.size.width);
    const auto [titleHeight, subtitleHeight] = lineHeights(b.size.width);
    titleLabel_->setFrame(CGRectMake(20, kMultiSwitchTop, textWidth, titleHeight));
    subtitleLabel_->setFrame(CGRectMake(20, kMultiSwitchTop + titleHeight + kMultiSwitchGap, textWidth, subtitleHeight));
    const CGSize s = switch_->frame().size;
    switch_->setFrame(CGRectMake(b.size.width - 15 - s.width, (b.size.height - s.height) / 2, s.width, s.height));
}

// Reads as off while the switch has not been created yet.
bool KLMultiSwitchView::swithInOn() const { return switch_ && switch_->isOn(); }

void KLMultiSwitchView::setSwitch(bool on) {
    if (switch_) switch_->setOn(on);
}

void KLMultiSwitchView::switchChanged() {
    // The observer is not kept alive by this view; once it is gone, a flip is silently dropped.
    if (auto observer = valueObserver_.lock()) observer->multiSwithChanged(self<KLMultiSwitchView>());
}

// Only shows the question. Sending the acceptance is left to whoever handles the delegate's
// answer.
void KLMultiSwitchView::showOfferAlert(const std::shared_ptr<KLAlertDelegate>& delegate) {
    auto alert = alloc<KLAlertView>();
    alert->init();
    alert->setTitle(std::string("确认接受”拼车1+1“"));
    alert->setContent(std::string("接受”拼车1+1“，表示您接受车主同时搭乘另一单（1-3位乘客）。”1+1“订单成功后，我们将以返款的形式给予您支付车费部分一定折扣"));
    alert->setAlertDelegate(delegate);
    alert->show();
}

void KLMultiSwitchView::acceptOffer(const std::string& rideId, std::function<void()> accepted) {
    ValueDictionary params;
    params.set("multi_ride", Value("1"));
    // Without a signed-in user id the parameter is still sent, as an empty string.
    params.set("user_cid", Value(KLAuth::userCid().value_or("")));
    params.set("ride_id", Value(rideId));
    KLPhpClient::request(
        "/BookingPassenger/updateBookingRide", params,
        [accepted = std::move(accepted)](const NSErrorPtr&, const std::optional<Json>&) {
            if (accepted) accepted();
        },
        nullptr);
}
