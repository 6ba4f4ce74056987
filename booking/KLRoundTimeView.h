#pragma once
// The go-and-return time field of a tourism round trip: the going and the return time side by
// side, or the prompt "往返程时间？" while neither is set. Touching a field (or the prompt)
// remembers which time is being chosen and runs the touched block; the owner answers with
// showPickerWithRideType, which opens a fresh departure sheet with the tourism rules: the
// start rules ("选择去程时间") for the going time, the return rules based on the going time
// ("选择返程时间") for the return. After a going time is confirmed the return sheet follows by
// itself 0.4 s later, proposing the going time plus 60 minutes; the stored return time stays
// until a return is confirmed. Each set time runs the changed block.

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

class KLRoundTimeView : public UIView, public KLDatePickerDelegate {
public:
    using Block = std::function<void()>;
    static constexpr double kReturnPickerDelay = 0.4;
    enum SelectType : long { SelectNone = 0, SelectGoing = 1, SelectReturn = 2 };

    void initWithFrame(const CGRect& frame) override;
    void initFromNib(const CGRect& frame) override;

    const std::optional<std::string>& roundwayStartTime() const { return roundwayStartTime_; }
    void setRoundwayStartTime(const std::optional<std::string>& time);
    const std::optional<std::string>& roundwayReturnTime() const { return roundwayReturnTime_; }
    void setRoundwayReturnTime(const std::optional<std::string>& time);

    bool isTimeSetted() const { return roundwayStartTime_ && roundwayReturnTime_; }
    bool checkAndSetTime();
    void showPickerWithRideType(std::int64_t rideType, bool needShowTypeChoose);
    void updateDefaultPlanTimeWithType(std::int64_t rideType);
    void timeAction(std::shared_ptr<UIButton> button);

    void KLDatePickerClickedButtonIndex(const std::shared_ptr<KLDatePicker>& picker, long index) override;

    void setBlockTimeChanged(Block block) { blockTimeChanged_ = std::move(block); }
    void setBlockTimeTouched(Block block) { blockTimeTouched_ = std::move(block); }

    long selectType() const { return selectType_; }
    bool needCalculateReturnTime() const { return needCalculateReturnTime_; }
    const KLDatePickerRef& datePicker() const { return datePicker_; }
    const UITextFieldRef& hideDatePickerTF() const { return hideDatePickerTF_; }

    // Outlets of the interface file.
    std::shared_ptr<UIButton> roundwayStartTimeBtn;
    std::shared_ptr<UIButton> roundwayReturnTimeBtn;
    std::shared_ptr<UIButton> timeSetBtn;
    NSLayoutConstraintRef lineWidthConstraint;
    UIViewRef contentView;

private:
    void commonInit();
    void p_emitTimeChanged();
    void p_reloadButtons();
    KLDatePickerModelRef p_pickerModel();
    std::string p_calculateDefaultTimeWithType(const KLDatePickerModelRef& model, std::int64_t rideType);

    std::optional<std::string> roundwayStartTime_;
    std::optional<std::string> roundwayReturnTime_;
    long selectType_ = SelectNone;
    bool needCalculateReturnTime_ = false;
    Block blockTimeChanged_;
    Block blockTimeTouched_;
    UITextFieldRef hideDatePickerTF_;
    KLDatePickerRef datePicker_;
};
using KLRoundTimeViewRef = std::shared_ptr<KLRoundTimeView>;
