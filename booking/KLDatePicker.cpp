/*
 * Builds the departure sheet and joins its buttons, time-type row and wheel to a KLDatePickerModel
 * and a delegate. The sheet comes from the builder registered here, with the row folded to height
 * 0. The model has to be set before showWithDefaultTime, which makes the wheel; from then on the
 * model serves the wheel's rows and keeps the chosen time as the wheel turns. selectedDateString
 * reads that time back from the model, and a button press goes to the weakly held delegate as an
 * index.
 */
#include "booking/KLDatePicker.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/time/DateFormatterCache.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "platform/uikit/picker/UIPickerView.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLDatePicker) {}

namespace {

std::shared_ptr<UIButton> datePickerButton(const std::string& title, const UIColorRef& color) {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->initFromNib(CGRectZero);
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(color, UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(16));
    return button;
}

// The title bar (cancel, title, confirm) over the time-type row and the wheel's area.
[[maybe_unused]] const bool kDatePickerNibRegistered = [] {
    platform::registerNib("DatePicker", [](const id&, const ValueDictionary&) {
        const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
        auto sheet = alloc<KLDatePicker>();
        sheet->initFromNib(CGRectMake(0, 0, width, KLDatePicker::kSheetHeight));
        sheet->setBackgroundColor(UIColor::whiteColor());
        auto bar = alloc<UIView>();
        bar->initFromNib(CGRectZero);
        sheet->addSubview(bar);
        sheet->titleLabel = alloc<UILabel>();
        sheet->titleLabel->initFromNib(CGRectZero);
        sheet->titleLabel->setText("出发时间");
        sheet->titleLabel->setFont(UIFont::systemFontOfSize(17));
        sheet->titleLabel->setTextColor(KLPalette::textMain());
        sheet->titleLabel->setTextAlignment(NSTextAlignmentCenter);
        sheet->cancelBtn = datePickerButton("取消", KLPalette::textSecondary());
        sheet->sureBtn = datePickerButton("确定", KLPalette::accent());
        bar->addSubview(sheet->titleLabel);
        bar->addSubview(sheet->cancelBtn);
        bar->addSubview(sheet->sureBtn);
        auto line = alloc<UIView>();
        line->initFromNib(CGRectZero);
        line->setBackgroundColor(KLPalette::separator());
        bar->addSubview(line);
        sheet->tripTimeTypeChooseView = alloc<KLTripTimeTypeChooseView>();
        sheet->tripTimeTypeChooseView->initFromNib(CGRectZero);
        // Clipping keeps the row's contents from showing outside it while its height is 0.
        sheet->tripTimeTypeChooseView->setClipsToBounds(true);
        sheet->addSubview(sheet->tripTimeTypeChooseView);
        sheet->dateView = alloc<UIView>();
        sheet->dateView->initFromNib(CGRectZero);
        sheet->addSubview(sheet->dateView);

        cb::make(bar, [&](cb::Maker& m) {
            m.top().left().right().equalTo(sheet);
            m.height().equalTo(KLDatePicker::kTitleHeight);
        });
        cb::make(sheet->cancelBtn, [&](cb::Maker& m) {
            m.left().top().bottom().equalTo(bar);
            m.width().equalTo(70);
        });
        cb::make(sheet->sureBtn, [&](cb::Maker& m) {
            m.right().top().bottom().equalTo(bar);
            m.width().equalTo(70);
        });
        // The title gets what the two 70-point buttons leave, 235 of a 375-point screen, so a long
        // title can't run under them.
        cb::make(sheet->titleLabel, [&](cb::Maker& m) {
            m.top().bottom().equalTo(bar);
            m.left().equalTo(cb::attr(sheet->cancelBtn).right());
            m.right().equalTo(cb::attr(sheet->sureBtn).left());
        });
        cb::make(line, [&](cb::Maker& m) {
            m.left().right().bottom().equalTo(bar);
            m.height().equalTo(0.5);
        });
        cb::make(sheet->tripTimeTypeChooseView, [&](cb::Maker& m) {
            m.top().equalTo(cb::attr(bar).bottom());
            m.left().right().equalTo(sheet);
        });
        // Kept in an outlet, unlike the other constraints, because updateConstraints changes its
        // constant to open and fold the row.
        sheet->tripTimeTypeChooseViewHeightConstaint = NSLayoutConstraint::constraintWithItem(
            sheet->tripTimeTypeChooseView, NSLayoutAttributeHeight, NSLayoutRelationEqual, nullptr,
            NSLayoutAttributeNotAnAttribute, 1, 0);
        sheet->tripTimeTypeChooseViewHeightConstaint->setActive(true);
        sheet->tripTimeTypeChooseView->setHidden(true);
        // The wheel's area takes the rest of the sheet: 210 - 45 = 165 with the row folded. With
        // the row shown the sheet grows by the row's own height, so the area stays 165.
        cb::make(sheet->dateView, [&](cb::Maker& m) {
            m.top().equalTo(cb::attr(sheet->tripTimeTypeChooseView).bottom());
            m.left().right().bottom().equalTo(sheet);
        });
        return std::vector<id>{sheet};
    });
    return true;
}();

}  // namespace

std::shared_ptr<KLDatePicker> KLDatePicker::datePicker() {
    return loadLastNibObject<KLDatePicker>("DatePicker");
}

// The constant is set before the base class runs, so the same pass already works with the new
// height.
void KLDatePicker::updateConstraints() {
    if (tripTimeTypeChooseViewHeightConstaint) {
        tripTimeTypeChooseViewHeightConstaint->setConstant(showTimeTypeChooseView_ ? KLTripTimeTypeChooseView::kRowHeight : 0);
    }
    UIView::updateConstraints();
}

// The row's constraint and the sheet's frame have to change together, else the row would take its
// height from the wheel. The constraint is brought up to date first, then the frame, and the
// layout pass at the end applies both. The height is set from the constants rather than added to,
// so a repeated call with the same value doesn't grow the sheet.
void KLDatePicker::setShowTimeTypeChooseView(bool on) {
    showTimeTypeChooseView_ = on;
    if (tripTimeTypeChooseView) tripTimeTypeChooseView->setHidden(!on);
    setNeedsUpdateConstraints();
    updateConstraintsIfNeeded();
    CGRect frame = this->frame();
    frame.size.height = kSheetHeight + (on ? KLTripTimeTypeChooseView::kRowHeight : 0);
    setFrame(frame);
    layoutIfNeeded();
}

void KLDatePicker::showWithDefaultTime(const std::string& time) {
    if (!pickerModel_) return;
    if (!pickerModel_->title().empty()) titleLabel->setText(pickerModel_->title());
    if (!pickerModel_->confirmText().empty()) sureBtn->setTitle(pickerModel_->confirmText(), UIControlStateNormal);
    // dateView starts with a zero frame and gets its size from constraints, so the layout must run
    // before its bounds are used for the wheel.
    layoutIfNeeded();
    wheel_ = alloc<UIPickerView>();
    wheel_->initWithFrame(CGRectMake(0, 0, dateView->bounds().size.width, dateView->bounds().size.height));
    wheel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    wheel_->setDelegate(pickerModel_);
    wheel_->setDataSource(pickerModel_);
    dateView->addSubview(wheel_);
    cancelBtn->setTag(kCancelTag);
    sureBtn->setTag(kConfirmTag);
    // The targets are added on the first call and not again on a later one.
    if (!buttonsWired_) {
        buttonsWired_ = true;
        for (const auto& button : {cancelBtn, sureBtn}) {
            button->addTarget(self(), SEL("buttonClicked:", &KLDatePicker::buttonClicked), UIControlEventTouchUpInside);
        }
    }
    // With no time given the wheel starts at the earliest departure the model allows.
    const std::string start =
        time.empty() ? platform::stringFromDate(pickerModel_->availableStartDate(), KLDatePickerModel::kTimeFormat) : time;
    pickerModel_->setSelectedDateString(start);
    pickerModel_->pickerViewScrollToTime(wheel_, start);
}

// The row's own choice wins; timeType_ answers when the sheet has no such row.
std::int32_t KLDatePicker::tripTimeType() const { return tripTimeTypeChooseView ? tripTimeTypeChooseView->timeType() : timeType_; }

void KLDatePicker::setTripTimeType(std::int32_t type) {
    timeType_ = type;
    if (tripTimeTypeChooseView) tripTimeTypeChooseView->updateTimeTypeBtnByType(type);
}

std::string KLDatePicker::selectedDateString() const { return pickerModel_ ? pickerModel_->selectedDateString() : std::string(); }

void KLDatePicker::buttonClicked(std::shared_ptr<UIButton> button) {
    if (!button) return;
    // The tags 300 and 301 become 0 and 1. They are set in showWithDefaultTime, so the index holds
    // for a sheet that has been shown.
    if (auto d = delegate()) d->KLDatePickerClickedButtonIndex(self<KLDatePicker>(), button->tag() - kCancelTag);
}
