// Publishing with the offline cache against a real peer: the parameters (six decimals, places
// left out), the compression table, and attempt timelines: the network down three times, a
// photo failing twice then passing, a refused photo, ids kept after a failed send, 1752 three
// times, every cached post sent at launch, and the banner rule.

#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "core/api/KLHttpClient.h"
#include "core/location/KLLocation.h"
#include "core/session/KLAuth.h"
#include "core/store/KLRealmService.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/sqlite/SQLiteDatabase.h"
#include "platform/foundation/storage/NSKeyedArchiver.h"
#include "platform/services/objectdb/RLMArray.h"
#include "platform/services/objectdb/RLMRealm.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/extras/StatusBarBanner.h"
#include "social/publish/KLPostPublishModel.h"
#include "social/publish/KLPostUtil.h"
#include "tests/support/ExpectProblem.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/TestImages.h"
#include "tests/support/UIKitTest.h"
#include "ui/overlays/KLNotifyView.h"

namespace {

// The two paths, each answering from a queue of outcomes (the last one repeats): "ok", "drop"
// (no readable reply), or a code with its message.
class PublishPeer {
public:
    // A default outcome has code 0, so a queue that a test never fills answers every request with
    // success.
    struct Outcome {
        int code = 0;  // -1: drop
        std::string message;
    };
    PublishPeer() {
        peer.route("POST", "/V3/System/uploadPhoto", [this](const httplib::Request&, httplib::Response& res) {
            const Outcome o = next(uploads);
            // The reply arrives with a normal HTTP status but its body is not JSON, which is how
            // these tests stage a network failure.
            if (o.code < 0) return void(res.set_content("<html>busy</html>", "text/html"));
            nlohmann::json reply = {{"code", o.code}, {"message", o.message}};
            // Ids are handed out only to accepted uploads, as "1", "2" and so on, so a dropped or
            // refused photo leaves no gap in the numbering.
            if (o.code == 0) reply["info"] = {{"image_id", std::to_string(++imageIds)}, {"url", ""}, {"thumb_url", ""}};
            res.set_content(reply.dump(), "text/html");
        });
        peer.route("POST", "/V3/Post/addPost", [this](const httplib::Request& req, httplib::Response& res) {
            {
                // The lock has its own block because next() takes the same mutex, which is not
                // recursive; holding it across that call would deadlock. The body is recorded
                // before the outcome is chosen, so lost attempts can be inspected too.
                std::lock_guard lock(mutex);
                addPostBodies.push_back(req.params);
            }
            const Outcome o = next(posts);
            if (o.code < 0) return void(res.set_content("<html>busy</html>", "text/html"));
            nlohmann::json reply = {{"code", o.code}, {"message", o.message}};
            if (o.code == 0) reply["info"] = {{"post_cid", "600031"}};
            res.set_content(reply.dump(), "text/html");
        });
        peer.start();
    }
    // Takes the front outcome but leaves the last one in place. With {drop, ok} the first call
    // gives drop and every later one ok; with a single drop the peer fails for the whole test. The
    // mutex is needed because handlers can run at the same time.
    Outcome next(std::deque<Outcome>& queue) {
        std::lock_guard lock(mutex);
        if (queue.empty()) return {};
        Outcome o = queue.front();
        if (queue.size() > 1) queue.pop_front();
        return o;
    }
    std::size_t count(const std::string& path) const {
        std::size_t n = 0;
        for (const auto& r : peer.requests()) n += r.path == path;
        return n;
    }
    std::string postParam(std::size_t i, const std::string& key) {
        std::lock_guard lock(mutex);
        if (i >= addPostBodies.size()) return "<none>";
        auto found = addPostBodies[i].find(key);
        return found == addPostBodies[i].end() ? "<none>" : found->second;
    }

    kelotest::HttpPeer peer;
    std::mutex mutex;
    std::deque<Outcome> uploads;
    std::deque<Outcome> posts;
    std::vector<httplib::Params> addPostBodies;
    // Atomic because photos are uploaded side by side and the increment happens outside the mutex.
    std::atomic<int> imageIds{0};
};

class PostPublishingTest : public kelotest::UIKitTest {
protected:
    void SetUp() override {
        UIKitTest::SetUp();
        platform::resetURLLoading();
        KLAuth::saveSession("C21", "tk-21");
        // The fixture's server member has already started the peer, so its port is known here and
        // the client's requests can be pointed at it.
        KLHttpClient::setHostRecord("127.0.0.1:" + std::to_string(server.peer.port()), platform::Clock::wallTime() + 1e8);
    }
    void TearDown() override {
        platform::resetURLLoading();
        UIKitTest::TearDown();
    }
    static std::shared_ptr<KLLocation> place(double lat, double lon, const std::string& name) {
        auto location = KLLocation::initWithCoordinate(CLLocationCoordinate2DMake(lat, lon));
        location->setShort_address(name);
        return location;
    }
    // A post that passes the model's own check, with a destination but no current location; tests
    // add or remove what they are about. The photos are small filled images, so encoding them
    // costs little.
    std::shared_ptr<KLPostPublishModel> model(int photos) {
        auto m = alloc<KLPostPublishModel>();
        m->content = "周六去北京西站，有人一起吗";
        m->selectedID = 1;
        m->destinationDescribe = "北京 • 北京西站";
        m->destinationLocation = place(39.9, 116.322, "北京西站");
        for (int i = 0; i < photos; ++i) m->selectedImages.push_back(kelotest::filledImage(CGSizeMake(40, 30), UIColor::redColor()));
        return m;
    }
    // Publishes and runs until the post is done with; the alert texts delivered, in order.
    std::vector<std::string> publish(const std::shared_ptr<KLPostPublishModel>& m) {
        // The outcome is awaited first, then the loads still under way, then the remaining queued
        // work, so that the alerts are read only after the last notification is in. The counters
        // are not reset here: a second call in the same test would find the wait already
        // satisfied.
        KLPostUtil::addPostSuccessFailure(m, [this] { ++successes; }, [this] { ++failures; });
        EXPECT_TRUE(runUntil([&] { return successes + failures > 0; })) << "the publication's outcome";
        EXPECT_TRUE(kelotest::runUntilLoadsLanded());
        runUntilIdle();
        return alerts();
    }
    // Covers local notifications only; a toast does not appear in this list.
    static std::vector<std::string> alerts() {
        std::vector<std::string> out;
        for (const auto& note : UIApplication::sharedApplication()->deliveredLocalNotifications()) out.push_back(note->alertBody());
        return out;
    }

    PublishPeer server;
    int successes = 0;
    int failures = 0;
};

TEST_F(PostPublishingTest, ParametersAndCompression) {
    auto m = model(0);
    m->currentLocation = place(39.908, 116.46, "国贸大厦");
    ValueDictionary params = KLPostUtil::paramsWithModel(*m);
    EXPECT_EQ(params["user_cid"].stringValue(), "C21");
    EXPECT_EQ(params["category_id"].integerValue(), 1);
    // Coordinates travel as text with six decimals, so 39.9 has to become "39.900000".
    EXPECT_EQ(params["dest_lat"].stringValue(), "39.900000");
    EXPECT_EQ(params["dest_lon"].stringValue(), "116.322000");
    EXPECT_EQ(params["cur_lat"].stringValue(), "39.908000");
    EXPECT_EQ(params["cur_short_address"].stringValue(), "国贸大厦");
    // The photo ids exist only after the uploads, so the parameters that get cached must not
    // contain the key.
    EXPECT_FALSE(params.contains("images_ids"));
    // "还没想好" and "不显示位置": no place, no keys.
    m->destinationLocation = nullptr;
    m->currentLocation = nullptr;
    params = KLPostUtil::paramsWithModel(*m);
    for (const char* key : {"dest_short_address", "dest_lat", "dest_lon", "cur_short_address", "cur_lat", "cur_lon"}) {
        EXPECT_FALSE(params.contains(key)) << key;
    }
    struct Row {
        double mib;
        double quality;
    };
    // Covers both sides of the 4 MiB bound. Up to it the quality stays 0.5; above it falls with
    // size: 8 MiB gives 0.5 * 4 / 8 = 0.25 and 16 MiB gives 0.125. 4.5 MiB is a whole number of
    // bytes, so the cast loses nothing.
    for (const Row& r : {Row{2, 0.5}, Row{4, 0.5}, Row{4.5, 0.5 * 4 / 4.5}, Row{8, 0.25}, Row{16, 0.125}}) {
        EXPECT_DOUBLE_EQ(KLPostUtil::compressionQualityForBytes(static_cast<std::size_t>(r.mib * 1048576)), r.quality) << r.mib;
    }
    // The model's check.
    auto ok = model(1);
    EXPECT_TRUE(ok->check());
    // The model still has its photo, so this shows that a picture does not make up for a text of
    // nothing but white space.
    ok->content = " \n\t ";
    EXPECT_FALSE(ok->check());
}

TEST_F(PostPublishingTest, APostThatCannotBeCachedFailsAndSaysSoInsteadOfVanishing) {
    ASSERT_TRUE(KLPostUtil::cachedPosts().empty());
    auto realm = KLRealmService::userService()->realm();
    ASSERT_TRUE(realm);
    // Another connection's trigger makes the store refuse every cached post.
    auto db = platform::SQLiteDatabase::open(realm->path());
    ASSERT_TRUE(db);
    // A trigger belongs to the database file's schema, so one created on this connection also acts
    // on the inserts of the realm's connection. ABORT undoes the insert and returns the message
    // "refused" as the error.
    ASSERT_TRUE(db->exec("CREATE TRIGGER refuse BEFORE INSERT ON \"" + std::string(KLRealmPostCache::storedClassName()) +
                         "\" BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    std::vector<std::string> texts;
    {
        // The block limits the expected problem to the publication itself.
        kelotest::ExpectProblem refused("refused");
        texts = publish(model(1));
    }
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(successes, 0);
    // The posting text is missing because no attempt starts for a post that was not stored; the
    // two zero request counts below confirm it.
    EXPECT_EQ(texts, (std::vector<std::string>{KLPostUtil::kFailedText}));
    EXPECT_EQ(UIApplication::sharedApplication()->deliveredLocalNotifications().back()->userInfo()[kPostStatusKey].integerValue(),
              KLPostStatusFailed);
    EXPECT_EQ(server.count("/V3/System/uploadPhoto"), 0u);
    EXPECT_EQ(server.count("/V3/Post/addPost"), 0u);
    ASSERT_TRUE(db->exec("DROP TRIGGER refuse"));
    EXPECT_TRUE(KLPostUtil::cachedPosts().empty());
}

TEST_F(PostPublishingTest, NetworkDownThreeAttemptsThenTheFailure) {
    // The single outcome repeats, so each upload is dropped: 3 attempts of 3 tries make the 9
    // requests expected below. The photo never gets an id, so addPost is never reached.
    server.uploads = {{-1, ""}};
    auto texts = publish(model(1));
    EXPECT_EQ(texts, (std::vector<std::string>{KLPostUtil::kPostingText, KLPostUtil::kPostingText, KLPostUtil::kPostingText,
                                               KLPostUtil::kFailedText}));
    EXPECT_EQ(server.count("/V3/System/uploadPhoto"), 9u) << "three tries of the photo in each attempt";
    EXPECT_EQ(server.count("/V3/Post/addPost"), 0u);
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(KLPostUtil::cachedPosts().empty());
    const auto& last = UIApplication::sharedApplication()->deliveredLocalNotifications().back();
    EXPECT_EQ(last->userInfo()[kPostStatusKey].integerValue(), KLPostStatusFailed);
}

TEST_F(PostPublishingTest, APhotoFailingTwiceThenPassing) {
    // Both drops are used up by the retries of one photo inside the first attempt, which is why
    // the posting text appears only once. The third try is the first accepted upload and gets id
    // "1".
    server.uploads = {{-1, ""}, {-1, ""}, {0, ""}};
    auto texts = publish(model(1));
    EXPECT_EQ(texts, (std::vector<std::string>{KLPostUtil::kPostingText, KLPostUtil::kPublishedText}));
    EXPECT_EQ(server.count("/V3/System/uploadPhoto"), 3u);
    EXPECT_EQ(server.postParam(0, "images_ids"), "1");
    EXPECT_EQ(server.postParam(0, "dest_lat"), "39.900000");
    EXPECT_EQ(successes, 1);
    EXPECT_TRUE(KLPostUtil::cachedPosts().empty());
    const auto& last = UIApplication::sharedApplication()->deliveredLocalNotifications().back();
    // The peer's post_cid comes back under "post_id" in the user info of the published
    // notification.
    EXPECT_EQ(last->userInfo()["post_id"].stringValue(), "600031");
}

TEST_F(PostPublishingTest, ARefusedPhotoCostsAnAttemptAndKeptIdsAreNotUploadedAgain) {
    // Photo 1 refused once; the post itself lost once on the way.
    server.uploads = {{0, ""}, {215, "图片需为JPEG格式"}, {0, ""}};
    server.posts = {{-1, ""}, {0, ""}};
    auto texts = publish(model(2));
    EXPECT_EQ(texts, (std::vector<std::string>{KLPostUtil::kPostingText, KLPostUtil::kPostingText, KLPostUtil::kPostingText,
                                               KLPostUtil::kPublishedText}));
    EXPECT_EQ(server.count("/V3/System/uploadPhoto"), 3u) << "the refused photo once more, the kept one never";
    EXPECT_EQ(server.count("/V3/Post/addPost"), 2u);
    EXPECT_EQ(server.postParam(0, "images_ids"), server.postParam(1, "images_ids"));
    // Only the separator is checked: the uploads run side by side, so which photo gets "1" and
    // which "2" is not fixed.
    EXPECT_EQ(server.postParam(0, "images_ids").find('^') != std::string::npos, true);
    EXPECT_EQ(successes, 1);
}

TEST_F(PostPublishingTest, TooManyPostsIsAToastNotANotification) {
    // The refusal repeats, so all three attempts are spent before the toast takes the place of the
    // failed notification. The toast shows the server's own message.
    server.posts = {{1752, "今天发的动态太多了，明天再来吧"}};
    auto texts = publish(model(0));
    EXPECT_EQ(texts, (std::vector<std::string>{KLPostUtil::kPostingText, KLPostUtil::kPostingText, KLPostUtil::kPostingText}));
    EXPECT_EQ(KLNotifyViewManager::defaultManager()->shownMessages().back(), "今天发的动态太多了，明天再来吧");
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(KLPostUtil::cachedPosts().empty());
}

TEST_F(PostPublishingTest, EveryCachedPostIsSentAtLaunchNewestFirst) {
    for (int i = 0; i < 3; ++i) {
        auto m = model(0);
        m->content = "第" + std::to_string(i + 1) + "条";
        // Caching directly, without addPostSuccessFailure, leaves the posts unsent, as a launch
        // would find them.
        ASSERT_TRUE(KLPostUtil::cachePostWithModelParams(*m, KLPostUtil::paramsWithModel(*m)));
    }
    auto cached = KLPostUtil::cachedPosts();
    ASSERT_EQ(cached.size(), 3u);
    // A larger ID means a later post, so falling IDs are the newest-first order; the third text
    // must therefore be in cached[0].
    EXPECT_GT(cached[0]->ID(), cached[1]->ID());
    EXPECT_GT(cached[1]->ID(), cached[2]->ID());
    const Value params = NSKeyedUnarchiver::unarchiveObjectWithData(cached[0]->paramsData());
    ASSERT_TRUE(params.dictionary());
    EXPECT_EQ((*params.dictionary())["content"].stringValue(), "第3条");
    // The success callback runs once for each post, not once for the batch, hence the wait for 3.
    KLPostUtil::checkAndSendAllCachedPostWithSuccess([this] { ++successes; }, nullptr);
    ASSERT_TRUE(runUntil([&] { return successes == 3; }));
    EXPECT_TRUE(KLPostUtil::cachedPosts().empty());
    // Nothing cached: nothing sent, nobody told.
    KLPostUtil::checkAndSendAllCachedPostWithSuccess([this] { ++successes; }, [this] { ++failures; });
    runUntilIdle();
    EXPECT_EQ(successes, 3);
    EXPECT_EQ(server.count("/V3/Post/addPost"), 3u);
}

TEST_F(PostPublishingTest, TheBannerShowsEachStatusAfterTheLastOneLeft) {
    auto note = [](int status, const std::string& text) {
        auto n = alloc<UILocalNotification>();
        n->setAlertBody(text);
        // A status of -1 leaves the user info unset, standing for a local notification that has
        // nothing to do with publishing.
        if (status >= 0) n->setUserInfo(ValueDictionary{{kPostStatusKey, Value(static_cast<std::int64_t>(status))}});
        return n;
    };
    auto banner = KLPostUtil::postStatusBanner();
    KLPostUtil::judgeAndDealPostNotification(note(-1, "无状态"));
    EXPECT_FALSE(banner->isShowing());
    KLPostUtil::judgeAndDealPostNotification(note(1, KLPostUtil::kPostingText));
    EXPECT_EQ(banner->message(), KLPostUtil::kPostingText);
    KLPostUtil::judgeAndDealPostNotification(note(2, KLPostUtil::kPublishedText));
    // A new status does not replace the text on screen at once: it waits until the banner showing
    // has slid out, which the advance below allows for.
    EXPECT_EQ(banner->message(), KLPostUtil::kPostingText) << "the one shown leaves first";
    advance(StatusBarBanner::kSlideDuration + 0.01);
    EXPECT_TRUE(banner->isShowing());
    EXPECT_EQ(banner->message(), KLPostUtil::kPublishedText);
    // About 2.4 s into the second text it must still be up. The next advance brings the total to
    // 2.6 s plus one slide, past the 2.5 s of display and the slide out.
    advance(KLPostUtil::kBannerSeconds - 0.1);
    EXPECT_TRUE(banner->isShowing());
    advance(0.2 + StatusBarBanner::kSlideDuration);
    EXPECT_FALSE(banner->isShowing());
}

}  // namespace
