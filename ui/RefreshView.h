#pragma once
// The pull-to-refresh header of the older refreshable list (CustomTableViewController): a
// status text (style 0: bold; style 1: with a second line of the last refresh time, kept in
// user defaults under the parameters' time key) beside a 51-point picture that plays five
// frames while refreshing. It sits above the table's first row.
//   state 0 "松开立即刷新..."   1 "下拉可以刷新..." (frames stop)   2 "正在刷新..." (frames
//   run, the time line updates)   other values are stored and change nothing.

#include <cstdint>
#include <memory>

#include "platform/uikit/view/UIView.h"
#include "ui/controls/RefreshViewParam.h"

class UILabel;
class UIImageView;

class RefreshView : public UIView {
public:
    void initWithFrameAndParams(const CGRect& frame, const std::shared_ptr<RefreshViewParam>& param);
    void changeRefreshState(long state);
    // Style 1 only: the current time becomes the last refresh time, stored and shown.
    void updateView();

    const std::shared_ptr<RefreshViewParam>& param() const { return param_; }
    const std::shared_ptr<UILabel>& tipLabel() const { return tipLabel_; }
    const std::shared_ptr<UILabel>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<UIImageView>& refreshImage() const { return refreshImage_; }
    long state() const { return state_; }

private:
    std::shared_ptr<RefreshViewParam> param_;
    std::shared_ptr<UILabel> tipLabel_;
    std::shared_ptr<UILabel> timeLabel_;
    std::shared_ptr<UIImageView> refreshImage_;
    long state_ = -1;
};
