#pragma once
// The live line of a waiting same-city order: "已通知%d辆车,剩余时间%@" in orange over the fixed
// hint "车主们都是热心的上班族，请给他们5-30分钟", on white. The time is computed from the end of
// the window and the clock at each tick of a display link (every 60 frames: once a second, in
// the default mode, so it rests while a scroll view tracks and catches up after); the line is
// empty until the first tick and keeps its last text once the window has passed.
//
// The link runs only while the view is in a window: it stops when the header leaves its window
// and starts again on return (the link holds the view, which would otherwise tick on for the
// rest of the window after its screen had gone).
//
// The time text of r seconds left, built from nothing: whole days "%d天" when there are any,
// hours "%.2d小时" when there are days or hours, minutes "%.2d分" when there are minutes or text
// before, seconds "%.2d秒" when any are left or there is text before.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/uikit/view/UIView.h"

class CADisplayLink;
class UILabel;

class KLWaitingHeaderView : public UIView {
public:
    static constexpr const char* kHint = "车主们都是热心的上班族，请给他们5-30分钟";

    void initWithFrame(const CGRect& frame) override;

    std::int64_t notifyDriver() const { return notifyDriver_; }
    void setNotifyDriver(std::int64_t count) { notifyDriver_ = count; }
    // Seconds left and the window's whole length; only the time left is shown.
    void setCountdownAndTotalCount(std::int64_t left, std::int64_t total);
    void startTicket();
    void stopTicket();
    void ticket();

    bool isTicking() const { return static_cast<bool>(ticketTimer_); }
    double expiredTime() const { return expriedTime_; }
    const std::shared_ptr<UILabel>& animationLabel() const { return animationLabel_; }
    const std::shared_ptr<UILabel>& staticLabel() const { return staticLabel_; }

    static std::string timeText(double secondsLeft);

    void didMoveToWindow() override;

private:
    std::shared_ptr<UILabel> animationLabel_;
    std::shared_ptr<UILabel> staticLabel_;
    std::shared_ptr<CADisplayLink> ticketTimer_;
    double expriedTime_ = 0;
    std::int64_t notifyDriver_ = 0;
    bool wantsTicking_ = false;
};
