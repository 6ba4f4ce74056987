/*
 * Draws the inside of the two card kinds: a trip with its date, start and end, and a place with
 * its address and a map picture. Each view builds its subviews once, places them from its own
 * bounds, and on every display reads the message's mediaInfo to fill them. Neither takes touches,
 * so taps are left to the card that hosts them. When the body is missing or cannot be read, the
 * update returns early and the subviews stay as they were.
 */
#include "chat/cells/RichMsgContentViews.h"

#include <nlohmann/json.hpp>

#include <charconv>

#include "chat/session/ChatBodies.h"
#include "chat/session/KLChatSession.h"
#include "core/api/KLServerConfig.h"
#include "core/util/ApplicationUtils.h"
#include "map/KLMapPoint.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"

KELO_CLASS(RichMsgViewForTrip) {}
KELO_CLASS(RichMsgViewForPOI) {}

namespace {

std::shared_ptr<UILabel> cardLabel(const UIViewRef& parent, CGFloat size, bool bold, const UIColorRef& colour) {
    auto label = alloc<UILabel>();
    label->initWithFrame(CGRectZero);
    label->setFont(bold ? UIFont::boldSystemFontOfSize(size) : UIFont::systemFontOfSize(size));
    label->setTextColor(colour);
    label->setBackgroundColor(UIColor::clearColor());
    parent->addSubview(label);
    return label;
}

std::shared_ptr<UIImageView> cardDot(const UIViewRef& parent, const UIColorRef& colour) {
    auto dot = alloc<UIImageView>();
    dot->initWithFrame(CGRectMake(0, 0, 8, 8));
    dot->setBackgroundColor(colour);
    // Half of the 8 point side, which turns the square into a circle.
    dot->layer()->setCornerRadius(4);
    dot->setClipsToBounds(true);
    parent->addSubview(dot);
    return dot;
}

// The shortest decimal text that reads back as the number ("116.397128").
std::string decimalText(double value) {
    // The shortest form of a double fits well within 64 characters, so "0" is only a fallback.
    // to_chars ignores the locale and always writes a point, which matters because commas separate
    // the coordinates in the map address.
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

UIColorRef cardTextColour() { return UIColor::colorWithRed(51.0 / 255, 51.0 / 255, 51.0 / 255, 1); }

}  // namespace

void RichMsgViewForTrip::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::clearColor());
    // Also covers the subviews, so the arrow button below serves as a picture and does not react
    // itself.
    setUserInteractionEnabled(false);
    tripDateLabel_ = cardLabel(self<UIView>(), 15, true, cardTextColour());
    startDot_ = cardDot(self<UIView>(), UIColor::colorWithRed(80.0 / 255, 190.0 / 255, 100.0 / 255, 1));
    endDot_ = cardDot(self<UIView>(), UIColor::colorWithRed(1.0, 139.0 / 255, 15.0 / 255, 1));
    tripStartAddressLabel_ = cardLabel(self<UIView>(), 14, false, cardTextColour());
    tripEndAddressLabel_ = cardLabel(self<UIView>(), 14, false, cardTextColour());
    checkTripButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    checkTripButton_->setImage(UIImage::imageNamed("B1_icon_arrow_small"), UIControlStateNormal);
    addSubview(checkTripButton_);
}

void RichMsgViewForTrip::layoutSubviews() {
    UIView::layoutSubviews();
    const CGFloat width = bounds().size.width;
    tripDateLabel_->setFrame(CGRectMake(16, 14, width - 32, 22));
    startDot_->setFrame(CGRectMake(16, 53, 8, 8));
    tripStartAddressLabel_->setFrame(CGRectMake(32, 46, width - 64, 22));
    endDot_->setFrame(CGRectMake(16, 85, 8, 8));
    tripEndAddressLabel_->setFrame(CGRectMake(32, 78, width - 64, 22));
    checkTripButton_->setFrame(CGRectMake(width - 30, 46, 20, 54));
}

void RichMsgViewForTrip::updateViewWithMsgChatSessionDirection(const MessageInfoEntityRef& message,
                                                               const std::shared_ptr<KLChatSession>& session, std::int64_t) {
    if (!message || message->mediaInfo.empty()) return;
    // Without a session the body is parsed directly, so a trip card can be filled either way; the
    // place card below does need its session.
    auto body = session ? session->rideInfoFromJson(message->mediaInfo) : ChatBodies::bodyObject(message->mediaInfo);
    if (!body) return;
    tripDateLabel_->setText(ApplicationUtils::staticDateFormatWithTimeString(ChatBodies::bodyText(*body, "plan_start_time")));
    tripStartAddressLabel_->setText(ChatBodies::bodyText(*body, "start_address"));
    tripEndAddressLabel_->setText(ChatBodies::bodyText(*body, "end_address"));
}

void RichMsgViewForPOI::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::clearColor());
    setUserInteractionEnabled(false);
    addressLabel_ = cardLabel(self<UIView>(), 14, false, cardTextColour());
    poiImageView_ = alloc<UIImageView>();
    poiImageView_->initWithFrame(CGRectZero);
    poiImageView_->setContentMode(UIViewContentModeScaleAspectFill);
    poiImageView_->setClipsToBounds(true);
    addSubview(poiImageView_);
}

void RichMsgViewForPOI::layoutSubviews() {
    UIView::layoutSubviews();
    const CGFloat width = bounds().size.width;
    addressLabel_->setFrame(CGRectMake(8, 4, width - 16, 26));
    // Begins 2 points under the address and leaves 8 at the bottom: 120 - 40 = 80 high in a
    // content area of 120. The picture fills this frame and is cropped, not distorted.
    poiImageView_->setFrame(CGRectMake(8, 32, width - 16, bounds().size.height - 40));
}

std::string RichMsgViewForPOI::staticImageAddress(double latitude, double longitude) {
    const std::string lng = decimalText(longitude);
    const std::string lat = decimalText(latitude);
    // Longitude goes before latitude, the reverse of the parameters: latitude 39.5 and longitude
    // 116.25 give center=116.25,39.5. The marker uses the same pair, so it sits in the middle of
    // the map.
    return KLServerConfig::StaticMapHost() + "/staticimage?width=421&height=240&center=" + lng + "," + lat +
           "&zoom=15&markers=" + lng + "," + lat + "&markerStyles=-1," + KLServerConfig::StaticFileHost() +
           "/static/app/images/marker.png" + ",,,";
}

void RichMsgViewForPOI::updateViewWithMsgChatSessionDirection(const MessageInfoEntityRef& message,
                                                              const std::shared_ptr<KLChatSession>& session,
                                                              std::int64_t direction) {
    if (!message || message->mediaInfo.empty() || !session) return;
    auto point = session->poiPointFromJson(message->mediaInfo);
    if (!point) return;
    const std::string& place = point->short_address().empty() ? point->address() : point->short_address();
    addressLabel_->setText((direction == 1 ? " " : "  ") + place);
    const auto coordinate = point->coordinate();
    // A refused place shows its address without a map.
    poiImageView_->setHidden(!CLLocationCoordinate2DIsValid(coordinate));
    if (poiImageView_->isHidden()) return;
    // The picture already shown is passed as the placeholder, so the view does not go blank while
    // the new map loads.
    UIImageView_WebCache::setImageWithURL(poiImageView_, staticImageAddress(coordinate.latitude, coordinate.longitude),
                              poiImageView_->image());
}
