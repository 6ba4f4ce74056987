/*
 * Shows a row with an icon and a button that tells whether a message, typed or spoken, has been
 * left. The setters store their part and then have the row redrawn from the combined state, so
 * icon, title and colour can't disagree. Taps go out through a block, and a finished recording
 * comes back through the delegate method, which feeds the same setters. The subviews are made in
 * initWithFrame(), which must run before a setter.
 */
#include "home/KLMessageLeaveView.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"

KELO_CLASS(KLMessageLeaveView) {}

namespace {

UIColorRef messageRowColour(bool left) {
    return left ? UIColor::colorWithRed(1.0, 139.0 / 255, 15.0 / 255, 1) : UIColor::colorWithRed(102.0 / 255, 102.0 / 255, 102.0 / 255, 1);
}

}  // namespace

void KLMessageLeaveView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::whiteColor());
    iconView_ = alloc<UIImageView>();
    // Centres the icon vertically: a row 48 points high puts it at y = 15.
    iconView_->initWithFrame(CGRectMake(20, (frame.size.height - 18) / 2, 18, 18));
    iconView_->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    addSubview(iconView_);
    msgLeaveBtn_ = UIButton::buttonWithType(UIButtonTypeCustom);
    // The 64 points are 44 at the left for the icon and 20 of margin at the right, so a width of
    // 375 leaves 311.
    msgLeaveBtn_->setFrame(CGRectMake(44, 0, frame.size.width - 64, frame.size.height));
    msgLeaveBtn_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    msgLeaveBtn_->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentLeft);
    msgLeaveBtn_->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    msgLeaveBtn_->addTarget(self<NSObject>(), SEL("messageLeaveAction", &KLMessageLeaveView::messageLeaveAction),
                            UIControlEventTouchUpInside);
    addSubview(msgLeaveBtn_);
    // Comes last because it uses both subviews.
    checkLeavedMessage();
}

void KLMessageLeaveView::setMessage(std::optional<std::string> message) {
    message_ = std::move(message);
    checkLeavedMessage();
}

void KLMessageLeaveView::setVoiceMessage(std::optional<NSData> voice) {
    voiceMessage_ = std::move(voice);
    checkLeavedMessage();
}

// Empty text counts as no message, whereas voice data counts as soon as it is present, whatever
// its length.
bool KLMessageLeaveView::hasLeftMessage() const { return (message_ && !message_->empty()) || voiceMessage_.has_value(); }

void KLMessageLeaveView::checkLeavedMessage() {
    const bool left = hasLeftMessage();
    iconView_->setImage(UIImage::imageNamed(left ? "b2_icon_talk_successful" : "b2_icon_talk"));
    msgLeaveBtn_->setTitle(left ? "已留言" : "添加留言", UIControlStateNormal);
    msgLeaveBtn_->setTitleColor(messageRowColour(left), UIControlStateNormal);
}

bool KLMessageLeaveView::showPopoverView() { return voiceGuide_.show(msgLeaveBtn_); }

void KLMessageLeaveView::willMoveToWindow(const std::shared_ptr<UIWindow>& newWindow) {
    UIView::willMoveToWindow(newWindow);
    // A null window means the row is leaving the screen; the guide is dismissed with it so that it
    // doesn't stay behind without its anchor.
    if (!newWindow) voiceGuide_.dismiss();
}

void KLMessageLeaveView::messageLeaveAction() {
    if (blockMessageLeaveTouch_) blockMessageLeaveTouch_();
}

void KLMessageLeaveView::messageDidFinishedVoiceRecordDurationURL(const std::string& text, const std::optional<NSData>& voice,
                                                                  double duration, const std::optional<std::string>&) {
    // Text and voice are both replaced, so a result without voice clears an earlier recording. The
    // last argument is not used.
    setMessage(text);
    setVoiceMessage(voice);
    setDuration(duration);
}
