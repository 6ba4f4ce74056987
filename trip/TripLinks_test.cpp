// The trip's side of the links: the order's entry screen, made for the ride and the role the
// opener names.

#include <gtest/gtest.h>

#include "shell/links/KLLinks.h"
#include "tests/support/PlatformTest.h"
#include "trip/KLOrderInfoGKController.h"

namespace {

using TripLinksTest = kelotest::PlatformTest;

TEST_F(TripLinksTest, TheOrderScreenIsTheEntryForTheRideAndRole) {
    // The cast succeeds only if the installed maker returned this very controller type, not just
    // some KLOrderEntry.
    auto entry = std::dynamic_pointer_cast<KLOrderInfoGKController>(
        KLLinks::orderScreen({.rideId = "8812", .role = 2, .fromType = 3, .insert = "8813"}));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->rid(), "8812");
    EXPECT_EQ(entry->role(), 2);
    EXPECT_EQ(entry->fromType(), 3);
    EXPECT_EQ(entry->insert(), "8813");

    // The fields left out of this request must arrive as 0 and an empty text, not as values from
    // the first call.
    auto plain = std::dynamic_pointer_cast<KLOrderInfoGKController>(KLLinks::orderScreen({.rideId = "8814", .role = 1}));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->rid(), "8814");
    EXPECT_EQ(plain->fromType(), 0);
    EXPECT_EQ(plain->insert(), "");

    auto another = KLLinks::orderEntry();
    EXPECT_TRUE(std::dynamic_pointer_cast<KLOrderInfoGKController>(another));
    // Both sides are compared as KLOrderEntry pointers. Since plain is still held, its address
    // cannot be reused, so unequal pointers prove two separate screens.
    EXPECT_NE(another, std::dynamic_pointer_cast<KLOrderEntry>(plain)) << "each call makes a new screen";
}

}  // namespace
