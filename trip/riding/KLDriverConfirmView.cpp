/*
 * Builds and fills the body of the dialog shown before a driver grabs an order. initWithFrame
 * creates the labels and stacks them with constraints, setRideWithInsertRide writes the texts and
 * sizes the day badge, and growToFit then raises the height if the texts need more room. They must
 * run in that order: filling needs the labels, and measuring needs the texts. The constraints run
 * from the top down and none is tied to the view's own bottom, so long text spills over until
 * growToFit has run.
 */
#include "trip/riding/KLDriverConfirmView.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/time/NSCalendar.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/text/NSParagraphStyle.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "platform/uikit/view/CALayer.h"
#include "ui/KLPalette.h"
#include "ui/NSDate+Stringfied.h"
#include "ui/UILabel+Plain.h"

KELO_CLASS(KLDriverConfirmView) {}

namespace {

UIColorRef confirmGrey() { return UIColor::colorWithRed(102 / 255.0, 102 / 255.0, 102 / 255.0, 1); }

}  // namespace

void KLDriverConfirmView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    titleLabel_ = UILabel_Plain::label(CGRectZero, 18, UIColor::colorWithRed(51 / 255.0, 51 / 255.0, 51 / 255.0, 1), NSTextAlignmentCenter);
    subTitleLabel_ = UILabel_Plain::label(CGRectZero, 14, confirmGrey(), NSTextAlignmentCenter);
    timeContainer_ = alloc<UIView>();
    timeContainer_->init();
    // The rounded corners show only because the label also clips to its bounds; the coloured
    // background would otherwise keep square corners.
    dayLabel_ = UILabel_Plain::label(CGRectZero, 12, UIColor::whiteColor(), NSTextAlignmentCenter);
    dayLabel_->layer()->setCornerRadius(4);
    dayLabel_->setClipsToBounds(true);
    timeLabel_ = UILabel_Plain::label(CGRectZero, 16, confirmGrey(), NSTextAlignmentCenter);
    contentLabel_ = UILabel_Plain::label(CGRectZero, 16, confirmGrey(), NSTextAlignmentCenter);
    desLabel_ = UILabel_Plain::label(CGRectZero, 12, UIColor::colorWithRed(163 / 255.0, 162 / 255.0, 161 / 255.0, 1), NSTextAlignmentCenter);
    auto me = self<UIView>();
    for (const UIViewRef& v : std::vector<UIViewRef>{titleLabel_, subTitleLabel_, timeContainer_, contentLabel_, desLabel_}) addSubview(v);
    timeContainer_->addSubview(dayLabel_);
    timeContainer_->addSubview(timeLabel_);

    cb::make(titleLabel_, [&](cb::Maker& m) {
        m.left().equalTo(me).offset(15);
        m.right().equalTo(me).offset(-15);
        m.top().equalTo(me).offset(5);
    });
    cb::make(subTitleLabel_, [&](cb::Maker& m) {
        m.left().equalTo(me).offset(15);
        m.right().equalTo(me).offset(-15);
        m.top().equalTo(cb::attr(titleLabel_).bottom()).offset(5);
    });
    // The container is centred and has no width of its own. Its width follows from its two
    // children: the badge holds the left edge and the time label ends 15 before the right edge.
    cb::make(timeContainer_, [&](cb::Maker& m) {
        m.top().equalTo(cb::attr(subTitleLabel_).bottom()).offset(10);
        m.centerX().equalTo(me);
    });
    // The badge also sets the container's height: 4 above, 20 of badge and 4 below make 28.
    cb::make(dayLabel_, [&](cb::Maker& m) {
        m.left().equalTo(timeContainer_);
        m.top().equalTo(timeContainer_).offset(4);
        m.bottom().equalTo(timeContainer_).offset(-4);
        // The width constraint is kept because setRideWithInsertRide changes it later. It starts
        // at 0, so an unfilled view shows no badge.
        dayWidth_ = m.width().equalTo(0);
        m.height().equalTo(20);
    });
    cb::make(timeLabel_, [&](cb::Maker& m) {
        m.left().equalTo(cb::attr(dayLabel_).right()).offset(2);
        m.right().equalTo(timeContainer_).offset(-15);
        m.centerY().equalTo(dayLabel_);
    });
    cb::make(contentLabel_, [&](cb::Maker& m) {
        m.left().equalTo(me).offset(15);
        m.right().equalTo(me).offset(-15);
        m.top().equalTo(cb::attr(timeLabel_).bottom()).offset(10);
    });
    cb::make(desLabel_, [&](cb::Maker& m) {
        m.left().equalTo(me).offset(15);
        m.right().equalTo(me).offset(-15);
        m.top().equalTo(cb::attr(contentLabel_).bottom()).offset(5);
    });
}

// Gives 0 until initWithFrame has made the constraint.
CGFloat KLDriverConfirmView::dayWidth() const {
    return dayWidth_ && !dayWidth_->layoutConstraints().empty() ? dayWidth_->layoutConstraints().front()->constant() : 0;
}

// An insert ride that is not an object counts as an ordinary grab. That branch writes no subtitle
// or note, so both stay blank in a newly built view such as bidOrder makes for each dialog.
void KLDriverConfirmView::setRideWithInsertRide(const Json& ride, const Json& insertRide) {
    if (insertRide.is_object()) {
        titleLabel_->setText("确认1+1抢单");
        desLabel_->setText("若合拼成功，可获双份收入");
        if (const Json* passenger = platform::jsonMember(insertRide, "passenger_user_info"); passenger && passenger->is_object()) {
            // A passenger without a name still gives a subtitle, which then reads "与合拼".
            subTitleLabel_->setText("与" + platform::stringValue(*passenger, "name").value_or("") + "合拼");
        }
    } else {
        titleLabel_->setText("确认抢单");
    }

    const auto start = NSDate_Stringfied::dateFromStringWithFormatter(platform::stringValue(ride, "plan_start_time").value_or(""),
                                                                      "yyyyMMddHHmmss");
    auto calendar = NSCalendar::currentCalendar();
    // Text and width start from nothing, so a start on another day, or one that can't be read,
    // clears a badge left by an earlier fill.
    CGFloat badge = 0;
    dayLabel_->setText("");
    if (start && calendar->isDateInToday(*start)) {
        dayLabel_->setText("今天");
        dayLabel_->setBackgroundColor(UIColor::colorWithRed(254 / 255.0, 114 / 255.0, 87 / 255.0, 1));
        badge = 30;
    } else if (start && calendar->isDateInTomorrow(*start)) {
        dayLabel_->setText("明天");
        dayLabel_->setBackgroundColor(UIColor::colorWithRed(97 / 255.0, 178 / 255.0, 235 / 255.0, 1));
        badge = 30;
    }
    if (dayWidth_) dayWidth_->setOffset(badge);

    auto centred = std::make_shared<NSMutableParagraphStyle>();
    centred->setAlignment(NSTextAlignmentCenter);
    std::string when;
    if (start) {
        when = "  " + NSDate_Stringfied::stringWithFormatter(*start, "M月d日") + "(" + NSDate_Stringfied::weekString(*start) + ")" +
               NSDate_Stringfied::stringWithFormatter(*start, "HH:mm");
    }
    // The centring goes into the attributed text itself as a paragraph style. Without a start time
    // the text is empty.
    timeLabel_->setAttributedText(std::make_shared<NSAttributedString>(
        when, ValueDictionary{{NSFontAttributeName, Value(UIFont::systemFontOfSize(16))}, {NSParagraphStyleAttributeName, Value(centred)}}));

    std::string from;
    if (const Json* place = platform::jsonMember(ride, "from_poi"); place && place->is_object()) {
        from = platform::stringValue(*place, "short_address").value_or("");
    }
    // Three runs are joined so that the start alone takes the accent colour. An absent
    // "short_address" leaves just "从出发".
    auto content = std::make_shared<NSMutableAttributedString>();
    const ValueDictionary plain{{NSFontAttributeName, Value(UIFont::systemFontOfSize(16))}, {NSForegroundColorAttributeName, Value(confirmGrey())}};
    content->appendAttributedString(NSAttributedString("从", plain));
    content->appendAttributedString(NSAttributedString(
        from, ValueDictionary{{NSFontAttributeName, Value(UIFont::systemFontOfSize(16))}, {NSForegroundColorAttributeName, Value(KLPalette::accent())}}));
    content->appendAttributedString(NSAttributedString("出发", plain));
    contentLabel_->setAttributedText(content);
}

void KLDriverConfirmView::growToFit() {
    // The frames must match the texts just set before the last label's bottom edge is read.
    layoutIfNeeded();
    // An empty note still has a place under the content line, so it is left out of the measurement
    // and the content line counts as the last one.
    const auto& last = desLabel_->text().empty() ? contentLabel_ : desLabel_;
    const CGFloat needed = CGRectGetMaxY(last->frame()) + 5;
    CGRect frame = this->frame();
    // The view can grow but not shrink. With a height of 110, a last label ending at 105 needs 110
    // and changes nothing; one ending at 118.4 needs 123.4 and gives 124.
    if (needed <= frame.size.height) return;
    frame.size.height = std::ceil(needed);
    setFrame(frame);
    layoutIfNeeded();
}
