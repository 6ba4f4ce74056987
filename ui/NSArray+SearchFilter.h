#pragma once
// Filtering a list of texts by what the user types: every element whose upper-cased pinyin
// (NSString_Chinese::convertToPinYin) contains the upper-cased pinyin of the search text, in
// the list's order. Letters match in a row, case ignored, and Chinese input matches through
// its own pinyin; initials alone do not match, and an empty search matches nothing.

#include <string>
#include <string_view>
#include <vector>

namespace NSArray_SearchFilter {

std::vector<std::string> filterWithSearchContent(const std::vector<std::string>& texts, std::string_view search);

}  // namespace NSArray_SearchFilter
