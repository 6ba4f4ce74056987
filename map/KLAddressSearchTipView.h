#pragma once
// The tips an empty search list shows under it (the nibs "KLAddressSearchPoiTipView" for the
// place lists and "KLAddressSearchCityTipView" for the city search), 256 points high.

#include <memory>
#include <string>

#include "platform/uikit/view/UIView.h"

namespace KLAddressSearchTipView {
inline constexpr const char* kPoiTipNib = "KLAddressSearchPoiTipView";
inline constexpr const char* kCityTipNib = "KLAddressSearchCityTipView";
inline constexpr CGFloat kHeight = 256;

// The first view of the nib, as wide as given.
UIViewRef load(const std::string& nibName, CGFloat width);
}  // namespace KLAddressSearchTipView
