/*
 * Checks the three sources of an error's text in order of precedence, and the default text alone.
 * A scope object installs the provider for the first test and clears it afterwards, so the second
 * test starts with an empty slot.
 */
#include "platform/foundation/base/NSError.h"

#include <gtest/gtest.h>

namespace {

// Installs a description provider for one test.
class ProviderScope {
public:
    explicit ProviderScope(NSError::DescriptionProvider p) { NSError::setDescriptionProvider(std::move(p)); }
    // The slot outlives the test; left filled, it would answer "message of 401" where the last
    // test expects the default text.
    ~ProviderScope() { NSError::setDescriptionProvider(nullptr); }
};

TEST(NSError, DescriptionComesFromUserInfoThenProviderThenDefault) {
    // The provider answers for server errors only, as the API layer's does.
    ProviderScope scope([](const NSError& e) -> std::optional<std::string> {
        if (e.domain() == "Server") return "message of " + std::to_string(e.code());
        return std::nullopt;
    });
    struct Case {
        NSErrorPtr error;
        std::string expected;
    };
    // The third case carries a null description, which has no string value, so the provider
    // answers. In the fourth the provider returns nullopt, which leads to the default text.
    const Case cases[] = {
        {NSError::errorWithDomain("Server", 401, "登录已过期"), "登录已过期"},
        {NSError::errorWithDomain("Server", 401), "message of 401"},
        {NSError::errorWithDomain("Server", 5, ValueDictionary{{NSLocalizedDescriptionKey, Value::null()}}),
         "message of 5"},
        {NSError::errorWithDomain(NSURLErrorDomain, NSURLErrorCannotConnectToHost),
         "The operation couldn\u2019t be completed. (NSURLErrorDomain error -1004.)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error->domain() + " " + std::to_string(c.error->code()));
        EXPECT_EQ(c.error->localizedDescription(), c.expected);
    }
    EXPECT_EQ(cases[3].error->description(),
              "Error Domain=NSURLErrorDomain Code=-1004 \"The operation couldn\u2019t be completed. "
              "(NSURLErrorDomain error -1004.)\"");
}

TEST(NSError, WithoutProviderTheDefaultTextNamesDomainAndCode) {
    auto error = NSError::errorWithDomain("Server", 401);
    EXPECT_EQ(error->localizedDescription(), "The operation couldn\u2019t be completed. (Server error 401.)");
}

}  // namespace
