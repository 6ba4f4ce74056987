/*
 * Turns a reference found in a page into an address by testing its form from the most to the least
 * absolute: own scheme, other host, fragment, query, rooted path, relative path.
 */
#include "platform/services/web/WebReference.h"

#include <cctype>

namespace platform {

std::string resolveWebReference(const std::string& base, const std::string& reference) {
    // A scheme: letters, digits, "+", "-", "." before the first ":".
    const std::size_t colon = reference.find(':');
    // A slash before the colon rules out a scheme: "mailto:x" returns as it is, while "a/b:c" goes
    // on as a relative path.
    if (colon != std::string::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(reference[0]))) {
        bool scheme = true;
        for (std::size_t k = 0; k < colon; ++k) {
            const char c = reference[k];
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') scheme = false;
        }
        if (scheme) return reference;
    }
    const std::size_t schemeEnd = base.find("://");
    if (schemeEnd == std::string::npos) return reference;
    if (reference.rfind("//", 0) == 0) return base.substr(0, schemeEnd + 1) + reference;
    const std::size_t pathStart = base.find('/', schemeEnd + 3);
    const std::string origin = pathStart == std::string::npos ? base : base.substr(0, pathStart);
    std::string withoutFragment = base.substr(0, base.find('#'));
    if (reference.empty()) return withoutFragment;
    if (reference[0] == '#') return withoutFragment + reference;
    const std::string withoutQuery = withoutFragment.substr(0, withoutFragment.find('?'));
    if (reference[0] == '?') return withoutQuery + reference;
    if (reference[0] == '/') return origin + reference;
    if (pathStart == std::string::npos || withoutQuery.size() <= pathStart) return origin + "/" + reference;
    return withoutQuery.substr(0, withoutQuery.rfind('/') + 1) + reference;
}

}  // namespace platform
