#pragma once
// A loading box in the middle of any view: a 60-point box with the orange spinner (40 x 40,
// tag 100), and, with a message, a dark translucent box with the message in white under the
// spinner (15 points of margin around both). A view has at most one box: showing again
// replaces it. While the box is up the view's touches are off unless asked otherwise; hiding
// turns them on again, box or not.

#include <memory>
#include <string>

#include "platform/uikit/view/UIView.h"

namespace UIView_Loading {

// The tag of the spinner inside the box.
inline constexpr long kLoadingSpinnerTag = 100;

void showLoadingTouchEnable(const UIViewRef& view, bool touchEnabled);
void showLoading(const UIViewRef& view);
void showLoading(const UIViewRef& view, const std::string& message);
void hideLoading(const UIViewRef& view);
// The box on the view, or nullptr.
UIViewRef loadingView(const UIViewRef& view);

}  // namespace UIView_Loading
