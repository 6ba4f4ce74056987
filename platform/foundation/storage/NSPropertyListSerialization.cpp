/*
 * Converts between Value trees and property lists, with libplist doing the encoding and parsing.
 * Writing validates the whole tree, builds a matching libplist node tree and serializes that.
 * Reading tells binary from text, tries the quoted-string form, scans the nesting and only then
 * lets the library parse, after which the nodes become a Value again. Both directions are all or
 * nothing: one unsupported item leaves the caller without a result. The file functions at the end
 * add JSON detection on reading and write XML.
 */
#include "platform/foundation/storage/NSPropertyListSerialization.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <span>
#include <string_view>
#include <vector>
#include <nlohmann/json.hpp>
#include <plist/plist.h>
#include "platform/foundation/logging/Log.h"

#include "platform/foundation/base/NSError.h"
#include "platform/foundation/storage/FileIO.h"
#include "platform/foundation/text/UTF16.h"
#include "platform/foundation/values/JsonValue.h"

namespace {

// Deeper nesting than this is refused both ways, so hostile input cannot exhaust the stack.
constexpr int kPlistMaxDepth = 256;

// Freeing a libplist node frees its children too, so only the root of a tree may be held by a
// PlistPtr. Wrapping a child as well would free it twice.
struct PlistFree {
    void operator()(void* node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// Why a value is not a property list, or empty when it is one.
std::string invalidReason(const Value& v, int depth) {
    // The root is depth 0, so a value at depth 256 still passes and one at 257 ends the walk. The
    // walk goes depth first and returns the first problem found, so the text names a single cause.
    if (depth > kPlistMaxDepth) return "nesting too deep";
    switch (v.type()) {
        case Value::Type::Nil: return "nil value";
        case Value::Type::Null: return "NSNull value";
        case Value::Type::Object: return "object of class " + v.object()->className();
        case Value::Type::String:
            return v.string()->find('\0') == std::string::npos ? std::string() : "text holding NUL";
        case Value::Type::Array:
            for (const auto& e : *v.array())
                if (auto r = invalidReason(e, depth + 1); !r.empty()) return r;
            return {};
        case Value::Type::Dictionary:
            for (const auto& [k, e] : *v.dictionary()) {
                // toNode() hands keys over as C strings, which would cut "a\0b" down to "a" and
                // could make two keys collide.
                if (k.find('\0') != std::string::npos) return "key holding NUL";
                if (auto r = invalidReason(e, depth + 1); !r.empty()) return r;
            }
            return {};
        default: return {};
    }
}

// libplist keeps dates as seconds since 2001 split into whole seconds and microseconds.
void splitDate(const NSDate& date, int32_t& sec, int32_t& usec) {
    double t = date.timeIntervalSinceReferenceDate();
    constexpr double lo = std::numeric_limits<int32_t>::min() + 1.0;
    constexpr double hi = std::numeric_limits<int32_t>::max() - 1.0;
    // NaN has to go before the clamp: its comparisons are all false, so std::clamp would return it
    // unchanged, and casting it to an integer is undefined. Infinities need no such step, as the
    // clamp brings them to a bound.
    if (std::isnan(t)) t = 0;
    t = std::clamp(t, lo, hi);
    // Truncation goes toward zero, so both parts carry the sign of the date: -1.5 becomes sec -1
    // and usec -500000.
    double whole = std::trunc(t);
    sec = static_cast<int32_t>(whole);
    usec = static_cast<int32_t>(std::lround((t - whole) * 1e6));
}

NSDate joinDate(int32_t sec, int32_t usec) {
    // The library reports the microseconds without their sign.
    double fraction = static_cast<double>(usec) / 1e6;
    // The fraction has to move away from zero on both sides of 2001: sec -1 with usec 500000 is
    // -1.5, where plain addition would give -0.5.
    double t = sec < 0 ? sec - fraction : sec + fraction;
    return NSDate::dateWithTimeIntervalSinceReferenceDate(t);
}

// Only called on values that passed invalidReason().
plist_t toNode(const Value& v) {
    switch (v.type()) {
        case Value::Type::Bool: return plist_new_bool(v.boolValue() ? 1 : 0);
        // A negative integer goes in as its 64-bit pattern, -1 as 2^64 - 1. The opposite cast in
        // fromNode() turns that pattern back into -1.
        case Value::Type::Integer: return plist_new_uint(static_cast<uint64_t>(v.integerValue()));
        case Value::Type::Double: return plist_new_real(v.doubleValue());
        // c_str() loses nothing here, because invalidReason() has refused text with a NUL inside.
        case Value::Type::String: return plist_new_string(v.string()->c_str());
        case Value::Type::Data: {
            const NSData& d = *v.data();
            return plist_new_data(reinterpret_cast<const char*>(d.bytes()), d.length());
        }
        case Value::Type::Date: {
            int32_t sec = 0, usec = 0;
            splitDate(*v.date(), sec, usec);
            return plist_new_date(sec, usec);
        }
        case Value::Type::Array: {
            plist_t a = plist_new_array();
            // The array takes ownership of the appended node, as the dictionary below does with
            // its items, so nothing is freed here and the root's plist_free() releases the whole
            // tree.
            for (const auto& e : *v.array()) plist_array_append_item(a, toNode(e));
            return a;
        }
        case Value::Type::Dictionary: {
            plist_t d = plist_new_dict();
            for (const auto& [k, e] : *v.dictionary()) plist_dict_set_item(d, k.c_str(), toNode(e));
            return d;
        }
        default: return nullptr;
    }
}

// Takes over a string the library allocated for the caller. Null gives an empty string, and
// std::free() accepts null.
std::string takeString(char* s) {
    std::string out = s ? s : "";
    std::free(s);
    return out;
}

// Nil for nodes too deep or of no property-list type.
Value fromNode(plist_t node, int depth) {
    // The null test also covers a failed parse, where propertyListWithData() passes on a root that
    // was never set.
    if (!node || depth > kPlistMaxDepth) return Value();
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return Value(b != 0);
        }
        case PLIST_UINT: {
            uint64_t u = 0;
            plist_get_uint_val(node, &u);
            return Value(static_cast<int64_t>(u));
        }
        // Value has no type of its own for a UID, so it reads as a plain integer. Writing the
        // result again produces an integer, not a UID.
        case PLIST_UID: {
            uint64_t u = 0;
            plist_get_uid_val(node, &u);
            return Value(static_cast<int64_t>(u));
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            return Value(d);
        }
        case PLIST_STRING: {
            // Through the length-giving call: a string with a NUL reads as no value.
            uint64_t length = 0;
            const char* s = plist_get_string_ptr(node, &length);
            if (!s) return Value(std::string());
            if (std::memchr(s, 0, static_cast<std::size_t>(length))) return Value();
            return Value(std::string(s, static_cast<std::size_t>(length)));
        }
        case PLIST_KEY: {
            char* s = nullptr;
            plist_get_key_val(node, &s);
            return Value(takeString(s));
        }
        case PLIST_DATA: {
            char* bytes = nullptr;
            uint64_t length = 0;
            plist_get_data_val(node, &bytes, &length);
            NSData d(bytes, bytes ? static_cast<std::size_t>(length) : 0);
            std::free(bytes);
            return Value(std::move(d));
        }
        case PLIST_DATE: {
            int32_t sec = 0, usec = 0;
            plist_get_date_val(node, &sec, &usec);
            return Value(joinDate(sec, usec));
        }
        case PLIST_ARRAY: {
            ValueArray a;
            uint32_t n = plist_array_get_size(node);
            a.reserve(n);
            for (uint32_t i = 0; i < n; ++i) {
                Value e = fromNode(plist_array_get_item(node, i), depth + 1);
                // One unreadable element discards the whole array instead of leaving a gap that
                // would shift the later indexes. The nil climbs through the enclosing containers,
                // so the entire read fails.
                if (e.isNil()) return Value();
                a.push_back(std::move(e));
            }
            return Value(std::move(a));
        }
        case PLIST_DICT: {
            ValueDictionary d;
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            if (!it) return Value();
            bool ok = true;
            for (;;) {
                char* key = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, it, &key, &item);
                // The library signals the end of the dictionary with a null item. An unreadable
                // item leaves the loop by break as well, not by return, so that the iterator below
                // is still freed.
                if (!item) {
                    std::free(key);
                    break;
                }
                std::string k = takeString(key);
                Value e = fromNode(item, depth + 1);
                if (e.isNil()) {
                    ok = false;
                    break;
                }
                d.set(k, std::move(e));
            }
            std::free(it);
            return ok ? Value(std::move(d)) : Value();
        }
        default: return Value();
    }
}

// libplist parses and frees nested containers recursively, so a hostile file nested deeply
// enough would exhaust the stack before fromNode() could refuse it. These scans look at the
// nesting first, without recursion.

// XML: counts open <array>/<dict> elements. Tags inside comments count too, which can only
// refuse an odd file, never let a deep one through.
bool xmlNestingWithin(const NSData& data, int maxDepth) {
    const std::string_view text(reinterpret_cast<const char*>(data.bytes()), data.length());
    int depth = 0;
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        std::string_view tag = text.substr(at + 1);
        bool closing = !tag.empty() && tag[0] == '/';
        if (closing) tag.remove_prefix(1);
        // rfind() with position 0 is a prefix test, giving the length of the matched name, or 0
        // for other tags. A name that runs up to the end of the text is skipped too, so the next
        // character can be read.
        std::size_t nameLength = tag.rfind("array", 0) == 0 ? 5 : tag.rfind("dict", 0) == 0 ? 4 : 0;
        if (nameLength == 0 || nameLength >= tag.size()) continue;
        char after = tag[nameLength];
        // The character after the name must end it: "<dict>" and "<dict key" count, while
        // "<dictionary>" goes on with an "i" and is passed over.
        if (after != '>' && after != '/' && !std::isspace(static_cast<unsigned char>(after))) continue;
        std::size_t end = tag.find('>');
        // An empty element such as "<array/>" opens no level: in "array/>" the ">" is at 6 and the
        // "/" at 5.
        bool selfClosing = end != std::string_view::npos && end > 0 && tag[end - 1] == '/';
        if (closing) {
            --depth;
        } else if (!selfClosing && ++depth > maxDepth) {
            return false;
        }
    }
    return true;
}

// Binary: walks the object table (trailer, offsets, container references) depth first with
// an explicit stack; false when malformed, cyclic or nested deeper than maxDepth, or when a
// string (a value or a key) holds a NUL, which the library's string getters abort on.
bool binaryNestingWithin(const NSData& data, int maxDepth) {
    const uint8_t* d = data.bytes();
    const std::size_t n = data.length();
    // Room for the 8-byte header and the 32-byte trailer. Without this test n - 32 could wrap
    // around and the fixed trailer reads below would leave the buffer.
    if (n < 8 + 32) return false;
    auto readInt = [&](std::size_t at, std::size_t size, uint64_t& out) {
        // The order matters: once at <= n holds, n - at cannot wrap, whereas a test on at + size
        // could overflow for a huge offset taken from the data.
        if (size == 0 || size > 8 || at > n || size > n - at) return false;
        out = 0;
        // Numbers are big-endian: the bytes 01 2C give 1, then 1 * 256 + 44 = 300.
        for (std::size_t i = 0; i < size; ++i) out = (out << 8) | d[at + i];
        return true;
    };
    const std::size_t trailer = n - 32;
    const std::size_t offsetSize = d[trailer + 6], refSize = d[trailer + 7];
    uint64_t count = 0, top = 0, table = 0;
    // The results can be ignored: these three reads lie within the last 32 bytes, whose presence
    // was checked above.
    readInt(trailer + 8, 8, count);
    readInt(trailer + 16, 8, top);
    readInt(trailer + 24, 8, table);
    // Each test prepares the next: offsetSize is nonzero before the division, and table <= trailer
    // before the subtraction. Dividing avoids an overflow in count * offsetSize. Afterwards each
    // object number below count has its offset entry ahead of the trailer, and top >= count has
    // also refused an empty table.
    if (offsetSize == 0 || offsetSize > 8 || refSize == 0 || refSize > 8 || top >= count || table > trailer ||
        count > (trailer - table) / offsetSize)
        return false;

    // The references of a container object; empty for scalars. False when malformed, or a
    // string holding a NUL.
    auto children = [&](uint64_t object, std::vector<uint64_t>& refs) {
        refs.clear();
        uint64_t offset = 0;
        if (!readInt(table + object * offsetSize, offsetSize, offset) || offset >= trailer) return false;
        uint8_t marker = d[offset];
        uint8_t kind = marker >> 4;
        const bool isString = kind == 0x5 || kind == 0x6 || kind == 0x7;
        // The remaining kinds refer to no other object, so they count as leaves and their contents
        // are not examined here.
        if (kind != 0xA && kind != 0xC && kind != 0xD && !isString) return true;
        uint64_t length = marker & 0x0F;
        std::size_t at = offset + 1;
        // The low half of the marker holds lengths up to 14. For AF 10 14 the marker says 15, the
        // next byte gives a size of 1 << 0 = 1, and the length is 0x14 = 20; the references then
        // start three bytes after the object's offset.
        if (length == 0x0F) {  // the length follows as an integer object
            if (at >= trailer || (d[at] >> 4) != 0x1) return false;
            std::size_t size = std::size_t{1} << (d[at] & 0x0F);
            if (!readInt(at + 1, size, length)) return false;
            at += 1 + size;
        }
        if (isString) {
            // ASCII and UTF-8 count bytes, UTF-16 big-endian units; a zero byte or unit is a NUL.
            const uint64_t unit = kind == 0x6 ? 2 : 1;
            if (at > trailer || length > (trailer - at) / unit) return false;
            for (uint64_t i = 0; i < length; ++i) {
                const std::size_t p = at + static_cast<std::size_t>(i * unit);
                // A UTF-16 unit is a NUL only when both bytes are zero. The letter A is 00 41 and
                // must pass.
                if (d[p] == 0 && (unit == 1 || d[p + 1] == 0)) return false;
            }
            return true;
        }
        // A dictionary stores one reference per key and one per value, so D2 has four. Keys are
        // thereby visited like any other child, which gets them the same NUL check.
        uint64_t refCount = kind == 0xD ? length * 2 : length;
        // Testing length first also covers a doubled count that wrapped around. With refCount
        // bounded by the bytes left, the reserve() below cannot be driven far beyond the size of
        // the data.
        if (length > trailer || refCount > (trailer - std::min<std::size_t>(at, trailer)) / refSize) return false;
        refs.reserve(static_cast<std::size_t>(refCount));
        for (uint64_t i = 0; i < refCount; ++i) {
            uint64_t ref = 0;
            if (!readInt(at + i * refSize, refSize, ref) || ref >= count) return false;
            refs.push_back(ref);
        }
        return true;
    };

    // 0 = unseen, 1 = on the current path, 2 = done; depth[] = levels at and below an object.
    std::vector<uint8_t> state(static_cast<std::size_t>(count), 0);
    std::vector<int> depth(static_cast<std::size_t>(count), 0);
    // One open container on the current path. next remembers which reference to follow when the
    // walk comes back to it, the job a recursive call's local variable would do.
    struct Frame {
        uint64_t object;
        std::vector<uint64_t> refs;
        std::size_t next = 0;
    };
    std::vector<Frame> path;
    std::vector<uint64_t> refs;
    if (!children(top, refs)) return false;
    path.push_back({top, refs});
    state[top] = 1;
    while (!path.empty()) {
        Frame& frame = path.back();
        if (frame.next < frame.refs.size()) {
            uint64_t child = frame.refs[frame.next++];
            if (state[child] == 1) return false;  // a cycle
            // Shared objects are legal and are walked once. Skipping finished ones keeps the work
            // bounded when many containers refer to the same child.
            if (state[child] == 2) continue;
            if (!children(child, refs)) return false;
            // Scalars, strings and empty containers all end here as leaves of depth 0 and never
            // enter the path.
            if (refs.empty()) {
                state[child] = 2;
                depth[child] = 0;
                continue;
            }
            if (static_cast<int>(path.size()) >= maxDepth) return false;
            state[child] = 1;
            // This push may reallocate the vector and leave frame dangling, so the loop starts
            // over at once and fetches path.back() again.
            path.push_back({child, refs});
            continue;
        }
        // All children are finished by now, so their depths are final and the container lies one
        // level above the deepest.
        int own = 0;
        for (uint64_t r : frame.refs) own = std::max(own, depth[r]);
        depth[frame.object] = own + 1;
        state[frame.object] = 2;
        // The path length alone misses shared subtrees. With a limit of 256, a finished child of
        // depth 200 met again below a chain of 100 containers makes 300 levels, though the path
        // never grew past the limit.
        if (depth[frame.object] > maxDepth) return false;
        path.pop_back();
    }
    return true;
}

std::shared_ptr<NSError> plistError(long code, const std::string& text) {
    return NSError::errorWithDomain(NSCocoaErrorDomain, code, text);
}

// A quoted string of the old text format ("..."), with its backslash escapes: \\ \" \n \t
// \r \a \b \f \v, \ooo (octal byte) and \Uxxxx (UTF-16 unit; pairs make one character).
std::optional<std::string> openStepQuotedString(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    // The length test keeps a lone quote from serving as both the opening and the closing one.
    // Nullopt only means that the text is not in this form, and the caller goes on to try XML.
    if (e - b < 2 || s[b] != '"' || s[e - 1] != '"') return std::nullopt;
    std::string out;
    auto hexUnit = [&s](std::size_t at, std::size_t end) -> std::optional<uint32_t> {
        if (at + 4 > end) return std::nullopt;
        uint32_t v = 0;
        for (std::size_t k = at; k < at + 4; ++k) {
            char c = s[k];
            int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                        : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                        : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                    : -1;
            if (digit < 0) return std::nullopt;
            v = v * 16 + static_cast<uint32_t>(digit);
        }
        return v;
    };
    // end is the index of the closing quote, which bounds the escapes: none may reach into it.
    std::size_t end = e - 1;
    for (std::size_t i = b + 1; i < end; ++i) {
        char c = s[i];
        if (c == '"') return std::nullopt;  // an unescaped quote ends the string early
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        // A backslash right before the last quote escapes that quote, so the string is not closed.
        if (++i >= end) return std::nullopt;
        char x = s[i];
        switch (x) {
            case 'n': out.push_back('\n'); break;
            case 't': out.push_back('\t'); break;
            case 'r': out.push_back('\r'); break;
            case 'a': out.push_back('\a'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'v': out.push_back('\v'); break;
            case 'U': {
                auto unit = hexUnit(i + 1, end);
                if (!unit) return std::nullopt;
                // Leaves i on the last hex digit; the loop's own increment then steps past the
                // escape.
                i += 4;
                uint32_t cp = *unit;
                // A high surrogate needs a second \U escape right behind it. If what follows is no
                // low surrogate, i stays put and the next turn decodes that escape by itself.
                if (cp >= 0xD800 && cp < 0xDC00 && i + 6 < end + 1 && s[i + 1] == '\\' && s[i + 2] == 'U') {
                    auto low = hexUnit(i + 3, end);
                    if (low && *low >= 0xDC00 && *low < 0xE000) {
                        // For \UD83D\UDE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
                        // extra 6 skips the second backslash, the U and four digits.
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
                        i += 6;
                    }
                }
                platform::appendCodePoint(out, cp);  // a lone surrogate becomes U+FFFD
                break;
            }
            default:
                if (x >= '0' && x <= '7') {
                    uint32_t v = 0;
                    std::size_t k = i;
                    // Takes one to three digits: \101 gives 1, 8, 65, the letter A. The value is
                    // kept to eight bits, so \777 (511) becomes 255, and it is appended as a raw
                    // byte, not encoded as a character.
                    for (; k < end && k < i + 3 && s[k] >= '0' && s[k] <= '7'; ++k) v = v * 8 + (s[k] - '0');
                    i = k - 1;
                    out.push_back(static_cast<char>(v & 0xFF));
                } else {
                    out.push_back(x);  // \\, \" and any other character stand for themselves
                }
        }
    }
    return out;
}

}  // namespace

std::optional<NSData> NSPropertyListSerialization::dataWithPropertyList(const Value& plist, NSPropertyListFormat format,
                                                                        ErrorOut error) {
    // This check must come before toNode(), which relies on it for nesting depth, NUL characters
    // and value types. The text format is refused here too, so the choice further down is only
    // between binary and XML.
    std::string reason = invalidReason(plist, 0);
    if (reason.empty() && format == NSPropertyListOpenStepFormat) reason = "the old text format cannot be written";
    if (!reason.empty()) {
        platform::log::warn("plist: not written: {}", reason);
        if (error) *error = plistError(NSPropertyListWriteInvalidError, "Property list invalid for format: " + reason);
        return std::nullopt;
    }
    PlistPtr root(toNode(plist));
    char* bytes = nullptr;
    uint32_t length = 0;
    if (format == NSPropertyListBinaryFormat_v1_0) {
        plist_to_bin(root.get(), &bytes, &length);
    } else {
        plist_to_xml(root.get(), &bytes, &length);
    }
    // bytes starts out null and stays so when the library produces no output, which makes it the
    // sign of failure for both calls above.
    if (!bytes) {
        if (error) *error = plistError(NSPropertyListWriteInvalidError, "Property list could not be serialized");
        return std::nullopt;
    }
    NSData out(bytes, length);
    if (format == NSPropertyListBinaryFormat_v1_0) {
        plist_to_bin_free(bytes);
    } else {
        plist_to_xml_free(bytes);
    }
    return out;
}

Value NSPropertyListSerialization::propertyListWithData(const NSData& data, NSPropertyListFormat* format,
                                                        ErrorOut error) {
    // Shared exit for the failures below. The error is written only here and the format only on
    // success, so a caller's variables otherwise keep what they held.
    auto corrupt = [&]() {
        if (error) *error = plistError(NSPropertyListReadCorruptError, "The data couldn\u2019t be read because it isn\u2019t in the correct format.");
        return Value();
    };
    // libplist takes a 32-bit length; without the upper limit the cast below would silently cut
    // the size of larger data.
    if (data.empty() || data.length() > std::numeric_limits<uint32_t>::max()) return corrupt();
    auto bytes = reinterpret_cast<const char*>(data.bytes());
    auto length = static_cast<uint32_t>(data.length());
    bool binary = plist_is_binary(bytes, length) != 0;
    if (!binary) {
        // Tried before the XML parser, which knows nothing of this form. XML input begins with "<"
        // rather than a quote, so it falls through.
        if (auto text = openStepQuotedString(data.string())) {
            if (format) *format = NSPropertyListOpenStepFormat;
            return Value(std::move(*text));
        }
    }
    // XML never holds a NUL character; the library would keep one and then abort reading it.
    if (!binary && std::memchr(bytes, 0, length)) return corrupt();
    // Has to run before the library sees the data, since the depth limit in fromNode() only
    // applies once parsing is over.
    if (binary ? !binaryNestingWithin(data, kPlistMaxDepth) : !xmlNestingWithin(data, kPlistMaxDepth)) return corrupt();
    plist_t node = nullptr;
    if (binary) {
        plist_from_bin(bytes, length, &node);
    } else {
        plist_from_xml(bytes, length, &node);
    }
    // Owns the nodes through each return below. After a failed parse node is still null, and the
    // unique_ptr then calls no deleter.
    PlistPtr root(node);
    Value v = fromNode(root.get(), 0);
    if (v.isNil()) return corrupt();
    if (format) *format = binary ? NSPropertyListBinaryFormat_v1_0 : NSPropertyListXMLFormat_v1_0;
    return v;
}

bool NSPropertyListSerialization::propertyListIsValidForFormat(const Value& plist, NSPropertyListFormat format) {
    // Applies the same two tests as dataWithPropertyList(), without building nodes or logging a
    // reason.
    return format != NSPropertyListOpenStepFormat && invalidReason(plist, 0).empty();
}

Value propertyListWithContentsOfFile(const std::string& path) {
    auto data = platform::readFile(path);
    if (!data) return Value();
    std::size_t i = 0;
    const std::span<const std::uint8_t> bytes(data->bytes(), data->length());
    // Skips a UTF-8 byte order mark and then white space to find the first meaningful character.
    // The position i serves the JSON branch only; the property-list reader below gets the data
    // from its first byte.
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) i = 3;
    while (i < bytes.size() && std::isspace(bytes[i])) ++i;
    // The first character alone decides. A file opening with a brace or bracket is never retried
    // as a property list, so an old-style { a = b; } ends as malformed JSON. A bare quoted string
    // takes the other branch.
    if (i < bytes.size() && (bytes[i] == '{' || bytes[i] == '[')) {
        auto json = platform::parseJson(std::string_view(reinterpret_cast<const char*>(bytes.data()) + i, bytes.size() - i));
        if (!json) {
            platform::log::warn("plist: {} holds malformed JSON", path);
            return Value();
        }
        // The result may contain NSNull, which invalidReason() rejects, so a value read from JSON
        // cannot always be written back with writeToFile().
        return Value::fromJson(*json);
    }
    Value v = NSPropertyListSerialization::propertyListWithData(*data);
    if (v.isNil()) platform::log::warn("plist: {} is not a property list", path);
    return v;
}

std::optional<ValueDictionary> dictionaryWithContentsOfFile(const std::string& path) {
    Value v = propertyListWithContentsOfFile(path);
    // v is a local about to go away, so its contents can be moved out instead of copied.
    if (auto d = v.dictionary()) return std::move(*d);
    return std::nullopt;
}

std::optional<ValueArray> arrayWithContentsOfFile(const std::string& path) {
    Value v = propertyListWithContentsOfFile(path);
    if (auto a = v.array()) return std::move(*a);
    return std::nullopt;
}

namespace {

bool writePlistFile(const Value& v, const std::string& path, bool atomically) {
    auto data = NSPropertyListSerialization::dataWithPropertyList(v, NSPropertyListXMLFormat_v1_0);
    // The && stops before writeFile() when serialization fails, so an invalid value leaves a file
    // already at this path untouched.
    return data && platform::writeFile(path, *data, atomically);
}

}  // namespace

// Wraps the dictionary in a Value because validation and node building work on that type; the
// array overload does the same.
bool writeToFile(const ValueDictionary& dictionary, const std::string& path, bool atomically) {
    return writePlistFile(Value(dictionary), path, atomically);
}

bool writeToFile(const ValueArray& array, const std::string& path, bool atomically) {
    return writePlistFile(Value(array), path, atomically);
}
