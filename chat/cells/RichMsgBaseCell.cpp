/*
 * Builds the chat's card rows and passes each display on to the one view that draws and sends the
 * card. A subclass creates its content view once, at initialisation, and hands it with its height
 * to the shared base view; later displays only change the message. Initialisation has to come
 * first, since displaying and the header's session, name and avatar accessors go straight through
 * baseView_. Row heights come from the content height alone, so no cell is needed to ask for them.
 */
#include "chat/cells/RichMsgBaseCell.h"

#include "chat/cells/RichMsgContentViews.h"
#include "platform/foundation/base/ClassRegistry.h"

KELO_CLASS(RichMsgBaseCell) {}
KELO_CLASS(RichMsgTripCell) {}
KELO_CLASS(RichMsgPOICell) {}

namespace {

// Height of a card row around a content area: the tag, the avatar's top margin and the room
// below the card.
CGFloat cardRowHeight(CGFloat contentHeight, bool showTime) {
    // For a content 120 high this gives 167: 36 of tag, 5 of margin, 120 of card and 6 below.
    // Without a tag only 16 are taken off, giving 151, while the view gives up all 36, so 26
    // remain below.
    const CGFloat withTime = contentHeight - 120 + 162 + 5;
    return showTime ? withTime : withTime - 16;
}

}  // namespace

void RichMsgBaseCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    UITableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    setBackgroundColor(UIColor::clearColor());
    contentView()->setBackgroundColor(UIColor::clearColor());
    setSelectionStyle(UITableViewCellSelectionStyleNone);
    baseView_ = alloc<RichMsgBaseView>();
    baseView_->initWithFrame(contentView()->bounds());
    contentView()->addSubview(baseView_);
}

void RichMsgBaseCell::setCellDataTimestampTransferDirection(const MessageInfoEntityRef& message,
                                                            const std::optional<std::string>& timestamp,
                                                            std::int64_t direction) {
    msgInfo_ = message;
    // Set before contentLeadingInset() is asked below, as the trip cell's answer depends on it.
    messageType_ = direction;
    // Delegate, row, inset and frame go in before the message, because the base view's display
    // call lays out at once and ends by sending a queued message with the delegate and row it then
    // holds.
    baseView_->setDelegate(delegate_.lock());
    baseView_->setRow(tag());
    baseView_->setContentLeadingInset(contentLeadingInset());
    baseView_->setFrame(contentView()->bounds());
    baseView_->setCellDataTimestampTransferDirection(message, timestamp, direction);
}

void RichMsgBaseCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    baseView_->setFrame(contentView()->bounds());
}

void RichMsgTripCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    RichMsgBaseCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    auto content = alloc<RichMsgViewForTrip>();
    content->initWithFrame(CGRectMake(0, 0, RichMsgBaseView::kCardWidth, RichMsgViewForTrip::contentHeight()));
    baseView_->setRichMsgView(content, RichMsgViewForTrip::contentHeight());
}

void RichMsgTripCell::setCellDataTimestampTransferDirection(const MessageInfoEntityRef& message,
                                                            const std::optional<std::string>& timestamp,
                                                            std::int64_t direction) {
    RichMsgBaseCell::setCellDataTimestampTransferDirection(message, timestamp, direction);
    setNeedsLayout();
}

CGFloat RichMsgTripCell::neededHeightForCellWithShowTime(bool showTime) {
    // Hides the base class's static, which answers 0, so the height has to be asked of the
    // concrete class.
    return cardRowHeight(RichMsgViewForTrip::contentHeight(), showTime);
}

void RichMsgPOICell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    RichMsgBaseCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    auto content = alloc<RichMsgViewForPOI>();
    content->initWithFrame(CGRectMake(0, 0, RichMsgBaseView::kCardWidth, RichMsgViewForPOI::contentHeight()));
    baseView_->setRichMsgView(content, RichMsgViewForPOI::contentHeight());
}

CGFloat RichMsgPOICell::neededHeightForCellWithShowTime(bool showTime) {
    return cardRowHeight(RichMsgViewForPOI::contentHeight(), showTime);
}
