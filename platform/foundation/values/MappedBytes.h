#pragma once
// A buffer in pages mapped for it alone, for large bodies that arrive in pieces. It grows in
// place or is moved by the kernel (its pages change address, their bytes are never copied),
// only the pages written take memory, and every page goes back to the system when it is freed
// (the heap keeps a large buffer's pages after it is freed, see base/ProcessMemory.h, and a
// vector that doubles holds the old and the new copy while it moves).

#include <cstddef>
#include <cstdint>

namespace platform {

class MappedBytes {
public:
    MappedBytes() = default;
    // Address space for `capacity` bytes (no memory yet); empty when the system refuses it.
    explicit MappedBytes(std::size_t capacity);
    ~MappedBytes();
    MappedBytes(MappedBytes&& other) noexcept;
    MappedBytes& operator=(MappedBytes&& other) noexcept;
    MappedBytes(const MappedBytes&) = delete;
    MappedBytes& operator=(const MappedBytes&) = delete;

    // False, with nothing appended, when the system refuses the address space to grow into.
    bool append(const void* bytes, std::size_t length);
    // The address space past the last page written goes back (the bytes are complete).
    void trim();

    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    // The memory the bytes take: whole pages.
    std::size_t heldBytes() const { return roundedToPages(size_); }

    static std::size_t pageSize();
    static std::size_t roundedToPages(std::size_t bytes);

private:
    bool reserve(std::size_t capacity);
    void release() noexcept;

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace platform
