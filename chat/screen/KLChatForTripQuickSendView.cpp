/*
 * Lays out a trip summary bar in code and fills it from a ride. initWithFrame creates the labels
 * and the button, so it has to run before awakeFromNib and setRideEntity, which use those members
 * without a null check. awakeFromNib then gives the bar its final width and places the button.
 */
#include "chat/screen/KLChatForTripQuickSendView.h"

#include "core/model/MapPointEntity.h"
#include "core/model/RideEntity.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/UILabel+Plain.h"

KELO_CLASS(KLChatForTripQuickSendView) {}

namespace {


}  // namespace

void KLChatForTripQuickSendView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::whiteColor());
    const CGFloat width = frame.size.width;
    const auto dark = UIColor::colorWithWhite(0.2, 1);
    const auto grey = UIColor::colorWithWhite(0.4, 1);
    // The text column starts at 12 and ends at width - 98, which leaves a gap of 10 before a send
    // button that starts at width - 88. The three rows touch: 6 to 22, 22 to 37 and 37 to 52.
    dateLabel_ = UILabel_Plain::label(CGRectMake(12, 6, width - 110, 16), 13, grey);
    startAddressLabel_ = UILabel_Plain::label(CGRectMake(12, 22, width - 110, 15), 12, dark);
    endAddressLabel_ = UILabel_Plain::label(CGRectMake(12, 37, width - 110, 15), 12, dark);
    for (const auto& label : {dateLabel_, startAddressLabel_, endAddressLabel_}) addSubview(label);
    sendBtn_ = UIButton::buttonWithType(UIButtonTypeCustom);
    sendBtn_->setTitle(kSendTitle, UIControlStateNormal);
    sendBtn_->titleLabel()->setFont(UIFont::systemFontOfSize(kSendFontSize));
    addSubview(sendBtn_);
    auto line = alloc<UIView>();
    line->initWithFrame(CGRectMake(0, frame.size.height - 0.5, width, 0.5));
    line->setBackgroundColor(UIColor::colorWithRed(236 / 255.0, 236 / 255.0, 236 / 255.0, 1));
    addSubview(line);
}

void KLChatForTripQuickSendView::awakeFromNib() {
    UIView::awakeFromNib();
    CGRect frame = this->frame();
    frame.size.width = UIScreen::mainScreen()->bounds().size.width;
    setFrame(frame);
    // The button gets its first frame here, because its position depends on the width just set. It
    // keeps a right margin of 12 (88 - 76) and is centred vertically: at a height of 56 its top is
    // at 13.
    sendBtn_->setFrame(CGRectMake(frame.size.width - 88, (frame.size.height - 30) / 2, 76, 30));
    const auto orange = UIColor::colorWithRed(1, 139 / 255.0, 15 / 255.0, 1);
    sendBtn_->layer()->setBorderColor(orange->CGColor());
    sendBtn_->layer()->setBorderWidth(1);
    sendBtn_->layer()->setCornerRadius(4);
    sendBtn_->setClipsToBounds(true);
    sendBtn_->setTitleColor(orange, UIControlStateNormal);
    sendBtn_->setTitleColor(orange, UIControlStateHighlighted);
}

void KLChatForTripQuickSendView::setRideEntity(std::shared_ptr<RideEntity> ride) {
    rideEntity_ = std::move(ride);
    // A null ride is stored, but the labels keep their previous text.
    if (!rideEntity_) return;
    dateLabel_->setText(ApplicationUtils::staticDateFormatWithTimeString(rideEntity_->plan_start_time));
    // A missing place clears its label, so an address from the ride shown before can't remain.
    startAddressLabel_->setText(rideEntity_->from_poi ? rideEntity_->from_poi->short_address : std::string());
    endAddressLabel_->setText(rideEntity_->to_poi ? rideEntity_->to_poi->short_address : std::string());
}

void KLChatForTripQuickSendView::close() { removeFromSuperview(); }
