#pragma once
// The height of a text laid out in the system font of a size, wrapped at a width (line
// fragments from the top, in a box 100000 points high); not rounded.

#include <string_view>

namespace NSString_Extension {

double heightWithWidthFont(std::string_view text, double width, double fontSize);

}  // namespace NSString_Extension
