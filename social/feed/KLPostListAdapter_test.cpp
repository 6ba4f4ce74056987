// The post lists' data source: each adapter's path, keys, banner type and tip, logged in and
// out; paging to the empty page; a failed page asked for again; a reload while a page loads;
// the banner's outcomes.

#include "social/feed/KLPostListAdapter.h"

#include <map>

#include "core/api/KLPhpClient.h"
#include "core/model/SysAdEventEntity.h"
#include "social/feed/SocialFeedTest_test.h"

namespace {

using socialtest::postPage;

// Adds three helpers to the shared feed fixture: ownKeys reduces a sent form to what the adapter
// itself put in, Calls records the callbacks, and ids lists the posts in their order. The tests
// compare whole maps and vectors with them, so an extra key, callback or post fails as surely as a
// missing one.
class PostListAdapterTest : public socialtest::SocialFeedTest {
protected:
    // Every key of a form that is not one of the client's common ones, as "key=value".
    static std::map<std::string, std::string> ownKeys(const ValueDictionary& form) {
        // Signing an empty form yields the keys the client adds by itself. They are filtered by
        // name, so their values do not matter.
        const ValueDictionary common = KLPhpClient::signedParameters({});
        std::map<std::string, std::string> out;
        for (const auto& [key, value] : form) {
            if (!common.contains(key)) out[key] = text(value);
        }
        return out;
    }
    // The callback captures this, so a Calls object has to outlive the requests it was given to;
    // the tests settle before theirs goes out of scope.
    struct Calls {
        std::vector<std::optional<std::string>> messages;
        KLPostListAdapter::Callback callback() {
            return [this](const std::optional<std::string>& message) { messages.push_back(message); };
        }
    };
    using Messages = std::vector<std::optional<std::string>>;
    static std::vector<std::string> ids(KLPostListAdapter& adapter) {
        std::vector<std::string> out;
        // A post without a post_cid shows up as an empty string, so the length of the list still
        // matches.
        for (const auto& post : adapter.getPostsArray()) out.push_back(post->value("post_cid", ""));
        return out;
    }
};

TEST_F(PostListAdapterTest, EachAdapterAsksItsPathWithItsKeysBannerAndTip) {
    auto topic = alloc<KLTopicListAdapter>();
    topic->setCategory_id(3);
    auto recommend = alloc<KLRecommendListAdapter>();
    recommend->setPost_cid("600009");
    recommend->setLatitude("39.909574");
    recommend->setLongitude("116.366521");
    // Has a latitude and no longitude, to show that half a place is not sent.
    auto recommendWithoutPlace = alloc<KLRecommendListAdapter>();
    recommendWithoutPlace->setPost_cid("600010");
    recommendWithoutPlace->setLatitude("39.9");
    auto user = alloc<KLUserPostListAdapter>();
    user->setPost_user_cid("a-5");
    const std::string city = "发现一块处女地，马上发布结伴动态";
    struct Case {
        const char* what;
        std::shared_ptr<KLPostListAdapter> adapter;
        std::string path;
        // The three omitted keys are the same for each list, so the loop adds them to the
        // expectation.
        std::map<std::string, std::string> keys;  // without page, page_size and user_cid
        std::optional<std::string> adType;
        std::string tip;
    } cases[] = {
        {"city", alloc<KLPostListAdapter>(), "/Post/searchPosts", {{"filter_by", "sameCity"}}, "post_city", city},
        {"nearby", alloc<KLNearbyPostListAdapter>(), "/Post/searchPosts", {{"filter_by", "nearby"}}, "post_nearby", city},
        {"topic", topic, "/Post/searchPosts", {{"filter_by", "category"}, {"category_id", "3"}}, "post_city", city},
        {"recommended", recommend, "/Post/searchPosts",
         {{"filter_by", "nearDest"}, {"from_post_id", "600009"}, {"center_lat", "39.909574"}, {"center_lon", "116.366521"}},
         "post_nearby", city},
        {"recommended, one coordinate only", recommendWithoutPlace, "/Post/searchPosts",
         {{"filter_by", "nearDest"}, {"from_post_id", "600010"}}, "post_nearby", city},
        {"mine", alloc<KLMyPostListAdapter>(), "/Post/getUserPosts", {{"post_user_cid", "u-7"}}, std::nullopt,
         "还未发布结伴动态，马上去发布吧"},
        {"one user's", user, "/Post/getUserPosts", {{"post_user_cid", "a-5"}}, std::nullopt, "Ta还没有发布任何动态哦"},
    };
    // Both passes use the same adapters. The second reload must empty what the first one loaded,
    // or the count would be 6 and not 3.
    for (bool loggedIn : {true, false}) {
        if (loggedIn) login("u-7", "tok-7");
        else KLAuth::logoutCompletion(nullptr);
        for (Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (loggedIn ? ", logged in" : ", logged out"));
            // Starting each case with a fresh network keeps the request counts below to this case
            // alone.
            net().reset();
            net().install();
            answer(c.path, postPage(3));
            answer("/Menu/getSysEventList", Json{{"code", 0}, {"list", Json::array()}});
            Calls calls;
            c.adapter->reload(calls.callback());
            // A null callback is allowed; with the empty banner list it would not be reached
            // anyway.
            c.adapter->reloadAd(nullptr);
            settle();
            // Asserted, not just expected, because the next lines read element 0.
            ASSERT_EQ(sent(c.path).size(), 1u);
            auto expected = c.keys;
            expected["page"] = "1";
            expected["page_size"] = "20";
            if (loggedIn) expected["user_cid"] = "u-7";
            // The own list takes its author from the session, so the key goes missing after a
            // logout. The list of one user keeps its fixed a-5.
            if (!loggedIn && std::string(c.what) == "mine") expected.erase("post_user_cid");
            EXPECT_EQ(ownKeys(sent(c.path)[0]), expected);
            EXPECT_EQ(calls.messages, Messages{std::nullopt});
            EXPECT_EQ(c.adapter->postCount(), 3u);
            EXPECT_EQ(c.adapter->emptyListTip(), c.tip);
            const auto ads = sent("/Menu/getSysEventList");
            if (c.adType) {
                ASSERT_EQ(ads.size(), 1u);
                // The banner form carries ad_type alone: neither the paging keys nor the list's
                // filter go with it.
                EXPECT_EQ(ownKeys(ads[0]), (std::map<std::string, std::string>{{"ad_type", *c.adType}}));
            } else {
                // A list without an ad type must not send the request at all.
                EXPECT_TRUE(ads.empty());
            }
        }
    }
}

TEST_F(PostListAdapterTest, PagesOf20And20ThenAnEmptyPageEndTheList) {
    auto adapter = alloc<KLPostListAdapter>();
    // A new adapter claims a next page although nothing has been loaded, which lets loadNext start
    // a list too.
    EXPECT_TRUE(adapter->hasNext());
    EXPECT_EQ(adapter->currentPage(), 0);
    EXPECT_EQ(adapter->pageSize(), 20);
    Calls calls;
    // Each answer serves one request, so the pages are handed out in the order they are set up
    // here.
    answer("/Post/searchPosts", postPage(20, 600001)).times(1);
    adapter->reload(calls.callback());
    settle();
    answer("/Post/searchPosts", postPage(20, 600021)).times(1);
    adapter->loadNext(calls.callback());
    settle();
    EXPECT_TRUE(adapter->hasNext());
    answer("/Post/searchPosts", postPage(0)).times(1);
    adapter->loadNext(calls.callback());
    settle();
    // The empty page adds nothing: 20 + 20 + 0 = 40.
    EXPECT_EQ(adapter->postCount(), 40u);
    EXPECT_FALSE(adapter->hasNext());
    const auto forms = sent("/Post/searchPosts");
    ASSERT_EQ(forms.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(text(forms[static_cast<std::size_t>(i)]["page"]), std::to_string(i + 1));
    // Past the end: called back at once, nothing sent.
    adapter->loadNext(calls.callback());
    // Checked before settle, which proves that the fourth callback came from within loadNext
    // itself.
    EXPECT_EQ(calls.messages, Messages(4, std::nullopt));
    settle();
    EXPECT_EQ(sent("/Post/searchPosts").size(), 3u);
    // Row 39 is the twentieth post of page 2, so its id is 600021 + 19 = 600040. Row 40 is the
    // first one past the end.
    EXPECT_EQ(adapter->postAtIndex(39)->value("post_cid", ""), "600040");
    EXPECT_FALSE(adapter->postAtIndex(40));
    EXPECT_FALSE(adapter->postAtIndex(-1));

    // A short page still lets the next one be asked for; a reload empties the list first.
    answer("/Post/searchPosts", postPage(7)).times(1);
    adapter->reload(calls.callback());
    // Read before settle: the list is already empty while the reply is still on its way.
    EXPECT_EQ(adapter->postCount(), 0u);
    settle();
    EXPECT_EQ(adapter->postCount(), 7u);
    // Back to true after the empty page had set it to false, since 7 posts are not an empty page.
    EXPECT_TRUE(adapter->hasNext());
    EXPECT_EQ(adapter->currentPage(), 1);
}

TEST_F(PostListAdapterTest, AFailedPageIsAskedForAgainAndKeepsThePosts) {
    auto adapter = alloc<KLNearbyPostListAdapter>();
    answer("/Post/searchPosts", postPage(20, 600001)).times(1);
    Calls calls;
    adapter->reload(calls.callback());
    settle();
    // Page 2 fails with the server's message, then with no message over a broken network.
    answer("/Post/searchPosts", Json{{"code", 3}, {"message", "服务器忙"}}).times(1);
    adapter->loadNext(calls.callback());
    settle();
    // This failure has no reply body, so the message has to come from the error.
    net().on("POST", "*/Post/searchPosts").fail(-1009).times(1);
    adapter->loadNext(calls.callback());
    settle();
    answer("/Post/searchPosts", postPage(20, 600021)).times(1);
    adapter->loadNext(calls.callback());
    settle();
    const auto forms = sent("/Post/searchPosts");
    // Page 1 went out once and page 2 three times: two failures and the success.
    ASSERT_EQ(forms.size(), 4u);
    EXPECT_EQ(text(forms[1]["page"]), "2");
    EXPECT_EQ(text(forms[2]["page"]), "2");
    EXPECT_EQ(text(forms[3]["page"]), "2");
    ASSERT_EQ(calls.messages.size(), 4u);
    // Element 0 belongs to the reload, so the failures are at 1 and 2 and the success at 3.
    EXPECT_EQ(calls.messages[1], std::optional<std::string>("服务器忙"));
    ASSERT_TRUE(calls.messages[2]);  // the transport's description
    EXPECT_FALSE(calls.messages[2]->empty());
    EXPECT_EQ(calls.messages[3], std::nullopt);
    EXPECT_EQ(adapter->postCount(), 40u);
    // Index 20 is the first post after the 20 of page 1, where a skipped or doubled page would
    // show.
    EXPECT_EQ(ids(*adapter)[20], "600021") << "no post skipped, none twice";

    // Code 0 without a list, or with a list that is no array, is a failure; so is an empty
    // message with no error (the callback then gets nil).
    for (const Json& reply : {Json{{"code", 0}}, Json{{"code", 0}, {"list", nullptr}}, Json{{"code", 0}, {"list", {{"a", 1}}}},
                              Json{{"code", 1}, {"list", Json::array()}, {"message", ""}}}) {
        SCOPED_TRACE(reply.dump());
        answer("/Post/searchPosts", reply).times(1);
        Calls failed;
        // Each round asks for page 3 and fails, so the counter moves from 2 to 3 and back to 2
        // before the checks below.
        adapter->loadNext(failed.callback());
        settle();
        EXPECT_EQ(failed.messages, Messages{std::nullopt});
        EXPECT_EQ(adapter->postCount(), 40u);
        EXPECT_TRUE(adapter->hasNext());
        EXPECT_EQ(adapter->currentPage(), 2);
    }
    // A failed reload leaves the list empty.
    answer("/Post/searchPosts", Json{{"code", 3}, {"message", "服务器忙"}}).times(1);
    adapter->reload(calls.callback());
    settle();
    // The 40 posts were dropped when the reload started, and a failure does not bring them back.
    EXPECT_EQ(adapter->postCount(), 0u);
}

TEST_F(PostListAdapterTest, AReloadAbandonsANextPageButNotAnotherReload) {
    auto adapter = alloc<KLPostListAdapter>();
    answer("/Post/searchPosts", postPage(20, 600001)).times(1);
    Calls first;
    adapter->reload(first.callback());
    settle();

    // A next page is held; a reload meanwhile is sent at once and the held page, when it
    // comes, changes nothing and calls nobody.
    auto& held = answer("/Post/searchPosts", postPage(20, 600021)).times(1).hold();
    Calls next, again;
    adapter->loadNext(next.callback());
    // Waits until the next page has really been sent; otherwise the reload would not overtake a
    // request under way.
    ASSERT_TRUE(runUntil([&] { return sent("/Post/searchPosts").size() == 2; }));
    answer("/Post/searchPosts", postPage(5, 700001)).times(1);
    adapter->reload(again.callback());
    // The reload is accepted although a page is loading, and it empties the list at once.
    EXPECT_EQ(adapter->postCount(), 0u);
    settle();
    EXPECT_EQ(again.messages, Messages{std::nullopt});
    // The old reply is let go after the new one has been handled, so it arrives last and could do
    // the most harm if it were accepted.
    held.release();
    settle();
    EXPECT_TRUE(next.messages.empty());
    // The ids of the held page start at 600021; none of them may appear among these five.
    EXPECT_EQ(ids(*adapter), (std::vector<std::string>{"700001", "700002", "700003", "700004", "700005"}));
    EXPECT_FALSE(adapter->isLoading());
    const auto forms = sent("/Post/searchPosts");
    ASSERT_EQ(forms.size(), 3u);
    // The third request is for page 1 and not page 3: a reload starts the count over.
    EXPECT_EQ(text(forms[2]["page"]), "1");

    // A reload while a reload loads is dropped, and so is a next page.
    auto& slow = answer("/Post/searchPosts", postPage(3, 800001)).times(1).hold();
    // Separate recorders tell which of the three calls was answered.
    Calls one, two, three;
    adapter->reload(one.callback());
    adapter->reload(two.callback());
    adapter->loadNext(three.callback());
    slow.release();
    settle();
    EXPECT_EQ(one.messages, Messages{std::nullopt});
    EXPECT_TRUE(two.messages.empty());
    EXPECT_TRUE(three.messages.empty());
    // Three requests from the first half and one from here; the second reload and the next page
    // sent nothing.
    EXPECT_EQ(sent("/Post/searchPosts").size(), 4u);
    EXPECT_EQ(adapter->postCount(), 3u);
}

TEST_F(PostListAdapterTest, FiltersMergeIntoEveryRequest) {
    auto adapter = alloc<KLPostListAdapter>();
    // Set up without a limit, so that it answers the requests of both filters.
    answer("/Post/searchPosts", postPage(1));
    answer("/Menu/getSysEventList", Json{{"code", 0}, {"list", Json::array()}});
    // The page of 9 is put in to collide with the adapter's own key, which must still send 1.
    adapter->setFilter({{"city_id", 1}, {"page", 9}}, nullptr);
    settle();
    // Replaces the value of city_id and leaves the other options as they were.
    adapter->setFilter({{"city_id", 2}}, nullptr);
    settle();
    adapter->reloadAd(nullptr);
    settle();
    const auto forms = sent("/Post/searchPosts");
    ASSERT_EQ(forms.size(), 2u);
    EXPECT_EQ(text(forms[0]["city_id"]), "1");
    EXPECT_EQ(text(forms[0]["page"]), "1") << "the paging keys win";
    EXPECT_EQ(text(forms[1]["city_id"]), "2");
    // The banner request is built from the same options and so carries the newer city.
    EXPECT_EQ(text(sent("/Menu/getSysEventList")[0]["city_id"]), "2");
}

TEST_F(PostListAdapterTest, TheBannerArrivesOnlyFromAListWithAnAd) {
    const Json ad = {{"id", 5}, {"title", "同城结伴"}, {"image_url", "http://web/b.png"}, {"url", "http://web/r.html"}, {"ad_type", "post_city"}};
    struct Case {
        // Shown through SCOPED_TRACE when a case fails.
        const char* what;
        bool nearby;
        Json reply;
        bool arrives;
    } cases[] = {
        {"an ad", false, {{"code", 0}, {"list", {ad}}}, true},
        {"an empty list", false, {{"code", 0}, {"list", Json::array()}}, false},
        {"no list", false, {{"code", 0}}, false},
        {"a failed reply", false, {{"code", 215}, {"message", "role无效"}, {"list", {ad}}}, false},
        {"the nearby list does not look at the code", true, {{"code", 215}, {"list", {ad}}}, true},
        {"the nearby list with an empty list", true, {{"code", 0}, {"list", Json::array()}}, false},
        {"an element that is no ad", false, {{"code", 0}, {"list", {"x"}}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        net().reset();
        net().install();
        answer("/Menu/getSysEventList", c.reply);
        // The two adapter types need a common pointer type in the conditional, hence the explicit
        // conversion to the base.
        std::shared_ptr<KLPostListAdapter> adapter = c.nearby ? std::shared_ptr<KLPostListAdapter>(alloc<KLNearbyPostListAdapter>())
                                                              : alloc<KLPostListAdapter>();
        // Counts the calls, since an ad must be reported exactly once and a refused reply not at
        // all.
        int calls = 0;
        adapter->reloadAd([&](const std::shared_ptr<SysAdEventEntity>& got) {
            ++calls;
            EXPECT_EQ(got->title, "同城结伴");
        });
        settle();
        EXPECT_EQ(calls, c.arrives ? 1 : 0);
        // The stored ad and the callback go together: where no ad arrives, the adapter keeps none.
        EXPECT_EQ(adapter->sysAdEntity() != nullptr, c.arrives);
        // A missing banner is no error for the user, so no message may pop up.
        EXPECT_TRUE(toasts().empty());
    }
    // A network failure shows nothing either.
    net().reset();
    net().install();
    net().on("POST", "*/Menu/getSysEventList").fail(-1009);
    auto adapter = alloc<KLPostListAdapter>();
    // The callback fails the test by being called: a request that breaks down must end without it.
    adapter->reloadAd([](const std::shared_ptr<SysAdEventEntity>&) { ADD_FAILURE(); });
    settle();
    EXPECT_TRUE(toasts().empty());
}

}  // namespace
