/*
 * Found drivers are kept as cards oldest first in cards_. Showing one appends it with an entrance
 * animation, while dismissing animates the front card out and leaves its removal to the
 * animation's stop callback. Dismissal and callback both go by cards_.front(), so the front card
 * must stay the same between them. buildFromScene has to run before any card is shown or the count
 * is updated, because those steps use placeholder_ and leftTimes_ without a null check.
 */
#include "matching/KLShakeResultView.h"

#include <cmath>

#include "matching/KLDriverCardView.h"
#include "matching/ShakeDriverEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/CATransform3D.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CAMediaTimingFunction.h"
#include "platform/uikit/view/NSValue.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLShakeResultView) {}

namespace {

// Sets only the two end values; duration, timing and delegate belong to the group that holds the
// animation.
std::shared_ptr<CABasicAnimation> shakeResultAnimation(const std::string& keyPath, Value from, Value to) {
    auto animation = CABasicAnimation::animationWithKeyPath(keyPath);
    animation->setFromValue(std::move(from));
    animation->setToValue(std::move(to));
    return animation;
}

}  // namespace

void KLShakeResultView::buildFromScene() {
    setBackgroundColor(UIColor::clearColor());
    // The card, the button and the count stacked from the top, centred in the view's width.
    const CGFloat width = bounds().size.width;
    placeholder_ = alloc<UIView>();
    // In a view 320 wide the card starts at x = 30 and ends at y = 270, the button spans 282 to
    // 322, and the count 330 to 350. The flexible side margins keep card and button centred when
    // the width changes.
    placeholder_->initFromNib(CGRectMake((width - 260) / 2, 0, 260, 270));
    placeholder_->setBackgroundColor(UIColor::clearColor());
    placeholder_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);
    addSubview(placeholder_);
    checkButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    checkButton_->initFromNib(CGRectMake((width - 200) / 2, 282, 200, 40));
    checkButton_->setBackgroundColor(KLPalette::accent());
    checkButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    checkButton_->titleLabel()->setFont(UIFont::systemFontOfSize(16));
    checkButton_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);
    addSubview(checkButton_);
    leftTimes_ = alloc<UILabel>();
    leftTimes_->initFromNib(CGRectMake(0, kContentHeight - 20, width, 20));
    leftTimes_->setFont(UIFont::systemFontOfSize(13));
    leftTimes_->setTextColor(KLPalette::rgb(102, 102, 102));
    leftTimes_->setTextAlignment(NSTextAlignmentCenter);
    leftTimes_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    addSubview(leftTimes_);
}

void KLShakeResultView::awakeFromNib() {
    UIView::awakeFromNib();
    // Without buildFromScene there is no button to style yet.
    if (!checkButton_) return;
    checkButton_->layer()->setCornerRadius(4);
    checkButton_->setClipsToBounds(true);
    checkButton_->setTitle("进主页加好友", UIControlStateNormal);
    cards_.clear();
}

std::string KLShakeResultView::shakeTimesDescriptionByTimesLeft(long times) {
    // %d takes a 32-bit integer, so the long is narrowed to match the format.
    return NSString::stringWithFormat("今天还能摇%d次哦", {static_cast<std::int32_t>(times)});
}

void KLShakeResultView::shakeADriverWithShakeDriverEntity(const std::shared_ptr<ShakeDriverEntityInfo>& info) {
    // Stored before the card is shown, because updateView reads the count from info_ and not from
    // the argument passed on.
    info_ = info;
    showCardViewWithDriverEntity(info);
}

void KLShakeResultView::showCardViewWithDriverEntity(const std::shared_ptr<ShakeDriverEntityInfo>& info) {
    auto card = KLDriverCardView::loadFromNib();
    if (card) {
        card->updateViewWithDriverEntity(info);
        card->setFrame(placeholder_->frame());
        // Each new card is added above the earlier ones, while dismissal takes the oldest.
        addSubview(card);
        cards_.push_back(card);
        auto group = CAAnimationGroup::animation();
        group->setDuration(kCardAnimationDuration);
        group->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut));
        group->setRemovedOnCompletion(true);
        group->setAnimations({shakeResultAnimation("transform", Value(NSValue::valueWithCATransform3D(CATransform3DMakeScale(0, 0, 1))),
                                                   Value(NSValue::valueWithCATransform3D(CATransform3DIdentity))),
                              shakeResultAnimation("opacity", Value(0.0), Value(1.0))});
        card->layer()->addAnimation(group, "showCard");
    }
    // Runs even when no card could be loaded, so the count still follows the reply.
    updateView();
}

void KLShakeResultView::updateView() {
    leftTimes_->setText(shakeTimesDescriptionByTimesLeft(info_ ? info_->today_shake_times : 0));
}

void KLShakeResultView::dismissCardView() {
    if (cards_.empty()) return;
    auto front = cards_.front();
    // The layer itself is hidden first, and the animation below shows it leaving. Otherwise the
    // card could flash back at its old place between the animation's end and its removal.
    front->layer()->setHidden(true);
    auto group = CAAnimationGroup::animation();
    group->setDuration(kCardAnimationDuration);
    group->setTimingFunction(CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut));
    group->setDelegate(std::dynamic_pointer_cast<CAAnimationDelegate>(self<NSObject>()));
    // The stop callback recognises the dismissal by this value, so both strings must stay equal.
    group->setValueForKey(Value("dismissCard"), "animation");
    // For a width of 320 this is -400, which moves the card's right edge from 290 to -110. The
    // edge ends at -110 for other widths too, since half the width cancels out.
    const CGFloat away = -(240 + bounds().size.width / 2);
    auto turn = CABasicAnimation::animationWithKeyPath("transform.rotation");
    turn->setFromValue(Value(0.0));
    // Relative to the start value: the card turns from 0 to -30 degrees.
    turn->setByValue(Value(-M_PI / 6));
    turn->setRepeatCount(1);
    group->setAnimations({shakeResultAnimation("transform", Value(NSValue::valueWithCATransform3D(CATransform3DIdentity)),
                                               Value(NSValue::valueWithCATransform3D(CATransform3DMakeTranslation(away, 0, 0)))),
                          shakeResultAnimation("opacity", Value(1.0), Value(0.0)), turn,
                          shakeResultAnimation("hidden", Value(false), Value(true))});
    front->layer()->addAnimation(group, "dimissCard");
}

void KLShakeResultView::animationDidStopFinished(const std::shared_ptr<CAAnimation>& animation, bool finished) {
    // An interrupted dismissal or an untagged animation leaves cards_ unchanged.
    if (!finished || !animation || animation->valueForKey("animation").stringValue() != "dismissCard") return;
    if (cards_.empty()) return;
    cards_.front()->removeFromSuperview();
    cards_.erase(cards_.begin());
}
