/*
 * Turns bytes into Base64 text and back. Encoding takes three bytes at a time through a 24-bit
 * number and pads the last group. Both decoders first map characters to sextets (6-bit values)
 * with a reverse table, then share one routine that packs them into bytes; they differ only in
 * what they do with characters and lengths that do not fit.
 */
#include "platform/foundation/text/Base64.h"

#include <array>
#include <cstdint>

namespace platform {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Bytes outside the alphabet map to -1 and the others to 0 to 63, so one lookup both checks and
// decodes: 'A' gives 0, '/' gives 63, '=' gives -1.
constexpr std::array<int, 256> makeReverse() {
    std::array<int, 256> table{};
    for (auto& v : table) v = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}
constexpr auto kReverse = makeReverse();

// Decodes whole groups of sextets; a trailing group of 2 or 3 sextets yields 1 or 2 bytes.
NSData decodeSextets(const std::vector<int>& sextets) {
    std::vector<std::uint8_t> out;
    out.reserve(sextets.size() * 3 / 4);
    std::size_t i = 0;
    for (; i + 4 <= sextets.size(); i += 4) {
        // "TWFu" arrives as 19, 22, 5, 46, which makes 0x4D616E, the bytes of "Man".
        std::uint32_t n = (sextets[i] << 18) | (sextets[i + 1] << 12) | (sextets[i + 2] << 6) | sextets[i + 3];
        out.push_back(static_cast<std::uint8_t>(n >> 16));
        out.push_back(static_cast<std::uint8_t>(n >> 8));
        out.push_back(static_cast<std::uint8_t>(n));
    }
    std::size_t rest = sextets.size() - i;
    // "TQ==" arrives as 19, 16 and yields the single byte 0x4D, "M".
    if (rest >= 2) {
        std::uint32_t n = (sextets[i] << 18) | (sextets[i + 1] << 12) | (rest == 3 ? sextets[i + 2] << 6 : 0);
        out.push_back(static_cast<std::uint8_t>(n >> 16));
        if (rest == 3) out.push_back(static_cast<std::uint8_t>(n >> 8));
    }
    return NSData(std::move(out));
}

}  // namespace

std::string base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // The step through unsigned char matters: where char is signed, a byte from 0x80 up would
    // widen to a negative number and spill ones over its neighbours in n.
    auto at = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        std::uint32_t n = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    std::size_t rest = bytes.size() - i;
    if (rest) {
        // Missing bytes count as zero bits. One byte left gives two characters and "==", two give
        // three and "=": "M" becomes "TQ==".
        std::uint32_t n = at(i) << 16 | (rest == 2 ? at(i + 1) << 8 : 0);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string base64Encode(const NSData& data) {
    return base64Encode(std::string_view(reinterpret_cast<const char*>(data.bytes()), data.length()));
}

std::optional<NSData> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    // At most two '=' are taken as padding. Any other stays in the text, where the table gives -1
    // and the decode fails.
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    std::vector<int> sextets;
    sextets.reserve(text.size());
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        int v = kReverse[static_cast<unsigned char>(text[i])];
        if (v < 0) return std::nullopt;
        sextets.push_back(v);
    }
    if (sextets.size() % 4 == 1) return std::nullopt;
    return decodeSextets(sextets);
}

NSData base64DecodeIgnoringUnknown(std::string_view text) {
    std::vector<int> sextets;
    sextets.reserve(text.size());
    for (char c : text) {
        // The first '=' ends the data, and whatever follows it is ignored.
        if (c == '=') break;
        int v = kReverse[static_cast<unsigned char>(c)];
        if (v >= 0) sextets.push_back(v);
    }
    // A lone last sextet has six bits, too few for a byte: "TWFuT" decodes to "Man".
    if (sextets.size() % 4 == 1) sextets.pop_back();
    return decodeSextets(sextets);
}

}  // namespace platform
