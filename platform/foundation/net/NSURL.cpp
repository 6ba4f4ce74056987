/*
 * Parses URL text once and answers questions about its parts. URLWithString keeps the text
 * unchanged, and parse records the offset and length of each component, which the accessors later
 * cut out of it. Malformed text gives nullptr instead of an object. Changed URLs are made by
 * joining new text and parsing it again, so they pass the same checks. Percent escapes stay in the
 * stored text and are decoded only by accessors such as path and host.
 */
#include "platform/foundation/net/NSURL.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include "platform/foundation/net/HTTPHeaderFields.h"
#include "platform/foundation/text/NSCharacterSet.h"
#include "platform/foundation/text/NSString.h"

namespace {

bool isAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isSubDelim(char c) {
    switch (c) {
        case '!': case '$': case '&': case '\'': case '(': case ')':
        case '*': case '+': case ',': case ';': case '=':
            return true;
        default:
            return false;
    }
}
bool isPathChar(char c) { return isUnreserved(c) || isSubDelim(c) || c == ':' || c == '@'; }

// Every character is allowed by `allowed` or starts a valid "%XX" escape. Square brackets
// are tolerated in path, query and fragment: form encoders leave them in keys ("a[]=1").
bool validRun(std::string_view s, const std::function<bool(char)>& allowed) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '%') {
            // Both hex digits must lie inside the text, so "a%2" fails here before anything past
            // its end is read.
            if (i + 2 >= s.size() || !isHex(s[i + 1]) || !isHex(s[i + 2])) return false;
            i += 2;
        } else if (!allowed(c)) {
            return false;
        }
    }
    return true;
}

std::string pathEscaped(std::string_view text) {
    return NSString::stringByAddingPercentEncodingWithAllowedCharacters(text, NSCharacterSet::URLPathAllowedCharacterSet());
}

bool validHost(std::string_view host) {
    if (!host.empty() && host.front() == '[') {
        // The least size of 3 refuses "[]", which has no address inside.
        if (host.size() < 3 || host.back() != ']') return false;
        for (char c : host.substr(1, host.size() - 2)) {
            if (!(isHex(c) || c == ':' || c == '.')) return false;
        }
        return true;
    }
    return validRun(host, [](char c) { return isUnreserved(c) || isSubDelim(c); });
}

// A decoded host as a resolver would take it: an IPv4 address in its dotted form, or labels
// of letters, digits and "-" between dots. Anything else ("/", "@", "\\", a space, a NUL, an
// address in another numeric form) would be read otherwise by the next parser.
bool isHostName(std::string_view host) {
    if (host.empty()) return false;
    if (!std::all_of(host.begin(), host.end(), [](char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.'; }))
        return false;
    // A name whose last label is a number (hexadecimal too) is an IPv4 address, which must be
    // written as four decimal parts.
    std::string_view last = host;
    // One final dot is skipped, so the label before it decides. "example.com." passes as a name,
    // while "1.2.3.4." counts as numeric and then fails on its empty fifth part.
    if (last.back() == '.') last.remove_suffix(1);
    last = last.substr(last.rfind('.') == std::string_view::npos ? 0 : last.rfind('.') + 1);
    // "0x7f" counts as a number here and is then refused below, because its part is not all
    // decimal digits.
    const bool hex = last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X') &&
                     std::all_of(last.begin() + 2, last.end(), isHex);
    const bool numeric = !last.empty() && (hex || std::all_of(last.begin(), last.end(), isDigit));
    if (!numeric) return true;
    int parts = 0;
    for (std::size_t from = 0; from <= host.size(); ++parts) {
        std::size_t dot = host.find('.', from);
        if (dot == std::string_view::npos) dot = host.size();
        const std::string_view part = host.substr(from, dot - from);
        if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0') ||
            !std::all_of(part.begin(), part.end(), isDigit) || std::stoi(std::string(part)) > 255)
            return false;
        from = dot + 1;
    }
    return parts == 4;
}

}  // namespace

NSURL::NSURL(Private, std::string text) : text_(std::move(text)) {}

// Returns nullptr for empty or malformed text, so callers must check the result.
std::shared_ptr<NSURL> NSURL::URLWithString(std::string_view text) {
    if (text.empty()) return nullptr;
    auto url = std::make_shared<NSURL>(Private{}, std::string(text));
    if (!url->parse()) return nullptr;
    return url;
}

// RFC 3986 appendix B split, then each component checked against its grammar.
bool NSURL::parse() {
    const std::string_view s = text_;
    std::size_t pos = 0;

    // scheme ":" — only when the text before the first ":" looks like a scheme.
    std::size_t colon = s.find(':');
    std::size_t firstDelim = s.find_first_of("/?#");
    // In "/a:b" the slash comes first, so the colon belongs to the path. In "localhost:80/x" it
    // comes first, so "localhost" is taken as the scheme and "80/x" as the path.
    if (colon != npos && (firstDelim == npos || colon < firstDelim)) {
        // Either a scheme, or a first path segment with a ":", which RFC 3986 does not allow.
        bool schemeOk = colon > 0 && isAlpha(s[0]);
        for (std::size_t i = 1; i < colon; ++i) {
            char c = s[i];
            if (!(isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.')) schemeOk = false;
        }
        if (!schemeOk) return false;
        schemePos_ = 0;
        schemeLen_ = colon;
        pos = colon + 1;
    }

    // "//" authority
    if (s.substr(pos, 2) == "//") {
        std::size_t start = pos + 2;
        std::size_t end = s.find_first_of("/?#", start);
        if (end == npos) end = s.size();
        std::string_view authority = s.substr(start, end - start);
        std::size_t hostStart = start;
        // Splitting at the last "@" leaves any earlier one in the user info, where it is not
        // allowed, so "a@b@h" is refused.
        if (auto at = authority.rfind('@'); at != npos) {
            std::string_view userinfo = authority.substr(0, at);
            if (!validRun(userinfo, [](char c) { return isUnreserved(c) || isSubDelim(c) || c == ':'; }))
                return false;
            userPos_ = start;
            userLen_ = at;
            hostStart = start + at + 1;
        }
        std::string_view hostPort = s.substr(hostStart, end - hostStart);
        std::size_t portColon = npos;
        // An address in brackets has colons of its own, so the port is looked for only after the
        // "]". Nothing but ":" may follow the bracket.
        if (!hostPort.empty() && hostPort.front() == '[') {
            std::size_t close = hostPort.find(']');
            if (close == npos) return false;
            if (close + 1 < hostPort.size()) {
                if (hostPort[close + 1] != ':') return false;
                portColon = close + 1;
            }
        } else {
            // Without a colon this is npos, and the substr below takes the whole text as the host.
            // In "a:b:80" the host would be "a:b", which validHost refuses.
            portColon = hostPort.rfind(':');
        }
        std::string_view host = hostPort.substr(0, portColon);
        if (!validHost(host)) return false;
        hostPos_ = hostStart;
        hostLen_ = host.size();
        if (portColon != npos) {
            std::string_view port = hostPort.substr(portColon + 1);
            // Five digits at most keep the sum below far from overflow; "99999" gets through here
            // and fails the check against 65535.
            if (port.size() > 5) return false;
            int value = 0;
            for (char c : port) {
                if (!isDigit(c)) return false;
                value = value * 10 + (c - '0');
            }
            if (value > 65535) return false;
            if (!port.empty()) port_ = value;
        }
        pos = end;
    }

    std::size_t pathEnd = s.find_first_of("?#", pos);
    if (pathEnd == npos) pathEnd = s.size();
    // The path is always recorded, even with length 0, since URLByAppendingPathComponent cuts the
    // text at this position.
    pathPos_ = pos;
    pathLen_ = pathEnd - pos;
    auto pathOk = [](char c) { return isPathChar(c) || c == '/' || c == '[' || c == ']'; };
    if (!validRun(s.substr(pathPos_, pathLen_), pathOk)) return false;
    pos = pathEnd;

    // A "?" may occur again after the first one, so "?b?c" is the query "b?c". A second "#" is in
    // neither set and makes the URL invalid.
    auto tailOk = [](char c) { return isPathChar(c) || c == '/' || c == '?' || c == '[' || c == ']'; };
    if (pos < s.size() && s[pos] == '?') {
        std::size_t end = s.find('#', pos);
        if (end == npos) end = s.size();
        queryPos_ = pos + 1;
        queryLen_ = end - queryPos_;
        if (!validRun(s.substr(queryPos_, queryLen_), tailOk)) return false;
        pos = end;
    }
    if (pos < s.size() && s[pos] == '#') {
        fragmentPos_ = pos + 1;
        fragmentLen_ = s.size() - fragmentPos_;
        if (!validRun(s.substr(fragmentPos_, fragmentLen_), tailOk)) return false;
    }
    return true;
}

std::optional<std::string> NSURL::scheme() const {
    if (schemePos_ == npos) return std::nullopt;
    return part(schemePos_, schemeLen_);
}

// Gives nullopt when the URL has no "//" part, and an empty string when the host is empty or not
// acceptable once decoded. Brackets around an address are removed.
std::optional<std::string> NSURL::host() const {
    if (hostPos_ == npos) return std::nullopt;
    std::string host = part(hostPos_, hostLen_);
    if (host.empty()) return host;
    if (host.size() >= 2 && host.front() == '[') return host.substr(1, host.size() - 2);
    auto decoded = NSString::stringByRemovingPercentEncoding(host);
    // The check must follow the decoding: "a%2Fb" passes validHost, but decodes to "a/b" and
    // yields an empty string. "ex%61mple" becomes "example".
    if (!decoded || !isHostName(*decoded)) return std::string();
    return decoded;
}

std::optional<std::string> NSURL::user() const {
    if (userPos_ == npos) return std::nullopt;
    std::string userinfo = part(userPos_, userLen_);
    // Without a ":" find gives npos and the whole user info is the name. Escapes in it stay
    // encoded.
    return userinfo.substr(0, userinfo.find(':'));
}

std::optional<std::string> NSURL::query() const {
    if (queryPos_ == npos) return std::nullopt;
    return part(queryPos_, queryLen_);
}

std::optional<std::string> NSURL::fragment() const {
    if (fragmentPos_ == npos) return std::nullopt;
    return part(fragmentPos_, fragmentLen_);
}

std::string NSURL::path() const {
    std::string raw = percentEncodedPath();
    // One final slash is dropped before decoding, so "/a/" gives "/a" while an escaped slash at
    // the end, as in "/a%2F", survives as "/a/". The root "/" stays.
    if (raw.size() > 1 && raw.back() == '/') raw.pop_back();
    // If the escapes cannot be decoded, the raw path is returned instead.
    if (auto decoded = NSString::stringByRemovingPercentEncoding(raw)) return *decoded;
    return raw;
}

// Splits before decoding, so an escaped slash stays inside its component. "/a//b/" gives "/", "a",
// "b", "/": empty segments are skipped, and the first and last slash have entries of their own.
std::vector<std::string> NSURL::pathComponents() const {
    std::vector<std::string> out;
    std::string raw = percentEncodedPath();
    if (raw.empty()) return out;
    if (raw.front() == '/') out.emplace_back("/");
    std::size_t start = 0;
    while (start <= raw.size()) {
        std::size_t slash = raw.find('/', start);
        if (slash == npos) slash = raw.size();
        if (slash > start) {
            std::string seg = raw.substr(start, slash - start);
            out.push_back(NSString::stringByRemovingPercentEncoding(seg).value_or(seg));
        }
        start = slash + 1;
    }
    if (raw.size() > 1 && raw.back() == '/') out.emplace_back("/");
    return out;
}

std::string NSURL::lastPathComponent() const {
    auto components = pathComponents();
    if (components.empty()) return {};
    // Passes over the entry for a final slash, so "/a/" gives "a"; the root alone gives "/".
    if (components.size() > 1 && components.back() == "/") return components[components.size() - 2];
    return components.back();
}

std::string NSURL::pathExtension() const {
    std::string last = lastPathComponent();
    auto dot = last.rfind('.');
    // A dot at the very start marks no extension, so ".profile" has none, while "a.tar.gz" gives
    // "gz".
    if (dot == npos || dot == 0 || last == "/") return {};
    return last.substr(dot + 1);
}

bool NSURL::isFileURL() const {
    auto s = scheme();
    // The scheme is kept as written, so "FILE" has to match too.
    return s && platform::equalsIgnoringASCIICase(*s, "file");
}

std::shared_ptr<NSURL> NSURL::URLByAppendingPathComponent(std::string_view component, bool isDirectory) const {
    std::string path = percentEncodedPath();
    std::string escaped = pathEscaped(component);
    if (path.empty() || path.back() != '/') {
        if (!(hostPos_ == npos && path.empty())) path += '/';
    }
    // One leading slash of the component is dropped, so "/p" and "/x" give "/p/x" and not "/p//x".
    if (!escaped.empty() && escaped.front() == '/') escaped.erase(0, 1);
    path += escaped;
    if (isDirectory && (path.empty() || path.back() != '/')) path += '/';
    std::string text = text_.substr(0, pathPos_) + path + text_.substr(pathPos_ + pathLen_);
    return URLWithString(text);
}

std::vector<NSURLQueryItem> NSURL::queryItems() const {
    auto q = query();
    if (!q) return {};
    return platform::parseQuery(*q);
}

bool NSURL::isEqual(const NSObject* other) const {
    auto* url = dynamic_cast<const NSURL*>(other);
    return url && url->text_ == text_;
}

std::size_t NSURL::hash() const {
    return std::hash<std::string>()(text_);
}

std::shared_ptr<NSURL> NSURL::fileURLWithPath(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path p(path);
    if (p.is_relative()) p = fs::current_path(ec) / p;
    // Resolves "." and ".." by the text alone, so "/a/b/../c" becomes "/a/c" without following
    // symbolic links.
    std::string text = p.lexically_normal().string();
    // Asks the file system, so a directory that does not exist yet gets no final slash. The error
    // code form does not throw on failure.
    if (fs::is_directory(p, ec) && (text.empty() || text.back() != '/')) text += '/';
    return URLWithString("file://" + pathEscaped(text));
}

namespace platform {

std::vector<NSURLQueryItem> parseQuery(std::string_view query, bool plusAsSpace) {
    std::vector<NSURLQueryItem> items;
    // Without this return the loop would run once and give one item with an empty name.
    if (query.empty()) return items;
    std::size_t start = 0;
    // The "<=" lets a final "&" produce one last empty item: "a=1&" gives "a" with "1", then an
    // empty name without a value.
    while (start <= query.size()) {
        std::size_t amp = query.find('&', start);
        if (amp == std::string_view::npos) amp = query.size();
        std::string_view pair = query.substr(start, amp - start);
        auto decode = [&](std::string_view raw) {
            std::string text(raw);
            // Plus signs are replaced before decoding, so an escaped one survives: "a+b%2Bc"
            // becomes "a b+c".
            if (plusAsSpace) std::replace(text.begin(), text.end(), '+', ' ');
            return NSString::stringByRemovingPercentEncoding(text).value_or(text);
        };
        // Splits at the first "=", so "k=a=b" has the value "a=b". "k=" has an empty value, while
        // "k" alone has none.
        if (auto eq = pair.find('='); eq != std::string_view::npos) {
            items.push_back({decode(pair.substr(0, eq)), decode(pair.substr(eq + 1))});
        } else {
            items.push_back({decode(pair), std::nullopt});
        }
        start = amp + 1;
    }
    return items;
}

}  // namespace platform
