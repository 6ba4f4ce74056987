#pragma once
// How a person's gender shows in the friend screens: 1 the male icon and placeholder, 2 the
// female ones; any other value no icon and the male placeholder, so a reused row or cell never
// keeps what the previous person showed.

#include <cstdint>
#include <memory>
#include <string>

class UIImageView;

namespace KLPersonLooks {

// "icon_male", "icon_female", or "" (no icon).
std::string genderIconName(std::int64_t gender);
// "F0_default_female_colour" for 2, else "F0_default_male_colour".
std::string avatarPlaceholderName(std::int64_t gender);
// Sets the icon's image, none for an unknown gender.
void setGenderIcon(const std::shared_ptr<UIImageView>& icon, std::int64_t gender);
// Loads the avatar with the gender's placeholder; an older load on the view never lands.
void loadAvatar(const std::shared_ptr<UIImageView>& avatar, const std::string& url, std::int64_t gender);

}  // namespace KLPersonLooks
