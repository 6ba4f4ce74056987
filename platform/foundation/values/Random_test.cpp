/*
 * Checks that seeds reproduce sequences, that bounded draws stay in range, and that identifiers
 * follow the seed and survive a round trip through text. The tests share the process's engine and
 * settings, so the fixture puts both back after each test.
 */
#include "platform/foundation/values/Random.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/values/NSUUID.h"

namespace {

class SeededRandom : public ::testing::Test {
protected:
    void TearDown() override {
        // Settings are reset before reseeding, because seedRandom(0) reads its seed from them.
        platform::resetSettings();
        platform::seedRandom(0);
    }

    static std::vector<std::uint32_t> draw(int n) {
        std::vector<std::uint32_t> out;
        for (int i = 0; i < n; ++i) out.push_back(platform::arc4random());
        return out;
    }
};

TEST_F(SeededRandom, SeedFromSettingsRepeatsTheSequence) {
    platform::settings().randomSeed = 42;
    auto first = draw(5);
    // The five draws above moved the engine on, so it must restart for the same values to come
    // again.
    platform::seedRandom(0);  // 0: back to the setting's seed
    EXPECT_EQ(draw(5), first);
    platform::seedRandom(7);
    auto other = draw(5);
    EXPECT_NE(other, first);
    platform::seedRandom(7);
    EXPECT_EQ(draw(5), other);
    // A new seed in the settings is picked up by the next draw.
    platform::settings().randomSeed = 43;
    // This draw is needed for more than its values: it makes the engine notice 43, so that the
    // return to 42 counts as a change and restarts the first sequence.
    auto third = draw(5);
    platform::settings().randomSeed = 42;
    EXPECT_EQ(draw(5), first);
    EXPECT_NE(third, first);
}

TEST_F(SeededRandom, UniformStaysInItsBound) {
    platform::seedRandom(1);
    std::set<std::uint32_t> seen;
    for (int i = 0; i < 2000; ++i) {
        std::uint32_t r = platform::arc4random_uniform(10);
        ASSERT_LT(r, 10u);
        seen.insert(r);
    }
    // With 2000 draws over ten results, a missing one would point to a faulty range.
    EXPECT_EQ(seen.size(), 10u);
    EXPECT_EQ(platform::arc4random_uniform(0), 0u);
    EXPECT_EQ(platform::arc4random_uniform(1), 0u);
    // For this bound the rejection limit is 2147483647, so nearly half the raw draws are thrown
    // away and the retry loop gets real use.
    for (int i = 0; i < 100; ++i) EXPECT_LT(platform::arc4random_uniform(0x80000001u), 0x80000001u);
}

TEST_F(SeededRandom, UUIDsAreVersion4AndFollowTheSeed) {
    platform::settings().randomSeed = 99;
    auto a = NSUUID::UUID();
    const std::string text = a->UUIDString();
    ASSERT_EQ(text.size(), 36u);
    for (std::size_t i = 0; i < text.size(); ++i) {
        SCOPED_TRACE(i);
        if (i == 8 || i == 13 || i == 18 || i == 23)
            EXPECT_EQ(text[i], '-');
        else
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(text[i])) || (text[i] >= 'A' && text[i] <= 'F'));
    }
    // Position 14 is the first digit of byte 6, which holds the version, and position 19 the first
    // digit of byte 8, which holds the variant.
    EXPECT_EQ(text[14], '4');
    EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos);
    EXPECT_NE(NSUUID::UUID()->UUIDString(), text);
    // Returns to the setting's seed, 99, so the next identifier repeats the first.
    platform::seedRandom(0);
    EXPECT_EQ(NSUUID::UUID()->UUIDString(), text);

    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto parsed = NSUUID::initWithUUIDString(lower);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->UUIDString(), text);
    EXPECT_TRUE(parsed->isEqual(a.get()));
    EXPECT_EQ(parsed->hash(), a->hash());
    // The rejected texts are, in turn, one character short, without a dash at position 8, and led
    // by a character that is not a hex digit.
    EXPECT_FALSE(NSUUID::initWithUUIDString("E621E1F8-C36C-495A-93FC-0C247A3E6E5"));
    EXPECT_FALSE(NSUUID::initWithUUIDString("E621E1F8XC36C-495A-93FC-0C247A3E6E5F"));
    EXPECT_FALSE(NSUUID::initWithUUIDString("G621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
}

}  // namespace
