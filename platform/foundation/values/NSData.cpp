/*
 * Implements the two storage forms of a byte value, a vector of its own or a view into memory kept
 * alive by an owner, and the conversions to and from hex text. Readers go through bytes() and
 * length(), which pick the form, while changes first bring shared bytes into the vector. Both hex
 * writers split a byte into its high and low four bits, and dataWithHexString reverses that.
 */
#include "platform/foundation/values/NSData.h"

#include <algorithm>
#include <cstring>

NSData NSData::withSharedBytes(std::shared_ptr<const void> owner, const void* bytes, std::size_t length) {
    NSData data;
    // Without an owner nothing would keep the bytes alive, so the result is an empty value with no
    // view.
    if (!owner || length == 0) return data;
    data.shared_ = std::make_unique<SharedView>(
        SharedView{std::move(owner), static_cast<const std::uint8_t*>(bytes), length});
    return data;
}

void NSData::own() {
    if (!shared_) return;
    // The copy comes before the reset, which may drop the last reference to the owner and free the
    // bytes.
    bytes_.assign(shared_->bytes, shared_->bytes + shared_->length);
    shared_.reset();
}

bool operator==(const NSData& a, const NSData& b) {
    // Empty values are equal without calling memcmp, whose pointers must be valid even for zero
    // bytes.
    return a.length() == b.length() && (a.length() == 0 || std::memcmp(a.bytes(), b.bytes(), a.length()) == 0);
}

NSData NSData::subdataWithRange(NSRange range) const {
    // An out-of-bounds range is clamped rather than raised: bad input must not crash.
    const std::size_t size = length();
    std::size_t start = std::min<std::size_t>(range.location, size);
    // Limiting the length to size first keeps the sum from overflowing. For 10 bytes, location 8
    // and length 5 give start 8 and end 10, so two bytes are copied.
    std::size_t end = std::min<std::size_t>(start + std::min<std::size_t>(range.length, size), size);
    return NSData(bytes() + start, end - start);
}

void NSData::appendBytes(const void* bytes, std::size_t length) {
    if (length == 0) return;
    auto p = static_cast<const std::uint8_t*>(bytes);
    if (shared_) {
        // Room for both at once: the shared bytes are copied once.
        std::vector<std::uint8_t> joined;
        joined.reserve(shared_->length + length);
        joined.insert(joined.end(), shared_->bytes, shared_->bytes + shared_->length);
        joined.insert(joined.end(), p, p + length);
        *this = NSData(std::move(joined));
        return;
    }
    bytes_.insert(bytes_.end(), p, p + length);
}

std::string NSData::description() const {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out = "<";
    const std::uint8_t* p = bytes();
    const std::size_t size = length();
    // Two digits a byte, a space per four bytes and the two brackets: 8 bytes reserve 20
    // characters and use 19.
    out.reserve(size * 2 + size / 4 + 2);
    for (std::size_t i = 0; i < size; ++i) {
        if (i > 0 && i % 4 == 0) out += ' ';
        out += kDigits[p[i] >> 4];
        out += kDigits[p[i] & 15];
    }
    return out + ">";
}

namespace platform {

std::string hexString(const NSData& data, bool uppercase) {
    const char* digits = uppercase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    out.reserve(data.length() * 2);
    for (std::size_t i = 0; i < data.length(); ++i) {
        const std::uint8_t b = data.bytes()[i];
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<NSData> dataWithHexString(std::string_view hex) {
    if (hex.size() % 2) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int hi = hexDigitValue(hex[i]), lo = hexDigitValue(hex[i + 1]);
        // One bad digit discards the whole result, while an empty text gives empty data rather
        // than nullopt.
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    return NSData(std::move(bytes));
}

}  // namespace platform
