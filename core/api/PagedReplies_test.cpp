// A paged list applies each page once and in order; HttpManager's replies of a page are read by
// one rule (its status, or the model it mapped) and a failed request's error is shown only for
// a page still accepted.

#include "core/api/PagedReplies.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/api/ErrorEntity.h"
#include "platform/foundation/base/NSError.h"

namespace {

TEST(PagedRepliesTest, APagedListAppliesEachPageOnceAfterTheOneBefore) {
    PagedReplies pages;
    std::vector<PagedReplies::Ticket> asked;
    auto ask = [&](long page) { asked.push_back(pages.next(page)); };
    auto land = [&](std::size_t index) {
        const bool ok = pages.accepts(asked[index]);
        if (ok) pages.applied(asked[index]);
        return ok;
    };
    ask(1);  // 0
    ask(1);  // 1: a reload while the first is on its way
    EXPECT_TRUE(land(1));
    EXPECT_FALSE(land(0)) << "the older reload lands last";
    ask(2);  // 2
    ask(2);  // 3: the same page asked twice
    EXPECT_TRUE(land(3));
    EXPECT_FALSE(land(2)) << "a page lands once";
    EXPECT_EQ(pages.appliedPage(), 2);
    ask(4);  // 4: a page that skips one
    EXPECT_FALSE(land(4));
    ask(3);  // 5
    ask(1);  // 6: a reload overtakes the next page
    EXPECT_FALSE(land(5));
    EXPECT_TRUE(land(6));
    EXPECT_EQ(pages.appliedPage(), 1);
    ask(2);  // 7
    EXPECT_TRUE(pages.isNewestGeneration(asked[7]));
    EXPECT_FALSE(pages.isNewestGeneration(asked[5]));
    pages.forget();
    EXPECT_FALSE(land(7));
    EXPECT_FALSE(pages.isNewestGeneration(asked[7]));
}

// A paged list's reply: dropped when overtaken, refused as the server said, or landed and shown.
TEST(PagedRepliesTest, APageLandsBeforeItIsShownAndARefusalOrAnOvertakenPageShowsNothing) {
    PagedReplies pages;
    std::vector<std::string> seen;
    auto take = [&](const PagedReplies::Ticket& ticket, std::optional<std::string> refusal) {
        return pages.land(ticket, refusal, [&](const std::string& message) { seen.push_back("refused " + message); },
                          [&] { seen.push_back("shown " + std::to_string(pages.appliedPage())); });
    };
    const auto first = pages.next(1);
    EXPECT_TRUE(take(first, "稍后再试"));
    EXPECT_EQ(pages.appliedPage(), 0) << "a refused page does not land";
    EXPECT_TRUE(take(first, std::nullopt));
    const auto skipping = pages.next(3);
    EXPECT_FALSE(take(skipping, std::nullopt));
    const auto second = pages.next(2);
    pages.next(1);  // a reload overtakes it
    EXPECT_FALSE(take(second, "稍后再试"));
    EXPECT_EQ(seen, (std::vector<std::string>{"refused 稍后再试", "shown 1"}));
    EXPECT_EQ(pages.appliedPage(), 1);
}

struct ListPage : NSObject {};

// A screen with one paged list; what happened to it, in order.
struct ListScreen {
    PagedReplies pages;
    std::vector<std::string> seen;

    PageHandling<ListScreen, ListPage> handling(bool failuresApart = false) {
        PageHandling<ListScreen, ListPage> how{
            .show = [](ListScreen& me, const std::shared_ptr<ListPage>& page,
                       long asked) { me.seen.push_back("shown " + std::to_string(asked) + (page ? " with rows" : " empty")); },
            .refused = [](ListScreen& me, const std::string& message) { me.seen.push_back("refused '" + message + "'"); },
            .dropped = [](ListScreen& me) { me.seen.push_back("dropped"); },
            .settle = [](ListScreen& me) { me.seen.push_back("settled"); },
        };
        if (failuresApart) how.failed = [](ListScreen& me, const std::string& message) { me.seen.push_back("failed '" + message + "'"); };
        return how;
    }
};

// Every reply HttpManager may hand for a page, and what the list makes of it.
TEST(PagedRepliesTest, AReplysRefusalIsReadFromItsStatusOrElseFromTheModelItMapped) {
    struct Case {
        const char* what;
        ErrorEntityPtr status;
        bool mapped;
        std::vector<std::string> seen;
    };
    const std::vector<Case> cases = {
        {"no status, nothing mapped", nullptr, false, {"refused ''", "settled"}},
        {"no status, the reply mapped", nullptr, true, {"shown 1 with rows", "settled"}},
        {"code 0", ErrorEntity::errorInfoWithCode(0, std::nullopt), true, {"shown 1 with rows", "settled"}},
        {"code 0 with a message", ErrorEntity::errorInfoWithCode(0, "好的"), true, {"shown 1 with rows", "settled"}},
        {"code 0 for a request without a class", ErrorEntity::errorInfoWithCode(0, std::nullopt), false,
         {"shown 1 empty", "settled"}},
        {"code 3 with a message", ErrorEntity::errorInfoWithCode(3, "订单不存在"), false, {"refused '订单不存在'", "settled"}},
        {"code 3 without a message", ErrorEntity::errorInfoWithCode(3, std::nullopt), false, {"refused ''", "settled"}},
        {"unreadable (102)", ErrorEntity::errorInfoWithCode(102, "服务器繁忙"), false, {"refused '服务器繁忙'", "settled"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto screen = std::make_shared<ListScreen>();
        auto [landed, failed] =
            PagedReplies::handle<ListPage>(std::weak_ptr<ListScreen>(screen), &ListScreen::pages, screen->pages.next(1), screen->handling());
        landed(nullptr, c.mapped ? std::make_shared<ListPage>() : nullptr, c.status);
        EXPECT_EQ(screen->seen, c.seen);
        EXPECT_EQ(screen->pages.appliedPage(), c.seen.front().starts_with("shown") ? 1 : 0) << "only a shown page lands";
        EXPECT_EQ(PagedReplies::refusal(c.status, c.mapped).has_value(), c.seen.front().starts_with("refused"));
    }
}

// A failed request: its error is shown while its page is accepted; an overtaken page's failure,
// like its reply, shows nothing and is dropped. The loading view ends either way.
TEST(PagedRepliesTest, OnlyAnAcceptedPagesFailureIsShown) {
    const auto timedOut = NSError::errorWithDomain("test", -1001, std::string("网络不给力"));
    auto screen = std::make_shared<ListScreen>();
    const std::weak_ptr<ListScreen> weak = screen;
    auto [firstLanded, firstFailed] = PagedReplies::handle<ListPage>(weak, &ListScreen::pages, screen->pages.next(1), screen->handling());
    auto [reloadLanded, reloadFailed] = PagedReplies::handle<ListPage>(weak, &ListScreen::pages, screen->pages.next(1), screen->handling());
    firstFailed(nullptr, timedOut);
    firstLanded(nullptr, nullptr, ErrorEntity::errorInfoWithCode(3, "旧的"));
    reloadFailed(nullptr, timedOut);
    reloadFailed(nullptr, nullptr);
    EXPECT_EQ(screen->seen, (std::vector<std::string>{"dropped", "settled", "dropped", "settled", "refused '网络不给力'", "settled",
                                                      "refused ''", "settled"}));

    // A list that tells failures apart from refusals; a later page is accepted only after the one before.
    screen->seen.clear();
    auto [pageOneLanded, pageOneFailed] =
        PagedReplies::handle<ListPage>(weak, &ListScreen::pages, screen->pages.next(1), screen->handling(true));
    auto [pageTwoLanded, pageTwoFailed] =
        PagedReplies::handle<ListPage>(weak, &ListScreen::pages, screen->pages.next(2), screen->handling(true));
    pageTwoFailed(nullptr, timedOut);
    pageOneLanded(nullptr, std::make_shared<ListPage>(), ErrorEntity::errorInfoWithCode(0, std::nullopt));
    pageTwoFailed(nullptr, timedOut);
    EXPECT_EQ(screen->seen, (std::vector<std::string>{"dropped", "settled", "shown 1 with rows", "settled", "failed '网络不给力'", "settled"}));

    // The screen gone: its blocks do nothing.
    auto [goneLanded, goneFailed] = PagedReplies::handle<ListPage>(weak, &ListScreen::pages, screen->pages.next(1), screen->handling());
    screen.reset();
    goneLanded(nullptr, std::make_shared<ListPage>(), nullptr);
    goneFailed(nullptr, timedOut);
}

}  // namespace
