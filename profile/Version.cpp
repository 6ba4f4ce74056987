/*
 * Turns the server's reply into a Version and decides by numeric comparison whether an app version
 * is behind it. versionWithReply accepts a reply only if it has a non-empty version text and reads
 * the other fields leniently. The comparison splits both texts into numbers and goes through them
 * part by part; isLastVersion applies it to the version of the running app.
 */
#include "profile/Version.h"

#include <nlohmann/json.hpp>

#include <vector>

#include "core/api/RequestUtils.h"

namespace {

std::vector<long long> versionParts(const std::string& text) {
    std::vector<long long> parts;
    std::size_t start = 0;
    // The bound is inclusive so that an empty last part counts too: "" gives {0} and "4." gives
    // {4, 0}, while "4.10" gives {4, 10}.
    while (start <= text.size()) {
        std::size_t dot = text.find('.', start);
        if (dot == std::string::npos) dot = text.size();
        long long value = 0;
        // Reading ends at the first non-digit or once the value has reached 1000000000. A part
        // thus has at most ten significant digits and cannot overflow; digits after that are
        // ignored.
        for (std::size_t i = start; i < dot && text[i] >= '0' && text[i] <= '9' && value < 1000000000LL; ++i)
            value = value * 10 + (text[i] - '0');
        parts.push_back(value);
        start = dot + 1;
    }
    return parts;
}

std::string versionText(const Json& reply, const char* key) {
    auto it = reply.find(key);
    if (it == reply.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    // A number is kept as its JSON text, so 25 becomes "25"; types other than text and number give
    // an empty string.
    if (it->is_number()) return it->dump();
    return {};
}

}  // namespace

std::shared_ptr<Version> Version::versionWithReply(const Json& reply) {
    if (!reply.is_object()) return nullptr;
    auto it = reply.find("version");
    if (it == reply.end() || !it->is_string() || it->get<std::string>().empty()) return nullptr;
    auto version = alloc<Version>();
    version->latestVersion_ = it->get<std::string>();
    version->minVersion_ = versionText(reply, "minversion");
    version->desc_ = versionText(reply, "description");
    version->download_ = versionText(reply, "download");
    version->size_ = versionText(reply, "size");
    return version;
}

int Version::compareVersions(const std::string& a, const std::string& b) {
    const auto left = versionParts(a);
    const auto right = versionParts(b);
    for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        const long long l = i < left.size() ? left[i] : 0;
        const long long r = i < right.size() ? right[i] : 0;
        if (l != r) return l < r ? -1 : 1;
    }
    return 0;
}

bool Version::isLastVersionThan(const std::string& appVersion) const {
    // An app newer than the server's version also counts as up to date.
    return compareVersions(latestVersion_, appVersion) <= 0;
}

bool Version::isLastVersion() const { return isLastVersionThan(RequestUtils::getVersion()); }
