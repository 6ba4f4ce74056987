/*
 * Holds the going and return times of a round trip and runs the picker for them. A tap records
 * which time is meant and tells the owner, who can then call showPickerWithRideType; the chosen
 * time comes back through the picker's delegate call. Confirming a going time leads on to the
 * return time after a short delay. The shared state is selectType_, which must be set before the
 * picker opens and is cleared whenever a time is stored, and a flag that makes the next return
 * default fresh.
 */
#include "booking/KLRoundTimeView.h"

#include "booking/KLBookingSheets.h"
#include "booking/KLTimeView.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSObject+Perform.h"
#include "platform/foundation/time/DateFormatterCache.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLRoundTimeView) {}

namespace {

std::shared_ptr<UIButton> roundTimeButton() {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->initFromNib(CGRectZero);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    return button;
}

// The two fields side by side with a line between them, the prompt over both.
[[maybe_unused]] const bool kRoundTimeNibRegistered = [] {
    platform::registerNib("KLRoundTimeView", [](const id& owner, const ValueDictionary&) {
        auto view = std::dynamic_pointer_cast<KLRoundTimeView>(owner);
        auto content = alloc<UIView>();
        content->initFromNib(CGRectMake(0, 0, 375, 45));
        content->setBackgroundColor(UIColor::whiteColor());
        auto start = roundTimeButton();
        auto back = roundTimeButton();
        auto prompt = roundTimeButton();
        auto line = alloc<UIView>();
        line->initFromNib(CGRectZero);
        line->setBackgroundColor(KLPalette::separator());
        content->addSubview(start);
        content->addSubview(line);
        content->addSubview(back);
        content->addSubview(prompt);
        cb::make(line, [&](cb::Maker& m) {
            m.centerX().equalTo(content);
            m.top().equalTo(content).offset(10);
            m.bottom().equalTo(content).offset(-10);
        });
        // Kept as a constraint of its own, because commonInit later thins the line to half a point
        // through the outlet.
        auto width = NSLayoutConstraint::constraintWithItem(line, NSLayoutAttributeWidth, NSLayoutRelationEqual, nullptr,
                                                            NSLayoutAttributeNotAnAttribute, 1, 1);
        width->setActive(true);
        // Both fields end at the centred line, so they share the width equally: in 375 points with
        // a line of 0.5, each gets 187.25.
        cb::make(start, [&](cb::Maker& m) {
            m.left().top().bottom().equalTo(content);
            m.right().equalTo(cb::attr(line).left());
        });
        cb::make(back, [&](cb::Maker& m) {
            m.right().top().bottom().equalTo(content);
            m.left().equalTo(cb::attr(line).right());
        });
        cb::make(prompt, [&](cb::Maker& m) { m.edges().equalTo(content); });
        // The prompt lies on top of the two fields, and its opaque background keeps them from
        // showing through.
        prompt->setBackgroundColor(UIColor::whiteColor());
        if (view) {
            view->roundwayStartTimeBtn = start;
            view->roundwayReturnTimeBtn = back;
            view->timeSetBtn = prompt;
            view->lineWidthConstraint = width;
            for (const auto& button : {start, back, prompt}) {
                // One action serves all three buttons; timeAction tells them apart by comparing
                // pointers.
                button->addTarget(view, SEL("timeAction:", &KLRoundTimeView::timeAction), UIControlEventTouchUpInside);
            }
        }
        return std::vector<id>{content};
    });
    return true;
}();

}  // namespace

void KLRoundTimeView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    commonInit();
}

void KLRoundTimeView::initFromNib(const CGRect& frame) {
    UIView::initFromNib(frame);
    commonInit();
}

void KLRoundTimeView::commonInit() {
    auto objects = loadNibNamed(nullptr, "KLRoundTimeView", self());
    if (!objects.empty()) contentView = std::dynamic_pointer_cast<UIView>(objects.back());
    if (contentView) {
        addSubview(contentView);
        cb::make(contentView, [&](cb::Maker& m) { m.edges().equalTo(self<UIView>()); });
    }
    // Storing empty times through the setters also draws the first state, with the prompt visible.
    setRoundwayStartTime(std::nullopt);
    setRoundwayReturnTime(std::nullopt);
    if (lineWidthConstraint) lineWidthConstraint->setConstant(0.5);
}

// Does not compare with the old time, so storing an equal value still runs the changed block.
// KLRoundTimeTabView relies on this.
void KLRoundTimeView::setRoundwayStartTime(const std::optional<std::string>& time) {
    roundwayStartTime_ = time;
    p_emitTimeChanged();
}

void KLRoundTimeView::setRoundwayReturnTime(const std::optional<std::string>& time) {
    roundwayReturnTime_ = time;
    p_emitTimeChanged();
}

// The block runs while selectType_ still names the time being edited; it is cleared afterwards and
// the buttons are redrawn last.
void KLRoundTimeView::p_emitTimeChanged() {
    if (blockTimeChanged_) blockTimeChanged_();
    selectType_ = SelectNone;
    p_reloadButtons();
}

void KLRoundTimeView::p_reloadButtons() {
    if (!timeSetBtn) return;
    // The prompt covers the fields while both times are missing. As soon as one is set it goes
    // away, and the other field shows its own placeholder.
    const bool none = !roundwayStartTime_ && !roundwayReturnTime_;
    timeSetBtn->setHidden(!none);
    timeSetBtn->setTitle("往返程时间？", UIControlStateNormal);
    timeSetBtn->setTitleColor(KLPalette::textPlaceholder(), UIControlStateNormal);
    auto show = [](const std::shared_ptr<UIButton>& button, const std::optional<std::string>& time, const char* empty) {
        button->setHidden(false);
        if (time) {
            button->setTitle(ApplicationUtils::staticDateFormatWithoutWeekdayWithTimeString(*time), UIControlStateNormal);
            button->setTitleColor(UIColor::colorWithWhite(0.2, 1), UIControlStateNormal);
        } else {
            button->setTitle(empty, UIControlStateNormal);
            button->setTitleColor(KLPalette::textPlaceholder(), UIControlStateNormal);
        }
    };
    show(roundwayStartTimeBtn, roundwayStartTime_, "选择去程时间");
    show(roundwayReturnTimeBtn, roundwayReturnTime_, "选择返程时间");
}

// The prompt, and a null button too, count as the going time; just the return button selects the
// return. The picker is not opened here but left to the owner's block.
void KLRoundTimeView::timeAction(std::shared_ptr<UIButton> button) {
    selectType_ = button && button == roundwayReturnTimeBtn ? SelectReturn : SelectGoing;
    if (blockTimeTouched_) blockTimeTouched_();
}

// Returns true when nothing is missing. Otherwise it acts as a tap on the first missing time: the
// going one if it is empty, else the return one.
bool KLRoundTimeView::checkAndSetTime() {
    if (isTimeSetted()) return true;
    timeAction(roundwayStartTime_ ? roundwayReturnTimeBtn : roundwayStartTimeBtn);
    return false;
}

// A new default going time drops the return time, which was chosen for the old one. The changed
// block runs twice, once for each setter.
void KLRoundTimeView::updateDefaultPlanTimeWithType(std::int64_t rideType) {
    setRoundwayStartTime(KLDatePickerModel::modelWithRideType(rideType)->calculatePlanStartTimeByRideType(rideType));
    setRoundwayReturnTime(std::nullopt);
}

KLDatePickerModelRef KLRoundTimeView::p_pickerModel() {
    auto model = alloc<KLDatePickerModel>();
    if (selectType_ == SelectReturn) {
        std::optional<NSDate> start;
        if (roundwayStartTime_) start = platform::dateFromString(*roundwayStartTime_, KLDatePickerModel::kTimeFormat);
        // Return dates are counted from the going time. If that is missing or cannot be parsed,
        // the present moment is used.
        model->initWithTourismReturnDateConfigWithDateBased(start.value_or(NSDate::date()));
        model->setTitle("选择返程时间");
    } else {
        model->initWithTourismStartDateConfig();
        model->setTitle("选择去程时间");
    }
    return model;
}

// Picks the time at which the picker opens. A stored time is reused if it still lies ahead by the
// model's minimum notice; otherwise the model works one out.
std::string KLRoundTimeView::p_calculateDefaultTimeWithType(const KLDatePickerModelRef& model, std::int64_t rideType) {
    std::optional<std::string> stored;
    if (selectType_ == SelectReturn) {
        if (!needCalculateReturnTime_) stored = roundwayReturnTime_;
        // The flag counts once: the first return picker after a new going time ignores the stored
        // return time, later ones may offer it again.
        needCalculateReturnTime_ = false;
    } else {
        stored = roundwayStartTime_;
    }
    if (stored && KLPlanTimeIsAhead(*stored, model->minutesInAdvance())) return *stored;
    return model->calculatePlanStartTimeByRideType(rideType);
}

// Relies on selectType_ from the last timeAction; SelectNone is handled as the going time.
void KLRoundTimeView::showPickerWithRideType(std::int64_t rideType, bool needShowTypeChoose) {
    datePicker_ = KLDatePicker::datePicker();
    if (!datePicker_) return;
    datePicker_->setDelegate(self<KLRoundTimeView>());
    if (!hideDatePickerTF_) hideDatePickerTF_ = KLBookingSheets::makeHiddenField(self<UIView>(), datePicker_);
    // The hidden field is made once but the picker is new each time, so the field must be given
    // the current one.
    hideDatePickerTF_->setInputView(datePicker_);
    auto model = p_pickerModel();
    datePicker_->setPickerModel(model);
    datePicker_->setShowTimeTypeChooseView(needShowTypeChoose);
    // Comes after the model is set, and uses up the flag for a fresh return time.
    datePicker_->showWithDefaultTime(p_calculateDefaultTimeWithType(model, rideType));
    // The picker is the field's input view, so giving the field focus brings it up in place of the
    // keyboard.
    hideDatePickerTF_->becomeFirstResponder();
}

void KLRoundTimeView::KLDatePickerClickedButtonIndex(const std::shared_ptr<KLDatePicker>& picker, long index) {
    if (hideDatePickerTF_) hideDatePickerTF_->resignFirstResponder();
    // Index 1 is the one that stores a time; other buttons close the picker and leave both times
    // alone.
    if (index != 1 || !picker) return;
    // selectType_ has to be read before a setter is called, since the setters clear it.
    if (selectType_ == SelectReturn) {
        setRoundwayReturnTime(picker->selectedDateString());
        return;
    }
    setRoundwayStartTime(picker->selectedDateString());
    // The stored return time may no longer suit the new going time, so the next return picker
    // starts from a computed one.
    needCalculateReturnTime_ = true;
    // Acts as a delayed tap on the return button, which sets selectType_ again and runs the
    // touched block. The delay keeps it out of this callback, where the current picker is just
    // being dismissed.
    performSelectorWithObjectAfterDelay(self(), SEL("timeAction:", &KLRoundTimeView::timeAction), Value(roundwayReturnTimeBtn),
                                        kReturnPickerDelay);
}
