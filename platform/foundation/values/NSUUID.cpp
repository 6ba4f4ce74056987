#include "platform/foundation/values/NSUUID.h"

#include <functional>

#include "platform/foundation/values/Random.h"

std::shared_ptr<NSUUID> NSUUID::UUID() {
    Bytes bytes;
    platform::arc4random_buf(bytes.data(), bytes.size());
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return std::make_shared<NSUUID>(bytes);
}

std::shared_ptr<NSUUID> NSUUID::initWithUUIDString(std::string_view text) {
    if (text.size() != 36) return nullptr;
    Bytes bytes{};
    std::size_t b = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return nullptr;
            ++i;
            continue;
        }
        int value = 0;
        for (int k = 0; k < 2; ++k, ++i) {
            char c = text[i];
            int digit = (c >= '0' && c <= '9') ? c - '0'
                        : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                        : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                 : -1;
            if (digit < 0) return nullptr;
            value = value * 16 + digit;
        }
        bytes[b++] = static_cast<std::uint8_t>(value);
    }
    return std::make_shared<NSUUID>(bytes);
}

std::string NSUUID::UUIDString() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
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
