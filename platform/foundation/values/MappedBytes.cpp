/*
 * Keeps one private anonymous mapping, which append fills and reserve grows. size_ counts the
 * bytes written and capacity_ the bytes mapped, in whole pages, because release and trim pass it
 * to munmap. Growth may move the mapping, so a pointer taken from data() must be fetched again
 * after an append.
 */
#include "platform/foundation/values/MappedBytes.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace platform {

std::size_t MappedBytes::pageSize() {
    static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

std::size_t MappedBytes::roundedToPages(std::size_t bytes) {
    const std::size_t page = pageSize();
    // Division drops the remainder: with 4096-byte pages, 1 and 4096 both give 4096, 4097 gives
    // 8192, and 0 stays 0.
    return (bytes + page - 1) / page * page;
}

MappedBytes::MappedBytes(std::size_t capacity) { reserve(capacity); }

MappedBytes::~MappedBytes() { release(); }

MappedBytes::MappedBytes(MappedBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

MappedBytes& MappedBytes::operator=(MappedBytes&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

void MappedBytes::release() noexcept {
    if (data_) ::munmap(data_, capacity_);
    data_ = nullptr;
    size_ = capacity_ = 0;
}

bool MappedBytes::reserve(std::size_t capacity) {
    // At least one page is requested, because mmap refuses a zero length.
    capacity = roundedToPages(std::max<std::size_t>(capacity, 1));
    if (capacity <= capacity_) return true;
    void* moved = data_ ? ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE)
                        : ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (moved == MAP_FAILED) return false;
    data_ = static_cast<std::uint8_t*>(moved);
    capacity_ = capacity;
    return true;
}

bool MappedBytes::append(const void* bytes, std::size_t length) {
    if (length == 0) return true;
    if (length > capacity_ - size_) {
        // Doubling costs address space only: the pages move with their bytes.
        const std::size_t wanted = size_ + length;
        // A sum that wrapped round is smaller than size_ and is refused. Otherwise, with 4096-byte
        // pages, adding 5000 bytes to 100 needs 5100, and doubling maps 8192.
        if (wanted < size_ || !reserve(std::max(wanted, capacity_ * 2))) return false;
    }
    std::memcpy(data_ + size_, bytes, length);
    size_ += length;
    return true;
}

void MappedBytes::trim() {
    if (!data_) return;
    // An empty buffer keeps one page, so data_ still points at mapped memory.
    const std::size_t used = roundedToPages(std::max<std::size_t>(size_, 1));
    if (used >= capacity_) return;
    ::munmap(data_ + used, capacity_ - used);
    capacity_ = used;
}

}  // namespace platform
