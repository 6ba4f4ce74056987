// Shake a driver: the tip and the shakes left from the home information, a shake's sound,
// rocking and request, the result card (the beep, the card's job line), nothing sent while a
// request runs or when no shakes are left, and the driver's profile.

#include "matching/KLShakeDriverViewController.h"

#include "core/session/KLHomeInfo.h"
#include "matching/KLDriverCardView.h"
#include "matching/KLShakeResultView.h"
#include "matching/MatchingTest_test.h"
#include "matching/ShakeDriverEntity.h"
#include "platform/foundation/bundle/NSBundle.h"
#include "platform/graphics/UIImage.h"
#include "platform/host/LayoutCheck.h"
#include "platform/services/media/AudioServices.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/events/TouchInjector.h"
#include "platform/uikit/view/UIScreen.h"
#include "shell/links/LinkRecorder_test.h"
#include "ui/KLLabel.h"
#include "ui/controls/UIView+Shake.h"

namespace {

using matchingtest::rgbOf;

const char* const kShakePath = "/BookingPassenger/shakeADriver";

class ShakeDriverTest : public matchingtest::MatchingTest {
protected:
    // The home information with the drivers on the way and the shakes left.
    void homeInfo(long long drivers, long long shakes) {
        // The screen takes its tip and its count from this shared information, so the tests call
        // this before open(). The sync is finished by settle(), not by the call itself.
        answer("/User/getUserHomeInfo", Json{{"code", 0}, {"info", {{"drivers_count", drivers}, {"today_shake_times", shakes}}}});
        KLHomeInfo::sharedInfo()->sync();
        settle();
    }
    std::shared_ptr<KLShakeDriverViewController> open() {
        nav = showNavigation();
        // Built from the storyboard, as its labels and image view are set up there.
        auto screen = std::dynamic_pointer_cast<KLShakeDriverViewController>(
            UIStoryboard::storyboardWithName(KLShakeDriverViewController::kStoryboardName, nullptr)->instantiateInitialViewController());
        // An ASSERT cannot be used in a function that returns a value, so a failed load is only
        // recorded here.
        EXPECT_TRUE(screen);
        push(nav, screen);
        return screen;
    }
    static Json found(const std::string& cid, long long left, Json extra = Json::object()) {
        Json info = {{"driver_cid", cid}, {"driver_nick_name", "王师傅"}, {"driver_gender", 1}, {"driver_big_image_url", ""},
                     {"industry", ""}, {"driver_personality", {{"ageSection", "80后"}, {"profession", "程序员"}}}};
        // Each extra key replaces the whole value, without merging deeper: a new
        // "driver_personality" has to bring both its age and its profession.
        for (const auto& [key, value] : extra.items()) info[key] = value;
        // An empty cid still comes with a name and a gender, so the screen has to judge by the cid
        // and not by the presence of "driver_info".
        return {{"code", 0}, {"message", "成功"}, {"today_shake_times", left}, {"exists", cid.empty() ? 0 : 1}, {"driver_info", info}};
    }
    static std::size_t beeps() {
        std::size_t n = 0;
        // Counts every beep played so far, so an expected number is a running total and not the
        // beeps of the last shake.
        for (const auto& file : platform::audio::playedSystemSounds()) n += file.find("KELO_Beep") != std::string::npos ? 1 : 0;
        return n;
    }
    static std::size_t shakeSounds() {
        std::size_t n = 0;
        for (const auto& file : platform::audio::playedSystemSounds()) n += file.find("KELO_Shake") != std::string::npos ? 1 : 0;
        return n;
    }
    std::shared_ptr<UINavigationController> nav;
};

TEST_F(ShakeDriverTest, TheTipCapsTheDriversAt500) {
    EXPECT_EQ(KLShakeDriverViewController::driversCountText(0), "0");
    // 500 is the last number shown as it is; from 501 on the text stays at "500+".
    EXPECT_EQ(KLShakeDriverViewController::driversCountText(500), "500");
    EXPECT_EQ(KLShakeDriverViewController::driversCountText(501), "500+");
    homeInfo(501, 3);
    auto screen = open();
    EXPECT_EQ(screen->tipLabel()->text(), "有500+位车主与您顺路,\n马上摇一摇,看看有什么意外惊喜吧");
    auto tip = screen->tipLabel()->attributedText();
    // Index 0 is "有" in the dark text colour and index 1 is the first digit of "500+", so the pair
    // checks that the orange starts exactly at the number.
    EXPECT_EQ(rgbOf(tip->attributeAtIndex(NSForegroundColorAttributeName, 1).object<UIColor>()), "255,139,15");
    EXPECT_EQ(rgbOf(tip->attributeAtIndex(NSForegroundColorAttributeName, 0).object<UIColor>()), "22,22,22");
    EXPECT_EQ(screen->leftTimesLabel()->text(), "今天还能摇3次");
    // Shake motions are delivered to the first responder, so without this the screen would never
    // hear of one.
    EXPECT_TRUE(screen->isFirstResponder());
}

TEST_F(ShakeDriverTest, AShakeFindsADriverWhoseCardShowsWithABeep) {
    login("u-7", "tok");
    homeInfo(12, 3);
    auto screen = open();
    // Holding the reply keeps the request running, which leaves time to look at the state in
    // between and to shake a second time.
    auto& held = answer(kShakePath, found("d-1", 2)).hold();
    platform::TouchInjector::shake();
    EXPECT_EQ(shakeSounds(), 1u);
    EXPECT_TRUE(screen->deviceImageView()->layer()->animationForKey("shake"));
    ASSERT_TRUE(runUntil([&] { return sent(kShakePath).size() == 1; }));
    EXPECT_EQ(text(sent(kShakePath)[0]["user_cid"]), "u-7");
    EXPECT_FALSE(screen->isShakeEnabled());
    // A shake while the request runs: no sound, no rocking, nothing sent.
    screen->deviceImageView()->layer()->removeAnimationForKey("shake");
    platform::TouchInjector::shake();
    EXPECT_EQ(shakeSounds(), 1u);
    EXPECT_FALSE(screen->deviceImageView()->layer()->animationForKey("shake"));
    held.release();
    settle();
    // Still one request after the release: the second shake was dropped, not kept for later.
    EXPECT_EQ(sent(kShakePath).size(), 1u);
    EXPECT_TRUE(screen->isShakeEnabled());
    EXPECT_EQ(beeps(), 1u);
    auto result = screen->shakeResultView();
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->isHidden());
    ASSERT_EQ(result->cards().size(), 1u);
    EXPECT_EQ(result->cards()[0]->nameLabel()->text(), "王师傅");
    EXPECT_EQ(result->leftShakeTimesLabel()->text(), "今天还能摇2次哦");
    // The home information still answers 3, so the 2 on both labels comes from the shake's own
    // reply.
    EXPECT_EQ(screen->leftTimesLabel()->text(), "今天还能摇2次");
    EXPECT_EQ(screen->shakesLeft(), 2);
    EXPECT_EQ(result->checkButton()->titleForState(UIControlStateNormal), "进主页加好友");
    // One request was made by homeInfo() and at least one more follows the shake.
    EXPECT_GE(sent("/User/getUserHomeInfo").size(), 2u) << "the home information is asked again";
    // The next shake sends the front card away; it is removed once its flight has ended.
    answer(kShakePath, found("", 1));
    platform::TouchInjector::shake();
    settle();
    EXPECT_EQ(toasts().back(), "此次没有摇到车主,再接再厉");
    // The result area hides at once, while the card stays in its list until the flight is over.
    // Both moments are checked, one before and one after the clock moves on.
    EXPECT_TRUE(result->isHidden());
    EXPECT_EQ(screen->leftTimesLabel()->text(), "今天还能摇2次") << "the label stays as it was";
    advance(KLShakeResultView::kCardAnimationDuration + 0.1);
    ui.settle();
    EXPECT_TRUE(result->cards().empty());
    // The profile of the last driver found.
    answer(kShakePath, found("d-5", 0));
    platform::TouchInjector::shake();
    settle();
    // Installed before the profile is opened, so that the link's cid and role are caught.
    kelotest::LinkRecorder links;
    links.install();
    screen->checkDriverShakedOut();
    ui.settle();
    ASSERT_EQ(links.profiles.size(), 1u);
    EXPECT_EQ(nav->topViewController(), links.last());
    EXPECT_EQ(links.profiles.back().cid, "d-5");
    EXPECT_EQ(links.profiles.back().role, 2);
}

TEST_F(ShakeDriverTest, WithNoShakesLeftNothingIsSentAndTheLineShakesHalfASecondLater) {
    // Zero shakes left must be known before the screen opens, as the line already shows the
    // refusal before any shake.
    homeInfo(12, 0);
    auto screen = open();
    EXPECT_EQ(screen->leftTimesLabel()->text(), "今天摇太多了，明儿再来吧！");
    platform::TouchInjector::shake();
    EXPECT_TRUE(sent(kShakePath).empty());
    EXPECT_FALSE(screen->shakeResultView()) << "the result area is gone for good";
    // Stops 0.05 seconds short of the delay and then moves on by 0.1, which ends 0.05 seconds
    // after it. The two checks enclose the start of the animation.
    advance(KLShakeDriverViewController::kLabelShakeDelay - 0.05);
    EXPECT_FALSE(screen->leftTimesLabel()->layer()->animationForKey(UIView_Shake::kShakeAnimationKey));
    advance(0.1);
    EXPECT_TRUE(screen->leftTimesLabel()->layer()->animationForKey(UIView_Shake::kShakeAnimationKey));
    // A refusal of the server (its message) and a failed request each end the wait.
    homeInfo(12, 2);
    auto again = open();
    // A refusal arrives as a normal reply with a non-zero code, and the toast repeats its message.
    answer(kShakePath, R"({"code":215,"message":"今天摇太多了，明儿再来吧！"})");
    platform::TouchInjector::shake();
    settle();
    EXPECT_EQ(toasts().back(), "今天摇太多了，明儿再来吧！");
    // Shaking has to be enabled again after either kind of failure, otherwise one bad reply would
    // block the screen for good.
    EXPECT_TRUE(again->isShakeEnabled());
    // Here the request itself fails and no server message exists, so the toast is the app's own
    // text.
    net().on("POST", std::string("*") + kShakePath).fail(-1009);
    platform::TouchInjector::shake();
    settle();
    EXPECT_EQ(toasts().back(), "网络不给力哦");
    EXPECT_TRUE(again->isShakeEnabled());
}

TEST_F(ShakeDriverTest, TheCardsJobLineNamesTheIndustryFromTheList) {
    login("u-7", "tok");
    answer("/User/getIndustries", R"({"code":0,"industries":[{"id":1,"name":"IT/互联网"},{"id":12,"name":"学生"}]})");
    struct Case {
        const char* name;
        Json extra;
        std::string job;
        bool ageShown;
    };
    // The industry id is looked up in the list: "1" gives "IT/互联网", then two spaces and the
    // profession. With an empty or unknown id the line is the "not set" text alone and the
    // profession is left out. Id "12" with an empty profession gives just "学生", without trailing
    // spaces.
    const std::vector<Case> cases = {
        {"no industry", {{"industry", ""}}, "行业未设置", true},
        {"an industry and a profession", {{"industry", "1"}}, "IT/互联网  程序员", true},
        {"an unknown industry", {{"industry", "99"}}, "行业未设置", true},
        {"no age", {{"industry", "12"}, {"driver_personality", {{"ageSection", ""}, {"profession", ""}}}}, "学生", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto card = KLDriverCardView::loadFromNib();
        ASSERT_TRUE(card);
        window->addSubview(card);
        auto info = ShakeDriverEntityInfo::fromDictionary(found("d-1", 2, c.extra));
        card->updateViewWithDriverEntity(info);
        // The industry names may arrive after the card was filled, so the request has to finish
        // and the layout be committed before the label and positions are read.
        settle();
        commit();
        EXPECT_EQ(card->jobLabel()->text(), c.job);
        EXPECT_EQ(!card->ageLabelContainer()->isHidden(), c.ageShown);
        if (!c.ageShown) {
            // With the age hidden the name moves to the middle of the card, within half a point.
            EXPECT_NEAR(card->nameLabel()->center().x, card->bounds().size.width / 2, 0.5);
        }
    }
    // Four cards were filled, yet at most one request went out. None at all is accepted too, as
    // the list may have been kept already.
    EXPECT_LE(sent("/User/getIndustries").size(), 1u) << "the list is kept for a day";
    // A woman without an avatar gets the female placeholder.
    auto card = KLDriverCardView::loadFromNib();
    // The extra gender 2 replaces the default 1 of found(), and the avatar URL there is empty, so
    // the placeholder is what shows.
    card->updateViewWithDriverEntity(ShakeDriverEntityInfo::fromDictionary(found("d-2", 1, {{"driver_gender", 2}})));
    EXPECT_EQ(card->avatarImageView()->image()->resourceName(), "F0_default_female_colour");
}

// On both phone sizes a found driver's card, its button and the count under it show whole
// inside the screen, and the shakes left stay clear of the card. The shaking phone shows until
// a card is found; then it stands clear of the card (the large screen) or is left out (the
// small one, where the card would leave only its top sticking out), and it is back once no
// card shows.
class ShakeDriverSizesTest : public ShakeDriverTest, public ::testing::WithParamInterface<CGSize> {
protected:
    void SetUp() override {
        ShakeDriverTest::SetUp();
        // The size has to be set before a test opens the screen, and after the base SetUp.
        usePhoneScreen(GetParam());
    }
};

TEST_P(ShakeDriverSizesTest, TheResultShowsWholeOnTheScreen) {
    login("u-7", "tok");
    homeInfo(12, 3);
    auto screen = open();
    const auto phone = screen->deviceImageView();
    EXPECT_TRUE(ui.isVisible(*phone));
    answer(kShakePath, found("d-1", 2));
    platform::TouchInjector::shake();
    settle();
    // Lets the card finish its flight, as a frame read on the way would not be its resting place.
    advance(KLShakeResultView::kCardAnimationDuration + 0.1);
    ui.settle();
    auto result = screen->shakeResultView();
    ASSERT_TRUE(result && !result->isHidden());
    ASSERT_EQ(result->cards().size(), 1u);
    const CGRect screenBounds = UIScreen::mainScreen()->bounds();
    const UIView* onScreen = nullptr;
    // Converting to a null view gives window coordinates, which puts views from different parents
    // on one scale with the screen's bounds.
    const auto shown = [&](const UIViewRef& view) { return view->convertRectToView(view->bounds(), onScreen); };
    for (const UIViewRef& part : {UIViewRef(result->cards()[0]), UIViewRef(result->checkButton()), UIViewRef(result->leftShakeTimesLabel())}) {
        SCOPED_TRACE(part->className());
        EXPECT_TRUE(CGRectContainsRect(screenBounds, shown(part))) << CGRectGetMaxY(shown(part));
    }
    EXPECT_FALSE(CGRectIntersectsRect(shown(screen->leftTimesLabel()), shown(result->cards()[0])));
    EXPECT_TRUE(shows("今天还能摇2次哦"));
    for (const auto& finding : platform::checkLayout()) ADD_FAILURE() << finding.path << ": " << finding.detail;
    // The phone may be hidden, and then an overlap of frames does not matter. Which of the two
    // applies is fixed by the size check that follows.
    if (ui.isVisible(*phone)) {
        EXPECT_FALSE(CGRectIntersectsRect(shown(phone), shown(result->cards()[0])))
            << "the phone's bottom " << CGRectGetMaxY(shown(phone)) << ", the card's top " << CGRectGetMinY(shown(result->cards()[0]));
    }
    // At 667 points high the phone must stay visible beside the card; at 568 it must be left out.
    EXPECT_EQ(ui.isVisible(*phone), GetParam().height >= 667);
    // No driver the next time: no card, and the phone again.
    answer(kShakePath, found("", 1));
    platform::TouchInjector::shake();
    settle();
    ASSERT_TRUE(result->isHidden());
    // Holds on both sizes, so on the small screen this checks that the phone really comes back
    // after being left out.
    EXPECT_TRUE(ui.isVisible(*phone));
}

// The two heights lie on either side of the visibility rule in the test: 667 meets it and 568 does
// not.
INSTANTIATE_TEST_SUITE_P(PhoneSizes, ShakeDriverSizesTest, ::testing::Values(CGSizeMake(375, 667), CGSizeMake(320, 568)));

}  // namespace
