/*
 * Shows one text message as a table row: avatar, bubble, label, optional time, and a spinner or
 * mark for the send state. The initializer builds the subviews; setMessage refills them, sizing
 * label and bubble from ChatContentView's measures, sending a queued message and finding phone
 * numbers and links. Those matches drive both the colours and what a lifted touch opens.
 * setMessage reads msgInfo_, and for a queued message also chatSession_, delegate_ and the tag, so
 * these have to be in place first. A finished send redraws the state only if the cell still holds
 * that message.
 */
#include "chat/cells/ChatMessageTextCell.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "chat/cells/ChatCellSending.h"
#include "chat/cells/ChatContentView.h"
#include "chat/cells/ChatUtils.h"
#include "chat/cells/MessageCellProtocol.h"
#include "chat/session/KLChatSession.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSDataDetector.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIActivityIndicatorView.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/controls/UIPasteboard.h"
#include "platform/uikit/events/UILongPressGestureRecognizer.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPhoneCall.h"

KELO_CLASS(ChatMessageTextCell) {}

namespace {

constexpr CGFloat kTextCellAvatarSide = ChatUtils::kAvatarSide;
constexpr double kTextCellPressDuration = 0.4;

CGFloat textCellScreenWidth() { return UIScreen::mainScreen()->bounds().size.width; }

// The range is half open: location 3 with length 4 holds 3 to 6 but not 7. NSNotFound, passed to
// clear a highlight, is in no range.
bool holdsIndex(NSUInteger index, NSRange range) {
    return index != NSNotFound && range.location <= index && index < range.location + range.length;
}

}  // namespace

void ChatMessageTextCell::initWithMessageTypeHasTimestampReuseIdentifier(std::int64_t type, bool hasTimestamp,
                                                                         const std::string& reuseIdentifier) {
    UITableViewCell::initWithStyleReuseIdentifier(UITableViewCellStyleDefault, reuseIdentifier);
    type_ = type;
    hasTimestamp_ = hasTimestamp;
    const CGFloat width = textCellScreenWidth();
    setBackgroundColor(UIColor::clearColor());
    contentView()->setBackgroundColor(UIColor::clearColor());
    setSelectionStyle(UITableViewCellSelectionStyleNone);
    setAccessoryType(UITableViewCellAccessoryNone);
    if (auto image = imageView()) image->setHidden(true);
    if (auto label = textLabel()) label->setHidden(true);
    if (auto label = detailTextLabel()) label->setHidden(true);
    auto press = alloc<UILongPressGestureRecognizer>();
    press->initWithTarget(self<NSObject>(), SEL("longPress:", &ChatMessageTextCell::longPress));
    press->setMinimumPressDuration(kTextCellPressDuration);
    addGestureRecognizer(press);

    const CGFloat top = hasTimestamp ? 32 : 5;
    const CGFloat avatarX = type == 0 ? 10 : width - 50;
    avatarImageView_ = alloc<UIImageView>();
    avatarImageView_->initWithFrame(CGRectMake(avatarX, top, kTextCellAvatarSide, kTextCellAvatarSide));
    contentView()->addSubview(avatarImageView_);
    viewButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    viewButton_->setFrame(avatarImageView_->frame());
    viewButton_->setBackgroundColor(UIColor::clearColor());
    viewButton_->addTarget(self<NSObject>(), SEL("tapAvatar", &ChatMessageTextCell::tapAvatar), UIControlEventTouchUpInside);
    contentView()->addSubview(viewButton_);

    chatContentView_ = alloc<ChatContentView>();
    // With screen and content view 320 wide, an own message's view runs from 52.5 to 261.5; the
    // bubble reaches 5 points further, to 266.5, and stops short of the avatar at 270.
    chatContentView_->initWithFrameMessageType(
        CGRectMake(type == 0 ? 55.5 : 52.5, top, contentView()->frame().size.width - 111, 20), type);
    contentView()->insertSubviewAtIndex(chatContentView_, 0);
    chatContentLabel_ = alloc<TouchableCharacterLabel>();
    chatContentLabel_->initWithFrame(CGRectZero);
    // Font, character wrapping and the unlimited line count have to agree with ChatContentView's
    // measuring, or the text may no longer fit the frame setMessage gives it.
    chatContentLabel_->setFont(ChatContentView::font());
    chatContentLabel_->setBackgroundColor(UIColor::clearColor());
    chatContentLabel_->setLineBreakMode(NSLineBreakByCharWrapping);
    chatContentLabel_->setNumberOfLines(0);
    chatContentLabel_->setHighlightedTextColor(UIColor::whiteColor());
    chatContentLabel_->setCharacterTouchDelegate(std::dynamic_pointer_cast<TouchableCharacterLabelDelegate>(self<NSObject>()));
    chatContentView_->addSubview(chatContentLabel_);

    if (hasTimestamp) {
        timestampLabel_ = alloc<UILabel>();
        timestampLabel_->initWithFrame(CGRectMake(0, 1, frame().size.width, 24.5));
        timestampLabel_->setTextAlignment(NSTextAlignmentCenter);
        timestampLabel_->setFont(UIFont::boldSystemFontOfSize(12));
        timestampLabel_->setTextColor(UIColor::colorWithRed(0.6, 0.6, 0.6, 1));
        timestampLabel_->setBackgroundColor(UIColor::clearColor());
        timestampLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        contentView()->addSubview(timestampLabel_);
    }

    sendingView_ = alloc<UIActivityIndicatorView>();
    sendingView_->initWithActivityIndicatorStyle(UIActivityIndicatorViewStyleGray);
    sendingView_->setHidden(true);
    contentView()->addSubview(sendingView_);
    faileImageView_ = alloc<UIImageView>();
    faileImageView_->initWithFrame(CGRectMake(0, 0, 36, 36));
    faileImageView_->setImage(UIImage::imageNamed(ChatUtils::kFailureMarkImage));
    // Image views ignore touches by default, so without this the tap recognizer below would not
    // fire.
    faileImageView_->setUserInteractionEnabled(true);
    faileImageView_->setAccessibilityLabel("发送失败");
    faileImageView_->setHidden(true);
    auto tap = alloc<UITapGestureRecognizer>();
    tap->initWithTarget(self<NSObject>(), SEL("tapFailed", &ChatMessageTextCell::tapFailed));
    faileImageView_->addGestureRecognizer(tap);
    contentView()->addSubview(faileImageView_);
}

void ChatMessageTextCell::setAvatarImageWithGenderMessageTimestamp(const std::string& avatarUrl, std::int64_t gender,
                                                                   const std::string& message,
                                                                   const std::optional<std::string>& timestamp) {
    // msgInfo_ has to be this row's message already: its sender goes with the avatar here, and
    // setMessage goes on to read its send state.
    ChatUtils::setAvatarImageViewWithUrlUserCidGender(avatarImageView_, avatarUrl, msgInfo_ ? msgInfo_->senderId : "", gender);
    setMessage(message);
    setTimestamp(timestamp);
}

void ChatMessageTextCell::setTimestamp(const std::optional<std::string>& text) {
    // A cell built without a timestamp has no label and skips this; a missing text blanks the
    // label, so a reused cell keeps no old time.
    if (timestampLabel_) timestampLabel_->setText(text.value_or(""));
}

void ChatMessageTextCell::setMessage(const std::string& text) {
    const CGFloat width = textCellScreenWidth();
    chatContentView_->setText(text);
    const CGFloat tw = ChatContentView::widthOfText(text);
    const CGFloat th = ChatContentView::heightOfText(text);
    // In the bubble view's coordinates. At width 320 and tw 100 an own label starts at 99, 10
    // points inside a bubble that starts at 89; a received one sits 14 from the left.
    chatContentLabel_->setFrame(CGRectMake(type_ == 0 ? 14 : width - 121 - tw, 12, tw, th));
    CGRect bubble = chatContentView_->frame();
    bubble.size.height = ChatContentView::cellHeightForText(text);
    chatContentView_->setFrame(bubble);
    chatContentLabel_->setText(text);
    chatContentLabel_->setTextColor(ChatContentView::textColor());
    const CGRect label = chatContentLabel_->frame();
    // At the label's x in the cell: left of an own bubble, never over its text.
    sendingView_->setFrame(CGRectMake(label.origin.x, bubble.origin.y + 5, 20, 20));
    // Centred on the bubble's height, 18 being half the mark. At width 320 and tw 100 the mark
    // spans 99 to 135, while the own bubble starts at 141.5 in the cell.
    faileImageView_->setFrame(CGRectMake(sendingView_->frame().origin.x, bubble.origin.y + bubble.size.height / 2 - 18, 36, 36));
    showSendState();
    if (msgInfo_) {
        const NSInteger row = tag();
        std::weak_ptr<ChatMessageTextCell> weak = self<ChatMessageTextCell>();
        // Filling the row is what starts a queued message; other states are left alone, so filling
        // it again does not repeat a message already sent.
        if (msgInfo_->sendStatus == KLChatSendStatusQueued)
            ChatCellSending::sendIfQueued(chatSession_, msgInfo_, delegate_, row, [weak](const MessageInfoEntityRef& sent) {
                // By the time the send ends the cell may be gone, hence the weak pointer, or
                // showing another message, hence the comparison that keeps this result off the
                // wrong row.
                auto me = weak.lock();
                if (me && me->msgInfo_ == sent) me->showSendState();
            });
    }
    // Both lists are replaced before the highlight runs, since ranges from the last text could lie
    // outside this one.
    matches_ = NSDataDetector::sharedDetectorWithTypes(NSTextCheckingTypePhoneNumber)->matchesInString(text);
    matchesLink_ = NSDataDetector::sharedDetectorWithTypes(NSTextCheckingTypeLink)->matchesInString(text);
    highlightLinksWithIndex(NSNotFound);
}

// Reads the message's state as it is now: a queued message is shown as sending, since the
// cell sends it right after.
void ChatMessageTextCell::showSendState() {
    // Without a message the state counts as sent, which leaves the spinner and the mark hidden.
    const std::int64_t status = msgInfo_ ? msgInfo_->sendStatus : KLChatSendStatusSent;
    const bool busy = msgInfo_ && (status == KLChatSendStatusQueued || status == KLChatSendStatusSending);
    if (busy) sendingView_->startAnimating();
    else sendingView_->stopAnimating();
    sendingView_->setHidden(!busy);
    bool icon = false;
    if (msgInfo_ && status == KLChatSendStatusFailed) {
        faileImageView_->setImage(UIImage::imageNamed(ChatUtils::kFailureMarkImage));
        icon = true;
    } else if (msgInfo_ && status == KLChatSendStatusSent) {
        faileImageView_->setImage(UIImage::imageNamed(ChatUtils::kDeliveredMarkImage));
    } else if (msgInfo_ && !busy) {
        faileImageView_->setImage(UIImage::imageNamed(ChatUtils::kReadMarkImage));
        icon = true;
    }
    // Type 0 never shows the mark, whatever its status; the spinner above follows the status
    // alone.
    faileImageView_->setHidden(!icon || type_ == 0);
}

namespace {
// A bubble 44 high gives a row of 63, or 93 with a timestamp; bubbles under 40 share the fixed 44,
// or 74 with one.
CGFloat textRowHeight(CGFloat bubble, bool hasTimestamp) { return (hasTimestamp ? 30 : 0) + (bubble >= 40 ? bubble + 19 : 44); }
}  // namespace

CGFloat ChatMessageTextCell::neededHeightForTextTimestamp(const std::string& text, bool hasTimestamp) {
    return textRowHeight(ChatContentView::cellHeightForText(text), hasTimestamp);
}

CGFloat ChatMessageTextCell::estimatedHeightForTextTimestamp(const std::string& text, bool hasTimestamp) {
    return textRowHeight(ChatContentView::estimatedCellHeightForText(text), hasTimestamp);
}

// Sends msgInfo_ itself; the string passed in is not read. Unlike setMessage, it does not check
// for the queued state first.
void ChatMessageTextCell::sendTextMessage(const std::string&) {
    std::weak_ptr<ChatMessageTextCell> weak = self<ChatMessageTextCell>();
    ChatCellSending::send(chatSession_, msgInfo_, delegate_, tag(), [weak](const MessageInfoEntityRef& sent) {
        auto me = weak.lock();
        if (me && me->msgInfo_ == sent) me->showSendState();
    });
}

// Repaints every match on each call, so a link greyed by an earlier touch turns blue again once
// the index leaves it; NSNotFound makes them all blue.
void ChatMessageTextCell::highlightLinksWithIndex(NSUInteger index) {
    auto base = chatContentLabel_->attributedText();
    if (!base) return;
    auto text = alloc<NSMutableAttributedString>(*base);
    // Phone numbers come second, so their colour wins where they overlap a link;
    // touchableLabelTouchEndedOnCharacter likewise tries them first.
    for (const auto* list : {&matchesLink_, &matches_}) {
        for (const NSTextCheckingResult& match : *list) {
            const UIColorRef colour = holdsIndex(index, match.range()) ? UIColor::grayColor() : UIColor::blueColor();
            text->addAttribute(NSForegroundColorAttributeName, Value(colour), match.range());
            text->addAttribute(NSUnderlineStyleAttributeName, Value(static_cast<std::int64_t>(NSUnderlineStyleSingle)),
                               match.range());
        }
    }
    chatContentLabel_->setAttributedText(text);
}

void ChatMessageTextCell::touchableLabelTouchBeganOnCharacter(const std::shared_ptr<TouchableCharacterLabel>&, NSUInteger index) {
    highlightLinksWithIndex(index);
}

void ChatMessageTextCell::touchableLabelTouchMovedOnCharacter(const std::shared_ptr<TouchableCharacterLabel>&, NSUInteger index) {
    highlightLinksWithIndex(index);
}

void ChatMessageTextCell::touchableLabelTouchCancelled(const std::shared_ptr<TouchableCharacterLabel>&) {
    highlightLinksWithIndex(NSNotFound);
}

void ChatMessageTextCell::touchableLabelTouchEndedOnCharacter(const std::shared_ptr<TouchableCharacterLabel>&, NSUInteger index) {
    highlightLinksWithIndex(NSNotFound);
    auto delegate = delegate_.lock();
    // On a failed message a touch on the text reports the failure, and the numbers and links in it
    // do not open.
    if (msgInfo_ && msgInfo_->sendStatus == KLChatSendStatusFailed) {
        if (delegate) delegate->messageCellTouchFaileResponseIndex(msgInfo_, tag());
        return;
    }
    for (const NSTextCheckingResult& match : matches_) {
        if (!holdsIndex(index, match.range())) continue;
        const std::string number = ChatUtils::dialableNumber(match.phoneNumber());
        if (!number.empty()) KLPhoneCall::onlyCall(number);
        // Ends the search even when no dialable number came out, so a link under the same
        // character is not opened instead.
        return;
    }
    for (const NSTextCheckingResult& match : matchesLink_) {
        if (!holdsIndex(index, match.range()) || match.URL().empty()) continue;
        if (delegate) delegate->messageCellTouchLinkResponse(match.URL());
        return;
    }
}

void ChatMessageTextCell::tapFailed() {
    // The same image view also carries the read mark, so a tap counts only while the state is
    // failed.
    if (!msgInfo_ || msgInfo_->sendStatus != KLChatSendStatusFailed) return;
    if (auto delegate = delegate_.lock()) delegate->messageCellTouchFaileResponseIndex(msgInfo_, tag());
}

void ChatMessageTextCell::tapAvatar() {
    if (!msgInfo_ || msgInfo_->senderId == kSystemSenderId) return;
    if (auto delegate = delegate_.lock()) delegate->messageCellDidTapAvatar(msgInfo_->senderId);
}

void ChatMessageTextCell::longPress(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    // The recognizer reports again as the finger moves and lifts; only the first report may open
    // the menu.
    if (!recognizer || recognizer->state() != UIGestureRecognizerStateBegan) return;
    // The menu takes its actions from the first responder, so without that role this cell's items
    // could not be offered.
    if (!becomeFirstResponder()) return;
    CGRect target = chatContentView_->convertRectToView(chatContentLabel_->frame(), self<UIView>());
    // Adds 6 points above and below the label: a span of 100 to 120 becomes 94 to 126.
    target.origin.y -= 6;
    target.size.height += 12;
    auto menu = UIMenuController::sharedMenuController();
    menu->setTargetRect(target, self<UIView>());
    menu->setMenuVisible(true, true);
}

bool ChatMessageTextCell::canPerformAction(const SEL& action, const std::shared_ptr<NSObject>& sender) const {
    const std::string& name = action.name();
    // The names include the colon, as in the selectors. These two are handled by this cell, and
    // names not listed here are left to the base class.
    if (name == "copy:" || name == "addCustomQuickChat:") return true;
    if (name == "cut:" || name == "paste:" || name == "select:" || name == "selectAll:") return false;
    return UITableViewCell::canPerformAction(action, sender);
}

void ChatMessageTextCell::copy(const std::shared_ptr<NSObject>&) {
    UIPasteboard::generalPasteboard()->setString(chatContentLabel_->text());
}

void ChatMessageTextCell::addCustomQuickChat(const std::shared_ptr<NSObject>&) {
    if (!msgInfo_) return;
    if (auto delegate = delegate_.lock()) delegate->addCustomQuickChat(msgInfo_->content);
}

void ChatMessageTextCell::touchesEnded(const UITouchSet& touches, const UIEventRef& event) {
    // longPress takes the first responder role to show the menu, so a touch ending in the cell
    // closes it and gives the role back before the base class handles the touch.
    if (isFirstResponder()) {
        UIMenuController::sharedMenuController()->setMenuVisible(false, true);
        resignFirstResponder();
    }
    UITableViewCell::touchesEnded(touches, event);
}
