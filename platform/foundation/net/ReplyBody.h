#pragma once
// A reply's body as it arrives. Small bodies go into a vector (room for a declared length at
// once); from `mapFrom` bytes on (declared, or reached), into pages of their own
// (values/MappedBytes.h): a large body then grows without copies, takes only the pages
// written, and gives every page back when the last copy of its NSData is freed.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/foundation/values/MappedBytes.h"
#include "platform/foundation/values/NSData.h"

namespace platform {

class ReplyBody {
public:
    static constexpr std::size_t kMapFrom = 1024 * 1024;
    explicit ReplyBody(std::size_t mapFrom = kMapFrom) : mapFrom_(mapFrom) {}

    // The length the reply declares (the transport refused one over the request's bound).
    void expect(std::uint64_t declaredLength);
    // False when the system refuses the memory (nothing appended).
    bool append(const std::uint8_t* bytes, std::size_t length);
    std::size_t length() const { return mapped_.size() ? mapped_.size() : bytes_.size(); }
    // The memory the body takes now: the vector's room, or the pages written.
    std::size_t heldBytes() const { return mapped_.capacity() ? mapped_.heldBytes() : bytes_.capacity(); }
    // The bytes, shared where they lie; the body is empty after.
    NSData take();

private:
    bool toPages(std::size_t capacity);

    std::size_t mapFrom_;
    std::vector<std::uint8_t> bytes_;
    MappedBytes mapped_;
};

}  // namespace platform
