/*
 * Shows the driver where an order stands and, while it waits for payment, counts the seconds down.
 * A factory registered at start-up builds the views and hands them over as outlets; stateView
 * loads that view file, and initViewWithRideEntityRoleType stores the order and fills the panel.
 * The fill sets title and text by status, then adjusts them and the button area for a 1+1 price,
 * and ends with the badge. For "replied" it also starts a one-second timer, whose ticks share
 * secondsLeft_ with the fill and reach the delegate at zero. Leaving the superview stops the timer
 * and drops the delegate.
 */
#include "trip/riding/KLOrderStateViewWithMap.h"

#include <algorithm>
#include <cstdio>

#include "core/model/KLReplyMoney.h"
#include "core/model/MultiRideEntity.h"
#include "core/model/RideEntity.h"
#include "core/model/SimpleUserEntity.h"
#include "core/model/UserInfoEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/bundle/NSBundle.h"
#include "platform/foundation/runloop/NSTimer.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "platform/uikit/view/CALayer.h"
#include "trip/detail/KLTripText.h"
#include "trip/riding/PayView.h"
#include "trip/waiting/KLTripCountDownView.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLOrderStateViewWithMap) {}

namespace {

// The frame stays zero here because constraints place the title, clock and text, and sizeBadge
// places the badge.
std::shared_ptr<UILabel> stateViewLabel(CGFloat size, const UIColorRef& colour) {
    auto label = alloc<UILabel>();
    label->initFromNib(CGRectZero);
    label->setFont(UIFont::systemFontOfSize(size));
    label->setTextColor(colour);
    return label;
}

std::shared_ptr<UIView> stateViewPlainView() {
    auto view = alloc<UIView>();
    view->initFromNib(CGRectZero);
    return view;
}

// The panel, 375 x 80: the ring (or the state icon in its place) at the left, the title, the
// clock and the text beside it, and at the right the button area holding the 1+1 buttons,
// with the badge over its top right corner.
[[maybe_unused]] const bool kOrderStateViewNibRegistered = [] {
    // The constant exists for its initializer, which registers the factory before stateView can
    // ask for the view file by name. The factory body runs on a load, so panels share no subviews.
    platform::registerNib(KLOrderStateViewWithMap::kNibName, [](const id&, const ValueDictionary&) {
        auto view = alloc<KLOrderStateViewWithMap>();
        view->initFromNib(CGRectMake(0, 0, 375, 80));
        view->setBackgroundColor(UIColor::whiteColor());
        KLOrderStateViewWithMap::Outlets o;
        auto ring = alloc<KLTripCountDownView>();
        ring->initFromNib(CGRectMake(15, 20, 40, 40));
        auto icon = alloc<UIImageView>();
        icon->initFromNib(CGRectMake(23, 28, 24, 24));
        icon->setContentMode(UIViewContentModeCenter);
        auto title = stateViewLabel(15, KLPalette::textMain());
        auto clock = stateViewLabel(15, KLPalette::accent());
        auto desc = stateViewLabel(12, KLPalette::textSecondary());
        desc->setNumberOfLines(2);
        auto buttons = stateViewPlainView();
        // The photo keeps its 36 points even when the area has no width, so without clipping it
        // could draw outside the area.
        buttons->setClipsToBounds(true);
        auto switchView = stateViewPlainView();
        auto photo = alloc<UIImageView>();
        photo->initFromNib(CGRectZero);
        auto switchButton = UIButton::buttonWithType(UIButtonTypeCustom);
        switchButton->initFromNib(CGRectZero);
        switchButton->setTitle("切换订单", UIControlStateNormal);
        switchButton->setTitleColor(KLPalette::accent(), UIControlStateNormal);
        switchButton->titleLabel()->setFont(UIFont::systemFontOfSize(12));
        auto anotherView = stateViewPlainView();
        auto another = UIButton::buttonWithType(UIButtonTypeCustom);
        another->initFromNib(CGRectZero);
        another->setTitle("再接一单", UIControlStateNormal);
        another->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        another->titleLabel()->setFont(UIFont::systemFontOfSize(15));
        auto badge = stateViewLabel(11, UIColor::whiteColor());
        badge->setTextAlignment(NSTextAlignmentCenter);
        badge->setBackgroundColor(UIColor::colorWithRed(1, 59 / 255.0, 48 / 255.0, 1));
        badge->setHidden(true);

        // The badge is a child of the panel and not of the button area, because it reaches 4
        // points past the area's right edge and would be clipped there.
        for (const UIViewRef& v : std::vector<UIViewRef>{ring, icon, title, clock, desc, buttons, badge}) view->addSubview(v);
        buttons->addSubview(switchView);
        buttons->addSubview(anotherView);
        switchView->addSubview(photo);
        switchView->addSubview(switchButton);
        anotherView->addSubview(another);

        cb::make(buttons, [&](cb::Maker& m) {
            m.right().equalTo(view).offset(-15);
            m.top().bottom().equalTo(view);
            // The width is built as 0 plus an offset, and this constraint is kept so that the fill
            // can open the area to 90 or 105 and close it again by changing the offset alone.
            o.buttonViewConsWidth = m.width().equalTo(0);
        });
        cb::make(title, [&](cb::Maker& m) {
            m.left().equalTo(view).offset(65);
            m.top().equalTo(view).offset(10);
            // An upper limit, not an equality: a short title stays as narrow as its text and the
            // clock follows right after it.
            m.right().lessThanOrEqualTo(cb::attr(buttons).left()).offset(-5);
        });
        cb::make(clock, [&](cb::Maker& m) {
            m.left().equalTo(cb::attr(title).right()).offset(6);
            m.centerY().equalTo(title);
        });
        cb::make(desc, [&](cb::Maker& m) {
            m.left().equalTo(view).offset(65);
            m.top().equalTo(cb::attr(title).bottom()).offset(4);
            // The text takes what the button area leaves. In a 375-wide panel it gets 290 points
            // when the area is closed (65 to 355), 200 with a 90-wide area (65 to 265) and 185
            // with a 105-wide one.
            m.right().equalTo(cb::attr(buttons).left()).offset(-5);
        });
        // Both views fill the same area, so the fill hides both and then shows at most one.
        cb::make(switchView, [&](cb::Maker& m) { m.edges().equalTo(buttons); });
        cb::make(anotherView, [&](cb::Maker& m) { m.edges().equalTo(buttons); });
        cb::make(photo, [&](cb::Maker& m) {
            m.centerX().equalTo(switchView);
            // From the top of the 80-high panel: the photo spans 8 to 44 and the button under it
            // 46 to 74.
            m.top().equalTo(switchView).offset(8);
            m.size().equalTo(CGSizeMake(36, 36));
        });
        cb::make(switchButton, [&](cb::Maker& m) {
            m.left().right().equalTo(switchView);
            m.top().equalTo(cb::attr(photo).bottom()).offset(2);
            m.height().equalTo(28);
        });
        cb::make(another, [&](cb::Maker& m) {
            m.left().right().equalTo(anotherView);
            m.centerY().equalTo(anotherView);
            m.height().equalTo(40);
        });

        // All outlets but the width constraint are weak. The subviews therefore have to be in the
        // view tree by now, since it alone keeps them alive once these local pointers go.
        o.orderPayStatusImage = icon;
        o.countdownView = ring;
        o.orderPayStatusTitleLable = title;
        o.orderPayStatusDescLable = desc;
        o.tiemDownLable = clock;
        o.buttonView = buttons;
        o.switchOrderView = switchView;
        o.switchButton = switchButton;
        o.userPhotoImageView = photo;
        o.anotherView = anotherView;
        o.anotherOrderBtn = another;
        o.oneMoreOrderNumsLabel = badge;
        view->setOutlets(o);
        return std::vector<id>{view};
    });
    return true;
}();

}  // namespace

// Covers a panel released without a superview change. The timer's block holds the panel weakly, so
// a running timer does not prevent this destructor.
KLOrderStateViewWithMap::~KLOrderStateViewWithMap() {
    if (clock_) clock_->invalidate();
}

std::shared_ptr<KLOrderStateViewWithMap> KLOrderStateViewWithMap::stateView() {
    auto objects = loadNibNamed(nullptr, kNibName, nullptr);
    // An empty view file, or a first object of another class, gives null, so callers have to check
    // the result.
    return objects.empty() ? nullptr : std::dynamic_pointer_cast<KLOrderStateViewWithMap>(objects.front());
}

void KLOrderStateViewWithMap::awakeFromNib() {
    UIView::awakeFromNib();
    // Reads the button through the outlets, so it has an effect only after setOutlets.
    if (auto another = anotherOrderBtn()) {
        another->setBackgroundColor(KLPalette::accent());
        another->layer()->setCornerRadius(4);
        another->setClipsToBounds(true);
    }
}

void KLOrderStateViewWithMap::initViewWithRideEntityRoleType(const std::shared_ptr<RideEntity>& ride, long roleType) {
    // The order has to be stored before the fill, which returns at once without one. The role
    // changes nothing in what is shown.
    rideEntity_ = ride;
    roleType_ = roleType;
    showOrderStateViewDesc();
}

CGFloat KLOrderStateViewWithMap::buttonViewWidth() const {
    return outlets_.buttonViewConsWidth && !outlets_.buttonViewConsWidth->layoutConstraints().empty() ? outlets_.buttonViewConsWidth->layoutConstraints().front()->constant() : 0;
}

// Works in two passes: the status sets title, text and icon, then a 1+1 price overwrites some of
// them, so the order of the two matters. A status other than "replied" and "paid" leaves title,
// text and icon as they were.
void KLOrderStateViewWithMap::showOrderStateViewDesc() {
    if (!rideEntity_) return;
    const RideEntity& ride = *rideEntity_;
    auto title = orderPayStatusTitleLable();
    auto desc = orderPayStatusDescLable();
    auto icon = orderPayStatusImage();
    if (ride.status == "replied") {
        if (title) title->setText(NSLocalizedString("E20_context_title_waitPaid"));
        if (icon) icon->setHidden(true);
        if (desc) desc->setText(NSLocalizedString("E20_context_message_waitPaid"));
        initCircleView();
    } else if (ride.status == "paid") {
        if (title) title->setText(NSLocalizedString("E20_context_title_paid"));
        if (desc) desc->setText(NSLocalizedString("E20_context_message_paid"));
        if (icon) {
            icon->setImage(UIImage::imageNamed("e21_icon_grey_check"));
            icon->setHidden(false);
        }
        if (auto clock = tiemDownLable()) clock->setHidden(true);
        if (auto ring = countdownView()) ring->setHidden(true);
    }
    // Back to the closed state before choosing, so that filling the panel again with an order
    // without a 1+1 price leaves no button from the previous fill.
    if (auto v = anotherView()) v->setHidden(true);
    if (auto v = switchOrderView()) v->setHidden(true);
    if (outlets_.buttonViewConsWidth) outlets_.buttonViewConsWidth->setOffset(0);

    char text[160];
    if (ride.mride_price_info) {
        // A saturated or infinite figure is no price: the pair's note then names none.
        const auto mridePrice = KLReplyMoney::amount(ride.mride_price_info->mride_price);
        // Uses the same "%.1f" as the sentence below, so that the figure can be found in it for
        // colouring: 24 gives "24.0" here and "按24.0元" there.
        std::snprintf(text, sizeof text, "%.1f", mridePrice.value_or(0));
        const std::string price = text;
        if (ride.status == "paid" && title) title->setText("等待乘客确认搭乘");
        if (ride.multi_ride) {
            // The buffer still holds the "0.0" written above, so without a price it has to be
            // emptied or that figure would become the text. The fixed words take 57 bytes in
            // UTF-8, and snprintf cuts at the buffer's end.
            if (mridePrice) std::snprintf(text, sizeof text, "拼车成功后，车费按%.1f元计算，剩余返还乘客", *mridePrice);
            else text[0] = '\0';
            if (auto v = switchOrderView()) v->setHidden(false);
            auto photo = userPhotoImageView();
            // The pair stores both passengers, so this order's own id tells which one is the
            // other. The pointer may be null.
            const auto& other = ride._id == ride.multi_ride->ride_id1 ? ride.multi_ride->passenger2 : ride.multi_ride->passenger1;
            if (photo) {
                // Half of the 36-point side set in the constraints, which makes the photo a
                // circle; the two numbers have to change together.
                photo->layer()->setCornerRadius(36 / 2.0);
                photo->setClipsToBounds(true);
                // Any gender but 1, and a missing passenger too, gets the female placeholder. It
                // also stands in while the photo loads.
                auto placeholder = UIImage::imageNamed(other && other->gender == 1 ? "F0_default_male_colour" : "F0_default_female_colour");
                if (other && !other->logourl.empty()) UIImageView_WebCache::setImageWithURL(photo, other->logourl, placeholder);
                else photo->setImage(placeholder);
            }
            if (outlets_.buttonViewConsWidth) outlets_.buttonViewConsWidth->setOffset(kSwitchAreaWidth);
            // The attributed string carries the label's own font and colour as its base, so that
            // the words around the price look like the plain text of the other states.
            if (desc) {
                // The price stands out in orange.
                auto attributed = std::make_shared<NSMutableAttributedString>(NSAttributedString(
                    text, ValueDictionary{{NSFontAttributeName, Value(desc->font())}, {NSForegroundColorAttributeName, Value(desc->textColor())}}));
                KLTripText::colourFirst(*attributed, price, KLPalette::accent());
                desc->setAttributedText(attributed);
            }
        } else {
            // Without passenger details the name is empty and the sentence starts at "接受".
            const std::string name = ride.passenger_user_info ? ride.passenger_user_info->name : std::string();
            if (desc) desc->setText(name + "接受“拼车1+1”，还可再接一单哦！");
            if (auto v = anotherView()) v->setHidden(false);
            if (outlets_.buttonViewConsWidth) outlets_.buttonViewConsWidth->setOffset(kAnotherAreaWidth);
        }
    }
    showOneMoreOrderViewWithNum(ride.multi_ride_count);
}

// Takes the remaining seconds over when they are positive; otherwise secondsLeft_ keeps its value
// and the timer still starts, so that a first tick can report the end.
void KLOrderStateViewWithMap::initCircleView() {
    if (rideEntity_ && rideEntity_->order_remaining_seconds > 0) {
        secondsLeft_ = rideEntity_->order_remaining_seconds;
        if (auto ring = countdownView()) {
            ring->setLeftTimeAndTotalTime(rideEntity_->order_remaining_seconds, rideEntity_->order_total_seconds);
            ring->setBackground(UIImage::imageNamed("icon_countdown_small"));
        }
    }
    // One timer serves repeated fills. A second one would take two seconds off the count each
    // second.
    if (!clock_) {
        std::weak_ptr<KLOrderStateViewWithMap> weak = weakSelf<KLOrderStateViewWithMap>();
        // The block holds the panel weakly, since a strong pointer would form a cycle of panel,
        // timer and block and keep the panel alive.
        clock_ = NSTimer::scheduledTimerWithTimeInterval(1.0, true, [weak](const std::shared_ptr<NSTimer>&) {
            if (auto me = weak.lock()) me->updateTime();
        });
    }
}

// A stopped timer stays in clock_ until the panel leaves its superview, so the pointer alone does
// not tell whether it runs.
bool KLOrderStateViewWithMap::clockRunning() const { return clock_ && clock_->isValid(); }

// Subtracts, draws, then tests for the end. From 3 the ticks show 2, 1 and 0, and the delegate
// receives 0; from a starting value of 0 the first tick reaches -1, and that is what it receives.
void KLOrderStateViewWithMap::updateTime() {
    secondsLeft_ -= 1;
    updateWaitingTime();
    if (secondsLeft_ <= 0) {
        if (clock_) clock_->invalidate();
        // Comes after the timer is stopped, so the end is told once. If the delegate removes the
        // panel here, the strong pointer in the timer's block keeps it alive until this returns.
        if (auto d = delegate()) d->backTheCurrentTime(secondsLeft_);
    }
}

void KLOrderStateViewWithMap::updateWaitingTime() {
    if (auto label = tiemDownLable()) label->setText(PayView::clockText(secondsLeft_));
}

void KLOrderStateViewWithMap::showOneMoreOrderViewWithNum(long count) {
    auto badge = oneMoreOrderNumsLabel();
    if (!badge) return;
    badge->setHidden(count == 0);
    badge->setText(count < 100 ? std::to_string(count) : std::string("···"));
    setNeedsLayout();
    // Sizes the badge at once from the current frames; the layout requested above does it again
    // when the button area has its new place.
    sizeBadge();
}

void KLOrderStateViewWithMap::sizeBadge() {
    auto badge = oneMoreOrderNumsLabel();
    auto buttons = buttonView();
    if (!badge) return;
    badge->sizeToFit();
    const CGSize fitted = badge->frame().size;
    // The longer side decides, so the badge stays round: text of 20 x 13 gives a side of 26 and a
    // radius of 13.
    const CGFloat side = std::max(fitted.width + 6, fitted.height + 6);
    // Over the top right corner of the button area.
    const CGFloat right = buttons ? CGRectGetMaxX(buttons->frame()) : bounds().size.width - 15;
    // The badge's right edge stays 4 points past the area and its centre 16 below the top,
    // whatever the side is, so a longer number grows to the left.
    badge->setFrame(CGRectMake(right - side + 4, 12 - side / 2 + 4, side, side));
    badge->layer()->setBorderWidth(1);
    badge->layer()->setBorderColor(UIColor::whiteColor()->CGColor());
    badge->layer()->setCornerRadius(side / 2);
    badge->setClipsToBounds(true);
}

void KLOrderStateViewWithMap::layoutSubviews() {
    UIView::layoutSubviews();
    // Has to follow the base layout, which gives the button area the frame that the badge is
    // placed by.
    sizeBadge();
}

void KLOrderStateViewWithMap::willMoveToSuperview(const UIViewRef& newSuperview) {
    UIView::willMoveToSuperview(newSuperview);
    // A null superview means removal. After it, a panel that is added again needs its delegate set
    // anew and another fill to count.
    if (newSuperview) return;
    if (clock_) clock_->invalidate();
    clock_.reset();
    delegate_.reset();
}

// The local strong pointer keeps the delegate alive during the call; once the delegate is gone, a
// tap does nothing.
void KLOrderStateViewWithMap::clickSwitchButton(std::shared_ptr<UIButton>) {
    if (auto d = delegate()) d->clickSwitchButton();
}

void KLOrderStateViewWithMap::clickAnotherBtn(std::shared_ptr<UIButton>) {
    if (auto d = delegate()) d->clickAnotherBtn();
}
