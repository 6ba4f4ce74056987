#include "ui/NSArray+SearchFilter.h"

#include "platform/foundation/text/NSString.h"
#include "ui/NSString+Chinese.h"

namespace NSArray_SearchFilter {

std::vector<std::string> filterWithSearchContent(const std::vector<std::string>& texts, std::string_view search) {
    std::vector<std::string> out;
    const std::string needle = NSString::uppercaseString(NSString_Chinese::convertToPinYin(search));
    if (needle.empty()) return out;
    for (const auto& text : texts) {
        // Both sides are valid UTF-8, so a byte search finds exactly the contiguous characters.
        if (NSString::uppercaseString(NSString_Chinese::convertToPinYin(text)).find(needle) != std::string::npos) {
            out.push_back(text);
        }
    }
    return out;
}

}  // namespace NSArray_SearchFilter
