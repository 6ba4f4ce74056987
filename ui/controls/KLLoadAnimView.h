#pragma once
// The footer of the refreshable list while the user pulls up to load the next page: one line
// of text naming the step, no logic of its own. The list makes it, places it by its centre
// (the footer keeps an empty frame; its label is centred on that point), fades it in as the
// drag grows and sets its status:
//   0 "上拉开始加载..."   the list can load more
//   1 "松开立即加载"      letting go starts loading
//   2 "正在加载..."       the next page is loading
//   3 "已经到底啦"        nothing more to load
// A status outside 0...3 is kept and the label keeps the text it had.

#include <memory>

#include "platform/uikit/view/UIView.h"

class UILabel;

class KLLoadAnimView : public UIView {
public:
    // An empty frame, the label (centred bold 14-point grey text) and status 0.
    void init();

    long statues() const { return statues_; }
    void setStatues(long statues);

    const std::shared_ptr<UILabel>& statusLabel() const { return statusLabel_; }

private:
    long statues_ = 0;
    std::shared_ptr<UILabel> statusLabel_;
};
