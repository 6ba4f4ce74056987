/*
 * Creates random identifiers, and converts between the 16 bytes and their dashed text. Parsing
 * checks the layout first and leaves the digits to dataWithHexString, and equality and hash both
 * work on the bytes, so the letter case of the parsed text has no effect.
 */
#include "platform/foundation/values/NSUUID.h"

#include <algorithm>

#include "platform/foundation/values/NSData.h"

#include "platform/foundation/values/Random.h"

std::shared_ptr<NSUUID> NSUUID::UUID() {
    Bytes bytes;
    platform::arc4random_buf(bytes.data(), bytes.size());
    // The low four bits stay random: 0xAB becomes 0x4B.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    // The top two bits become 10, so 0xFF becomes 0xBF and the first digit is 8, 9, A or B.
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return std::make_shared<NSUUID>(bytes);
}

std::shared_ptr<NSUUID> NSUUID::initWithUUIDString(std::string_view text) {
    if (text.size() != 36) return nullptr;
    std::string hex;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // Rejects both a missing dash and a misplaced one. What passes leaves 32 digits, exactly
        // the 16 bytes copied below.
        if (dash != (text[i] == '-')) return nullptr;
        if (!dash) hex += text[i];
    }
    auto data = platform::dataWithHexString(hex);
    if (!data) return nullptr;
    Bytes bytes{};
    std::copy(data->bytes(), data->bytes() + data->length(), bytes.begin());
    return std::make_shared<NSUUID>(bytes);
}

std::string NSUUID::UUIDString() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        // Dashes go before these bytes, which puts them at text positions 8, 13, 18 and 23.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += kDigits[bytes_[i] >> 4];
        out += kDigits[bytes_[i] & 15];
    }
    return out;
}

bool NSUUID::isEqual(const NSObject* other) const {
    auto o = dynamic_cast<const NSUUID*>(other);
    return o && o->bytes_ == bytes_;
}

std::size_t NSUUID::hash() const {
    std::size_t h = 0;
    for (std::uint8_t b : bytes_) h = h * 131 + b;
    return h;
}
