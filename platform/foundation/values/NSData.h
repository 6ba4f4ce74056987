#pragma once
// Bytes as a value type. Copies are cheap to reason about; share with shared_ptr if needed.

#include <cstddef>
#include <cstdint>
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
    // The file's bytes; nullopt when it cannot be read (missing, a folder, no permission).
    static std::optional<NSData> dataWithContentsOfFile(const std::string& path);

    const std::uint8_t* bytes() const { return bytes_.data(); }
    std::uint8_t* mutableBytes() { return bytes_.data(); }
    std::size_t length() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    const std::vector<std::uint8_t>& vector() const { return bytes_; }
    std::vector<std::uint8_t>& vector() { return bytes_; }
    // The bytes as a std::string (no encoding implied).
    std::string string() const { return std::string(bytes_.begin(), bytes_.end()); }

    NSData subdataWithRange(NSRange range) const;
    void appendData(const NSData& other) { bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end()); }
    void appendBytes(const void* bytes, std::size_t length);

    // Writes the bytes to the file. Atomically: into a temporary file beside it, then renamed
    // over it, so readers see the old file or the new one, and a failed write leaves the old
    // file as it was. False (and a log line) on failure.
    bool writeToFile(const std::string& path, bool atomically) const;

    // "<0a1b2c3d 4e5f>": lower-case hex digit pairs, a space after every four bytes.
    std::string description() const;

    friend bool operator==(const NSData&, const NSData&) = default;

private:
    std::vector<std::uint8_t> bytes_;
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
