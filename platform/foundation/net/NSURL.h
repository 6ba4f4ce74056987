#pragma once
// An immutable URL reference (absolute or relative), parsed by RFC 3986. Text that is not a
// valid reference (spaces, non-ASCII, quotes, braces, a bad "%" escape, a bad port) gives no
// URL at all, as the app expects of URLWithString.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/base/NSObject.h"

// One name=value pair of a query; a name without "=" has no value.
struct NSURLQueryItem {
    std::string name;
    std::optional<std::string> value;
    friend bool operator==(const NSURLQueryItem&, const NSURLQueryItem&) = default;
};

class NSURL : public NSObject {
    struct Private {};

public:
    // nullptr for text that is not a URL reference (the empty text included).
    static std::shared_ptr<NSURL> URLWithString(std::string_view text);
    // A "file" URL for an absolute path (a relative one is taken from the working folder);
    // existing folders get a trailing "/".
    static std::shared_ptr<NSURL> fileURLWithPath(const std::string& path);

    const std::string& absoluteString() const { return text_; }
    // Components; nullopt when absent. The scheme and port are as written. The host is decoded
    // (an IPv6 address without its brackets), and a host that decodes to anything but a host
    // name (ASCII letters, digits, "-" and "."; a numeric last label only as the four decimal
    // parts of an IPv4 address) is empty: such an address names no host.
    std::optional<std::string> scheme() const;
    std::optional<std::string> host() const;
    std::optional<int> port() const { return port_; }
    std::optional<std::string> user() const;
    std::optional<std::string> query() const;
    std::optional<std::string> fragment() const;
    // The path with escapes decoded and a trailing "/" dropped (but "/" alone stays).
    std::string path() const;
    // The path as written.
    std::string percentEncodedPath() const { return part(pathPos_, pathLen_); }
    // "/" for a rooted path, then one entry per segment; empty segments are skipped, except
    // that a trailing "/" gives a final "/" entry.
    std::vector<std::string> pathComponents() const;
    std::string lastPathComponent() const;
    std::string pathExtension() const;
    bool isFileURL() const;

    // The path gets "/" and the component (escaped where a path needs it); query and fragment
    // stay. A trailing "/" is added when `isDirectory`.
    std::shared_ptr<NSURL> URLByAppendingPathComponent(std::string_view component, bool isDirectory = false) const;

    // The query's items in order, escapes decoded ("+" stays "+"). Malformed escapes keep the
    // raw text.
    std::vector<NSURLQueryItem> queryItems() const;

    std::string description() const override { return text_; }
    bool isEqual(const NSObject* other) const override;
    std::size_t hash() const override;

    NSURL(Private, std::string text);

private:
    std::string part(std::size_t pos, std::size_t len) const { return text_.substr(pos, len); }
    bool parse();

    static constexpr std::size_t npos = std::string::npos;
    std::string text_;
    std::size_t schemePos_ = npos, schemeLen_ = 0;
    std::size_t userPos_ = npos, userLen_ = 0;
    std::size_t hostPos_ = npos, hostLen_ = 0;
    std::size_t pathPos_ = 0, pathLen_ = 0;
    std::size_t queryPos_ = npos, queryLen_ = 0;
    std::size_t fragmentPos_ = npos, fragmentLen_ = 0;
    std::optional<int> port_;
};

using NSURLPtr = std::shared_ptr<NSURL>;

namespace platform {

// Items of a query text ("a=1&b&c=%20"), decoded; `plusAsSpace` for form bodies.
std::vector<NSURLQueryItem> parseQuery(std::string_view query, bool plusAsSpace = false);

}  // namespace platform
