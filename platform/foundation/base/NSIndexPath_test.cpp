/*
 * Checks that index paths sort by section before row and work as keys in both ordered and hashed
 * maps.
 */
#include "platform/foundation/base/NSIndexPath.h"

#include <gtest/gtest.h>

#include <map>
#include <unordered_map>

namespace {

TEST(NSIndexPath, OrdersBySectionThenRowAndServesAsKey) {
    auto p = NSIndexPath::indexPathForRowInSection;
    EXPECT_EQ(p(3, 1).row(), 3);
    EXPECT_EQ(p(3, 1).section(), 1);
    EXPECT_EQ(NSIndexPath::indexPathForItemInSection(4, 2), p(4, 2));
    EXPECT_EQ(NSIndexPath::indexPathForItemInSection(4, 2).item(), 4);

    EXPECT_EQ(p(9, 0).compare(p(0, 1)), -1);  // section first
    EXPECT_EQ(p(2, 1).compare(p(1, 1)), 1);
    EXPECT_EQ(p(2, 1).compare(p(2, 1)), 0);
    EXPECT_NE(p(1, 2), p(2, 1));
    // Multiplying the section by 31 keeps swapped pairs apart: with an identity integer hash,
    // these give 2 * 31 + 1 = 63 and 1 * 31 + 2 = 33.
    EXPECT_NE(p(1, 2).hash(), p(2, 1).hash());

    std::map<NSIndexPath, std::string> ordered{{p(0, 1), "b"}, {p(5, 0), "a"}, {p(1, 1), "c"}};
    std::string order;
    for (const auto& [path, text] : ordered) order += text;
    EXPECT_EQ(order, "abc");
    std::unordered_map<NSIndexPath, int> heights{{p(0, 0), 44}, {p(0, 1), 60}};
    EXPECT_EQ(heights.at(p(0, 1)), 60);
    EXPECT_EQ(heights.count(p(1, 0)), 0u);
    EXPECT_EQ(p(3, 1).description(), "<NSIndexPath> {length = 2, path = 1 - 3}");
}

}  // namespace
