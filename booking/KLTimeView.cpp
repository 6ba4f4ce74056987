/*
 * Shows the planned departure time in a row and takes a new one from a date picker. A tap only
 * runs the touched block; showPickerWithRideType brings the picker up through a hidden text field,
 * and KLDatePickerClickedButtonIndex receives the answer and passes it to the setters. The setters
 * keep the stored time, type and placeholder in step with the button's title and the icon. An
 * unset time is an empty optional, and the button then shows the placeholder.
 */
#include "booking/KLTimeView.h"

#include "booking/KLBookingSheets.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/time/DateFormatterCache.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLTimeView) {}

namespace {

// A white row: the clock icon, the time (the whole row is the button), the type icon at the
// right.
[[maybe_unused]] const bool kTimeViewNibRegistered = [] {
    platform::registerNib("KLTimeView", [](const id& owner, const ValueDictionary&) {
        auto view = std::dynamic_pointer_cast<KLTimeView>(owner);
        auto content = alloc<UIView>();
        content->initFromNib(CGRectMake(0, 0, 375, 45));
        content->setBackgroundColor(UIColor::whiteColor());
        auto icon = alloc<UIImageView>();
        icon->initFromNib(CGRectZero);
        icon->setImage(UIImage::imageNamed("icon_booking_time"));
        // Icon and button get hand-made constraints below, which the translated autoresizing mask
        // of a zero frame would contradict.
        icon->setTranslatesAutoresizingMaskIntoConstraints(false);
        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->initFromNib(CGRectZero);
        button->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentLeft);
        button->titleLabel()->setFont(UIFont::systemFontOfSize(15));
        button->setTranslatesAutoresizingMaskIntoConstraints(false);
        auto type = alloc<UIImageView>();
        type->initFromNib(CGRectZero);
        content->addSubview(icon);
        content->addSubview(button);
        content->addSubview(type);
        // These two are made by hand rather than with the builder because the view keeps them as
        // outlets. They put the icon at 15 and, with its width of 20 and the gap of 10, the button
        // at 45.
        auto leading = NSLayoutConstraint::constraintWithItem(icon, NSLayoutAttributeLeft, NSLayoutRelationEqual, content,
                                                              NSLayoutAttributeLeft, 1, 15);
        auto trailing = NSLayoutConstraint::constraintWithItem(button, NSLayoutAttributeLeft, NSLayoutRelationEqual, icon,
                                                               NSLayoutAttributeRight, 1, 10);
        NSLayoutConstraint::activateConstraints({leading, trailing});
        cb::make(icon, [&](cb::Maker& m) {
            m.size().equalTo(CGSizeMake(20, 20));
            m.centerY().equalTo(content);
        });
        cb::make(type, [&](cb::Maker& m) {
            // No size is set, so the icon takes that of its image. It lies over the button, but an
            // image view ignores touches by default and taps there still reach the button.
            m.right().equalTo(content).offset(-15);
            m.centerY().equalTo(content);
        });
        cb::make(button, [&](cb::Maker& m) {
            m.top().bottom().right().equalTo(content);
        });
        if (view) {
            view->iconView = icon;
            view->timeChooseBtn = button;
            view->timeTypeImageView = type;
            view->iconLeadingConstraint = leading;
            view->iconTrailingConstraint = trailing;
            button->addTarget(view, SEL("timeAction:", &KLTimeView::timeAction), UIControlEventTouchUpInside);
        }
        return std::vector<id>{content};
    });
    return true;
}();

}  // namespace

// True when the time is at least the given minutes from now, the exact limit included: 15 minutes
// asks for 900 seconds. Text that is not 14 characters long or cannot be parsed counts as not
// ahead.
bool KLPlanTimeIsAhead(const std::string& time, std::int64_t minutes) {
    if (time.size() != 14) return false;
    auto date = platform::dateFromString(time, KLDatePickerModel::kTimeFormat);
    return date && date->timeIntervalSinceNow() >= static_cast<double>(minutes * 60);
}

void KLTimeView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    commonInit();
}

void KLTimeView::initFromNib(const CGRect& frame) {
    UIView::initFromNib(frame);
    commonInit();
}

void KLTimeView::commonInit() {
    auto objects = loadNibNamed(nullptr, "KLTimeView", self());
    // The builder returns the content as its last object and does not set contentView itself, so
    // it is taken from the result here.
    if (!objects.empty()) contentView = std::dynamic_pointer_cast<UIView>(objects.back());
    if (contentView) {
        addSubview(contentView);
        cb::make(contentView, [&](cb::Maker& m) { m.edges().equalTo(self<UIView>()); });
    }
    setPlanStartTime(std::nullopt);
    setTimeType(0);
    // No time is set yet, so this also writes the text on the button, over the title that
    // setPlanStartTime put there.
    setPlaceHolder("何时出发？");
}

void KLTimeView::setPlanStartTime(const std::optional<std::string>& time) {
    planStartTime_ = time;
    if (timeChooseBtn) {
        if (time) {
            timeChooseBtn->setTitle(ApplicationUtils::staticDateFormatWithTimeString(*time), UIControlStateNormal);
            timeChooseBtn->setTitleColor(KLPalette::textMain(), UIControlStateNormal);
        } else {
            timeChooseBtn->setTitle(placeHolder_, UIControlStateNormal);
            timeChooseBtn->setTitleColor(KLPalette::textPlaceholder(), UIControlStateNormal);
        }
    }
    // Runs on each call, also when the time is cleared or unchanged, and after the button has been
    // updated.
    if (blockTimeChanged_) blockTimeChanged_();
}

void KLTimeView::setTimeType(std::int32_t type) {
    timeType_ = type;
    // A type of 4 or more is stored but leaves the icon as it was. Below that, 1 and 2 have an
    // icon, and the rest, such as 0 and 3, clear it.
    if (!timeTypeImageView || type >= 4) return;
    if (type == 1) timeTypeImageView->setImage(UIImage::imageNamed("icon_timeselection_anytime"));
    else if (type == 2) timeTypeImageView->setImage(UIImage::imageNamed("icon_timeselection_15minute"));
    else timeTypeImageView->setImage(nullptr);
}

void KLTimeView::setPlaceHolder(const std::string& text) {
    placeHolder_ = text;
    // A time already shown is not overwritten; the new placeholder then waits until the time is
    // cleared.
    if (!planStartTime_ && timeChooseBtn) {
        timeChooseBtn->setTitle(text, UIControlStateNormal);
        timeChooseBtn->setTitleColor(KLPalette::textPlaceholder(), UIControlStateNormal);
    }
}

// Without a time this acts like a tap and returns false at once, so the caller has to check again
// after the user has chosen.
bool KLTimeView::checkAndSetTime() {
    if (isTimeSetted()) return true;
    timeAction();
    return false;
}

void KLTimeView::timeAction() {
    if (blockTimeTouched_) blockTimeTouched_();
}

void KLTimeView::showPickerWithRideType(std::int64_t rideType, bool needShowTypeChoose) {
    // The picker is built and set up on the first call only. Later calls just focus the hidden
    // field again, and the picker keeps its earlier settings.
    if (!datePicker_) {
        datePicker_ = KLDatePicker::datePicker();
        // Leaves before the focus call below, which needs the hidden field that is created
        // together with the picker.
        if (!datePicker_) return;
        datePicker_->setDelegate(self<KLTimeView>());
        hideDatePickerTF_ = KLBookingSheets::makeHiddenField(self<UIView>(), datePicker_);
        auto model = KLDatePickerModel::modelWithRideType(rideType);
        datePicker_->setPickerModel(model);
        datePicker_->setShowTimeTypeChooseView(needShowTypeChoose);
        datePicker_->setTripTimeType(timeType_);
        // The stored time is offered only if it still respects the advance notice. With a notice
        // of 30 minutes, a time 40 minutes away is kept, while one 20 minutes away gives way to
        // the model's calculated time.
        const bool fresh = planStartTime_ && KLPlanTimeIsAhead(*planStartTime_, model->minutesInAdvance());
        datePicker_->showWithDefaultTime(fresh ? *planStartTime_ : model->calculatePlanStartTimeByRideType(rideType));
    }
    hideDatePickerTF_->becomeFirstResponder();
}

void KLTimeView::updateDefaultPlanTimeWithType(std::int64_t rideType) {
    // Overwrites a time chosen before and, through the setter, runs the changed block.
    setPlanStartTime(KLDatePickerModel::modelWithRideType(rideType)->calculatePlanStartTimeByRideType(rideType));
}

void KLTimeView::KLDatePickerClickedButtonIndex(const std::shared_ptr<KLDatePicker>& picker, long index) {
    // Giving up focus puts the picker away, whichever button was pressed. Only index 1 goes on to
    // take over the time and type.
    if (hideDatePickerTF_) hideDatePickerTF_->resignFirstResponder();
    if (index != 1 || !picker) return;
    setPlanStartTime(picker->selectedDateString());
    setTimeType(picker->tripTimeType());
    static const char* const kTimeTypeEvents[] = {"p_subscribe_ontimesaway", "p_subscribe_anytimesaway", "p_subscribe_15minute"};
    const std::int32_t type = picker->tripTimeType();
    // The type is the index into the table of three events, so the range check keeps other values
    // from reading past it; those are not reported.
    if (type >= 0 && type <= 2) UsageAnalytics::primary()->event(kTimeTypeEvents[type]);
}
