#pragma once
// The JSON text reader under parseJson: it reads RFC 8259 text (a leading UTF-8 byte order
// mark skipped) and hands each token to a handler with the event names of nlohmann's SAX
// interface, so the values built are the ones nlohmann's own reader builds:
//
//   - an integer without a sign is number_unsigned, one with a sign number_integer; one that
//     does not fit its type, and any number with a fraction or an exponent, is number_float;
//     a number beyond the double range fails. A number is read as a stream too: its length
//     is not bounded by a source's piece;
//   - texts must be well-formed UTF-8 (RFC 3629: no overlong forms, no surrogates, nothing
//     past U+10FFFF), hold no raw control character and escape only as JSON does; \u escapes
//     of surrogates come in pairs. With Options::replaceIllFormed a text's ill-formed
//     sequence (each maximal ill-formed subsequence, as platform::sanitizedUTF8 takes it) and
//     an unpaired surrogate escape read as U+FFFD instead: only the structure can fail.
//
// It is a separate reader because a reply is mostly long texts: runs of plain characters are
// checked eight bytes at a time and copied once, into a text of their exact size.
//
// Handler: null(), boolean(bool), number_integer(std::int64_t), number_unsigned(std::uint64_t),
// number_float(double), string(std::string&), key(std::string&), start_object(),
// start_array(), end_object(), end_array(); each returns false to stop reading. The handler
// limits the nesting: the reader keeps one byte of state per open container. A handler with
// textBound(bool key) bounds the next text (a member's name when key) to that many bytes as it
// is read: it gets the longest prefix of whole characters within the bound, and the rest is
// checked and passed over without being held (0: nothing is kept). A handler with
// number_unreadable() is given that event, instead of the reading failing, for a well-formed
// number that has no value to give: beyond the double range, or longer than kNumberBytes
// (then it is passed over without being held), so one such number costs its handler what it
// makes of it and not the text.
//
// The text comes from a source (see TextSource): the whole text in memory, or a stream read
// in pieces (a file), so that a reader over a stream holds one piece and one bounded text.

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

// The length of the maximal ill-formed subsequence at p (a byte utf8Sequence refuses): its
// lead and the continuation bytes that could still have followed it.
inline std::size_t illFormedSequence(const unsigned char* p, const unsigned char* end) {
    const unsigned char c = *p;
    const std::size_t left = static_cast<std::size_t>(end - p);
    if (c >= 0xE0 && c <= 0xF4 && left >= 2) {
        const unsigned char lo = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
        if (p[1] < lo || p[1] > hi) return 1;
        if (c >= 0xF0 && left >= 3 && (p[2] & 0xC0) == 0x80) return 3;
        return 2;
    }
    return 1;
}

inline bool isSpace(unsigned char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
inline bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool isNumberByte(unsigned char c) { return isDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

template <class Handler>
std::size_t textBound(Handler& handler, bool key) {
    if constexpr (requires { handler.textBound(key); }) {
        return handler.textBound(key);
    } else {
        return SIZE_MAX;
    }
}

template <class Handler>
constexpr bool takesUnreadableNumbers = requires(Handler& handler) { handler.number_unreadable(); };

}  // namespace detail

// A number longer than this has no value for a handler that takes unreadable numbers. Any
// double's exact decimal fits, written out without an exponent (the least one takes 1,076 bytes).
inline constexpr std::size_t kNumberBytes = 1100;

// A whole text in memory as a reader's source. A source hands out its bytes as a range
// [p, end): more(p, end, need) keeps the bytes from p, makes the range hold at least `need` of
// them when the text has that many (moving it if it must) and says whether it does;
// position(p) is p's offset in the text.
class TextSource {
public:
    explicit TextSource(std::string_view text)
        : start_(reinterpret_cast<const unsigned char*>(text.data())), end_(start_ + text.size()) {}
    void range(const unsigned char*& p, const unsigned char*& end) const {
        p = start_;
        end = end_;
    }
    bool more(const unsigned char*& p, const unsigned char*& end, std::size_t need) const {
        return static_cast<std::size_t>(end - p) >= need;
    }
    std::uint64_t position(const unsigned char* p) const { return static_cast<std::uint64_t>(p - start_); }

private:
    const unsigned char* start_;
    const unsigned char* end_;
};

struct Options {
    bool replaceIllFormed = false;  // ill-formed UTF-8 and unpaired surrogates read as U+FFFD
};

template <class Source>
class Reader {
public:
    explicit Reader(Source& source, Options options = {}) : source_(source), options_(options) { source_.range(p_, end_); }

    bool atEnd() { return !have(1); }
    // The next byte; only when not atEnd().
    unsigned char peek() const { return *p_; }
    void advance() { ++p_; }
    // The offset of the next byte in the source.
    std::uint64_t position() const { return source_.position(p_); }

    void skipSpace() {
        while (have(1) && detail::isSpace(*p_)) {
            ++p_;
            while (p_ != end_ && detail::isSpace(*p_)) ++p_;
        }
    }

    // A byte order mark at the start is skipped; a start of one that is not whole fails.
    bool skipByteOrderMark() {
        if (!have(1) || *p_ != 0xEF) return true;
        if (!have(3) || p_[1] != 0xBB || p_[2] != 0xBF) return false;
        p_ += 3;
        return true;
    }

    // A text after its opening quote: the longest prefix of its whole characters within
    // `bound` bytes into out; false when it is not well-formed (or does not end).
    bool text(std::string& out, std::size_t bound = SIZE_MAX) {
        out.clear();
        full_ = bound == 0;
        bound_ = bound;
        while (true) {
            // The plain run: no escape, no control, well-formed UTF-8.
            const unsigned char* run = p_;
            p_ = plainRun(p_);
            keep(out, run, p_);
            if (p_ == end_) {
                if (!have(1)) return false;
                continue;
            }
            const unsigned char c = *p_;
            if (c == '"') {
                ++p_;
                return true;
            }
            if (c == '\\') {
                char32_t cp = 0;
                if (!escape(cp)) return false;
                keepCodePoint(out, cp);
                continue;
            }
            if (c < 0x80) return false;  // a control
            // A sequence the piece ends within, or an ill-formed one.
            have(4);
            if (const std::size_t n = detail::utf8Sequence(p_, end_)) {
                keep(out, p_, p_ + n);
                p_ += n;
                continue;
            }
            if (!options_.replaceIllFormed) return false;
            p_ += detail::illFormedSequence(p_, end_);
            keepCodePoint(out, 0xFFFD);
        }
    }

    // A member's name (bounded as a text) and its colon, at the name's opening quote; the
    // space after them skipped.
    bool member(std::string& name, std::size_t bound = SIZE_MAX) {
        if (!have(1) || *p_ != '"') return false;
        ++p_;
        if (!text(name, bound)) return false;
        skipSpace();
        if (!have(1) || *p_ != ':') return false;
        ++p_;
        skipSpace();
        return true;
    }

    // One value, containers whole, into the handler: true when it is well-formed and the
    // handler took every token. What follows it is left unread.
    template <class Handler>
    bool value(Handler& handler) {
        // Open containers, innermost last: true for an object.
        std::vector<bool> open;
        std::string token;
        const auto memberName = [&] { return member(token, detail::textBound(handler, true)) && handler.key(token); };
        while (true) {
            // A value.
            if (!have(1)) return false;
            switch (*p_) {
                case '{':
                    ++p_;
                    if (!handler.start_object()) return false;
                    skipSpace();
                    if (have(1) && *p_ == '}') {
                        ++p_;
                        if (!handler.end_object()) return false;
                        break;
                    }
                    if (!memberName()) return false;
                    open.push_back(true);
                    continue;
                case '[':
                    ++p_;
                    if (!handler.start_array()) return false;
                    skipSpace();
                    if (have(1) && *p_ == ']') {
                        ++p_;
                        if (!handler.end_array()) return false;
                        break;
                    }
                    open.push_back(false);
                    continue;
                case '"':
                    ++p_;
                    if (!text(token, detail::textBound(handler, false)) || !handler.string(token)) return false;
                    break;
                case 't':
                    if (!literal("true") || !handler.boolean(true)) return false;
                    break;
                case 'f':
                    if (!literal("false") || !handler.boolean(false)) return false;
                    break;
                case 'n':
                    if (!literal("null") || !handler.null()) return false;
                    break;
                default: {
                    std::uint64_t u = 0;
                    std::int64_t i = 0;
                    double d = 0;
                    constexpr bool unreadable = detail::takesUnreadableNumbers<Handler>;
                    switch (number(u, i, d, unreadable ? kNumberBytes : SIZE_MAX)) {
                        case Number::Invalid: return false;
                        case Number::Unreadable:
                            if constexpr (unreadable) {
                                if (!handler.number_unreadable()) return false;
                                break;
                            } else {
                                return false;
                            }
                        case Number::Unsigned:
                            if (!handler.number_unsigned(u)) return false;
                            break;
                        case Number::Signed:
                            if (!handler.number_integer(i)) return false;
                            break;
                        case Number::Float:
                            if (!handler.number_float(d)) return false;
                            break;
                    }
                }
            }
            // After a value: the next member or item, or the ends of containers.
            while (true) {
                if (open.empty()) return true;
                skipSpace();
                if (!have(1)) return false;
                const unsigned char c = *p_++;
                if (c == ',') {
                    skipSpace();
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

private:
    enum class Number { Invalid, Unreadable, Unsigned, Signed, Float };

    // At least n bytes from p_ in the range, reading on when the source streams.
    bool have(std::size_t n) { return static_cast<std::size_t>(end_ - p_) >= n || source_.more(p_, end_, n); }

    bool literal(std::string_view word) {
        if (!have(word.size()) || std::memcmp(p_, word.data(), word.size()) != 0) return false;
        p_ += word.size();
        return true;
    }

    // Appends the run of whole characters [from, to) while the text's bound has room.
    void keep(std::string& out, const unsigned char* from, const unsigned char* to) {
        if (full_ || from == to) return;
        std::size_t n = static_cast<std::size_t>(to - from);
        if (n > bound_ - out.size()) {
            n = bound_ - out.size();
            while (n > 0 && (from[n] & 0xC0) == 0x80) --n;
            full_ = true;
        }
        out.append(reinterpret_cast<const char*>(from), n);
    }

    void keepCodePoint(std::string& out, char32_t cp) {
        std::string bytes;
        detail::appendUTF8(bytes, cp);
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
        keep(out, b, b + bytes.size());
    }

    // A number at p_: its text is held up to `bound` bytes; a longer one, or one beyond the
    // double range, is Unreadable. Most lie whole in the range and are read in place; one the
    // range ends within is read byte by byte, on into the next pieces.
    Number number(std::uint64_t& u, std::int64_t& i, double& d, std::size_t bound) {
        bool negative = false, integral = true, overflow = false;
        std::uint64_t magnitude = 0;
        const unsigned char* stop = p_;
        while (stop != end_ && detail::isNumberByte(*stop)) ++stop;
        if (stop != end_ && static_cast<std::size_t>(stop - p_) <= bound) {
            const unsigned char* q = p_;
            const auto next = [&]() -> unsigned char { return q != stop ? *q : 0; };
            const auto take = [&] { ++q; };
            if (!numberForm(next, take, negative, integral, overflow, magnitude)) return Number::Invalid;
            const std::string_view text(reinterpret_cast<const char*>(p_), static_cast<std::size_t>(q - p_));
            p_ = q;
            return numberValue(text, negative, integral, overflow, magnitude, u, i, d);
        }
        std::string& text = number_;
        text.clear();
        bool longer = false;
        const auto next = [this]() -> unsigned char { return have(1) ? *p_ : 0; };
        const auto take = [&] {
            if (text.size() < bound) text.push_back(static_cast<char>(*p_));
            else longer = true;
            ++p_;
        };
        if (!numberForm(next, take, negative, integral, overflow, magnitude)) return Number::Invalid;
        if (longer) return Number::Unreadable;
        return numberValue(text, negative, integral, overflow, magnitude, u, i, d);
    }

    // The form of a number, over next() (the next byte, 0 past the end) and take() (passes it).
    template <class Next, class Take>
    static bool numberForm(Next next, Take take, bool& negative, bool& integral, bool& overflow, std::uint64_t& magnitude) {
        const auto digits = [&] {
            if (!detail::isDigit(next())) return false;
            while (detail::isDigit(next())) take();
            return true;
        };
        negative = next() == '-';
        if (negative) take();
        if (!detail::isDigit(next())) return false;
        if (next() == '0') {
            take();
        } else {
            while (detail::isDigit(next())) {
                const std::uint64_t digit = next() - '0';
                if (magnitude > (UINT64_MAX - digit) / 10) overflow = true;
                magnitude = magnitude * 10 + digit;
                take();
            }
        }
        if (next() == '.') {
            integral = false;
            take();
            if (!digits()) return false;
        }
        if (const unsigned char e = next(); e == 'e' || e == 'E') {
            integral = false;
            take();
            if (const unsigned char sign = next(); sign == '+' || sign == '-') take();
            if (!digits()) return false;
        }
        return true;
    }

    static Number numberValue(std::string_view text, bool negative, bool integral, bool overflow, std::uint64_t magnitude,
                              std::uint64_t& u, std::int64_t& i, double& d) {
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
        const char* first = text.data();
        const char* last = first + text.size();
        const auto [ptr, ec] = std::from_chars(first, last, d);
        if (ec == std::errc::result_out_of_range) {
            // from_chars leaves the value alone: strtod gives the tiny value, or infinity.
            const std::string copy(text);
            d = std::strtod(copy.c_str(), nullptr);
        } else if (ec != std::errc() || ptr != last) {
            return Number::Invalid;
        }
        return std::isfinite(d) ? Number::Float : Number::Unreadable;
    }

    // The end of the run of plain characters from p: the first quote, backslash, control or
    // ill-formed byte, or the end of the range (a character it cuts included).
    const unsigned char* plainRun(const unsigned char* p) const {
        while (true) {
            while (end_ - p >= 8) {
                std::uint64_t v;
                std::memcpy(&v, p, 8);
                if (detail::hasSpecialByte(v)) break;
                p += 8;
            }
            if (p == end_) return p;
            const unsigned char c = *p;
            if (c < 0x80) {
                if (c == '"' || c == '\\' || c < 0x20) return p;
                ++p;
                continue;
            }
            const std::size_t n = detail::utf8Sequence(p, end_);
            if (!n) return p;
            p += n;
        }
    }

    // An escape at p_ ('\\'): its character.
    bool escape(char32_t& cp) {
        have(12);  // room for a surrogate pair
        ++p_;
        if (p_ == end_) return false;
        const unsigned char c = *p_++;
        switch (c) {
            case '"': cp = '"'; return true;
            case '\\': cp = '\\'; return true;
            case '/': cp = '/'; return true;
            case 'b': cp = '\b'; return true;
            case 'f': cp = '\f'; return true;
            case 'n': cp = '\n'; return true;
            case 'r': cp = '\r'; return true;
            case 't': cp = '\t'; return true;
            case 'u': break;
            default: return false;
        }
        std::uint32_t unit = 0;
        if (!hex4(unit)) return false;
        cp = unit;
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            // A trail with no lead.
            cp = 0xFFFD;
            return options_.replaceIllFormed;
        }
        if (unit < 0xD800 || unit > 0xDBFF) return true;
        std::uint32_t trail = 0;
        const unsigned char* afterLead = p_;
        if (end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
            p_ += 2;
            if (hex4(trail) && trail >= 0xDC00 && trail <= 0xDFFF) {
                cp = 0x10000 + ((unit - 0xD800) << 10) + (trail - 0xDC00);
                return true;
            }
        }
        // A lead with no trail: what follows it is read on its own.
        p_ = afterLead;
        cp = 0xFFFD;
        return options_.replaceIllFormed;
    }

    bool hex4(std::uint32_t& cp) {
        if (end_ - p_ < 4) return false;
        std::uint32_t value = 0;
        for (int k = 0; k < 4; ++k) {
            const int h = detail::hexDigit(p_[k]);
            if (h < 0) return false;
            value = (value << 4) | static_cast<std::uint32_t>(h);
        }
        cp = value;
        p_ += 4;
        return true;
    }

    Source& source_;
    const Options options_;
    const unsigned char* p_ = nullptr;
    const unsigned char* end_ = nullptr;
    // The bound of the text being read, and whether it is reached.
    std::size_t bound_ = SIZE_MAX;
    bool full_ = false;
    // The text of the number being read.
    std::string number_;
};

// Reads the whole text into the handler: true when it is one JSON value (with white space
// around it) and the handler took every token.
template <class Handler>
bool read(std::string_view text, Handler& handler, Options options = {}) {
    TextSource source(text);
    Reader<TextSource> in(source, options);
    if (!in.skipByteOrderMark()) return false;
    in.skipSpace();
    if (!in.value(handler)) return false;
    in.skipSpace();
    return in.atEnd();
}

}  // namespace platform::jsontext
