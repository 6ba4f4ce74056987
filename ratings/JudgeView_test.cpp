// Rating a ride: the parameter table (role x stars x complaint marks x tags), the length rule in
// UTF-16 units (surrogate pairs count two), the rewording, the once-per-version offer, and the
// screen's answer to each kind of reply (alerts, toasts, the observer, the draft, leaving).

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <typeinfo>

#include "core/store/KLLocalCache.h"
#include "core/util/ApplicationUtils.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/values/Json.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIPasteboard.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "ratings/KLJudgeViewController.h"
#include "ratings/RatingsScreenTest_test.h"
#include "shell/links/KLLinks.h"
#include "shell/routing/KLWebViewController.h"
#include "tests/support/ScriptedForms.h"
#include "ui/KLAlertManager.h"
#include "ui/KLBarButtonItem.h"
#include "ui/KLStarView.h"
#include "ui/text/KLTextInputView.h"

namespace {

// The paths as the peer sees them. The screen's own pathForRole gives them without the leading
// /V3, as the table test checks.
constexpr const char* kJudgePassengerPath = "/V3/BookingPassenger/addNewReview";
constexpr const char* kJudgeDriverPath = "/V3/BookingDriver/addReview";
constexpr const char* kJudgeTagsPath = "/V3/User/getUserTags";
// Expected for a passenger's accepted rating of three stars when the reply brings no message of
// its own; four stars, or a driver's rating, get the plain success toast.
constexpr const char* kApology = "抱歉让您体验不爽，我们将尽快处理。您也可以匿名投诉对方哦！";

// N UTF-16 units: pairs of units as an emoji outside the basic plane, one more as a plain letter.
std::string unitsLong(std::size_t units) {
    std::string text;
    // Each emoji is four bytes in UTF-8 and two units in UTF-16. For 7 units the loop adds three
    // and the odd unit becomes an a: 4 characters, 13 bytes, 7 units.
    for (std::size_t i = 0; i < units / 2; ++i) text += "\xF0\x9F\x98\x80";  // U+1F600
    if (units % 2) text += "a";
    return text;
}

// Checks the parameters without a screen or a request. A mark the passenger set is sent as "0" and
// an unset one as "1", so a late driver gives ontime "0" beside two ones. At five stars the marks
// are ignored and go out as "1"; for a driver the three keys are left out altogether.
TEST(JudgeRules, TheParameterTableByRoleStarsMarksAndTags) {
    using Rating = KLJudgeViewController::Rating;
    // The three booleans in each rating are the marks in the order one2one, ontime, clean; the
    // strings after the rating are what must be sent for them, and last the tags joined by
    // semicolons.
    struct Case {
        const char* name;
        Rating rating;
        const char* one2one;  // nullptr: not sent
        const char* ontime;
        const char* clean;
        const char* tags;
    } const cases[] = {
        {"passenger 3 stars, late", {"1001", "8821", 1, 3, "司机迟到了很久", false, true, false, {}}, "1", "0", "1", nullptr},
        {"passenger 2 stars, two marks", {"1001", "8821", 1, 2, "不守信用车也脏", true, false, true, {}}, "0", "1", "0", nullptr},
        {"passenger 1 star, no mark", {"1001", "8821", 1, 1, "一般一般一般", false, false, false, {}}, "1", "1", "1", nullptr},
        {"passenger 5 stars keeps hidden marks out", {"1001", "8821", 1, 5, "非常好的司机", true, true, true, {"准时"}}, "1", "1", "1", "准时"},
        {"driver never sends marks", {"1001", "8822", 2, 3, "乘客迟到了一会", true, true, true, {"健谈", "守时"}}, nullptr, nullptr, nullptr, "健谈;守时"},
        {"driver 5 stars", {"1001", "8822", 2, 5, "乘客很准时呀", false, false, false, {}}, nullptr, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const ValueDictionary params = KLJudgeViewController::parametersFor(c.rating);
        const Json sent = Value(params).toJson();
        EXPECT_EQ(sent["user_cid"], "1001") << c.name;
        EXPECT_EQ(sent["ride_id"], c.rating.rideId) << c.name;
        EXPECT_EQ(sent["score"], std::to_string(c.rating.stars)) << c.name;
        EXPECT_EQ(sent["content"], c.rating.content) << c.name;
        EXPECT_EQ(sent["check"], "1") << c.name;
        const std::pair<const char*, const char*> flags[] = {{"one2one", c.one2one}, {"ontime", c.ontime}, {"clean", c.clean}};
        for (const auto& [key, want] : flags) {
            // The fallback "absent" turns a missing key into a readable mismatch. A null
            // expectation means that the key itself must be missing, not merely empty.
            if (want) EXPECT_EQ(sent.value(key, "absent"), want) << c.name << " " << key;
            else EXPECT_FALSE(sent.contains(key)) << c.name << " " << key;
        }
        if (c.tags) EXPECT_EQ(sent.value("tags", "absent"), c.tags) << c.name;
        else EXPECT_FALSE(sent.contains("tags")) << c.name;
    }
    EXPECT_EQ(KLJudgeViewController::pathForRole(1), "/BookingPassenger/addNewReview");
    EXPECT_EQ(KLJudgeViewController::pathForRole(2), "/BookingDriver/addReview");
    EXPECT_EQ(KLJudgeViewController::draftKey("8821"), "Judge_8821_Input_Draft");
}

// Takes the values on either side of both limits: 6 and 801 are refused, 7 and 800 pass. An empty
// text gets the same message as one that is too short.
TEST(JudgeRules, LengthsCountUtf16UnitsOnBothSidesOfSevenAndEightHundred) {
    struct Case {
        std::size_t units;
        const char* problem;
    } const cases[] = {
        {6, "评价至少需要七个字以上哦"}, {7, ""}, {800, ""}, {801, "你写的太多了，精简一下吧"}, {0, "评价至少需要七个字以上哦"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KLJudgeViewController::lengthProblem(unitsLong(c.units)), c.problem) << c.units;
    }
    // Four emoji are 8 units though 4 characters: long enough.
    EXPECT_EQ(KLJudgeViewController::lengthProblem(unitsLong(8)), "");
    // Six Chinese characters are 18 bytes, so a check that counted bytes would let them through.
    EXPECT_EQ(KLJudgeViewController::lengthProblem("一二三四五六"), "评价至少需要七个字以上哦");
}

// Each rule works on the result of the one before. The first turns 垃圾司机，垃圾车 into **司机，**车, and
// only then does the second find its keyword **司机. The third has no replacement and the fourth no
// keyword, so both are skipped and 差 stays.
TEST(JudgeRules, RewordingReplacesEveryOccurrenceInListOrderAndSkipsIncompleteItems) {
    const Json list = Json::array({Json{{"id", 1}, {"keyword", "垃圾"}, {"replace_word", "**"}},
                                   Json{{"id", 2}, {"keyword", "**司机"}, {"replace_word", "某司机"}},
                                   Json{{"id", 3}, {"keyword", "差"}},
                                   Json{{"id", 4}, {"replace_word", "好"}}});
    EXPECT_EQ(KLJudgeViewController::reworded("垃圾司机，垃圾车，太差", list), "某司机，**车，太差");
    // A null list, as when the reply carries none, leaves the text as it is.
    EXPECT_EQ(KLJudgeViewController::reworded("原样不动的文字", Json()), "原样不动的文字");
}

// The parts are compared as numbers: 4.10.0 is later than 4.9.0, though as text it would sort
// before it. A shorter version can be the lower one, as 4.9 is below 4.9.1, and no stored version
// means that the offer is due.
TEST(JudgeRules, TheOfferIsDueOncePerVersionComparedNumerically) {
    struct Case {
        Value stored;
        const char* app;
        bool due;
    } const cases[] = {
        {Value(), "4.9.0", true},           {Value("4.9.0"), "4.10.0", true}, {Value("4.10.0"), "4.10.0", false},
        {Value("4.10.0"), "4.9.0", false}, {Value("4.9"), "4.9.1", true},    {Value("4.11"), "4.10.9", false},
    };
    for (const Case& c : cases) {
        // A stored value that is no string prints as none, which keeps the failure message from
        // reading through a null.
        EXPECT_EQ(KLJudgeViewController::offerDue(c.stored, c.app), c.due) << (c.stored.string() ? *c.stored.string() : "none")
                                                                             << " -> " << c.app;
    }
}

// Counts how often the screen reports to its observer, so a test can tell no report, one report
// and a repeated one apart.
class Watcher : public NSObject, public KLJudgeObserver {
public:
    int told = 0;
    void judgeSuccess() override { ++told; }
};

// Every test starts without a stored version and with the tags answered, and then drives the real
// screen. The peer counts requests over the whole test, so tests that rate more than once pass or
// compute the running total.
class JudgeScreenTest : public kelotest::RatingsScreenTest {
protected:
    void SetUp() override {
        RatingsScreenTest::SetUp();
        // The stored version would otherwise carry over from an earlier test and suppress the
        // five-star offer.
        NSUserDefaults::standardUserDefaults()->removeObjectForKey(KLJudgeViewController::kAppVersionKey);
        platform::resetSystemOpenedURLs();
        // The screen asks for the rated user's tags by itself, so this answer has to be in place
        // before the first open.
        peer.answer(kJudgeTagsPath, 200,
                    R"({"code":0,"tags":[{"name":"准时","approve_count":4},{"name":"健谈","approve_count":2}]})");
    }
    void TearDown() override {
        screen.reset();
        RatingsScreenTest::TearDown();
    }
    // The rated user and the observer are set before the push, so both are there when the screen
    // starts its first requests.
    void open(const std::string& ride = "8821", long role = 1) {
        screen = alloc<KLJudgeViewController>();
        screen->initWithRideAndRole(ride, role);
        screen->setJudgeTargetCid("2002");
        screen->setJudgeObserver(watcher);
        pushScreen(screen);
        ui.settle();
    }
    // Stars, text and submit; waits for the reply to land.
    void rate(long stars, const std::string& text, const std::string& path = kJudgePassengerPath, std::size_t nth = 1) {
        screen->starView()->setNumber(static_cast<double>(stars));
        screen->judgeInputView()->setText(text);
        screen->submit();
        // nth is the total number of requests the path must have reached, not the number since the
        // last call: the second rating in a test passes 2.
        waitForRequests(path, nth);
    }
    static std::shared_ptr<KLAlertView> alert() { return KLAlertManager::defaultManager()->currentAlert(); }
    void closeAlert(long index) {
        auto shown = alert();
        ASSERT_TRUE(shown);
        // Index 1 is the confirm button; every other index dismisses the alert, which is also how
        // an alert with a single button is closed.
        if (index == 1) shown->confirm();
        else shown->dismiss();
        ui.settle();
    }
    bool onScreen() const { return navigation && navigation->topViewController() == screen; }
    void rateForLuckyMoney(const std::string& address, bool opensPage);
    // Reads the store directly under the signed-in user 1001. No entry gives nullopt, so a test
    // can tell a removed draft from an empty one.
    std::optional<std::string> draft(const std::string& ride = "8821") {
        auto data = KLLocalCache::userCache(std::string("1001"))->cacheForKey(KLJudgeViewController::draftKey(ride));
        return data ? std::optional<std::string>(data->string()) : std::nullopt;
    }

    std::shared_ptr<Watcher> watcher = alloc<Watcher>();
    std::shared_ptr<KLJudgeViewController> screen;
};

TEST_F(JudgeScreenTest, TheComplaintRowShowsForOneToFourStarsOfAPassengerOnly) {
    open();
    EXPECT_EQ(screen->title(), "评价");
    EXPECT_FALSE(screen->rightItem()->isEnabled()) << "提交 waits for stars";
    EXPECT_EQ(screen->tagContainer()->frame().size.height, 0);
    // Five comes in the middle, so the row has to disappear and come back rather than just stay as
    // it was first laid out.
    const std::pair<double, bool> steps[] = {{3, true}, {1, true}, {4, true}, {5, false}, {2, true}};
    for (const auto& [stars, row] : steps) {
        screen->starView()->setNumber(stars);
        ui.settle();
        EXPECT_EQ(screen->isZeroOrFiveStar(), !row) << stars;
        EXPECT_EQ(screen->tagContainer()->frame().size.height, row ? 40 : 0) << stars;
    }
    EXPECT_TRUE(screen->rightItem()->isEnabled());
    // The buttons sit on one line around the middle one, 3 apart.
    EXPECT_EQ(screen->timeBtn()->center().x, screen->tagContainer()->bounds().size.width / 2 - 8);
    EXPECT_EQ(CGRectGetMaxX(screen->onBtn()->frame()) + 3, CGRectGetMinX(screen->timeBtn()->frame()));
    EXPECT_EQ(CGRectGetMaxX(screen->timeBtn()->frame()) + 3, CGRectGetMinX(screen->cleanBtn()->frame()));
    EXPECT_EQ(screen->judgeInputView()->frame().origin.y, CGRectGetMaxY(screen->tagContainer()->frame()) + 17);
    screen->selectBtn(screen->timeBtn());
    EXPECT_TRUE(screen->timeBtn()->isSelected());
    // The same call sets and clears a mark, so a mark chosen by mistake can be taken back.
    screen->selectBtn(screen->timeBtn());
    EXPECT_FALSE(screen->timeBtn()->isSelected());

    screen.reset();
    open("8822", 2);
    screen->starView()->setNumber(3);
    ui.settle();
    // For a driver this is true even at three stars, so it stands for having no complaint row
    // rather than for the star count alone.
    EXPECT_TRUE(screen->isZeroOrFiveStar()) << "a driver has no complaint row";
    EXPECT_EQ(screen->tagContainer()->frame().size.height, 0);
}

// The checks run in a fixed order: stars first, then the length. The first text is long enough, so
// it is the missing rating alone that stops it, and each refusal shows its own toast.
TEST_F(JudgeScreenTest, ChecksBeforeSendingStopTheRequest) {
    open();
    screen->judgeInputView()->setText(unitsLong(20));
    screen->submit();
    EXPECT_EQ(lastToast(), "你还没有评星呢");
    screen->starView()->setNumber(4);
    screen->judgeInputView()->setText(unitsLong(6));
    screen->submit();
    EXPECT_EQ(lastToast(), "评价至少需要七个字以上哦");
    screen->judgeInputView()->setText(unitsLong(801));
    screen->submit();
    EXPECT_EQ(lastToast(), "你写的太多了，精简一下吧");
    // Loads are let finish first, so an empty list proves that nothing was sent and not just that
    // nothing has arrived yet.
    ASSERT_TRUE(kelotest::runUntilLoadsLanded());
    EXPECT_TRUE(peer.requestsTo(kJudgePassengerPath).empty());

    peer.answer(kJudgePassengerPath, 200, R"({"code":0,"message":""})");
    // The upper limit itself is accepted. The 800 units are 400 emoji, and they must reach the
    // server unchanged.
    rate(4, unitsLong(800));
    const auto form = kelotest::formOf(peer.requestsTo(kJudgePassengerPath)[0].body);
    EXPECT_EQ(form.at("content"), unitsLong(800));
    EXPECT_EQ(form.at("user_cid"), "1001");
    EXPECT_EQ(form.at("ride_id"), "8821");
    // With no tag chosen the key is left out, not sent empty.
    EXPECT_FALSE(form.contains("tags"));
}

// Follows one mark from the button to the form: late is marked, so ontime goes out as "0" and the
// other two as "1". The address in the reply is empty and must count as no page to open.
TEST_F(JudgeScreenTest, ThreeStarsWithALateDriverSendTheMarkAndGetTheApology) {
    open();
    peer.answer(kJudgePassengerPath, 200, R"({"code":0,"message":"","shared_lucky_money":""})");
    screen->starView()->setNumber(3);
    screen->selectBtn(screen->timeBtn());
    // Sets three stars a second time, which must not clear the mark chosen just before.
    rate(3, "司机迟到了二十分钟");
    const auto form = kelotest::formOf(peer.requestsTo(kJudgePassengerPath)[0].body);
    EXPECT_EQ(form.at("one2one"), "1");
    EXPECT_EQ(form.at("ontime"), "0");
    EXPECT_EQ(form.at("clean"), "1");
    EXPECT_EQ(form.at("score"), "3");
    EXPECT_EQ(lastToast(), kApology);
    EXPECT_EQ(watcher->told, 1);
    EXPECT_FALSE(onScreen()) << "an accepted rating leaves";
    EXPECT_FALSE(draft()) << "and keeps no draft";
}

// Code 0 alone makes the screen leave. The observer is told for any reply with a code, refusals
// included, but not for one without. A message from the server replaces the default toast, and a
// refusal without a message shows none.
TEST_F(JudgeScreenTest, RepliesDecideAlertsToastsTheObserverAndWhetherTheScreenStays) {
    struct Case {
        const char* name;
        long role;
        long stars;
        const char* reply;  // nullptr: the request fails on the way
        int told;
        const char* toast;  // the last toast, "" when none is expected
        bool stays;
    } const cases[] = {
        {"passenger 4 stars", 1, 4, R"({"code":0,"message":""})", 1, "评价成功", false},
        {"passenger 3 stars", 1, 3, R"({"code":0,"message":""})", 1, kApology, false},
        {"driver 2 stars", 2, 2, R"({"code":0,"message":""})", 1, "评价成功", false},
        {"success with a message", 1, 4, R"({"code":0,"message":"感谢评价"})", 1, "感谢评价", false},
        {"refused", 1, 4, R"({"code":215,"message":"您已经评价过了"})", 1, "您已经评价过了", true},
        {"refused without a message", 1, 4, R"({"code":216})", 1, "", true},
        {"no code", 1, 4, R"({"message":"奇怪"})", 0, "", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Toasts and requests add up over the cases, so each case compares with the counts taken
        // at its own start.
        const std::size_t toastsBefore = toasts().size();
        watcher->told = 0;
        // A new ride for every case keeps the draft of one from showing up in the next.
        const std::string ride = std::to_string(9000 + n++);
        open(ride, c.role);
        const char* path = c.role == 2 ? kJudgeDriverPath : kJudgePassengerPath;
        const std::size_t before = peer.requestsTo(path).size();
        peer.answer(path, 200, c.reply);
        rate(c.stars, "一段足够长的评价内容", path, before + 1);
        EXPECT_EQ(watcher->told, c.told);
        if (*c.toast) EXPECT_EQ(lastToast(), c.toast);
        else EXPECT_EQ(toasts().size(), toastsBefore);
        EXPECT_EQ(onScreen(), c.stays);
        EXPECT_FALSE(alert());
        // Leaving through back stores the text. That is why the draft is expected exactly for the
        // cases in which the screen stayed.
        if (c.stays) screen->back();
        ui.settle();
        EXPECT_EQ(draft(ride).has_value(), c.stays) << "a screen left with text keeps it unless accepted";
    }
}

TEST_F(JudgeScreenTest, ARewordingListShowsOnlyTheServersAlertAndReplacesTheWords) {
    // A rewording list has the same effect with an accepting and a refusing code: even with 0 the
    // screen stays, because the text has to be changed first.
    for (int code : {0, 215}) {
        SCOPED_TRACE(code);
        const std::size_t toastsBefore = toasts().size();
        watcher->told = 0;
        open();
        const std::size_t before = peer.requestsTo(kJudgePassengerPath).size();
        const Json reply = {{"code", code},
                            {"message", "请修改"},
                            {"review_info",
                             {{"status", 1},
                              {"title", "评价内容需修改"},
                              {"content", "您的评价含有不文明用语"},
                              {"keyword_list", Json::array({Json{{"id", 1}, {"keyword", "垃圾"}, {"replace_word", "**"}}})}}}};
        peer.answer(kJudgePassengerPath, 200, reply.dump());
        rate(2, "垃圾司机开垃圾车", kJudgePassengerPath, before + 1);
        // Checked before the alert is answered, so the report cannot depend on the user's tap.
        EXPECT_EQ(watcher->told, 1) << "told before the alert";
        auto shown = alert();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->title().value_or(""), "评价内容需修改");
        EXPECT_EQ(shown->content().value_or(""), "您的评价含有不文明用语");
        EXPECT_EQ(shown->cancelText().value_or(""), "确认");
        EXPECT_TRUE(shown->hideConfirm());
        EXPECT_EQ(toasts().size(), toastsBefore) << "no thank-you, no message";
        // The confirm button is hidden, so the cancel button, here labelled 确认, is the one that
        // closes the alert. The words are compared after it: both occurrences of 垃圾 are replaced.
        closeAlert(0);
        EXPECT_EQ(screen->judgeInputView()->text(), "**司机开**车");
        EXPECT_TRUE(onScreen());
        // Leaves a draft for this ride behind; the next pass opens with it, and rate() overwrites
        // it.
        screen->back();
        ui.settle();
    }
}

TEST_F(JudgeScreenTest, FiveStarsOfferTheStoreOncePerVersion) {
    // Taken from the running app rather than written down, so the test keeps up with a new
    // version; an empty one would make the comparison below pointless.
    const std::string version = ApplicationUtils::getCurrentVersion();
    ASSERT_FALSE(version.empty());
    open("8822");
    peer.answer(kJudgePassengerPath, 200, R"({"code":0,"message":""})");
    rate(5, "五星好评，非常满意");
    auto shown = alert();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->title().value_or(""), " 评价成功");
    EXPECT_EQ(shown->content().value_or(""), "看起来心情不错呀！趁热打铁，也顺便评价下我们呗。");
    EXPECT_EQ(shown->cancelText().value_or(""), "温柔拒绝");
    EXPECT_EQ(shown->confirmText().value_or(""), "去评价");
    // Already stored while the alert is still open, so the offer counts as made whatever the
    // answer is.
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->objectForKey(KLJudgeViewController::kAppVersionKey), Value(version));
    EXPECT_TRUE(onScreen()) << "the offer waits for an answer";
    closeAlert(1);
    const auto opened = platform::systemOpenedURLs();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].rfind("itms-apps://", 0), 0u) << opened[0];
    EXPECT_NE(opened[0].find("1102475862"), std::string::npos) << "the bundle's store id";
    // Accepting copies the rating's text, so the user can paste it in the store.
    EXPECT_EQ(UIPasteboard::generalPasteboard()->string().value_or(""), "五星好评，非常满意");
    EXPECT_EQ(lastToast(), "您的评价内容已复制到剪切板");
    EXPECT_FALSE(onScreen());
    EXPECT_FALSE(draft("8822")) << "the offer's way out keeps no draft";

    // The same version: no offer. A lower stored version: the offer again, declined.
    open("8823");
    rate(5, "又一次五星好评哦", kJudgePassengerPath, 2);
    EXPECT_FALSE(alert());
    EXPECT_FALSE(onScreen());
    // A stored version lower than the app's makes the offer due again without having to change the
    // app's own version.
    NSUserDefaults::standardUserDefaults()->setObject(Value("0.9.0"), KLJudgeViewController::kAppVersionKey);
    open("8824");
    rate(5, "第三次五星好评哦", kJudgePassengerPath, 3);
    ASSERT_TRUE(alert());
    closeAlert(0);
    // Still the one address from the accepted offer: declining leaves the screen but opens
    // nothing.
    EXPECT_EQ(platform::systemOpenedURLs().size(), 1u) << "declined: nothing opened";
    EXPECT_FALSE(onScreen());
}

// The reply names the ride's lucky-money page: the rating screen goes and, for a web address
// only, the in-app page opens on the root stack.
void JudgeScreenTest::rateForLuckyMoney(const std::string& address, bool opensPage) {
    SCOPED_TRACE(address);
    open("8821");
    // The helper runs several times within one test, so it waits for one request more than there
    // were before.
    const std::size_t before = peer.requestsTo(kJudgePassengerPath).size();
    peer.answer(kJudgePassengerPath, 200, Json{{"code", 0}, {"message", ""}, {"shared_lucky_money", address}}.dump());
    rate(4, "一段足够长的评价内容", kJudgePassengerPath, before + 1);
    // The cast gives null when the top screen is something else, which is the expected outcome for
    // addresses that must not open a page.
    auto page = std::dynamic_pointer_cast<KLWebViewController>(navigation->topViewController());
    EXPECT_EQ(page != nullptr, opensPage);
    if (page) {
        EXPECT_EQ(page->webUrl(), address);
    }
    // Looks through the whole stack, since a rating screen left underneath the page would not show
    // at the top.
    for (const auto& shown : navigation->viewControllers()) EXPECT_NE(shown, screen) << "the rating screen is gone";
    EXPECT_FALSE(draft());
}

TEST_F(JudgeScreenTest, AnHttpsLuckyMoneyAddressOpensTheInAppPage) { rateForLuckyMoney("https://lucky.example.org/money?id=1", true); }

TEST_F(JudgeScreenTest, AnHttpLuckyMoneyAddressOpensTheInAppPage) { rateForLuckyMoney("http://lucky.example.org/money?id=2", true); }

TEST_F(JudgeScreenTest, AnyOtherLuckyMoneyAddressLeavesThePlainWay) {
    // Three of these have a scheme other than http or https, and the last has none. The rating
    // itself is still accepted in each case, so its screen leaves and its draft goes.
    for (const char* address : {"javascript:alert(1)", "kelorusomi://order?rid=1", "tel:10086", "h5.kelo.example/lucky"}) {
        rateForLuckyMoney(address, false);
        ui.settle();
    }
}

TEST_F(JudgeScreenTest, TheRatedUsersTagsAreChosenInTheEmbeddedChooserAndSentJoined) {
    open();
    waitForRequests(kJudgeTagsPath, 1);
    auto chooser = screen->impressionTagsVC();
    ASSERT_TRUE(chooser);
    // The chooser must ask for the tags of the person being rated, 2002, not for those of the
    // signed-in user 1001.
    EXPECT_EQ(chooser->query_cid(), "2002");
    EXPECT_EQ(kelotest::formOf(peer.requestsTo(kJudgeTagsPath)[0].body).at("query_cid"), "2002");
    ui.settle();
    const CGRect panel = screen->tagPanelFrame();
    // The panel is at least 282 high, starts right below the rating area and ends the scrolled
    // content, so the content grows with it.
    EXPECT_GE(panel.size.height, 267 + 15);
    EXPECT_EQ(panel.origin.y, CGRectGetMaxY(screen->judgeBGView()->frame()));
    EXPECT_EQ(screen->scrollView()->contentSize().height, CGRectGetMaxY(panel));
    auto models = chooser->tagModels();
    ASSERT_TRUE(models);
    ASSERT_EQ(models->size(), 2u);
    // Works on the chooser's own models, tapped in reverse order.
    chooser->clickTag((*models)[1]);
    chooser->clickTag((*models)[0]);
    peer.answer(kJudgePassengerPath, 200, R"({"code":0,"message":""})");
    rate(4, "一段足够长的评价内容");
    const auto form = kelotest::formOf(peer.requestsTo(kJudgePassengerPath)[0].body);
    ASSERT_TRUE(form.contains("tags"));
    const std::string tags = form.at("tags");
    // Both orders are accepted: the test fixes the separator and the two names, not the order in
    // which they are joined.
    EXPECT_TRUE(tags == "健谈;准时" || tags == "准时;健谈") << tags;
}

TEST_F(JudgeScreenTest, TheDraftOfARideComesBackAndAnEmptyBoxRemovesIt) {
    open("8822");
    screen->judgeInputView()->setText("写了一半的评价");
    screen->back();
    ui.settle();
    // The draft is written on leaving, without anything having been sent.
    EXPECT_EQ(draft("8822").value_or(""), "写了一半的评价");
    EXPECT_FALSE(draft("8821")) << "drafts are per ride";

    open("8822");
    EXPECT_EQ(screen->judgeInputView()->text(), "写了一半的评价");
    open("8821");
    EXPECT_EQ(screen->judgeInputView()->text(), "");
    open("8822");
    // Opening has filled the box with the stored text; emptying it and leaving must remove the
    // entry, not store an empty one.
    screen->judgeInputView()->setText("");
    screen->back();
    ui.settle();
    EXPECT_FALSE(draft("8822"));
}

// The app may be ended while it is in the background or while the rating is on its way, not
// only left by "back": the text is the ride's draft by then too; an accepted rating drops it.
TEST_F(JudgeScreenTest, TheTextIsKeptWhenTheAppLeavesTheForegroundAndWhileTheRatingIsOnItsWay) {
    open("8823");
    screen->judgeInputView()->setText("司机很准时，车也干净");
    ui.background();
    // Checked while the app is still in the background, since it may be ended there and get no
    // later chance to store the text.
    EXPECT_EQ(draft("8823").value_or(""), "司机很准时，车也干净");
    ui.foreground();

    peer.answer(kJudgePassengerPath, 200, R"({"code":215,"message":"稍后再试"})");
    // The text differs from the one stored before, so the draft below can only have been written
    // when the rating was sent.
    rate(4, "改过的评价，一路顺利", kJudgePassengerPath, 1);
    EXPECT_TRUE(onScreen());
    EXPECT_EQ(draft("8823").value_or(""), "改过的评价，一路顺利") << "kept when it was sent";

    peer.answer(kJudgePassengerPath, 200, R"({"code":0,"message":""})");
    rate(4, "改过的评价，一路顺利", kJudgePassengerPath, 2);
    ui.settle();
    EXPECT_FALSE(draft("8823"));
    // The fixture still holds the accepted screen, so going to the background must not make it
    // store its text again.
    ui.background();
    EXPECT_FALSE(draft("8823")) << "an accepted rating leaves no draft behind";
    ui.foreground();
}

// The user taps "提交" and leaves before the reply: the text stays kept while the rating is on
// its way, and goes once the server has the rating, with no screen there to hear it; a
// refused or unreadable reply keeps it for the next visit.
TEST_F(JudgeScreenTest, TheKeptTextGoesWhenTheServerHasTheRatingAfterTheScreenLeft) {
    struct Case {
        const char* ride;
        int status;
        const char* reply;
        bool kept;
    };
    const Case cases[] = {
        {"8831", 200, R"({"code":0,"message":""})", false},
        {"8832", 200, R"({"code":215,"message":"稍后再试"})", true},
        {"8833", 502, "<html>", true},
    };
    std::size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ride);
        peer.answer(kJudgePassengerPath, c.status, c.reply);
        open(c.ride);
        screen->starView()->setNumber(4);
        screen->judgeInputView()->setText("司机很准时，车也干净");
        screen->submit();
        // Gone before the reply: back to the page under it, the screen released.
        std::weak_ptr<KLJudgeViewController> left = screen;
        navigation->popViewControllerAnimated(false);
        screen.reset();
        // Shows that neither the request nor the navigation stack keeps the screen alive. If one
        // did, the rest would test a hidden screen instead of one that is gone.
        EXPECT_TRUE(left.expired());
        // Sending has already stored the text; the entry checked after the reply is this one.
        EXPECT_EQ(draft(c.ride).value_or(""), "司机很准时，车也干净");
        // Each case adds one request to the same path, so the awaited total goes up by one each
        // time.
        waitForRequests(kJudgePassengerPath, ++sent);
        EXPECT_EQ(draft(c.ride).has_value(), c.kept);
        EXPECT_EQ(watcher->told, 0) << "no screen was there to tell the page";
    }
}

// The app is ended while the rating is on its way: its reply never comes, and the kept text
// stays. At the next run the order shows the ride's rating when the server has it, and the kept
// text goes; without the rating (or with another ride's) it stays the ride's draft.
TEST_F(JudgeScreenTest, ATextKeptByARatingCutOffGoesOnceTheOrderShowsTheRating) {
    struct Case {
        const char* ride;
        Json shownReview;  // the viewer's review the order shows at the next run; null: none
        bool kept;
    };
    const Case cases[] = {
        {"8841", Json{{"ride_id", 8841}, {"score", 4}, {"content", "司机很准时，车也干净"}}, false},
        {"8842", Json{{"ride_id", "8842"}, {"score", 4}, {"content", "司机很准时，车也干净"}}, false},
        {"8843", Json(), true},
        {"8844", Json{{"ride_id", 8845}, {"score", 5}, {"content", "另一趟的评价"}}, true},
        {"8846", Json{{"ride_id", "88x46"}, {"score", 5}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ride);
        open(c.ride);
        screen->starView()->setNumber(4);
        screen->judgeInputView()->setText("司机很准时，车也干净");
        // Holding the loads keeps the request from being answered, and dropping them later ends it
        // without a reply, as when the app is ended.
        platform::holdURLLoads();
        screen->submit();
        // Ended: the screen and its request go without a reply.
        navigation->popViewControllerAnimated(false);
        screen.reset();
        platform::dropHeldURLLoads();
        ui.settle();
        ASSERT_EQ(draft(c.ride).value_or(""), "司机很准时，车也干净");

        // Asking for the order's review view is what clears the draft, as a side effect; a view
        // comes back in every case, even with no review.
        auto shown = KLLinks::rideReview(320, c.shownReview);
        EXPECT_TRUE(shown);
        EXPECT_EQ(draft(c.ride).has_value(), c.kept);
        // A fresh screen confirms the result from the user's side: the box is filled from what is
        // left in the store.
        open(c.ride);
        EXPECT_EQ(screen->judgeInputView()->text(), c.kept ? "司机很准时，车也干净" : "");
        // Emptying the box before leaving removes the entry, so no draft of this case stays
        // behind.
        screen->judgeInputView()->setText("");
        screen->back();
        ui.settle();
    }
    EXPECT_EQ(watcher->told, 0);
}

TEST_F(JudgeScreenTest, TheKeyboardLengthensTheContentAndMovesTheTextToTheTop) {
    open();
    ui.settle();
    // The height without the keyboard is the reference: showing it must add exactly its height,
    // and hiding it must bring this value back.
    const CGFloat plain = screen->scrollView()->contentSize().height;
    const CGRect tags = screen->tagPanelFrame();
    EXPECT_EQ(plain, tags.origin.y + tags.size.height);
    screen->judgeInputView()->becomeFirstResponder();
    ui.settle();
    const CGFloat keyboard = ui.keyboardFrame().size.height;
    // Without a keyboard of some height the next comparison would hold trivially.
    ASSERT_GT(keyboard, 0);
    EXPECT_EQ(screen->scrollView()->contentSize().height, plain + keyboard);
    // The furthest the content can scroll, or 0 when it fits. With a content height of 900 in a
    // view of 600 the limit is 300: a text box at y = 120 moves to the top, while one at 350 stops
    // at 300.
    const CGFloat most =
        std::max<CGFloat>(0, screen->scrollView()->contentSize().height - screen->scrollView()->bounds().size.height);
    EXPECT_EQ(screen->scrollView()->contentOffset().y, std::min(screen->judgeInputView()->frame().origin.y, most));
    // Hiding must also take the focus from the text box, not just shorten the content.
    screen->keyboardHide();
    ui.settle();
    EXPECT_FALSE(screen->judgeInputView()->isFirstResponder());
    EXPECT_EQ(screen->scrollView()->contentSize().height, plain);
}

}  // namespace
