// Server links go only where their scheme suits: a table of links and both destinations.

#include <gtest/gtest.h>

#include "platform/uikit/app/UIApplication.h"
#include "shell/routing/KLServerLinks.h"
#include "shell/routing/KLWebViewController.h"
#include "tests/support/UIDriverTest.h"

namespace {

class KLServerLinksTest : public kelotest::UIDriverTest {};

// Runs each row through allows and then through both openers, so a rule that holds in allows but
// is bypassed by an opener still fails.
TEST_F(KLServerLinksTest, EachDestinationTakesItsOwnSchemesOnly) {
    struct Case {
        const char* link;
        bool application;  // followed through the application's URL opening
        bool webPage;      // given to the in-app web page
    };
    const Case cases[] = {
        {"http://127.0.0.1:9022/app/discovery/", true, true},
        {"HTTPS://m.kelorusomi.com/a?b=1", true, true},
        {"kelorusomi://booking?type=7", true, false},
        {"KeloRusomi://search?type=22&role=1", true, false},
        {"tel:13800138000", false, false},
        {"javascript:alert(1)", false, false},
        {"file:///etc/passwd", false, false},
        {"weixin://dl/moments", false, false},
        {"www.kelorusomi.com", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(KLServerLinks::allows(KLServerLinks::Destination::ApplicationURL, c.link), c.application);
        EXPECT_EQ(KLServerLinks::allows(KLServerLinks::Destination::WebPage, c.link), c.webPage);

        // Clears the record of the row before; otherwise its URL would be counted in this row's
        // size check.
        platform::resetSystemOpenedURLs();
        EXPECT_EQ(KLServerLinks::openThroughApplication(c.link), c.application);
        // Lets pending work finish before the record is read.
        ui.settle();
        const auto opened = platform::systemOpenedURLs();
        EXPECT_EQ(opened.size(), c.application ? 1u : 0u);
        if (c.application && !opened.empty()) {
            EXPECT_EQ(opened[0], c.link);
        }

        auto page = KLServerLinks::webPageFor(c.link);
        EXPECT_EQ(page != nullptr, c.webPage);
        if (page) {
            // A match at position 0 is a prefix test: the page's address must begin with the link
            // but may carry more after it.
            EXPECT_EQ(page->webUrl().rfind(c.link, 0), 0u) << page->webUrl();
        }
    }
}

}  // namespace
