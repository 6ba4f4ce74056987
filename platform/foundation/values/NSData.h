#pragma once
// Bytes as a value type. Copies are cheap to reason about; share with shared_ptr if needed.
// A large body that arrived in pieces may be held where it was collected (in pages of its own,
// values/MappedBytes.h) rather than in the value's vector: copies then share those bytes, and
// the first change copies them into the value's own vector.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/base/NSRange.h"

class NSData {
public:
    NSData() = default;
    explicit NSData(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    NSData(const void* bytes, std::size_t length)
        : bytes_(static_cast<const std::uint8_t*>(bytes), static_cast<const std::uint8_t*>(bytes) + length) {}
    static NSData fromString(std::string_view text) { return NSData(text.data(), text.size()); }
    // Bytes that `owner` keeps alive and never changes, shared rather than copied.
    static NSData withSharedBytes(std::shared_ptr<const void> owner, const void* bytes, std::size_t length);

    NSData(const NSData& other)
        : bytes_(other.bytes_), shared_(other.shared_ ? std::make_unique<SharedView>(*other.shared_) : nullptr) {}
    NSData& operator=(const NSData& other) {
        if (this != &other) *this = NSData(other);
        return *this;
    }
    NSData& operator=(NSData&&) noexcept = default;
    ~NSData() = default;
// GCC 12 takes the view of an NSData that a std::variant holds inactive for one it may read
// uninitialized when the variant moves another alternative.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
    NSData(NSData&& other) noexcept : bytes_(std::move(other.bytes_)), shared_(std::move(other.shared_)) {}
#pragma GCC diagnostic pop
    // The file's bytes; nullopt when it cannot be read (missing, a folder, no permission).
    static std::optional<NSData> dataWithContentsOfFile(const std::string& path);

    const std::uint8_t* bytes() const { return shared_ ? shared_->bytes : bytes_.data(); }
    std::uint8_t* mutableBytes() {
        own();
        return bytes_.data();
    }
    std::size_t length() const { return shared_ ? shared_->length : bytes_.size(); }
    bool empty() const { return length() == 0; }
    // The value's own vector, to change in place (shared bytes are copied into it first). To
    // read, bytes() and length().
    std::vector<std::uint8_t>& vector() {
        own();
        return bytes_;
    }
    // The bytes as a std::string (no encoding implied).
    std::string string() const { return std::string(reinterpret_cast<const char*>(bytes()), length()); }
    // Whether the bytes are shared with their owner rather than in the value's vector.
    bool sharesBytes() const { return shared_ != nullptr; }

    NSData subdataWithRange(NSRange range) const;
    void appendData(const NSData& other) { appendBytes(other.bytes(), other.length()); }
    void appendBytes(const void* bytes, std::size_t length);

    // Writes the bytes to the file. Atomically: into a temporary file beside it, then renamed
    // over it, so readers see the old file or the new one, and a failed write leaves the old
    // file as it was. False (and a log line) on failure.
    bool writeToFile(const std::string& path, bool atomically) const;

    // "<0a1b2c3d 4e5f>": lower-case hex digit pairs, a space after every four bytes.
    std::string description() const;

    friend bool operator==(const NSData& a, const NSData& b);

private:
    // Shared bytes into the vector.
    void own();

    struct SharedView {
        std::shared_ptr<const void> owner;
        const std::uint8_t* bytes = nullptr;
        std::size_t length = 0;
    };

    std::vector<std::uint8_t> bytes_;
    // When set, the bytes are these (and bytes_ is empty). Out of line: every Value holds an
    // NSData's room whatever it holds, and few data share their bytes.
    std::unique_ptr<SharedView> shared_;
};

namespace platform {

// 0-15 for a hex digit of either case, -1 for anything else.
int hexDigitValue(char c);
// The bytes as hex digit pairs without separators.
std::string hexString(const NSData& data, bool uppercase = false);
// The bytes of a text of hex digit pairs (either case); nullopt on an odd length or a non-hex
// character.
std::optional<NSData> dataWithHexString(std::string_view hex);

}  // namespace platform
