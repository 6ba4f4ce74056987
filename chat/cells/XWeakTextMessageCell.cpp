/*
 * Fills and lays out the row of a notice inside a conversation and decides where its taps go. The
 * message and the session have to be set before setCellDataWithTimestamp, which works out the
 * text, measures it and keeps the text and tag heights as members; layoutSubviews then builds the
 * frames from those two numbers. The static neededHeightForCellTimestamp works from a message
 * alone, so a row height can be had without a cell. Taps meant for the delegate, which is held
 * weakly, do nothing once it is gone.
 */
#include "chat/cells/XWeakTextMessageCell.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "chat/cells/ChatUtils.h"
#include "chat/cells/MessageCellProtocol.h"
#include "chat/session/ChatBodies.h"
#include "chat/session/KLChatSession.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIAppearance.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPhoneCall.h"

KELO_CLASS(XWeakTextMessageCell) {}

namespace {

// Used both for measuring and for the label's frame: with two different widths the text would wrap
// at other points than the measured ones.
constexpr CGFloat kWeakTextWidth = 200;
constexpr CGFloat kWeakTextFontSize = 13;

// Measures with the width fixed and the height practically free (10000). The result is rounded up
// because a label a fraction too short can lose its last line: 31.2 becomes 32.
CGFloat weakTextHeight(const std::string& text) {
    const CGRect rect = NSStringDrawing::boundingRectWithSize(
        text, CGSizeMake(kWeakTextWidth, 10000), NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingUsesFontLeading,
        ValueDictionary{{NSFontAttributeName, Value(UIFont::systemFontOfSize(kWeakTextFontSize))}});
    return std::ceil(rect.size.height);
}

}  // namespace

// Builds the views once, with empty frames that layoutSubviews fills in later. The order of the
// addSubview calls is the stacking order: grey background, link button, then text.
void XWeakTextMessageCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    UITableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    setBackgroundColor(UIColor::clearColor());
    contentView()->setBackgroundColor(UIColor::clearColor());
    timestampLabel_ = alloc<UILabel>();
    timestampLabel_->initWithFrame(CGRectZero);
    timestampLabel_->setTextAlignment(NSTextAlignmentCenter);
    timestampLabel_->setFont(UIFont::boldSystemFontOfSize(12));
    timestampLabel_->setTextColor(UIColor::colorWithRed(0.6, 0.6, 0.6, 1));
    contentView()->addSubview(timestampLabel_);
    cellContentView_ = alloc<UIView>();
    cellContentView_->initWithFrame(CGRectZero);
    contentView()->addSubview(cellContentView_);
    cellContentBGView_ = alloc<UIImageView>();
    cellContentBGView_->initWithFrame(CGRectZero);
    cellContentView_->addSubview(cellContentBGView_);
    contentLabel_ = alloc<QVAttributedLabel>();
    contentLabel_->initWithFrame(CGRectZero);
    contentLabel_->setFont(UIFont::systemFontOfSize(kWeakTextFontSize));
    contentLabel_->setTextColor(UIColor::whiteColor());
    contentLabel_->setNumberOfLines(0);
    // Wrapped like the measured height, not cut to one line.
    contentLabel_->setLineBreakMode(NSLineBreakByWordWrapping);
    contentLabel_->setBackgroundColor(UIColor::clearColor());
    linkBtn_ = UIButton::buttonWithType(UIButtonTypeCustom);
    linkBtn_->addTarget(self<NSObject>(), SEL("checkMsgLink:", &XWeakTextMessageCell::checkMsgLink), UIControlEventTouchUpInside);
    cellContentView_->addSubview(linkBtn_);
    // The label above the button: a tap on a link in the text is the label's.
    cellContentView_->addSubview(contentLabel_);
}

// A link message whose body cannot be parsed gives an empty text, so raw JSON does not reach the
// screen.
std::string XWeakTextMessageCell::shownText(const MessageInfoEntity& message) {
    std::string text = message.content;
    if (message.messageStyle == KLChatMessageStyleLink) {
        auto body = ChatBodies::bodyObject(message.content);
        text = body ? ChatBodies::bodyText(*body, "content") : std::string();
    }
    return ChatUtils::removeLastNewLine(text);
}

// Cells are reused, so both outcomes of each choice are written here: the tag is shown or hidden,
// and the custom links are replaced or removed. A missing message gives an empty text.
void XWeakTextMessageCell::setCellDataWithTimestamp(const std::optional<std::string>& timestamp) {
    cellContentBGView_->setBackgroundColor(UIColor::colorWithRed(0.4, 0.4, 0.4, 0.3));
    cellContentBGView_->layer()->setCornerRadius(4);
    cellContentBGView_->setClipsToBounds(true);
    // No timestamp and an empty one count the same: the tag is hidden and its height is 0, which
    // also moves the box up in layoutSubviews.
    const bool hasTag = timestamp && !timestamp->empty();
    timestampLabel_->setText(timestamp.value_or(""));
    timestampHeight_ = hasTag ? 30 : 0;
    timestampLabel_->setHidden(!hasTag);

    std::string text = msgInfo_ ? msgInfo_->content : std::string();
    if (msgInfo_ && msgInfo_->messageStyle == KLChatMessageStyleLink) {
        // A session reads the link body its own way; without a session the general parser is used.
        auto body = chatSession_ ? chatSession_->linkMsgFromJson(msgInfo_->content) : ChatBodies::bodyObject(msgInfo_->content);
        text = body ? ChatBodies::bodyText(*body, "content") : std::string();
    }
    const std::string name = msgInfo_ ? msgInfo_->responseName : std::string();
    if (!name.empty()) text += " " + name;
    text = ChatUtils::removeLastNewLine(text);
    contentLabel_->setText(text);
    contentLabel_->setExtendBottomToFit(true);
    textHeight_ = weakTextHeight(text);
    if (!name.empty()) {
        // The name was appended last, so the search runs backwards to find that copy and not an
        // earlier mention. With the content "Li said hi" and the name "Li" the text is "Li said hi
        // Li", and the link covers location 11, length 2, not location 0.
        const std::string shown = contentLabel_->attributedText()->string();
        const NSRange range = NSString::rangeOfString(shown, name, NSBackwardsSearch);
        // Drops the link left by the message this cell showed before; its range belongs to another
        // text.
        contentLabel_->removeAllCustomLinks();
        if (range.location != NSNotFound) contentLabel_->addCustomLinkInRange(NSURL::URLWithString("#"), range);
        UIAppearance<QVAttributedLabel>::appearance().set("linkColor", &QVAttributedLabel::setLinkColor,
                                                          UIColor::colorWithRed(1.0, 139.0 / 255, 15.0 / 255, 1));
    } else {
        contentLabel_->removeAllCustomLinks();
    }
    contentLabel_->setDelegate(std::dynamic_pointer_cast<QVAttributedLabelDelegate>(self<NSObject>()));
    setNeedsLayout();
}

// Relies on the heights stored by setCellDataWithTimestamp. The box is 10 points larger than the
// text on each side, and its x is rounded down to a whole point: a width of 375 gives (375 - 220)
// / 2 = 77.5, so 77.
void XWeakTextMessageCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    const CGFloat width = contentView()->bounds().size.width;
    timestampLabel_->setFrame(CGRectMake(0, 5, width, timestampHeight_));
    const CGFloat top = timestampHeight_ > 0 ? 40 : 10;
    const CGFloat boxWidth = kWeakTextWidth + 20;
    cellContentView_->setFrame(CGRectMake(std::floor((width - boxWidth) / 2), top, boxWidth, textHeight_ + 20));
    cellContentBGView_->setFrame(cellContentView_->bounds());
    linkBtn_->setFrame(cellContentView_->bounds());
    contentLabel_->setFrame(CGRectMake(10, 10, kWeakTextWidth, textHeight_));
}

CGFloat XWeakTextMessageCell::neededHeightForCellTimestamp(const MessageInfoEntity& message, bool hasTimestamp) {
    const CGFloat h = weakTextHeight(shownText(message));
    // The sum is the box's top, the text, 20 for the box's padding and 15 below it. A text 16 high
    // gives 40 + 16 + 35 = 91 with a tag; without one it gives 61, which the minimum raises to 70.
    const CGFloat row = (hasTimestamp ? 40 : 10) + h + 10 + 15 + 10;
    return std::max<CGFloat>(row, hasTimestamp ? 90 : 70);
}

void XWeakTextMessageCell::checkMsgLink(const std::shared_ptr<NSObject>&) {
    // The button lies over the box for every style, so the style is checked here at the tap.
    if (!msgInfo_ || msgInfo_->messageStyle != KLChatMessageStyleLink) return;
    if (auto delegate = delegate_.lock()) delegate->messageCellResponse(msgInfo_);
}

std::optional<bool> XWeakTextMessageCell::attributedLabelShouldFollowLink(const std::shared_ptr<QVAttributedLabel>&,
                                                                          const NSTextCheckingResult& link) {
    if (link.resultType() == NSTextCheckingTypePhoneNumber) {
        // A number with no dialable form ends here: no call is made and the delegate is not told.
        const std::string number = ChatUtils::dialableNumber(link.phoneNumber());
        if (!number.empty()) KLPhoneCall::onlyCall(number);
    } else if (auto delegate = delegate_.lock()) {
        delegate->messageCellTouchLinkResponse(link.URL());
    }
    // False keeps the label from opening the link itself, since the tap has been dealt with above.
    return false;
}
