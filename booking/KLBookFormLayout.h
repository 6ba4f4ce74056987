#pragma once
// The frame every booking form shares: a scroll view over the fields, and fixed at the bottom
// of the content view the white panel (153) with the price (70 above the bottom, 73 high) and
// the confirm button (15 above the bottom, 17 in from both sides, 40 high) over it. The scroll
// view reaches down to the panel; its content is as wide as it and always one point taller.

#include <memory>

#include "platform/uikit/view/UIView.h"

class UIScrollView;

namespace KLBookFormLayout {

inline constexpr CGFloat kBottomPanelHeight = 153;

void layoutFrame(const UIViewRef& content, const UIViewRef& container, const UIViewRef& price, const UIViewRef& confirm,
                 const std::shared_ptr<UIScrollView>& scrollView, const UIViewRef& scrollContent);

}  // namespace KLBookFormLayout
