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
