#pragma once
// A universally unique identifier: 16 bytes, written as 36 upper-case characters
// ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"). New ones are version 4 (random) from the process's
// random engine, so a seeded test run makes the same identifiers.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/base/NSObject.h"

class NSUUID : public NSObject {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    static std::shared_ptr<NSUUID> UUID();
    // nullptr when the text is not 8-4-4-4-12 hex digits (either case).
    static std::shared_ptr<NSUUID> initWithUUIDString(std::string_view text);
    explicit NSUUID(const Bytes& bytes) : bytes_(bytes) {}

    std::string UUIDString() const;
    const Bytes& bytes() const { return bytes_; }

    std::string description() const override { return UUIDString(); }
    bool isEqual(const NSObject* other) const override;
    std::size_t hash() const override;

private:
    Bytes bytes_{};
};
