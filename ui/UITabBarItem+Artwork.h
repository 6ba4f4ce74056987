#pragma once
// A root tab's item: its title and its two pictures, the grey one and the orange one when the
// tab is chosen, drawn in their own colours rather than tinted by the bar. A picture the bundle
// lacks leaves that image unset.

#include <memory>
#include <string>

class UITabBarItem;

namespace UITabBarItem_Artwork {

void setTitleAndImages(const std::shared_ptr<UITabBarItem>& item, const std::string& title, const std::string& image,
                       const std::string& selectedImage);

}  // namespace UITabBarItem_Artwork
