// The floating panel: which sections it draws and where, the touches it lets through, the
// fold, the number a tap on the notice dials, the links it opens, and the voice note's
// playing flag through playback, a second tap, a failed download and leaving the screen.

#include <gtest/gtest.h>

#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/TextLayout.h"
#include "platform/services/media/AudioStandIn.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "trip/detail/KLTripText.h"
#include "ui/media/KLVoiceRecordView.h"
#include "ui/media/VoiceTestSupport_test.h"
#include "ui/overlays/KLFloatingAdsController.h"
#include "ui/screens/TripTest_test.h"

namespace {

class FloatingAdsTest : public triptest::TripTest {
protected:
    // A screen holding a panel over a full-size button, as the order contents hold it.
    std::shared_ptr<KLFloatingAdsController> show(const Json& message, const Json& voice, const Json& ads) {
        screen = alloc<KLBaseController>();
        screen->init();
        push(screen);
        underneath = UIButton::buttonWithType(UIButtonTypeCustom);
        underneath->setFrame(screen->contentView()->bounds());
        underneath->addTarget(screen, SEL("goBack", &KLBaseController::goBack), UIControlEventTouchUpInside);
        screen->contentView()->addSubview(underneath);
        auto panel = alloc<KLFloatingAdsController>();
        panel->init();
        if (!message.is_null()) panel->setMessage(message);
        if (!voice.is_null()) panel->setVoiceMsg(voice);
        if (!ads.is_null()) panel->setAds(ads);
        screen->addChildViewController(panel);
        screen->contentView()->addSubview(panel->view());
        panel->didMoveToParentViewController(screen);
        ui.settle();
        return panel;
    }
    // What a touch at a point of the screen's content lands on.
    UIViewRef touched(CGPoint point) const {
        return window->hitTest(screen->contentView()->convertPointToView(point, UIViewRef(window)), nullptr);
    }
    std::shared_ptr<KLBaseController> screen;
    std::shared_ptr<UIButton> underneath;
};

TEST_F(FloatingAdsTest, NothingToShowDrawsNothingAndLetsEveryTouchThrough) {
    const Json emptyMessage = {{"url", "https://kelo.test/rule"}};
    const Json emptyVoice = {{"duration_seconds", 5}};
    const Json emptyAd = {{"ad_url", "https://kelo.test/ad"}};
    for (const bool withParts : {false, true}) {
        SCOPED_TRACE(withParts ? "parts without their keys" : "no parts");
        nav->popToRootViewControllerAnimated(false);
        auto panel = withParts ? show(emptyMessage, emptyVoice, emptyAd) : show(Json(), Json(), Json());
        EXPECT_EQ(panel->container()->frame().size.height, 0);
        EXPECT_FALSE(panel->collaspedButton());
        for (const CGPoint p : {CGPointMake(10, 10), CGPointMake(187, 40), CGPointMake(300, 200)}) {
            EXPECT_EQ(touched(p), underneath);
        }
    }
}

TEST_F(FloatingAdsTest, NoticeVoiceAndAdStackOnTheStripWithTheTabUnderIt) {
    const Json message = {{"content", "请在东门等我，电话13800000001"}, {"url", "https://kelo.test/rule"}};
    const Json voice = {{"url", "http://files.kelo.test/note.amr"}, {"duration_seconds", 12}};
    const Json ads = {{"image_url", "http://files.kelo.test/ad.png"}};
    auto panel = show(message, voice, ads);
    const CGFloat width = screen->contentView()->bounds().size.width;
    auto rows = panel->container()->subviews();
    ASSERT_EQ(rows.size(), 3u);
    // Rows at x 5, width W - 10, one under the other; the strip 8 points below the last.
    CGFloat y = 0;
    for (const auto& row : rows) {
        EXPECT_EQ(row->frame().origin, CGPointMake(5, y));
        EXPECT_EQ(row->frame().size.width, width - 10);
        y = CGRectGetMaxY(row->frame());
    }
    EXPECT_EQ(panel->container()->frame().size.height, y + 8);
    // The notice: label after the icon, fitted to its text; the rule button at the right.
    auto label = panel->textLabel();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->superview(), rows[0]);
    EXPECT_EQ(rows[0]->frame().size.height, CGRectGetMaxY(label->frame()) + 12);
    EXPECT_EQ(label->numberOfLines(), 0);
    ASSERT_TRUE(panel->linkButton());
    EXPECT_EQ(panel->linkButton()->frame(), CGRectMake(width - 10 - 10 - 16, 8, 16, 16));
    // The voice bubble at (35, 0); its row 10 points higher.
    ASSERT_TRUE(panel->voiceRecordView());
    EXPECT_EQ(panel->voiceRecordView()->frame().origin, CGPointMake(35, 0));
    EXPECT_EQ(rows[1]->frame().size.height, panel->voiceRecordView()->frame().size.height + 10);
    // The ad: 35 in, 70 narrower than its row, 67 / 270 as high as wide, rounded.
    auto ad = panel->adImageView();
    ASSERT_TRUE(ad);
    EXPECT_EQ(ad->frame().origin, CGPointMake(35, 2));
    EXPECT_EQ(ad->frame().size.width, width - 10 - 70);
    EXPECT_DOUBLE_EQ(ad->frame().size.height, (width - 80) * 67 / 270);
    EXPECT_EQ(ad->layer()->cornerRadius(), 8);
    // The tab: centred under the strip; the panel ends with it.
    auto tab = panel->collaspedButton();
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->frame().origin.y, panel->container()->frame().size.height);
    EXPECT_NEAR(CGRectGetMidX(tab->frame()), width / 2, 0.5);
    EXPECT_EQ(panel->view()->frame().size.height, CGRectGetMaxY(tab->frame()));
    EXPECT_EQ(tab->imageForState(UIControlStateNormal), UIImage::imageNamed("e17_menu_dropup"));
    // Beside the tab, under the strip, touches reach the screen.
    EXPECT_EQ(touched(CGPointMake(10, CGRectGetMaxY(tab->frame()) - 2)), underneath);
    EXPECT_EQ(touched(CGPointMake(10, CGRectGetMaxY(tab->frame()) + 40)), underneath);
    // Phone numbers are blue and underlined.
    auto text = label->attributedText();
    const NSRange number = KLTripText::firstRange(*text, "13800000001");
    ASSERT_TRUE(number.found());
    EXPECT_TRUE(text->attributeAtIndex(NSForegroundColorAttributeName, number.location).object<UIColor>()->isEqual(UIColor::blueColor().get()));
    EXPECT_EQ(text->attributeAtIndex(NSUnderlineStyleAttributeName, number.location).integerValue(), NSUnderlineStyleSingle);
}

TEST_F(FloatingAdsTest, FoldingSlidesTheStripAwayAndBackExactly) {
    auto panel = show(Json{{"content", "带了一个大箱子"}}, Json(), Json{{"image_url", "http://files.kelo.test/ad.png"}});
    const CGRect strip = panel->container()->frame();
    const CGRect tab = panel->collaspedButton()->frame();
    const CGRect frame = panel->view()->frame();
    panel->changeCollasped();
    EXPECT_TRUE(panel->collasped());
    EXPECT_EQ(panel->container()->frame().origin.y, -strip.size.height);
    EXPECT_EQ(panel->collaspedButton()->frame().origin.y, 0);
    EXPECT_EQ(panel->collaspedButton()->imageForState(UIControlStateNormal), UIImage::imageNamed("e17_menu_dropdown"));
    EXPECT_EQ(panel->view()->frame(), frame);
    advance(KLFloatingAdsController::kFoldDuration);
    check(ui.tap(UIViewRef(panel->collaspedButton())));
    EXPECT_FALSE(panel->collasped());
    EXPECT_EQ(panel->container()->frame(), strip);
    EXPECT_EQ(panel->collaspedButton()->frame(), tab);
    EXPECT_EQ(panel->collaspedButton()->imageForState(UIControlStateNormal), UIImage::imageNamed("e17_menu_dropup"));
}

TEST_F(FloatingAdsTest, ATapOnTheNoticeDialsTheNumberUnderTheFinger) {
    // The number under the finger, else the only number, else nothing.
    struct Row {
        const char* label;
        std::string text;
        std::string at;  // the word the finger is on
        std::optional<std::string> dials;
    };
    const std::vector<Row> rows = {
        {"on the second of two", "先打13800000001，再打13900000002吧", "13900000002", "13900000002"},
        {"on the first of two", "先打13800000001，再打13900000002吧", "13800000001", "13800000001"},
        {"beside either of two", "先打13800000001，再打13900000002吧", "先打", std::nullopt},
        {"beside the only one", "请联系13800000001。", "请联系", "13800000001"},
        {"a short notice without a number", "好的", "好的", std::nullopt},
        {"a number as the last character", "电话：13800000001", "电话", "13800000001"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        nav->popToRootViewControllerAnimated(false);
        auto panel = show(Json{{"content", row.text}}, Json(), Json());
        auto label = panel->textLabel();
        auto text = label->attributedText();
        const NSRange word = KLTripText::firstRange(*text, row.at);
        ASSERT_TRUE(word.found());
        auto layout = platform::textLayout(*text, platform::labelLayoutOptions(label->bounds().size, 0, label->lineBreakMode()));
        const CGRect drawn = label->textRectForBoundsLimitedToNumberOfLines(label->bounds(), 0);
        CGRect r = layout->boundingRectForRange(word);
        const CGPoint finger = CGPointMake(CGRectGetMidX(r) + drawn.origin.x, CGRectGetMidY(r) + drawn.origin.y);
        EXPECT_EQ(panel->numberAtPoint(finger), row.dials);
    }
    // A real tap on the only number brings the chooser with its one action.
    nav->popToRootViewControllerAnimated(false);
    auto panel = show(Json{{"content", "请联系13800000001"}}, Json(), Json());
    check(ui.tap(UIViewRef(panel->textLabel())));
    ui.settle();
    EXPECT_TRUE(shows("选择操作"));
    EXPECT_TRUE(shows("打电话"));
    EXPECT_FALSE(shows("发短信"));
}

TEST_F(FloatingAdsTest, TheRuleAndTheAdOpenTheirLinks) {
    auto panel = show(Json{{"content", "规则见右"}, {"url", "https://kelo.test/rule"}}, Json(),
                      Json{{"image_url", "http://files.kelo.test/ad.png"}, {"ad_url", "https://kelo.test/ad"}});
    const auto before = platform::systemOpenedURLs().size();
    check(ui.tap(UIViewRef(panel->linkButton())));
    panel->tapOnAds();
    auto opened = platform::systemOpenedURLs();
    ASSERT_EQ(opened.size(), before + 2);
    EXPECT_EQ(opened[before], "https://kelo.test/rule");
    EXPECT_EQ(opened[before + 1], "https://kelo.test/ad");
    // An ad without a link: a tap does nothing.
    nav->popToRootViewControllerAnimated(false);
    auto plain = show(Json(), Json(), Json{{"image_url", "http://files.kelo.test/ad.png"}});
    plain->tapOnAds();
    EXPECT_EQ(platform::systemOpenedURLs().size(), before + 2);
}

TEST_F(FloatingAdsTest, TheVoiceNotePlaysStopsAndNeverLeavesTheFlagSet) {
    const NSData note = voicetest::toneNote(sandboxPath(), 2);
    net().on("GET", "http://files.kelo.test/note.amr").replyData(200, note).header("Content-Type", "audio/amr");
    net().on("GET", "http://files.kelo.test/gone.amr").reply(404, "");
    auto panel = show(Json(), Json{{"url", "http://files.kelo.test/note.amr"}, {"duration_seconds", 2}}, Json());
    auto bubble = panel->voiceRecordView();
    ASSERT_TRUE(bubble);
    // A tap plays it; it ends by itself and clears the flag.
    check(ui.tap(UIViewRef(bubble)));
    EXPECT_TRUE(KLFloatingAdsController::voicePlaying());
    EXPECT_EQ(UsageAnalytics::primary()->events(), (std::vector<std::string>{"orderdetail_voicemessage"}));
    settleNow();
    EXPECT_TRUE(platform::audio::anyPlayerPlaying());
    advance(3);
    EXPECT_FALSE(KLFloatingAdsController::voicePlaying());
    // Played again, then a second tap stops it.
    check(ui.tap(UIViewRef(bubble)));
    settleNow();
    EXPECT_TRUE(KLFloatingAdsController::voicePlaying());
    check(ui.tap(UIViewRef(bubble)));
    EXPECT_FALSE(KLFloatingAdsController::voicePlaying());
    EXPECT_FALSE(platform::audio::anyPlayerPlaying());
    // Leaving the screen stops playback.
    check(ui.tap(UIViewRef(bubble)));
    settleNow();
    ASSERT_TRUE(KLFloatingAdsController::voicePlaying());
    nav->popToRootViewControllerAnimated(false);
    settleNow();
    EXPECT_FALSE(KLFloatingAdsController::voicePlaying());
    EXPECT_FALSE(platform::audio::anyPlayerPlaying());

    // A note that cannot be downloaded: nothing plays and the flag is not left set.
    auto broken = show(Json(), Json{{"url", "http://files.kelo.test/gone.amr"}, {"duration_seconds", 2}}, Json());
    check(ui.tap(UIViewRef(broken->voiceRecordView())));
    settleNow();
    EXPECT_FALSE(KLFloatingAdsController::voicePlaying());
    EXPECT_FALSE(platform::audio::anyPlayerPlaying());
}

}  // namespace
