/*
 * Splits, joins and trims slash-separated paths purely as text: the file system is not consulted,
 * and "." and ".." get no special treatment. Input first goes through standardized(), so the later
 * searches can rely on single slashes and on no trailing slash except in the root. A join adds its
 * slash blindly and lets that same pass remove the surplus.
 */
#include "platform/foundation/storage/NSPath.h"

std::string NSPath::standardized(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out.push_back(c);
    }
    // The size test keeps the root: "//" is down to "/" here, and dropping that slash would leave
    // an empty path.
    if (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

std::string NSPath::stringByAppendingPathComponent(std::string_view path, std::string_view component) {
    if (path.empty()) return standardized(component);
    if (component.empty()) return standardized(path);
    std::string joined(path);
    joined.push_back('/');
    joined.append(component);
    return standardized(joined);
}

std::string NSPath::lastPathComponent(std::string_view path) {
    std::string p = standardized(path);
    if (p == "/") return p;
    auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

namespace {

// Offset of the extension's dot inside the last component of a standardized path, or npos.
std::size_t extensionDot(const std::string& p) {
    auto slash = p.rfind('/');
    std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    auto dot = p.rfind('.');
    // Rules out a dot in a directory name, one that starts the name, and one with nothing after
    // it. In "/a.b/c" the dot is at 2 but the name starts at 5, so there is no extension.
    if (dot == std::string::npos || dot <= nameStart || dot + 1 == p.size()) return std::string::npos;
    return dot;
}

}  // namespace

std::string NSPath::pathExtension(std::string_view path) {
    std::string p = standardized(path);
    auto dot = extensionDot(p);
    return dot == std::string::npos ? std::string() : p.substr(dot + 1);
}

std::string NSPath::stringByDeletingLastPathComponent(std::string_view path) {
    std::string p = standardized(path);
    if (p == "/") return p;
    auto slash = p.rfind('/');
    if (slash == std::string::npos) return std::string();
    // For "/tmp" substr(0, 0) would give an empty string, which is the answer for a bare relative
    // name.
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

std::string NSPath::stringByDeletingPathExtension(std::string_view path) {
    std::string p = standardized(path);
    auto dot = extensionDot(p);
    return dot == std::string::npos ? p : p.substr(0, dot);
}

std::string NSPath::stringByAppendingPathExtension(std::string_view path, std::string_view extension) {
    std::string p = standardized(path);
    if (extension.empty()) return p;
    return p + "." + std::string(extension);
}

std::vector<std::string> NSPath::pathComponents(std::string_view path) {
    std::vector<std::string> out;
    std::string p = standardized(path);
    std::size_t i = 0;
    if (!p.empty() && p[0] == '/') {
        out.emplace_back("/");
        i = 1;
    }
    while (i < p.size()) {
        auto slash = p.find('/', i);
        if (slash == std::string::npos) slash = p.size();
        out.push_back(p.substr(i, slash - i));
        i = slash + 1;
    }
    return out;
}
