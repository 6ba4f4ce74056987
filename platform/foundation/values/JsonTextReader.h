#pragma once
// The JSON text reader under parseJson: it reads RFC 8259 text (a leading UTF-8 byte order
// mark skipped) and hands each token to a handler with the event names of nlohmann's SAX
// interface, so the values built are the ones nlohmann's own reader builds:
//
//   - an integer without a sign is number_unsigned, one with a sign number_integer; one that
//     does not fit its type, and any number with a fraction or an exponent, is number_float;
//     a number beyond the double range fails;
//   - texts must be well-formed UTF-8 (RFC 3629: no overlong forms, no surrogates, nothing
//     past U+10FFFF), hold no raw control character and escape only as JSON does; \u escapes
//     of surrogates come in pairs.
//
// It is a separate reader because a reply is mostly long texts: runs of plain characters are
// checked eight bytes at a time and copied once, into a text of their exact size.
//
// Handler: null(), boolean(bool), number_integer(std::int64_t), number_unsigned(std::uint64_t),
// number_float(double), string(std::string&), key(std::string&), start_object(),
// start_array(), end_object(), end_array(); each returns false to stop reading. The handler
// limits the nesting: the reader keeps one byte of state per open container.

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace platform::jsontext {

namespace detail {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

// Whether any of the eight bytes is below 0x20, is '"' or '\\', or is not ASCII.
inline bool hasSpecialByte(std::uint64_t v) {
    const std::uint64_t belowSpace = (v - kOnes * 0x20) & ~v;
    const std::uint64_t q = v ^ (kOnes * '"');
    const std::uint64_t quote = (q - kOnes) & ~q;
    const std::uint64_t b = v ^ (kOnes * '\\');
    const std::uint64_t backslash = (b - kOnes) & ~b;
    return ((belowSpace | quote | backslash) & kHighs) || (v & kHighs);
}

// The length of the well-formed UTF-8 sequence at p (lead byte >= 0x80), 0 when ill-formed.
inline std::size_t utf8Sequence(const unsigned char* p, const unsigned char* end) {
    const unsigned char c = *p;
    const std::size_t left = static_cast<std::size_t>(end - p);
    auto cont = [](unsigned char x) { return (x & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF) return left >= 2 && cont(p[1]) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3 || !cont(p[2])) return 0;
        const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80;
        const unsigned char hi = c == 0xED ? 0x9F : 0xBF;
        return p[1] >= lo && p[1] <= hi ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4 || !cont(p[2]) || !cont(p[3])) return 0;
        const unsigned char lo = c == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = c == 0xF4 ? 0x8F : 0xBF;
        return p[1] >= lo && p[1] <= hi ? 4 : 0;
    }
    return 0;
}

inline int hexDigit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

inline void appendUTF8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

class Cursor {
public:
    explicit Cursor(std::string_view text)
        : p_(reinterpret_cast<const unsigned char*>(text.data())), end_(p_ + text.size()) {}

    bool atEnd() const { return p_ == end_; }
    unsigned char peek() const { return *p_; }

    void skipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    // A byte order mark at the start is skipped; a start of one that is not whole fails.
    bool skipByteOrderMark() {
        if (p_ == end_ || *p_ != 0xEF) return true;
        if (end_ - p_ < 3 || p_[1] != 0xBB || p_[2] != 0xBF) return false;
        p_ += 3;
        return true;
    }

    bool literal(std::string_view word) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0) return false;
        p_ += word.size();
        return true;
    }

    // A text after its opening quote, into out; false when it is not well-formed.
    bool text(std::string& out) {
        const unsigned char* start = p_;
        // The plain run: no escape, no control, well-formed UTF-8.
        const unsigned char* q = plainRun(p_);
        if (q == end_) return false;
        if (*q == '"') {
            out.assign(reinterpret_cast<const char*>(start), static_cast<std::size_t>(q - start));
            p_ = q + 1;
            return true;
        }
        out.assign(reinterpret_cast<const char*>(start), static_cast<std::size_t>(q - start));
        p_ = q;
        while (true) {
            if (p_ == end_) return false;
            const unsigned char c = *p_;
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c != '\\') return false;  // a control or ill-formed UTF-8 stopped the run
            if (!escape(out)) return false;
            const unsigned char* run = p_;
            p_ = plainRun(p_);
            out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p_ - run));
        }
    }

    enum class Number { Invalid, Unsigned, Signed, Float };

    Number number(std::uint64_t& u, std::int64_t& i, double& d) {
        const unsigned char* start = p_;
        const bool negative = *p_ == '-';
        if (negative) ++p_;
        if (p_ == end_ || !isDigit(*p_)) return Number::Invalid;
        bool overflow = false;
        std::uint64_t magnitude = 0;
        if (*p_ == '0') {
            ++p_;
        } else {
            while (p_ != end_ && isDigit(*p_)) {
                const std::uint64_t digit = *p_ - '0';
                if (magnitude > (UINT64_MAX - digit) / 10) overflow = true;
                magnitude = magnitude * 10 + digit;
                ++p_;
            }
        }
        bool integral = true;
        if (p_ != end_ && *p_ == '.') {
            integral = false;
            ++p_;
            if (p_ == end_ || !isDigit(*p_)) return Number::Invalid;
            while (p_ != end_ && isDigit(*p_)) ++p_;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            integral = false;
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || !isDigit(*p_)) return Number::Invalid;
            while (p_ != end_ && isDigit(*p_)) ++p_;
        }
        if (integral && !overflow) {
            if (!negative) {
                u = magnitude;
                return Number::Unsigned;
            }
            if (magnitude <= static_cast<std::uint64_t>(INT64_MAX) + 1) {
                i = magnitude == static_cast<std::uint64_t>(INT64_MAX) + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
                return Number::Signed;
            }
        }
        const char* first = reinterpret_cast<const char*>(start);
        const char* last = reinterpret_cast<const char*>(p_);
        const auto [ptr, ec] = std::from_chars(first, last, d);
        if (ec == std::errc::result_out_of_range) {
            // from_chars leaves the value alone: strtod gives the tiny value, or infinity.
            const std::string copy(first, last);
            d = std::strtod(copy.c_str(), nullptr);
        } else if (ec != std::errc() || ptr != last) {
            return Number::Invalid;
        }
        return std::isfinite(d) ? Number::Float : Number::Invalid;
    }

    void advance() { ++p_; }

private:
    static bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

    // The end of the run of plain characters from p: the first quote, backslash, control or
    // ill-formed byte, or the end of the text.
    const unsigned char* plainRun(const unsigned char* p) const {
        while (true) {
            while (end_ - p >= 8) {
                std::uint64_t v;
                std::memcpy(&v, p, 8);
                if (hasSpecialByte(v)) break;
                p += 8;
            }
            if (p == end_) return p;
            const unsigned char c = *p;
            if (c < 0x80) {
                if (c == '"' || c == '\\' || c < 0x20) return p;
                ++p;
                continue;
            }
            const std::size_t n = utf8Sequence(p, end_);
            if (!n) return p;
            p += n;
        }
    }

    // An escape at p_ ('\\'), its character appended.
    bool escape(std::string& out) {
        ++p_;
        if (p_ == end_) return false;
        const unsigned char c = *p_++;
        switch (c) {
            case '"': out.push_back('"'); return true;
            case '\\': out.push_back('\\'); return true;
            case '/': out.push_back('/'); return true;
            case 'b': out.push_back('\b'); return true;
            case 'f': out.push_back('\f'); return true;
            case 'n': out.push_back('\n'); return true;
            case 'r': out.push_back('\r'); return true;
            case 't': out.push_back('\t'); return true;
            case 'u': break;
            default: return false;
        }
        std::uint32_t cp = 0;
        if (!hex4(cp)) return false;
        if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // a trail with no lead
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            std::uint32_t trail = 0;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            if (!hex4(trail) || trail < 0xDC00 || trail > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (trail - 0xDC00);
        }
        appendUTF8(out, cp);
        return true;
    }

    bool hex4(std::uint32_t& cp) {
        if (end_ - p_ < 4) return false;
        for (int k = 0; k < 4; ++k) {
            const int h = hexDigit(p_[k]);
            if (h < 0) return false;
            cp = (cp << 4) | static_cast<std::uint32_t>(h);
        }
        p_ += 4;
        return true;
    }

    const unsigned char* p_;
    const unsigned char* end_;
};

}  // namespace detail

// Reads the whole text into the handler: true when it is one JSON value (with white space
// around it) and the handler took every token.
template <class Handler>
bool read(std::string_view text, Handler& handler) {
    detail::Cursor in(text);
    if (!in.skipByteOrderMark()) return false;
    // Open containers, innermost last: true for an object.
    std::vector<bool> open;
    std::string token;
    // A member's name and its colon, at the name's opening quote.
    const auto memberName = [&] {
        if (in.atEnd() || in.peek() != '"') return false;
        in.advance();
        if (!in.text(token) || !handler.key(token)) return false;
        in.skipSpace();
        if (in.atEnd() || in.peek() != ':') return false;
        in.advance();
        in.skipSpace();
        return true;
    };
    in.skipSpace();
    while (true) {
        // A value.
        if (in.atEnd()) return false;
        switch (in.peek()) {
            case '{':
                in.advance();
                if (!handler.start_object()) return false;
                in.skipSpace();
                if (!in.atEnd() && in.peek() == '}') {
                    in.advance();
                    if (!handler.end_object()) return false;
                    break;
                }
                if (!memberName()) return false;
                open.push_back(true);
                continue;
            case '[':
                in.advance();
                if (!handler.start_array()) return false;
                in.skipSpace();
                if (!in.atEnd() && in.peek() == ']') {
                    in.advance();
                    if (!handler.end_array()) return false;
                    break;
                }
                open.push_back(false);
                continue;
            case '"':
                in.advance();
                if (!in.text(token) || !handler.string(token)) return false;
                break;
            case 't':
                if (!in.literal("true") || !handler.boolean(true)) return false;
                break;
            case 'f':
                if (!in.literal("false") || !handler.boolean(false)) return false;
                break;
            case 'n':
                if (!in.literal("null") || !handler.null()) return false;
                break;
            default: {
                std::uint64_t u = 0;
                std::int64_t i = 0;
                double d = 0;
                switch (in.number(u, i, d)) {
                    case detail::Cursor::Number::Invalid: return false;
                    case detail::Cursor::Number::Unsigned:
                        if (!handler.number_unsigned(u)) return false;
                        break;
                    case detail::Cursor::Number::Signed:
                        if (!handler.number_integer(i)) return false;
                        break;
                    case detail::Cursor::Number::Float:
                        if (!handler.number_float(d)) return false;
                        break;
                }
            }
        }
        // After a value: the next member or item, or the ends of containers.
        while (true) {
            in.skipSpace();
            if (open.empty()) return in.atEnd();
            if (in.atEnd()) return false;
            const unsigned char c = in.peek();
            in.advance();
            if (c == ',') {
                in.skipSpace();
                if (open.back() && !memberName()) return false;
                break;
            }
            if (c == (open.back() ? '}' : ']')) {
                const bool object = open.back();
                open.pop_back();
                if (!(object ? handler.end_object() : handler.end_array())) return false;
                continue;
            }
            return false;
        }
    }
}

}  // namespace platform::jsontext
