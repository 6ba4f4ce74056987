// The reply pager against a real peer: page numbers and size, paging 10, 3, 0, failures ending
// paging with the server's message, loadNext after the end, and a reload during a next page
// (that page abandoned) or during a reload (dropped).

#include <gtest/gtest.h>

#include <httplib.h>

#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/api/KLHttpClient.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Clock.h"
#include "social/detail/KLPostReplyListAdapter.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/VirtualClockTest.h"

namespace {

// Replies of post "600001": page P holds `sizes[P-1]` records "P-i"; a page past them fails
// with "留言加载失败". Pages named in `held` wait until released.
class ReplyPeer {
public:
    explicit ReplyPeer(std::vector<int> sizes) : sizes_(std::move(sizes)) {
        peer.route("POST", "/V3/Post/getPostRepliesList", [this](const httplib::Request& req, httplib::Response& res) {
            const int page = std::stoi(req.get_param_value("page"));
            std::shared_future<void> gate;
            {
                std::lock_guard lock(mutex_);
                if (auto it = held_.find(page); it != held_.end()) gate = it->second;
            }
            if (gate.valid()) gate.wait();
            nlohmann::json reply;
            if (page < 1 || page > static_cast<int>(sizes_.size())) {
                reply = {{"code", 215}, {"message", "留言加载失败"}};
            } else {
                reply = {{"code", 0}, {"message", ""}, {"list", nlohmann::json::array()}};
                for (int i = 0; i < sizes_[static_cast<std::size_t>(page - 1)]; ++i) {
                    reply["list"].push_back({{"reply_id", std::to_string(page) + "-" + std::to_string(i)}});
                }
            }
            res.set_content(reply.dump(), "text/html");
        });
        peer.start();
    }
    ~ReplyPeer() {
        for (auto& [page, promise] : promises_) promise.set_value();
    }
    void hold(int page) {
        std::lock_guard lock(mutex_);
        held_[page] = promises_[page].get_future().share();
    }
    void release(int page) {
        std::lock_guard lock(mutex_);
        promises_[page].set_value();
        promises_.erase(page);
        held_.erase(page);
    }
    std::vector<std::string> pagesAsked() const {
        std::vector<std::string> out;
        for (const auto& r : peer.requests()) {
            httplib::Params params;
            httplib::detail::parse_query_text(r.body, params);
            auto page = params.find("page");
            auto size = params.find("page_size");
            out.push_back((page != params.end() ? page->second : "?") + "/" + (size != params.end() ? size->second : "?"));
        }
        return out;
    }

    kelotest::HttpPeer peer;

private:
    std::vector<int> sizes_;
    std::mutex mutex_;
    std::map<int, std::shared_future<void>> held_;
    std::map<int, std::promise<void>> promises_;
};

class ReplyPagerTest : public kelotest::VirtualClockTest {
protected:
    void SetUp() override {
        VirtualClockTest::SetUp();
        platform::resetURLLoading();
        KLAuth::saveSession("1001", "tok-1001");
    }
    void TearDown() override {
        platform::resetURLLoading();
        VirtualClockTest::TearDown();
    }
    std::shared_ptr<KLPostReplyListAdapter> pager(ReplyPeer& replies) {
        KLHttpClient::setHostRecord("127.0.0.1:" + std::to_string(replies.peer.port()), platform::Clock::wallTime() + 1e8);
        auto adapter = alloc<KLPostReplyListAdapter>();
        adapter->init();
        adapter->setPost_id("600001");
        return adapter;
    }
    // A handler that records what it was told.
    KLPostReplyListAdapter::Handler record() {
        return [this](const std::optional<std::string>& message) { heard.push_back(message.value_or("<none>")); };
    }
    // Until the handler was told `calls` times (a held page may still be out).
    void land(std::size_t calls) { ASSERT_TRUE(runUntil([&] { return heard.size() >= calls; })) << calls << " replies heard"; }
    std::vector<std::string> heard;
};

TEST_F(ReplyPagerTest, PagesUntilOneComesBackEmpty) {
    ReplyPeer replies({10, 3, 0});
    auto adapter = pager(replies);
    EXPECT_EQ(adapter->currentPage(), 0);
    EXPECT_TRUE(adapter->hasNext());
    EXPECT_EQ(adapter->emptyListTip(), "已经到底了");
    adapter->reload(record());
    land(1);
    EXPECT_EQ(adapter->postCount(), 10);
    EXPECT_EQ(adapter->postAtIndex(0)->value("reply_id", ""), "1-0");
    EXPECT_FALSE(adapter->postAtIndex(10));
    // A short page still lets the next one be asked for.
    adapter->loadNext(record());
    land(2);
    EXPECT_EQ(adapter->postCount(), 3) << "only the page received last";
    EXPECT_TRUE(adapter->hasNext());
    adapter->loadNext(record());
    land(3);
    EXPECT_EQ(adapter->postCount(), 0);
    EXPECT_FALSE(adapter->hasNext());
    // After the end: answered at once, nothing sent, and the pager stays free.
    adapter->loadNext(record());
    EXPECT_EQ(heard.size(), 4u);
    EXPECT_FALSE(adapter->loading());
    EXPECT_EQ(replies.pagesAsked(), (std::vector<std::string>{"1/10", "2/10", "3/10"}));
    EXPECT_EQ(heard, (std::vector<std::string>{"<none>", "<none>", "<none>", "<none>"}));
    // A reload starts over.
    adapter->reload(record());
    land(5);
    EXPECT_EQ(adapter->postCount(), 10);
    EXPECT_TRUE(adapter->hasNext());
}

TEST_F(ReplyPagerTest, AFailedPageEndsPagingWithTheServersMessage) {
    ReplyPeer replies({10});
    auto adapter = pager(replies);
    adapter->reload(record());
    land(1);
    adapter->loadNext(record());
    land(2);
    EXPECT_EQ(heard.back(), "留言加载失败");
    EXPECT_FALSE(adapter->hasNext());
    EXPECT_EQ(adapter->postCount(), 0);
    EXPECT_FALSE(adapter->loading());
}

TEST_F(ReplyPagerTest, AReloadDuringANextPageAbandonsThatPage) {
    ReplyPeer replies({10, 10});
    auto adapter = pager(replies);
    adapter->reload(record());
    land(1);
    replies.hold(2);
    adapter->loadNext(record());
    ASSERT_TRUE(runUntil([&] { return replies.peer.requestCount() == 2; }));
    // A second next page while one is out is dropped.
    adapter->loadNext(record());
    adapter->reload(record());
    // A reload during that reload is dropped as well.
    adapter->reload(record());
    land(2);
    EXPECT_EQ(adapter->currentPage(), 1);
    EXPECT_EQ(adapter->postAtIndex(0)->value("reply_id", ""), "1-0");
    // The abandoned page arrives late: nobody is told and the reloaded page stays.
    replies.release(2);
    ASSERT_TRUE(kelotest::runUntilLoadsLanded());
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_EQ(adapter->postAtIndex(0)->value("reply_id", ""), "1-0");
    EXPECT_FALSE(adapter->loading());
    EXPECT_EQ(replies.pagesAsked(), (std::vector<std::string>{"1/10", "2/10", "1/10"}));
}

}  // namespace
