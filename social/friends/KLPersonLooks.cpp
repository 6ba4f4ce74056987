/*
 * Turns a gender number into image names and puts the images on views; both setters take their
 * names from the two name functions, so the mapping stands in one place, and a null view is
 * ignored.
 */
#include "social/friends/KLPersonLooks.h"

#include "platform/graphics/UIImage.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controls/UIImageView.h"

namespace KLPersonLooks {

std::string genderIconName(std::int64_t gender) {
    if (gender == 1) return "icon_male";
    if (gender == 2) return "icon_female";
    return {};
}

std::string avatarPlaceholderName(std::int64_t gender) {
    return gender == 2 ? "F0_default_female_colour" : "F0_default_male_colour";
}

void setGenderIcon(const std::shared_ptr<UIImageView>& icon, std::int64_t gender) {
    if (!icon) return;
    const std::string name = genderIconName(gender);
    // An empty name sets null, which clears the icon left on a reused view.
    icon->setImage(name.empty() ? nullptr : UIImage::imageNamed(name));
}

void loadAvatar(const std::shared_ptr<UIImageView>& avatar, const std::string& url, std::int64_t gender) {
    if (!avatar) return;
    UIImageView_WebCache::setImageWithURL(avatar, url, UIImage::imageNamed(avatarPlaceholderName(gender)));
}

}  // namespace KLPersonLooks
