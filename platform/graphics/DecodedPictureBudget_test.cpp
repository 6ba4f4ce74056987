#include "platform/graphics/DecodedPictureBudget.h"

#include <gtest/gtest.h>

#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIImage.h"

namespace {

using platform::DecodedPictureBudget;
using Keys = std::vector<std::string>;

// A picture of `kib` KiB of pixels.
UIImageRef pictureOf(int kib) { return UIImage::imageWithCGImage(platform::makeSolidImage(256, kib, {1, 2, 3, 255})); }

TEST(DecodedPictureBudget, TheLeastRecentlyUsedGoFirstOncePastTheLimit) {
    DecodedPictureBudget budget(100 * 1024);
    budget.keep("a", pictureOf(40));
    budget.keep("b", pictureOf(40));
    EXPECT_EQ(budget.totalCost(), 80u * 1024);
    ASSERT_TRUE(budget.find("a"));  // a is now used more recently than b
    budget.keep("c", pictureOf(20));
    EXPECT_EQ(budget.keysByAge(), (Keys{"b", "a", "c"})) << "exactly at the limit, nothing goes";
    budget.keep("d", pictureOf(1));
    EXPECT_EQ(budget.keysByAge(), (Keys{"a", "c", "d"}));
    EXPECT_FALSE(budget.find("b"));
    EXPECT_EQ(budget.totalCost(), 61u * 1024);
    // Keeping under a kept key replaces it, at its new cost, as the newest.
    budget.keep("a", pictureOf(50));
    EXPECT_EQ(budget.keysByAge(), (Keys{"c", "d", "a"}));
    EXPECT_EQ(budget.totalCost(), 71u * 1024);
    // A picture larger than the whole limit is not kept, and takes nothing else with it.
    budget.keep("huge", pictureOf(101));
    EXPECT_FALSE(budget.find("huge"));
    EXPECT_EQ(budget.keysByAge(), (Keys{"c", "d", "a"}));
    // Lowering the limit lets the oldest go.
    budget.setLimit(50 * 1024);
    EXPECT_EQ(budget.keysByAge(), (Keys{"a"}));
}

TEST(DecodedPictureBudget, CachesRemoveTheirOwnKeysAndAPurgeEmptiesAll) {
    DecodedPictureBudget budget;
    EXPECT_EQ(budget.limit(), 96u * 1024 * 1024);
    for (const char* key : {"one\nx", "two\nx", "one\ny", "onex"}) budget.keep(key, pictureOf(1));
    budget.removeKeysWithPrefix("one\n");
    EXPECT_EQ(budget.keysByAge(), (Keys{"two\nx", "onex"}));
    budget.remove("onex");
    EXPECT_EQ(budget.keysByAge(), (Keys{"two\nx"}));
    budget.removeAll();
    EXPECT_TRUE(budget.keysByAge().empty());
    EXPECT_EQ(budget.totalCost(), 0u);
}

// What the budget lets go is freed once no view shows it; what a view shows lives on.
TEST(DecodedPictureBudget, APictureLeftOutLivesOnlyWhileSomeoneShowsIt) {
    DecodedPictureBudget budget(10 * 1024);
    auto shown = pictureOf(8);
    std::weak_ptr<UIImage> dropped;
    {
        auto unshown = pictureOf(8);
        dropped = unshown;
        budget.keep("unshown", std::move(unshown));
    }
    std::weak_ptr<UIImage> stillShown = shown;
    budget.keep("shown", shown);
    EXPECT_TRUE(dropped.expired());
    budget.removeAll();
    EXPECT_FALSE(stillShown.expired());
}

}  // namespace
