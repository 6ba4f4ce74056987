#pragma once
// The tips an empty search list shows under it (the nibs "KLAddressSearchPoiTipView" for the
// place lists and "KLAddressSearchCityTipView" for the city search): a picture over two lines,
// 256 points high, or as high as a shorter list (the picture shrinks, the text stays whole).

#include <memory>
#include <string>

#include "platform/uikit/view/UIView.h"

namespace KLAddressSearchTipView {
inline constexpr const char* kPoiTipNib = "KLAddressSearchPoiTipView";
inline constexpr const char* kCityTipNib = "KLAddressSearchCityTipView";
inline constexpr CGFloat kHeight = 256;

// The first view of the nib, as wide as given and as high as given up to kHeight.
UIViewRef load(const std::string& nibName, CGFloat width, CGFloat height = kHeight);
}  // namespace KLAddressSearchTipView
