#pragma once
// The time-type row of the departure sheet: "随时可走" (any time) and "前后15分钟都行" (within 15
// minutes, with its "荐" badge), each a check picture with its words. At most one is selected; tapping the selected one again returns to exact time.
// timeType: 0 exact, 1 any time, 2 within 15 minutes.

#include <cstdint>
#include <memory>

#include "platform/uikit/view/UIView.h"

class UIButton;
class UILabel;

class KLTripTimeTypeChooseView : public UIView {
public:
    static constexpr CGFloat kRowHeight = 50;

    void initWithFrame(const CGRect& frame) override;
    void initFromNib(const CGRect& frame) override;

    std::int32_t timeType() const { return timeType_; }
    void setTimeType(std::int32_t type) { timeType_ = type; }
    // Stores the type and selects the option that shows it (none for 0).
    void updateTimeTypeBtnByType(std::int32_t type);
    void handleTimeTypeChoose(std::shared_ptr<UIButton> button);
    void layoutSubviews() override;

    const std::shared_ptr<UIButton>& anyTimeBtn() const { return anyTimeBtn_; }
    const std::shared_ptr<UIButton>& timeBeforeAfterBtn() const { return timeBeforeAfterBtn_; }
    const std::shared_ptr<UILabel>& suggestLabel() const { return suggestLabel_; }

private:
    void buildUpViews();

    std::int32_t timeType_ = 0;
    std::shared_ptr<UIButton> anyTimeBtn_;
    std::shared_ptr<UIButton> timeBeforeAfterBtn_;
    std::shared_ptr<UILabel> suggestLabel_;
    std::weak_ptr<UIButton> currentSelectedBtn_;
};
using KLTripTimeTypeChooseViewRef = std::shared_ptr<KLTripTimeTypeChooseView>;
