/*
 * Collects a reply's bytes in a vector and moves them to mapped pages once the declared or reached
 * length meets the threshold. A nonzero mapped_.capacity() marks the pages as the storage in use.
 * take() hands the bytes over and leaves the body empty.
 */
#include "platform/foundation/net/ReplyBody.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace platform {

bool ReplyBody::toPages(std::size_t capacity) {
    MappedBytes pages(capacity);
    if (!pages.capacity() || !pages.append(bytes_.data(), bytes_.size())) return false;
    // Reached only after the copy succeeded, so a refusal leaves bytes_ intact and append()
    // carries on in the vector.
    mapped_ = std::move(pages);
    std::vector<std::uint8_t>().swap(bytes_);
    return true;
}

void ReplyBody::expect(std::uint64_t declaredLength) {
    if (declaredLength == 0 || length() > 0) return;
    const auto length = static_cast<std::size_t>(declaredLength);
    if (length >= mapFrom_ && toPages(length)) return;
    bytes_.reserve(length);
}

bool ReplyBody::append(const std::uint8_t* bytes, std::size_t length) {
    if (length == 0) return true;
    if (!mapped_.capacity() && bytes_.size() + length >= mapFrom_) {
        // Twice what is here: the pages double from there as they are needed.
        toPages(std::max(mapFrom_, (bytes_.size() + length) * 2));
    }
    if (mapped_.capacity()) return mapped_.append(bytes, length);
    bytes_.insert(bytes_.end(), bytes, bytes + length);
    return true;
}

NSData ReplyBody::take() {
    if (!mapped_.capacity()) return NSData(std::exchange(bytes_, {}));
    mapped_.trim();
    auto pages = std::make_shared<const MappedBytes>(std::move(mapped_));
    mapped_ = MappedBytes();
    // Read before the call, since moving pages into an argument could empty it first.
    const std::uint8_t* start = pages->data();
    const std::size_t size = pages->size();
    return NSData::withSharedBytes(std::move(pages), start, size);
}

}  // namespace platform
