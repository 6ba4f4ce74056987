#include "platform/foundation/values/NSData.h"

#include <algorithm>

NSData NSData::subdataWithRange(NSRange range) const {
    // An out-of-bounds range is clamped rather than raised: bad input must not crash.
    std::size_t start = std::min<std::size_t>(range.location, bytes_.size());
    std::size_t end = std::min<std::size_t>(start + std::min<std::size_t>(range.length, bytes_.size()), bytes_.size());
    return NSData(std::vector<std::uint8_t>(bytes_.begin() + start, bytes_.begin() + end));
}

void NSData::appendBytes(const void* bytes, std::size_t length) {
    auto p = static_cast<const std::uint8_t*>(bytes);
    bytes_.insert(bytes_.end(), p, p + length);
}

std::string NSData::description() const {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out = "<";
    out.reserve(bytes_.size() * 2 + bytes_.size() / 4 + 2);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        if (i > 0 && i % 4 == 0) out += ' ';
        out += kDigits[bytes_[i] >> 4];
        out += kDigits[bytes_[i] & 15];
    }
    return out + ">";
}

namespace platform {

std::string hexString(const NSData& data, bool uppercase) {
    const char* digits = uppercase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    out.reserve(data.length() * 2);
    for (std::uint8_t b : data.vector()) {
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
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    return NSData(std::move(bytes));
}

}  // namespace platform
