// The fate ball: its timeline for a new and a tapped ride, the score text, the tap and its
// pop-up, the page's share bridge (operator pages only, the payload read, the picture asked
// with the address as a string literal) and its place on the chat screen.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "chat/ChatTest_test.h"
#include "chat/screen/KLChatInputToolbar.h"
#include "chat/screen/KLFateBallAlertView.h"
#include "chat/screen/KLFateBallManager.h"
#include "chat/screen/SPrivateChatViewController.h"
#include "core/api/KLServerConfig.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/text/Base64.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/web/UIWebView.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/text/KeyboardController.h"
#include "shell/share/KLShareActionController.h"
#include "shell/share/SNSShareObject.h"
#include "ui/UIViewController+ModalPresent.h"
#include "ui/ViewZoom.h"
#include "ui/screens/KLBaseNavigationController.h"

namespace {

// The title is repeated in the body, and head is placed inside the head element, so a test can
// hand in a script whose functions exist once the page has loaded.
std::string fatePage(const std::string& title, const std::string& head = {}) {
    return "<html><head><title>" + title + "</title>" + head + "</head><body><p>" + title + "</p></body></html>";
}

// Gives each test a logged-in user, a navigation controller as the window's root and a plain view
// to hold the ball. Pages are scripted by address, so the web view's outcome is decided by the
// test: one page on the configured web host, and a wildcard for another host.
class FateBallTest : public chattest::ChatTest {
protected:
    void SetUp() override {
        ChatTest::SetUp();
        logIn();
        nav = alloc<KLBaseNavigationController>();
        auto home = alloc<KLBaseController>();
        home->init();
        nav->initWithRootViewController(home);
        window->setRootViewController(nav);
        ui.settle();
        host = alloc<UIView>();
        host->initWithFrame(CGRectMake(0, 0, 375, 603));
        home->contentView()->addSubview(host);
        trusted = KLServerConfig::WebHost() + "/fate/8812";
        // The page's appGetImg answers only for the exact picture address. Its reply is Base64 for
        // "hello", which the share test looks for in the picture's bytes, so a changed or wrongly
        // quoted address would show up there as an empty picture.
        platform::scriptWebPage(trusted, platform::ScriptedWebPage::loading(fatePage(
            "缘分", R"(<script>function appGetImg(address) { return address === "http://img.example/a.png" ? "aGVsbG8=" : ""; }</script>)")));
        platform::scriptWebPage("http://other.example/*", platform::ScriptedWebPage::loading(fatePage("别处")));
    }
    void TearDown() override {
        // The scripts are set through free functions and not held by the fixture, so they are
        // cleared here to keep one test's pages out of the next.
        platform::clearScriptedWebPages();
        nav.reset();
        ChatTest::TearDown();
    }

    // The tapped mark of the ride has to be stored before this call for the ball to start as a
    // tapped one. The point fits the host's width: 308 + 60 for the ball leaves 7 of the 375
    // points at the right. The caller keeps the returned manager for as long as it works with the
    // ball.
    std::shared_ptr<KLFateBallManager> ball(const std::string& ride, std::int32_t score, const std::string& page) {
        auto manager = KLFateBallManager::initWithSuperViewRideIdFate_urlFate_score(host, ride, page, score);
        manager->addFateBallViewWithCGPoint(CGPointMake(308, 400));
        ui.settle();
        return manager;
    }
    // Named images are cached per name: the same object.
    static bool showsImage(const std::shared_ptr<UIImageView>& view, const std::string& name) {
        // Compares the objects, not the pixels, which works only because of that cache.
        return view && view->image() && view->image() == UIImage::imageNamed(name);
    }
    // The share screen shown over the root (an overlay of the key window's root controller).
    std::shared_ptr<KLShareActionController> shareScreen() const {
        // Null both when nothing is presented and when the presented controller is of another
        // kind, so a test can use it to show that no sharing took place.
        return std::dynamic_pointer_cast<KLShareActionController>(UIViewController_ModalPresent::modalPresentedController(nav));
    }

    std::shared_ptr<KLBaseNavigationController> nav;
    std::shared_ptr<UIView> host;
    // The address of a page on KLServerConfig::WebHost(), the host whose pages may use the share
    // bridge.
    std::string trusted;
};

TEST_F(FateBallTest, ANewRideAnimatesThenFadesAtSixSeconds) {
    auto manager = ball("8812", 86, trusted);
    auto view = manager->gifImageView();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->superview(), host);
    EXPECT_EQ(view->frame(), CGRectMake(308, 400, 60, 60)) << "the size of fate_ball_1";
    EXPECT_TRUE(view->isAnimating());
    // Ten images in 1 s, repeated three times, end at 3 s; the static image then stays until the
    // fade.
    EXPECT_EQ(view->animationImages().size(), 10u);
    EXPECT_DOUBLE_EQ(view->animationDuration(), 1.0);
    EXPECT_EQ(view->animationRepeatCount(), 3);
    EXPECT_FALSE(manager->scoreLabel()) << "no score before the first tap";

    advance(3.0);
    ui.settle();
    EXPECT_FALSE(view->isAnimating()) << "three rounds of 1 s";
    EXPECT_TRUE(showsImage(view, "ios_fate_ball_static"));
    // The fade starts at 6 s (settling lets its 0.6 s run out).
    advance(2.95);
    // Checks on both sides of the limit: 3.0 + 2.95 gives 5.95 s, still opaque, and 0.1 more gives
    // 6.05 s, faded.
    ui.settle();
    EXPECT_TRUE(showsImage(view, "ios_fate_ball_static")) << "5.95 s";
    advance(0.1);
    ui.settle();
    EXPECT_TRUE(showsImage(view, "ios_fate_ball_static_translucent")) << "6.05 s";
    // The faded look comes from the other image; the view's own alpha is back at 1 when the change
    // is over.
    EXPECT_EQ(view->alpha(), 1);
}

TEST_F(FateBallTest, ATappedRideStartsStaticWithItsScoreAndFadesAtThreeSeconds) {
    // The mark is set before the ball is made, as if the ride had been tapped earlier. The key
    // ends in the ride id, which is why ride 8813 still counts as not tapped at the end.
    NSUserDefaults::standardUserDefaults()->setObject(Value("1"), "clickedFateBall_8812");
    auto manager = ball("8812", 86, trusted);
    auto view = manager->gifImageView();
    EXPECT_FALSE(view->isAnimating());
    ASSERT_TRUE(manager->scoreLabel());
    EXPECT_EQ(manager->scoreLabel()->text(), "86分");
    // Faded from 3 s.
    advance(2.95);
    ui.settle();
    EXPECT_TRUE(showsImage(view, "ios_fate_ball_static"));
    advance(0.1);
    ui.settle();
    EXPECT_TRUE(showsImage(view, "ios_fate_ball_static_translucent"));
    // Another ride has its own mark.
    EXPECT_FALSE(KLFateBallManager::rideWasClicked("8813"));
}

TEST_F(FateBallTest, TheScoreText) {
    struct Row {
        std::int32_t score;
        const char* text;
    };
    // A score of 0 shows the unit without a digit, so that row has no digits whose font could be
    // checked.
    for (const Row& row : {Row{86, "86分"}, Row{100, "100分"}, Row{0, "分"}}) {
        SCOPED_TRACE(row.score);
        // The score label is there from the start only for a tapped ride, so each row marks its
        // own ride, such as "clickedFateBall_s86", before making the ball.
        NSUserDefaults::standardUserDefaults()->setObject(Value("1"), "clickedFateBall_s" + std::to_string(row.score));
        auto manager = ball("s" + std::to_string(row.score), row.score, trusted);
        auto label = manager->scoreLabel();
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), row.text);
        // The frame does not depend on the text: 22.5 + 33.5 ends at 56, inside the 60-point ball.
        EXPECT_EQ(label->frame(), CGRectMake(0, 22.5, 60, 33.5));
        auto text = label->attributedText();
        ASSERT_TRUE(text);
        // Index of the unit, counted in NSString units and not in UTF-8 bytes: "86分" has length 3,
        // so it is at 2; "分" alone has length 1, so it is at 0 and the digit check below is
        // skipped.
        const NSUInteger last = NSString::length(row.text) - 1;
        auto unit = text->attributeAtIndex(NSFontAttributeName, last).object<UIFont>();
        ASSERT_TRUE(unit);
        EXPECT_TRUE(unit->isEqual(UIFont::boldSystemFontOfSize(9).get())) << "分 in bold 9";
        if (last > 0) {
            auto digits = text->attributeAtIndex(NSFontAttributeName, 0).object<UIFont>();
            ASSERT_TRUE(digits);
            EXPECT_TRUE(digits->isEqual(UIFont::systemFontOfSize(15).get()));
        }
    }
}

TEST_F(FateBallTest, ATapMarksTheRideAndOpensThePageClosingFadesTwoSecondsLater) {
    auto manager = ball("8812", 86, trusted);
    // The fade starts at 6 s and takes 0.6 s, so at 6.6 s the ball is translucent. The tap then
    // has to bring the opaque image back, which a ball that had not faded could not show.
    advance(6.6);
    ui.settle();
    auto view = manager->gifImageView();
    ASSERT_TRUE(showsImage(view, "ios_fate_ball_static_translucent"));
    tap("缘分球");
    ui.settle();
    // The mark is stored by the tap itself, not on closing, so the next ball for this ride starts
    // static with its score.
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->stringForKey("clickedFateBall_8812"), std::optional<std::string>("1"));
    ASSERT_TRUE(manager->scoreLabel());
    EXPECT_EQ(manager->scoreLabel()->text(), "86分");
    EXPECT_TRUE(showsImage(view, "ios_fate_ball_static")) << "opaque while the page is open";
    auto alert = manager->alertView();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), KLFateBallAlertView::kTag);
    EXPECT_EQ(ViewZoom::currentPopupView(), alert);
    EXPECT_EQ(alert->frame().origin.y, 36);
    EXPECT_EQ(alert->webView()->pageURL(), trusted);
    EXPECT_TRUE(alert->reloadBtn()->isHidden());
    EXPECT_TRUE(alert->animationUIImageVIew()->isAnimating());
    EXPECT_EQ(alert->animationUIImageVIew()->animationImages().size(), 12u);
    // For a UIImageView, a repeat count of 0 means it runs without end, unlike the ball's own
    // three rounds.
    EXPECT_EQ(alert->animationUIImageVIew()->animationRepeatCount(), 0);

    check(ui.tap(ViewQuery::any("关闭")));
    ui.settle();
    // Faded again from 2 s after closing (the pop-up's 0.3 s fade-out already ran out).
    advance(1.5);
    ui.settle();
    EXPECT_TRUE(showsImage(view, "ios_fate_ball_static")) << "1.8 s";
    advance(0.3);
    ui.settle();
    EXPECT_TRUE(showsImage(view, "ios_fate_ball_static_translucent"));
}

TEST_F(FateBallTest, APageThatFailsOffersToTryAgain) {
    platform::ScriptedWebPage down;
    down.outcome = platform::ScriptedWebPage::Outcome::Fail;
    // This exact address has to win over the fixture's wildcard for the same host; otherwise the
    // page would load and the button would stay hidden.
    platform::scriptWebPage("http://other.example/down", down);
    auto manager = ball("9001", 70, "http://other.example/down");
    tap("缘分球");
    ui.settle();
    auto alert = manager->alertView();
    ASSERT_TRUE(alert);
    EXPECT_FALSE(alert->reloadBtn()->isHidden());
    EXPECT_EQ(alert->reloadBtn()->titleForState(UIControlStateNormal), "再戳我一下");
    // A failure has to stop the spinner as well, or the pop-up would seem to be loading while it
    // offers another try.
    EXPECT_FALSE(alert->indicator()->isAnimating());
    // The same address now loads, so reload has to ask for it again in the open pop-up; success
    // hides the button.
    platform::scriptWebPage("http://other.example/down", platform::ScriptedWebPage::loading(fatePage("好了")));
    alert->reload();
    ui.settle();
    EXPECT_TRUE(alert->reloadBtn()->isHidden());
    EXPECT_EQ(alert->webView()->pageURL(), "http://other.example/down");
}

TEST_F(FateBallTest, TheShareBridgeActsForTheOperatorsPagesOnly) {
    // The short keys map to the share object checked below: t to title, d to des, i to imgUrl and
    // u to url.
    const std::string payload = platform::base64Encode(
        R"({"t":"我们的缘分","d":"86分","i":"http://img.example/a.png","u":"http://m.kelo.example/fate/share"})");
    struct Row {
        const char* what;
        std::string page;
        std::string link;
        bool shares;
    };
    // The first and last rows use the same link and differ only in the page it is followed from,
    // so the page's host decides and not the payload. The two middle failures stop at different
    // steps: one decodes from Base64 but is not JSON, the other does not decode at all.
    const Row rows[] = {
        {"an operator page", trusted, "http://n/" + payload, true},
        {"any scheme to the host n", trusted, "https://n/" + payload, true},
        {"a payload that is not JSON", trusted, "http://n/" + platform::base64Encode("不是"), false},
        {"a payload that is not Base64", trusted, "http://n/%%%", false},
        {"another host's page", "http://other.example/fate", "http://n/" + payload, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto manager = ball("9002", 86, row.page);
        manager->chickGifBtn();
        ui.settle();
        auto alert = manager->alertView();
        ASSERT_TRUE(alert);
        // Stands for a link followed inside the page. The pop-up takes the link to host n as a
        // message, so the page's address has to stay the same whether or not it shares.
        alert->webView()->navigateFromPage(row.link);
        ui.settle();
        EXPECT_EQ(alert->webView()->pageURL(), row.page) << "the link to n is never loaded";
        EXPECT_EQ(shareScreen() != nullptr, row.shares);
        if (auto share = shareScreen()) {
            auto object = share->shareObject();
            ASSERT_TRUE(object);
            EXPECT_EQ(object->title(), "我们的缘分");
            EXPECT_EQ(object->des(), "86分");
            EXPECT_EQ(object->imgUrl(), std::optional<std::string>("http://img.example/a.png"));
            EXPECT_EQ(object->url(), "http://m.kelo.example/fate/share");
            ASSERT_TRUE(object->imgData());
            // The bytes went the whole way: the address from the payload into the page's
            // appGetImg, its Base64 answer back, and that decoded into the share object's data.
            EXPECT_EQ(std::string(object->imgData()->bytes(), object->imgData()->bytes() + object->imgData()->length()), "hello");
            // Must go before the next row, or shareScreen() would still find this one and a row
            // that should not share would seem to.
            UIViewController_ModalPresent::dismissModalController(share, false);
            ui.settle();
        }
        alert->clickCloseBtn();
        ui.settle();
        // Runs past the 2 s after closing, so the fade of this row's ball is over before the next
        // row makes a new one.
        advance(3);
        ui.settle();
    }
    // Other pages still load in the pop-up.
    auto manager = ball("9003", 86, trusted);
    manager->chickGifBtn();
    ui.settle();
    // Followed from the operator's own page to another host: only links to host n are held back,
    // so this one replaces the page in the pop-up.
    manager->alertView()->webView()->navigateFromPage("http://other.example/next");
    ui.settle();
    EXPECT_EQ(manager->alertView()->webView()->pageURL(), "http://other.example/next");
}

TEST_F(FateBallTest, AnEmptyPictureStillShares) {
    // The page's script would tell if the address given to appGetImg ran as code.
    platform::scriptWebPage(KLServerConfig::WebHost() + "/fate/blank",
                            platform::ScriptedWebPage::loading(fatePage("空图", R"(<script>var ran = "nothing";
        function evil() { ran = "evil"; } function appGetImg(address) { return ""; }</script>)")));
    auto manager = ball("9004", 50, KLServerConfig::WebHost() + "/fate/blank");
    manager->chickGifBtn();
    ui.settle();
    // After JSON decoding, the address is x"); evil(" with its quotes. Pasted between plain quotes
    // it would end the first call and make a second: appGetImg("x"); evil(""). Passed as an
    // escaped string literal, it stays one argument.
    manager->alertView()->webView()->navigateFromPage(
        "http://n/" + platform::base64Encode(R"({"t":"t","d":"d","i":"x\"); evil(\"","u":"u"})"));
    ui.settle();
    auto share = shareScreen();
    ASSERT_TRUE(share);
    // An empty answer gives data of length 0, not null, and the share screen opens all the same.
    ASSERT_TRUE(share->shareObject()->imgData());
    EXPECT_EQ(share->shareObject()->imgData()->length(), 0u);
    // Read from the same page after the share: evil() would have set this to "evil", so the old
    // value shows that the address was taken as text.
    EXPECT_EQ(manager->alertView()->webView()->stringByEvaluatingJavaScriptFromString("ran"), "nothing");
}

TEST_F(FateBallTest, TheChatScreenPlacesTheBallAboveItsInputBar) {
    answer("V3/Chat/receiveChatMsg", {{"msg_list", nlohmann::json::array()}});
    answer("V3/User/getUserSimpleInfo", {{"code", 1}});
    // The page address and score are set before the push, so the screen has them when its view is
    // built. Only the page differs between the two calls.
    auto open = [&](const std::string& page) {
        auto chat = std::dynamic_pointer_cast<SPrivateChatViewController>(
            UIStoryboard::storyboardWithName("CoreBusiness", nullptr)->instantiateViewControllerWithIdentifier("SPrivateChatViewController"));
        chat->setOtherCid("C900");
        chat->setOtherPhone("13800000900");
        chat->setTripId("8812");
        chat->setFate_url(page);
        chat->setFate_score(86);
        nav->pushViewController(chat, false);
        ui.settle();
        return chat;
    };
    // Without a page address there is no ball, even though the ride id and score are set.
    auto without = open("");
    EXPECT_FALSE(without->fateBallView());
    nav->popViewControllerAnimated(false);
    ui.settle();

    auto chat = open(trusted);
    auto view = chat->fateBallView();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->superview(), chat->contentView());
    // A copy of the frame, so it still holds the old place when the bar has moved up.
    const CGRect bar = chat->inputToolBarView()->frame();
    // The same 7-point right margin as the fixture's point: at a width of 375 this gives 308.
    EXPECT_EQ(view->frame().origin.x, chat->contentView()->bounds().size.width - 7 - 60);
    // The ball's top is 28 + 46 = 74 above the bar's top; with a height of 60 its lower edge stays
    // 14 above the bar.
    EXPECT_EQ(view->frame().origin.y, bar.origin.y - 28 - 46);

    // It follows the bar up with the keyboard.
    ASSERT_TRUE(chat->inputToolBarView()->chatTextView()->becomeFirstResponder());
    ui.settle();
    advance(0.5);
    ui.settle();
    // Shows first that the bar did move; without this, the next check would also pass for a ball
    // and a bar that both stood still.
    EXPECT_LT(chat->inputToolBarView()->frame().origin.y, bar.origin.y);
    EXPECT_EQ(view->frame().origin.y, chat->inputToolBarView()->frame().origin.y - 28 - 46);
}

}  // namespace
