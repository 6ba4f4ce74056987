#pragma once
// A position in a list: a row (or a collection item) within a section. A value type, ordered
// by section then row, usable as a key in ordered and hashed containers. "No index path"
// is std::optional<NSIndexPath>.

#include <compare>
#include <cstddef>
#include <functional>
#include <string>

#include "platform/foundation/base/NSRange.h"

class NSIndexPath {
public:
    constexpr NSIndexPath() = default;

    static constexpr NSIndexPath indexPathForRowInSection(NSInteger row, NSInteger section) {
        return NSIndexPath(section, row);
    }
    static constexpr NSIndexPath indexPathForItemInSection(NSInteger item, NSInteger section) {
        return NSIndexPath(section, item);
    }

    constexpr NSInteger section() const { return section_; }
    constexpr NSInteger row() const { return row_; }
    constexpr NSInteger item() const { return row_; }

    // NSOrderedAscending (-1) when this path comes first, 0 when equal, 1 when it comes after.
    constexpr int compare(const NSIndexPath& other) const {
        auto order = *this <=> other;
        return order < 0 ? -1 : order > 0 ? 1 : 0;
    }
    std::size_t hash() const {
        return std::hash<NSInteger>()(section_) * 31u + std::hash<NSInteger>()(row_);
    }
    // "<NSIndexPath> {length = 2, path = 0 - 3}"
    std::string description() const;

    // Section first, so the declaration order of the members is the sort order.
    friend constexpr auto operator<=>(const NSIndexPath&, const NSIndexPath&) = default;

private:
    constexpr NSIndexPath(NSInteger section, NSInteger row) : section_(section), row_(row) {}
    NSInteger section_ = 0;
    NSInteger row_ = 0;
};

template <>
struct std::hash<NSIndexPath> {
    std::size_t operator()(const NSIndexPath& p) const { return p.hash(); }
};
