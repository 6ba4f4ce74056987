#pragma once
// A row that gives each of its subviews an equal slot across its width: subview i of n gets
// (W/n * i + 3, (H - h) / 2, W/n - 6, h), keeping its own height h, centred vertically. The row
// is laid out again whenever a subview is added, and after one is removed.

#include "platform/uikit/view/UIView.h"

class KLHorizoneLayoutView : public UIView {
public:
    void didAddSubview(const UIViewRef& subview) override;
    void willRemoveSubview(const UIViewRef& subview) override;
    void relayout();

private:
    // A subview on its way out, not counted by the layout run for its removal.
    const UIView* leaving_ = nullptr;
};
