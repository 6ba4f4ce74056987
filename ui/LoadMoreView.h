#pragma once
// The load-more footer of the older refreshable list: a bold status text centred in the view
// (at its top for style 0, else 15 points down) with a grey spinner 10 points to its left
// while loading.
//   state 0 "松开载入更多..."   1 "上拉载入更多..." (spinner stopped)   2 "正在载入更多..."
//   (spinner turning)   3 "已经到底啦" (spinner dropped)   other values are stored only.

#include <memory>

#include "platform/uikit/view/UIView.h"

class UILabel;
class UIActivityIndicatorView;

class LoadMoreView : public UIView {
public:
    void initWithFrameWithLoadMoreViewStyle(const CGRect& frame, long style);
    void changeLoadMoreState(long state);
    // The spinner, made (and added) on first use.
    std::shared_ptr<UIActivityIndicatorView> getActivityView();

    const std::shared_ptr<UILabel>& tipLabel() const { return tipLabel_; }
    // The spinner if there is one now.
    const std::shared_ptr<UIActivityIndicatorView>& activityView() const { return activityView_; }
    long state() const { return state_; }

private:
    std::shared_ptr<UILabel> tipLabel_;
    std::shared_ptr<UIActivityIndicatorView> activityView_;
    long state_ = -1;
};
