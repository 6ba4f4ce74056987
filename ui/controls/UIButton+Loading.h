#pragma once
// A spinner inside a button while its request runs (login, check code, booking confirmation):
// showLoading saves the normal title and image, puts a spinner as tall as the title (in the
// title's colour) with the optional text after it in the middle of the button, clears the
// title and image, and stops touches; stopLoading takes the spinner away, gives the saved
// title and image back and allows touches again. A second showLoading replaces the first
// spinner and still restores what the button had before either. stopLoading on a button that
// shows no spinner only allows touches.
//
// State lives on the button under "__BUTTON_LOADING_CACHE" ({"title", "image"}, each only
// when there is one) and "__BUTTON_LOADING_VIEW" (the spinner's container); a view's own
// loading box (UIView+Loading) uses another key, so neither finds the other's.

#include <memory>
#include <optional>
#include <string>

class UIButton;
class UIView;
class KLActivityIndicatorView;

namespace UIButton_Loading {

inline constexpr const char* kButtonLoadingCacheKey = "__BUTTON_LOADING_CACHE";
inline constexpr const char* kButtonLoadingViewKey = "__BUTTON_LOADING_VIEW";

void showLoading(const std::shared_ptr<UIButton>& button, const std::optional<std::string>& text = std::nullopt);
void stopLoading(const std::shared_ptr<UIButton>& button);
// The container of the spinner and the text while the button is loading; nullptr otherwise.
std::shared_ptr<UIView> loadingView(const std::shared_ptr<UIButton>& button);

}  // namespace UIButton_Loading
