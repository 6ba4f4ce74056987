/*
 * Fills in a tab bar item from a title and two image names, handling each image on its own so that
 * a missing one does not hold back the other.
 */
#include "ui/UITabBarItem+Artwork.h"

#include "platform/graphics/UIImage.h"
#include "platform/uikit/controllers/UITabBarItem.h"

namespace UITabBarItem_Artwork {

void setTitleAndImages(const std::shared_ptr<UITabBarItem>& item, const std::string& title, const std::string& image,
                       const std::string& selectedImage) {
    if (!item) return;
    item->setTitle(title);
    // A name that finds no picture leaves the image the item already had.
    if (auto picture = UIImage::imageNamed(image)) item->setImage(picture->imageWithRenderingMode(UIImageRenderingModeAlwaysOriginal));
    if (auto picture = UIImage::imageNamed(selectedImage)) {
        item->setSelectedImage(picture->imageWithRenderingMode(UIImageRenderingModeAlwaysOriginal));
    }
}

}  // namespace UITabBarItem_Artwork
