/*
 * Tests a name byte by byte and keeps it or swaps it for a digest name; with no state involved,
 * the same id gives the same folder each time.
 */
#include "core/store/KLStorePaths.h"

#include "platform/foundation/crypto/Crypto.h"

namespace KLStorePaths {

bool isPlainFolderName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!plain) return false;
    }
    return true;
}

std::string folderName(std::string_view name) {
    if (name.empty() || isPlainFolderName(name)) return std::string(name);
    return "_" + platform::hexString(platform::md5(name), true);
}

}  // namespace KLStorePaths
