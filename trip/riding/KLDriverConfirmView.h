#pragma once
// The body of the dialog a driver confirms before a grab (the dialog's own buttons are "取消"
// and "确认"): 280 wide, 110 high for an ordinary grab and 125 for a 1+1 grab (the caller sets
// the frame). Top to bottom: the title ("确认抢单", or "确认1+1抢单"), the subtitle ("与%@合拼"
// with the first passenger's name, 1+1 only), the start time with a day badge ("今天" on
// RGB(254, 114, 87), "明天" on RGB(97, 178, 235), 30 x 20; on other days the badge has no text
// and no width), "从<start>出发" with the start in orange, and the note "若合拼成功，可获双份收入"
// (1+1 only). The time reads "  M月d日(周X)HH:mm".

#include <memory>

#include "platform/foundation/values/Json.h"
#include "platform/uikit/view/UIView.h"

class UILabel;
namespace cb {
class Constraint;
}

class KLDriverConfirmView : public UIView {
public:
    static constexpr CGFloat kWidth = 280;
    static constexpr CGFloat kHeight = 110;
    static constexpr CGFloat kMultiHeight = 125;

    void initWithFrame(const CGRect& frame) override;
    // Fills the texts; the insert ride is null for an ordinary grab.
    void setRideWithInsertRide(const Json& ride, const Json& insertRide);

    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UILabel>& subTitleLabel() const { return subTitleLabel_; }
    const std::shared_ptr<UIView>& timeContainer() const { return timeContainer_; }
    const std::shared_ptr<UILabel>& dayLabel() const { return dayLabel_; }
    const std::shared_ptr<UILabel>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<UILabel>& contentLabel() const { return contentLabel_; }
    const std::shared_ptr<UILabel>& desLabel() const { return desLabel_; }
    // The badge's width as its constraint sets it.
    CGFloat dayWidth() const;

private:
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UILabel> subTitleLabel_;
    std::shared_ptr<UIView> timeContainer_;
    std::shared_ptr<UILabel> dayLabel_;
    std::shared_ptr<UILabel> timeLabel_;
    std::shared_ptr<UILabel> contentLabel_;
    std::shared_ptr<UILabel> desLabel_;
    std::shared_ptr<cb::Constraint> dayWidth_;
};
