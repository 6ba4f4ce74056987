#pragma once
// The departure field of the booking forms: the planned time as "今天(周一)08:30" in dark grey,
// or the placeholder ("何时出发？" unless set) in grey, and the time-type icon (any time,
// within 15 minutes). A tap runs the touched block; the presenters answer with
// showPickerWithRideType, which opens the departure sheet (made at the first opening with the
// model of that ride type, optionally with the time-type row, and kept: later openings show
// the wheel where the user left it). The sheet starts on the set time while it lies at least
// the model's advance ahead, else on the model's default; the field keeps its time until the
// user confirms. Every assignment of the time (nil and an unchanged value included) runs the
// changed block.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "booking/KLDatePicker.h"
#include "platform/uikit/layout/NSLayoutConstraint.h"
#include "platform/uikit/text/UITextField.h"
#include "platform/uikit/view/UIView.h"

class UIButton;
class UIImageView;

class KLTimeView : public UIView, public KLDatePickerDelegate {
public:
    using Block = std::function<void()>;

    void initWithFrame(const CGRect& frame) override;
    void initFromNib(const CGRect& frame) override;

    const std::optional<std::string>& planStartTime() const { return planStartTime_; }
    void setPlanStartTime(const std::optional<std::string>& time);
    std::int32_t timeType() const { return timeType_; }
    // Shows the type's icon (none for 0 and 3; 4 and above leave it as it was); reports nothing.
    void setTimeType(std::int32_t type);
    const std::string& placeHolder() const { return placeHolder_; }
    void setPlaceHolder(const std::string& text);

    bool isTimeSetted() const { return planStartTime_.has_value(); }
    bool checkAndSetTime();
    void showPickerWithRideType(std::int64_t rideType, bool needShowTypeChoose);
    void updateDefaultPlanTimeWithType(std::int64_t rideType);
    void timeAction();

    void KLDatePickerClickedButtonIndex(const std::shared_ptr<KLDatePicker>& picker, long index) override;

    void setBlockTimeChanged(Block block) { blockTimeChanged_ = std::move(block); }
    void setBlockTimeTouched(Block block) { blockTimeTouched_ = std::move(block); }

    const KLDatePickerRef& datePicker() const { return datePicker_; }
    const UITextFieldRef& hideDatePickerTF() const { return hideDatePickerTF_; }

    // Outlets of the interface file.
    std::shared_ptr<UIButton> timeChooseBtn;
    std::shared_ptr<UIImageView> timeTypeImageView;
    std::shared_ptr<UIImageView> iconView;
    NSLayoutConstraintRef iconLeadingConstraint;
    NSLayoutConstraintRef iconTrailingConstraint;
    UIViewRef contentView;

private:
    void commonInit();

    std::optional<std::string> planStartTime_;
    std::int32_t timeType_ = 0;
    std::string placeHolder_ = "何时出发？";
    Block blockTimeChanged_;
    Block blockTimeTouched_;
    UITextFieldRef hideDatePickerTF_;
    KLDatePickerRef datePicker_;
};
using KLTimeViewRef = std::shared_ptr<KLTimeView>;

// Whether a planned time lies at least `minutes` after now (false for a text that is no time).
bool KLPlanTimeIsAhead(const std::string& time, std::int64_t minutes);
