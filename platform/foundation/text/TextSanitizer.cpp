/*
 * Makes text fit a TextPolicy: control characters go, line breaks stay or become spaces, direction
 * marks are balanced, and length is held within a byte limit and a UTF-16 limit. needsSanitizing
 * scans quickly so that plain text is passed on unchanged. Otherwise sanitizedText repairs the
 * UTF-8, runs the cleaning pass, and if the result is too long cuts it and cleans again to close
 * what the cut left open. The two sanitizeTexts forms apply this to the strings of a nested JSON
 * or Value tree, choosing the policy by key. A limit of 0 means no limit throughout.
 */
#include "platform/foundation/text/TextSanitizer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/foundation/text/NSString.h"
#include "platform/foundation/text/UTF16.h"
#include "platform/foundation/values/Value.h"

namespace platform {

namespace {

// LRE, RLE, PDF, LRO, RLO; LRI, RLI, FSI, PDI.
constexpr char32_t kSanitizerLRE = 0x202A, kSanitizerPDF = 0x202C, kSanitizerRLO = 0x202E;
constexpr char32_t kSanitizerLRI = 0x2066, kSanitizerPDI = 0x2069;
constexpr char32_t kSanitizerLineSeparator = 0x2028, kSanitizerParagraphSeparator = 0x2029;
// Beyond the first cut, room for the grapheme cluster that straddles it.
constexpr std::size_t kSanitizerClusterSlackBytes = 256;

bool sanitizerIsControl(char32_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F); }
bool sanitizerIsLineBreak(char32_t c) { return c == '\n' || c == '\r' || c == kSanitizerLineSeparator || c == kSanitizerParagraphSeparator; }
bool sanitizerIsDirectionFormat(char32_t c) { return (c >= kSanitizerLRE && c <= kSanitizerRLO) || (c >= kSanitizerLRI && c <= kSanitizerPDI); }

// The code point at i of valid UTF-8, and its length in bytes.
char32_t sanitizerDecodeAt(std::string_view s, std::size_t i, std::size_t* length) {
    // Continuation bytes are neither checked nor bounded, so callers must pass valid UTF-8 and an
    // i at the start of a character.
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char lead = b(0);
    if (lead < 0x80) {
        *length = 1;
        return lead;
    }
    if (lead < 0xE0) {
        *length = 2;
        return (char32_t(lead & 0x1F) << 6) | (b(1) & 0x3F);
    }
    if (lead < 0xF0) {
        *length = 3;
        // For E2 80 A8 the parts are 0x2000, 0 and 0x28, which gives U+2028.
        return (char32_t(lead & 0x0F) << 12) | (char32_t(b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    }
    *length = 4;
    return (char32_t(lead & 0x07) << 18) | (char32_t(b(1) & 0x3F) << 12) | (char32_t(b(2) & 0x3F) << 6) | (b(3) & 0x3F);
}

// Controls dropped, line breaks by the policy, direction formats balanced; no bound.
std::string sanitizerCleanPass(std::string_view s, bool multiLine) {
    std::string out;
    out.reserve(s.size());
    std::vector<bool> open;  // true: an isolate; false: an embedding or override
    // Closes from the innermost outwards, since the marks nest like brackets, and picks the closer
    // that matches each kind.
    const auto closeAll = [&] {
        for (auto it = open.rbegin(); it != open.rend(); ++it) appendCodePoint(out, *it ? kSanitizerPDI : kSanitizerPDF);
        open.clear();
    };
    bool afterCR = false;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t length = 1;
        const char32_t c = sanitizerDecodeAt(s, i, &length);
        const std::string_view bytes = s.substr(i, length);
        i += length;
        // Saved before afterCR is updated for this character. On a single line "a\r\nb" becomes "a
        // b": the CR writes the space and the LF after it is skipped, while a second LF would
        // write another.
        const bool wasAfterCR = afterCR;
        afterCR = c == '\r';
        if (sanitizerIsLineBreak(c)) {
            if (multiLine) {
                // Direction marks don't reach past the end of a paragraph, so their closers are
                // written before the break. U+2028 ends just a line, and the open marks carry on
                // across it.
                if (c != kSanitizerLineSeparator) closeAll();
                out += bytes;
            } else if (!(c == '\n' && wasAfterCR)) {
                out += ' ';
            }
            continue;
        }
        // Must come before the control test, which would drop the tab and join the words around
        // it.
        if (c == '\t') {
            out += ' ';
            continue;
        }
        if (sanitizerIsControl(c)) continue;
        if (!sanitizerIsDirectionFormat(c)) {
            out += bytes;
            continue;
        }
        if (c == kSanitizerPDF) {
            if (open.empty() || open.back()) continue;  // nothing of its kind to close
            open.pop_back();
        } else if (c == kSanitizerPDI) {
            // Searches from the innermost mark. With an embedding, an isolate and another
            // embedding open, PDI removes the last two and leaves the first. base() points one
            // past the found element, hence the std::prev below.
            auto isolate = std::find(open.rbegin(), open.rend(), true);
            if (isolate == open.rend()) continue;
            // It also ends the embeddings opened inside the isolate.
            open.erase(std::prev(isolate.base()), open.end());
        } else {
            // Dropping openers beyond the limit also bounds the closers that closeAll may have to
            // add.
            if (open.size() >= kMaxDirectionNesting) continue;
            // PDF and PDI are handled above, so what remains from U+2066 up is an isolate and what
            // lies below is an embedding or override.
            open.push_back(c >= kSanitizerLRI);
        }
        out += bytes;
    }
    closeAll();
    return out;
}

// The longest prefix of whole composed character sequences within both bounds.
std::string sanitizerPrefixWithin(const std::string& s, std::size_t maxBytes, std::size_t maxLength) {
    std::size_t cut = s.size();
    if (maxBytes && cut > maxBytes) {
        // Steps back to a character boundary. For a one-byte letter and two three-byte characters,
        // a limit of 5 lands inside the last one and moves back to 4.
        cut = maxBytes;
        while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
    }
    if (maxLength && cut > maxLength) {
        // Units are counted only where the bytes alone do not settle it.
        std::size_t units = 0;
        for (std::size_t i = 0; i < cut;) {
            std::size_t length = 1;
            sanitizerDecodeAt(s, i, &length);
            // A four-byte character takes a surrogate pair in UTF-16, so it counts as two units
            // and is never split.
            const std::size_t add = length == 4 ? 2 : 1;
            if (units + add > maxLength) {
                cut = i;
                break;
            }
            units += add;
            i += length;
        }
    }
    if (cut == s.size()) return s;
    // The cluster search must see what follows the cut. Without the extra bytes, a letter whose
    // combining accent lies just past the cut would look complete and lose the accent.
    std::size_t window = std::min(s.size(), cut + kSanitizerClusterSlackBytes);
    while (window < s.size() && (static_cast<unsigned char>(s[window]) & 0xC0) == 0x80) --window;
    const std::string_view head(s.data(), window);
    return prefixOfComposedSequences(head, utf16Length(std::string_view(s.data(), cut)));
}

bool sanitizerWithinBound(const std::string& s, const TextPolicy& policy) {
    if (policy.maxBytes && s.size() > policy.maxBytes) return false;
    // UTF-8 never has fewer bytes than UTF-16 has units, so a small byte size settles the question
    // without counting.
    return !policy.maxLength || s.size() <= policy.maxLength || utf16Length(s) <= policy.maxLength;
}

}  // namespace

// Unlike the cleaner it takes no policy: tabs and line breaks count too.
bool hasControlCharacter(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) return true;
        // C1 controls, U+0080 ... U+009F: C2 80 ... C2 9F.
        if (c == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F) return true;
        }
    }
    return false;
}

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

// Nonzero exactly when some byte of v is zero. A zero byte minus one borrows and sets its top bit,
// and ~v rules out bytes that had it set already. The borrow can also mark a 01 byte above a real
// zero, so use the result as yes or no, not as a position.
std::uint64_t zeroBytes(std::uint64_t v) { return (v - kOnes) & ~v & kHighs; }

// None of the eight bytes starts anything the cleaner changes: no C0 control or DEL, and no
// lead byte of a C1 control (C2) or of a line, direction or isolate mark (E2).
bool plainChunk(std::uint64_t v) {
    // The same trick for bytes below 0x20: 0x1F - 0x20 sets the top bit, 0x41 - 0x20 doesn't.
    const std::uint64_t belowSpace = (v - kOnes * 0x20) & ~v & kHighs;
    return !(belowSpace | zeroBytes(v ^ (kOnes * 0x7F)) | zeroBytes(v ^ (kOnes * 0xC2)) | zeroBytes(v ^ (kOnes * 0xE2)));
}

}  // namespace

// Must flag whatever sanitizerCleanPass would change, since false lets the text through untouched.
// True may be cautious: balanced direction marks are reported although cleaning leaves them as
// they are.
bool needsSanitizing(std::string_view text, const TextPolicy& policy) {
    if (policy.maxBytes && text.size() > policy.maxBytes) return true;
    if (policy.maxLength && text.size() > policy.maxLength && utf16Length(text) > policy.maxLength) return true;
    const auto changes = [&](std::size_t i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) return !(policy.multiLine && (c == '\n' || c == '\r'));
        if (c == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F) return true;
        }
        // U+2028 ... U+202E (E2 80 A8 ... AE) and U+2066 ... U+2069 (E2 81 A6 ... A9).
        if (c == 0xE2 && i + 2 < text.size()) {
            const auto second = static_cast<unsigned char>(text[i + 1]);
            const auto third = static_cast<unsigned char>(text[i + 2]);
            // With multiLine the range starts at AA, because A8 and A9 are the line and paragraph
            // separators, which are kept.
            if (second == 0x80 && third >= (policy.multiLine ? 0xAA : 0xA8) && third <= 0xAE) return true;
            if (second == 0x81 && third >= 0xA6 && third <= 0xA9) return true;
        }
        return false;
    };
    // Eight bytes at a time past the plain ones: most received texts have nothing to clean.
    std::size_t i = 0;
    while (text.size() - i >= 8) {
        std::uint64_t v;
        // memcpy reads eight bytes at any alignment. Byte order doesn't matter, as the answer is
        // just whether some byte matched.
        std::memcpy(&v, text.data() + i, 8);
        // A marked chunk is a suspicion: a curly quote, E2 80 9C, also starts with E2 yet changes
        // nothing. changes() indexes the whole text, so a mark that begins in this chunk and ends
        // in the next is still recognised.
        if (!plainChunk(v))
            for (std::size_t k = i; k < i + 8; ++k)
                if (changes(k)) return true;
        i += 8;
    }
    for (; i < text.size(); ++i)
        if (changes(i)) return true;
    return !isValidUTF8(text);
}

std::string sanitizedText(std::string_view text, const TextPolicy& policy) {
    if (!needsSanitizing(text, policy)) return std::string(text);
    // The UTF-8 repair comes first because the cleaning pass decodes without checks.
    std::string clean = sanitizerCleanPass(sanitizedUTF8(text), policy.multiLine);
    if (sanitizerWithinBound(clean, policy)) return clean;
    // Cut, then close what the cut left open; when the closers do not fit, cut that much more.
    std::size_t maxBytes = policy.maxBytes;
    std::size_t maxLength = policy.maxLength;
    // Say the byte limit is 10 and the cut keeps 9 bytes with an embedding open: its three-byte
    // closer makes 12, so the next round cuts at 8. Each failed round lowers at least one limit,
    // so the loop ends.
    while (true) {
        std::string cut = sanitizerCleanPass(sanitizerPrefixWithin(clean, maxBytes, maxLength), policy.multiLine);
        if (sanitizerWithinBound(cut, policy)) return cut;
        if (maxBytes && cut.size() > policy.maxBytes) maxBytes -= std::min(maxBytes, cut.size() - policy.maxBytes);
        if (maxLength) {
            const std::size_t units = utf16Length(cut);
            if (units > policy.maxLength) maxLength -= std::min(maxLength, units - policy.maxLength);
        }
        // A limit that has shrunk to 0 would mean "no limit" to sanitizerPrefixWithin, so the
        // result must be empty text instead of another round.
        if ((policy.maxBytes && !maxBytes) || (policy.maxLength && !maxLength)) return {};
    }
}

void sanitizeText(std::string& text, const TextPolicy& policy) {
    if (needsSanitizing(text, policy)) text = sanitizedText(text, policy);
}

void sanitizeTexts(Json& value, TextPolicyForKey policyForKey) {
    struct Item {
        Json* value;
        std::string_view key;
    };
    // An explicit stack replaces recursion, so deep nesting can't exhaust the call stack. The root
    // has an empty key. Key views stay valid because the walk changes string values but adds or
    // removes no members.
    std::vector<Item> pending{{&value, {}}};
    while (!pending.empty()) {
        const Item item = pending.back();
        pending.pop_back();
        Json& v = *item.value;
        if (v.is_string()) {
            sanitizeText(v.get_ref<Json::string_t&>(), policyForKey(item.key));
        } else if (v.is_object()) {
            for (auto it = v.begin(); it != v.end(); ++it) pending.push_back({&it.value(), it.key()});
        } else if (v.is_array()) {
            // Elements have no key of their own and take the array's, through nested arrays too.
            for (auto& element : v) pending.push_back({&element, item.key});
        }
    }
}

void sanitizeTexts(ValueDictionary& dictionary, TextPolicyForKey policyForKey) {
    struct Item {
        Value* value;
        std::string key;
    };
    std::vector<Item> pending;
    const auto addEntries = [&](ValueDictionary& d) {
        // The pointers stay usable while they wait because the walk replaces string values and
        // leaves the containers' entries in place.
        for (const auto& key : d.keys()) pending.push_back({d.find(key), key});
    };
    addEntries(dictionary);
    while (!pending.empty()) {
        // Moved out before the pop, since addEntries may grow pending and a reference into it
        // would dangle.
        Item item = std::move(pending.back());
        pending.pop_back();
        Value& v = *item.value;
        if (const std::string* text = v.string()) {
            const TextPolicy policy = policyForKey(item.key);
            // text points into v, so the new string is complete before the assignment replaces
            // what it was read from.
            if (needsSanitizing(*text, policy)) v = Value(sanitizedText(*text, policy));
        } else if (ValueDictionary* d = v.dictionary()) {
            addEntries(*d);
        } else if (ValueArray* array = v.array()) {
            for (auto& element : *array) pending.push_back({&element, item.key});
        }
    }
}

}  // namespace platform
