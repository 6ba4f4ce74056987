#include "platform/host/NamedProviders.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

using Providers = platform::NamedProviders<std::optional<std::string>, int>;

TEST(NamedProvidersTest, TheFirstAnswerInOrderCountsAndANameAddedAgainKeepsItsPlace) {
    Providers list;
    list.add("odd", [](int n) -> std::optional<std::string> {
        if (n % 2) return "odd";
        return std::nullopt;
    });
    list.add("any", [](int) -> std::optional<std::string> { return "any"; });
    EXPECT_EQ(list.first(3), "odd");
    EXPECT_EQ(list.first(2), "any");
    list.add("odd", [](int) -> std::optional<std::string> { return "first"; });
    EXPECT_EQ(list.first(2), "first");
    list.remove("odd");
    list.remove("any");
    EXPECT_EQ(list.first(2), std::nullopt);
}

// A provider may register or remove providers while it is asked (a service that goes away, one
// that registers its kin on first use): the providers after it are still asked, and the one
// asked runs to its end.
TEST(NamedProvidersTest, ProvidersThatChangeTheListWhileAsked) {
    Providers list;
    auto state = std::make_shared<std::string>("gone");
    list.add("leaving", [&list, state](int) -> std::optional<std::string> {
        list.remove("leaving");
        if (state->empty()) return "never";  // reads its own capture after leaving
        return std::nullopt;
    });
    list.add("after", [](int) -> std::optional<std::string> { return "after"; });
    state.reset();
    EXPECT_EQ(list.first(1), "after");
    EXPECT_EQ(list.first(1), "after");

    Providers growing;
    growing.add("adding", [&growing](int) -> std::optional<std::string> {
        for (int i = 0; i < 64; ++i) {
            growing.add("more" + std::to_string(i), [](int) { return std::optional<std::string>(); });
        }
        return std::nullopt;
    });
    growing.add("last", [](int) -> std::optional<std::string> { return "last"; });
    EXPECT_EQ(growing.first(1), "last");
}

}  // namespace
