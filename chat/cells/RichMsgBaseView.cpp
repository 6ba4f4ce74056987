/*
 * Lays out one chat card around an exchangeable content view, shows how its sending stands and
 * starts the sending of a queued message. A display call stores the message and direction, derives
 * the horizontal constants from them, fills the subviews, forces a layout and only then sends.
 * Layout works purely from those stored values, so it can run again at any time with the same
 * result. Replies and taps both go by msgInfo_: a reply refreshes the state only if its message is
 * still the one shown, and a tap is routed by that message's send status.
 */
#include "chat/cells/RichMsgBaseView.h"

#include <nlohmann/json.hpp>

#include "chat/cells/ChatCellSending.h"
#include "chat/cells/ChatMessageTextCell.h"
#include "chat/cells/ChatUtils.h"
#include "chat/cells/MessageCellProtocol.h"
#include "chat/session/KLChatSession.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIActivityIndicatorView.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "platform/uikit/view/UIScreen.h"

// Its avatar takes the placeholders rounded ahead for the rows.
static_assert(RichMsgBaseView::kAvatarSide == ChatUtils::kAvatarSide);

KELO_CLASS(RichMsgBaseView) {}

namespace {

CGFloat cardScreenWidth() { return UIScreen::mainScreen()->bounds().size.width; }

}  // namespace

// The order of addSubview calls is the stacking order: bubble, then content, then the card button
// over both, with the avatar, indicator and icon later still. Apart from the avatar and the icon,
// which start with a size, frames stay empty until layoutSubviews.
void RichMsgBaseView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::clearColor());
    timestampLabel_ = alloc<UILabel>();
    timestampLabel_->initWithFrame(CGRectZero);
    timestampLabel_->setTextAlignment(NSTextAlignmentCenter);
    timestampLabel_->setFont(UIFont::boldSystemFontOfSize(12));
    timestampLabel_->setTextColor(UIColor::colorWithRed(0.6, 0.6, 0.6, 1));
    addSubview(timestampLabel_);
    bgChatImageView_ = alloc<UIImageView>();
    bgChatImageView_->initWithFrame(CGRectZero);
    addSubview(bgChatImageView_);
    richContentView_ = alloc<UIView>();
    richContentView_->initWithFrame(CGRectZero);
    richContentView_->setBackgroundColor(UIColor::clearColor());
    addSubview(richContentView_);
    // Over the content: a tap anywhere on the card is the card's.
    cardButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    cardButton_->addTarget(self<NSObject>(), SEL("richMsgViewDidClick:", &RichMsgBaseView::richMsgViewDidClick),
                           UIControlEventTouchUpInside);
    addSubview(cardButton_);
    avatarImageView_ = alloc<UIImageView>();
    avatarImageView_->initWithFrame(CGRectMake(0, 0, kAvatarSide, kAvatarSide));
    addSubview(avatarImageView_);
    avatarButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    avatarButton_->addTarget(self<NSObject>(), SEL("viewInfoAction:", &RichMsgBaseView::viewInfoAction),
                             UIControlEventTouchUpInside);
    addSubview(avatarButton_);
    sendingView_ = alloc<UIActivityIndicatorView>();
    sendingView_->initWithActivityIndicatorStyle(UIActivityIndicatorViewStyleGray);
    sendingView_->setHidden(true);
    addSubview(sendingView_);
    faileImageView_ = alloc<UIImageView>();
    faileImageView_->initWithFrame(CGRectMake(0, 0, 36, 36));
    // Image views ignore touches by default, so without this the tap recognizer below would not
    // fire.
    faileImageView_->setUserInteractionEnabled(true);
    faileImageView_->setAccessibilityLabel("发送失败");
    faileImageView_->setHidden(true);
    auto tap = alloc<UITapGestureRecognizer>();
    tap->initWithTarget(self<NSObject>(), SEL("tapFailed", &RichMsgBaseView::tapFailed));
    faileImageView_->addGestureRecognizer(tap);
    addSubview(faileImageView_);
}

// Replaces any earlier content view, so two are never stacked in the content area. A null view
// just empties the area; the card still takes the given height, which also sizes the bubble and
// the tap button.
void RichMsgBaseView::setRichMsgView(const UIViewRef& view, CGFloat contentHeight) {
    if (richMsgView_) richMsgView_->removeFromSuperview();
    richMsgView_ = view;
    contentHeight_ = contentHeight;
    if (view) richContentView_->addSubview(view);
    setNeedsLayout();
}

void RichMsgBaseView::setCellDataTimestampTransferDirection(const MessageInfoEntityRef& message,
                                                            const std::optional<std::string>& timestamp,
                                                            std::int64_t direction) {
    const CGFloat width = cardScreenWidth();
    msgInfo_ = message;
    direction_ = direction;
    // An empty timestamp counts as none, so the tag's 36 points collapse just as they do for
    // nullopt.
    const bool hasTag = timestamp && !timestamp->empty();
    timestampLabel_->setHidden(!hasTag);
    timestampHeight_ = hasTag ? 36 : 0;
    avatarLeading_ = direction == 0 ? 10 : width - kAvatarSide - 10;
    // On a screen 375 wide this is 187.5 - 120 - 40 - 15 = 12.5. A received card is then centred
    // at 187.5 - 12.5 = 175 and starts at 55, 5 beyond the avatar's end at 50. An own card is
    // centred at 200 and ends at 320, 5 short of its avatar at 325.
    const CGFloat inner = width / 2 - kCardWidth / 2 - kAvatarSide - 15;
    centerXConstant_ = direction == 0 ? inner : -inner;
    // Needs msgInfo_ and direction_ from above, as both decide what is visible.
    showSendState();
    timestampLabel_->setText(timestamp.value_or(""));
    if (message) ChatUtils::setAvatarImageViewWithUrlUserCidGender(avatarImageView_, message->senderLogo, message->senderId,
                                                                  message->senderGender);
    // Content that does not implement RichMsgContentProtocol is still shown, but gets no message.
    if (auto content = std::dynamic_pointer_cast<RichMsgContentProtocol>(richMsgView_))
        content->updateViewWithMsgChatSessionDirection(message, chatSession_, direction);
    if (direction == 1) {
        // The cap insets keep the bubble's corners and tail unscaled while the middle fills the
        // card; here it is tiled, for a received card stretched. If the image cannot be found, the
        // bubble is cleared, so a reused row does not keep the other side's picture.
        bgChatImageView_->setImage(UIImage::imageNamed(ChatUtils::kRichBubbleImage)
                                       ? UIImage::imageNamed(ChatUtils::kRichBubbleImage)->resizableImageWithCapInsets(
                                             UIEdgeInsetsMake(33, 5, 5, 12), UIImageResizingModeTile)
                                       : nullptr);
    } else {
        bgChatImageView_->setImage(UIImage::imageNamed("bg_chat_bubble_left")
                                       ? UIImage::imageNamed("bg_chat_bubble_left")->resizableImageWithCapInsets(
                                             UIEdgeInsetsMake(27, 12, 12, 5), UIImageResizingModeStretch)
                                       : nullptr);
    }
    setNeedsLayout();
    layoutIfNeeded();
    // Comes last, so that the card is complete for the new message before sending can report back.
    // Displaying a row is thus what sends a queued card.
    sendRichMsg();
}

void RichMsgBaseView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGFloat width = cardScreenWidth();
    timestampLabel_->setFrame(CGRectMake(0, 0, bounds().size.width, timestampHeight_));
    const CGFloat top = timestampHeight_ + 5;
    avatarImageView_->setFrame(CGRectMake(avatarLeading_, top, kAvatarSide, kAvatarSide));
    avatarButton_->setFrame(avatarImageView_->frame());
    // The constant is subtracted, so a positive one moves the card left, towards a received
    // message's avatar.
    const CGFloat centre = width / 2 - centerXConstant_;
    const CGRect card = CGRectMake(centre - kCardWidth / 2, top, kCardWidth, contentHeight_);
    richContentView_->setFrame(card);
    bgChatImageView_->setFrame(card);
    cardButton_->setFrame(card);
    if (richMsgView_)
        richMsgView_->setFrame(CGRectMake(contentInset_, 0, kCardWidth - contentInset_, contentHeight_));
    // The icon's 36 points lie beyond a gap of 5 on the side away from the avatar: an own card
    // starting at 80 puts it at 39. The indicator, 20 wide, is shifted by (36 - 20) / 2 = 8 to
    // share the icon's centre.
    const CGFloat stateX = direction_ == 0 ? CGRectGetMaxX(card) + 5 : card.origin.x - 5 - 36;
    faileImageView_->setFrame(CGRectMake(stateX, card.origin.y + card.size.height / 2 - 18, 36, 36));
    sendingView_->setFrame(CGRectMake(stateX + 8, card.origin.y + card.size.height / 2 - 10, 20, 20));
}

// Maps the send status to at most one visible mark. Queued and sending show the indicator, failed
// the failure mark, sent nothing, and any other status the read mark in the same image view. No
// message counts as sent. A received card hides both views whatever its status.
void RichMsgBaseView::showSendState() {
    const std::int64_t status = msgInfo_ ? msgInfo_->sendStatus : KLChatSendStatusSent;
    const bool busy = msgInfo_ && (status == KLChatSendStatusQueued || status == KLChatSendStatusSending);
    if (busy) sendingView_->startAnimating();
    else sendingView_->stopAnimating();
    bool icon = false;
    if (msgInfo_ && status == KLChatSendStatusFailed) {
        faileImageView_->setImage(UIImage::imageNamed(ChatUtils::kFailureMarkImage));
        icon = true;
    } else if (msgInfo_ && !busy && status != KLChatSendStatusSent) {
        faileImageView_->setImage(UIImage::imageNamed(ChatUtils::kReadMarkImage));
        icon = true;
    }
    sendingView_->setHidden(!busy || direction_ == 0);
    faileImageView_->setHidden(!icon || direction_ == 0);
}

void RichMsgBaseView::sendRichMsg() {
    // The callback holds the view weakly, so a pending send does not keep it alive. The message is
    // compared because the row may have been reused by then, and another message's state must not
    // be redrawn for this reply.
    std::weak_ptr<RichMsgBaseView> weak = self<RichMsgBaseView>();
    ChatCellSending::sendIfQueued(chatSession_, msgInfo_, delegate_, row_, [weak](const MessageInfoEntityRef& sent) {
        auto me = weak.lock();
        if (me && me->msgInfo_ == sent) me->showSendState();
    });
}

void RichMsgBaseView::sendTextMessage(const std::string&) {
    std::weak_ptr<RichMsgBaseView> weak = self<RichMsgBaseView>();
    // What goes out is msgInfo_, whatever text is passed. Unlike sendRichMsg, this calls send
    // rather than sendIfQueued; the reply is handled the same way.
    ChatCellSending::send(chatSession_, msgInfo_, delegate_, row_, [weak](const MessageInfoEntityRef& sent) {
        auto me = weak.lock();
        if (me && me->msgInfo_ == sent) me->showSendState();
    });
}

void RichMsgBaseView::richMsgViewDidClick(const std::shared_ptr<NSObject>&) {
    if (!msgInfo_) return;
    // A failed card offers the resend instead of opening, so the delegate gets one of the two
    // calls, not both.
    if (msgInfo_->sendStatus == KLChatSendStatusFailed) {
        tapFailed();
        return;
    }
    if (auto delegate = delegate_.lock()) delegate->messageCellResponse(msgInfo_);
}

void RichMsgBaseView::tapFailed() {
    // The status is checked again because the icon's recognizer comes here directly, and the same
    // image view also carries the read mark, where a tap must do nothing.
    if (!msgInfo_ || msgInfo_->sendStatus != KLChatSendStatusFailed) return;
    if (auto delegate = delegate_.lock()) delegate->messageCellTouchFaileResponseIndex(msgInfo_, row_);
}

void RichMsgBaseView::viewInfoAction(const std::shared_ptr<NSObject>&) {
    if (!msgInfo_) return;
    if (auto delegate = delegate_.lock()) delegate->messageCellDidTapAvatar(msgInfo_->senderId);
}
