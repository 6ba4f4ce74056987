/*
 * Draws a notice as a card with icon, title, content, time and an optional arrow, and works out
 * the row height it needs. Content comes either from a stored message or from a server dictionary,
 * and each source has its own configure method and its own height method. Configuring fills the
 * labels and asks for layout; layoutSubviews then reads the texts back from the labels and places
 * them. Height and layout share one measuring function, so fonts, text width and gaps must change
 * in both together. The subviews are created in the initialiser, which has to run before a
 * configure call.
 */
#include "chat/notices/PrivateSysMessageCell.h"

#include <algorithm>
#include <cmath>

#include "core/model/KLRealmMessage.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/time/DateFormatterCache.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/controls/UIPasteboard.h"
#include "platform/uikit/events/UILongPressGestureRecognizer.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/overlays/KLNotifyView.h"

KELO_CLASS(PrivateSysMessageCell) {}

namespace {

// Used both for the labels and for measuring. If the two differed, text would be cut off or leave
// a gap.
constexpr CGFloat kCardContentFont = 15;
constexpr CGFloat kCardTitleFont = 17;

// The fitted height of a text in a label of the card's text width with any number of lines.
CGFloat fittedCardHeight(const std::string& text, CGFloat fontSize) {
    // Zero marks a missing text: the callers test for a height above 0 to decide on the gap under
    // the title.
    if (text.empty()) return 0;
    auto label = alloc<UILabel>();
    label->initWithFrame(CGRectZero);
    label->setNumberOfLines(0);
    label->setFont(UIFont::systemFontOfSize(fontSize));
    label->setText(text);
    // The 95 is 50 on the left for the icon and 45 on the right, clear of the arrow. A 375-point
    // screen leaves 280 for text.
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width - 95;
    // The height limit of 1e6 is in effect no limit. Rounding up keeps a fraction of a point from
    // cutting the last line.
    return std::ceil(label->sizeThatFits(CGSizeMake(width, 1e6)).height);
}

// A missing key or a value that is not a string reads as empty text, so an incomplete server
// notice still gives a card.
std::string dictionaryText(const ValueDictionary& message, const char* key) {
    const Value& value = message[key];
    return value.string() ? *value.string() : std::string();
}

}  // namespace

void PrivateSysMessageCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    UITableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    setBackgroundColor(UIColor::clearColor());
    setSelectionStyle(UITableViewCellSelectionStyleNone);
    cardBackground_ = alloc<UIView>();
    cardBackground_->initWithFrame(CGRectZero);
    cardBackground_->setBackgroundColor(UIColor::whiteColor());
    // Added before the other subviews so that it lies behind them.
    contentView()->addSubview(cardBackground_);
    iconImageView_ = alloc<UIImageView>();
    iconImageView_->initWithFrame(CGRectMake(10, 15, 30, 30));
    iconImageView_->setImage(UIImage::imageNamed("icon_message_bell"));
    iconImageView_->layer()->setCornerRadius(15);
    iconImageView_->setClipsToBounds(true);
    contentView()->addSubview(iconImageView_);
    // Makes a label and adds it to the content view. Its frame stays zero until layoutSubviews
    // sets it.
    const auto label = [&](CGFloat size, UIColorRef colour) {
        auto made = alloc<UILabel>();
        made->initWithFrame(CGRectZero);
        made->setFont(UIFont::systemFontOfSize(size));
        made->setTextColor(std::move(colour));
        contentView()->addSubview(made);
        return made;
    };
    titleLabel_ = label(kCardTitleFont, UIColor::colorWithWhite(0.2, 1));
    titleLabel_->setNumberOfLines(0);
    contentLabel_ = label(kCardContentFont, UIColor::colorWithWhite(0.4, 1));
    contentLabel_->setNumberOfLines(0);
    timeLabel_ = label(12, UIColor::colorWithWhite(0.6, 1));
    arrowImageView_ = alloc<UIImageView>();
    arrowImageView_->initWithFrame(CGRectZero);
    arrowImageView_->setImage(UIImage::imageNamed("B1_icon_arrow_small"));
    arrowImageView_->setContentMode(UIViewContentModeCenter);
    arrowImageView_->setHidden(true);
    contentView()->addSubview(arrowImageView_);
    auto press = alloc<UILongPressGestureRecognizer>();
    press->initWithTarget(self<NSObject>(), SEL("longPress:", &PrivateSysMessageCell::longPress));
    // Attached to the content view, so a press anywhere on the card counts, not just one on the
    // text.
    contentView()->addGestureRecognizer(press);
}

// With a title 21 high and content 36 high, the title starts at 15, the content at 46 and the time
// at 87, ending at 112. heightForMessage gives 117 for the same texts, which leaves 5 below.
void PrivateSysMessageCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    const CGRect bounds = contentView()->bounds();
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width - 95;
    cardBackground_->setFrame(bounds);
    const CGFloat a = fittedCardHeight(titleLabel_->text(), kCardTitleFont);
    const CGFloat c = fittedCardHeight(contentLabel_->text(), kCardContentFont);
    titleLabel_->setFrame(CGRectMake(50, 15, width, a));
    // Without a title the content moves up to 15 and the gap goes too.
    const CGFloat contentTop = a > 0 ? 15 + a + 10 : 15;
    contentLabel_->setFrame(CGRectMake(50, contentTop, width, c));
    timeLabel_->setFrame(CGRectMake(50, contentTop + c + 5, width, 25));
    arrowImageView_->setFrame(CGRectMake(bounds.size.width - 25, 0, 15, bounds.size.height));
}

void PrivateSysMessageCell::configWithMessage(const KLRealmMessage& message) {
    titleLabel_->setText(message.title());
    contentLabel_->setText(message.content());
    timeLabel_->setText(platform::stringFromDate(message.date(), "MM-dd HH:mm"));
    iconImageView_->setContentMode(UIViewContentModeScaleAspectFit);
    const std::string icon = message.iconURL();
    if (!icon.empty()) UIImageView_WebCache::setImageWithURL(iconImageView_, icon);
    else iconImageView_->setImage(UIImage::imageNamed("icon_message_bell"));
    arrowImageView_->setHidden(message.link().empty());
    setNeedsLayout();
}

void PrivateSysMessageCell::configWithSysMessage(const ValueDictionary& message) {
    titleLabel_->setText(dictionaryText(message, "title"));
    contentLabel_->setText(dictionaryText(message, "text"));
    const auto created = platform::dateFromString(dictionaryText(message, "create_time"), "yyyyMMddHHmmss");
    // A time that does not parse leaves the label empty; its 25 points stay reserved.
    timeLabel_->setText(created ? platform::stringFromDate(*created, "MM-dd HH:mm") : std::string());
    // The presence of the key decides, so an empty url still shows the arrow. configWithMessage
    // looks at the link's text instead.
    arrowImageView_->setHidden(!message.contains("url"));
    setNeedsLayout();
}

CGFloat PrivateSysMessageCell::heightForMessage(const KLRealmMessage& message) {
    const CGFloat c = fittedCardHeight(message.content(), kCardContentFont);
    const CGFloat a = fittedCardHeight(message.title(), kCardTitleFont);
    // The fixed part is 5 before the time, 25 for the time, and 20 for the margins: 15 above and 5
    // below.
    return c + a + (a > 0 ? 10 : 0) + 5 + 25 + 20;
}

CGFloat PrivateSysMessageCell::heightForSysMessage(const ValueDictionary& message) {
    const CGFloat c = fittedCardHeight(dictionaryText(message, "text"), kCardContentFont);
    const CGFloat a = fittedCardHeight(dictionaryText(message, "title"), kCardTitleFont);
    // The 10 is added with or without a title. Content 36 high and no title gives 96 here and 86
    // in heightForMessage.
    return c + a + 10 + 5 + 25 + 20;
}

void PrivateSysMessageCell::longPress(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    // A long press reports further states as the finger moves and lifts. Acting on the first alone
    // copies and shows the message once per press.
    if (!recognizer || recognizer->state() != UIGestureRecognizerStateBegan) return;
    UIPasteboard::generalPasteboard()->setString(contentLabel_->text());
    KLNotifyView::showMessage("复制成功");
}
