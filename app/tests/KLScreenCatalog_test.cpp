// The screen catalog: every storyboard scene and every route's screen, listed from the
// registries; showing one screen after another from a reset stack, with nothing an earlier
// screen left on the window; and what a shown screen reports (title, content below the bars,
// errors logged while it was up) once it no longer loads.

#include "shell/routing/KLScreenCatalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/foundation/logging/Log.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/webimage/ImageCache.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controllers/StoryboardCatalog.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIWindow.h"
#include "shell/routing/KLURLHandler.h"
#include "tests/support/PlainNavigation.h"
#include "tests/support/TestImages.h"
#include "tests/support/UIDriverTest.h"
#include "ui/UIView+Loading.h"
#include "ui/screens/KLBaseController.h"
#include "ui/screens/KLBaseNavigationController.h"

namespace {

// A screen with one label in the middle, or nothing at all.
class CatalogProbeController : public KLBaseController {
public:
    bool blank = false;
    void viewDidLoad() override {
        KLBaseController::viewDidLoad();
        setTitle(blank ? "空白" : "样本");
        if (blank) return;
        auto label = alloc<UILabel>();
        label->initWithFrame({20, 200, 200, 30});
        label->setText("一行字");
        view()->addSubview(label);
    }
};

class ScreenCatalogTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        platform::registerStoryboard("CatalogProbe")
            .scene("filled", [] { return alloc<CatalogProbeController>(); })
            .scene("blank",
                   [] {
                       auto c = alloc<CatalogProbeController>();
                       c->blank = true;
                       return c;
                   })
            .scene("wrapper", [] { return alloc<KLBaseNavigationController>(); })
            .relationship("wrapper", {"filled"})
            .initialScene("filled");
        navigation = kelotest::makePlainNavigation();
        navigation->topViewController()->setTitle("首页");
        window->setRootViewController(navigation);
        ui.settle();
    }
    void TearDown() override {
        platform::unregisterStoryboard("CatalogProbe");
        navigation.reset();
        UIDriverTest::TearDown();
    }

    const KLScreenCatalog::Screen* find(const std::vector<KLScreenCatalog::Screen>& all, const std::string& key) {
        auto it = std::find_if(all.begin(), all.end(), [&](const auto& s) { return s.key == key; });
        return it == all.end() ? nullptr : &*it;
    }
    nlohmann::json shown() {
        auto result = ui.command("app.shown");
        EXPECT_FALSE(result.error);
        EXPECT_EQ(result.output.rfind("shown ", 0), 0u) << result.output;
        return nlohmann::json::parse(result.output.substr(6));
    }

    std::shared_ptr<KLBaseNavigationController> navigation;
};

TEST_F(ScreenCatalogTest, ListsEverySceneAndEveryRouteOnce) {
    const auto all = KLScreenCatalog::screens();
    // Each key once.
    for (const auto& screen : all) {
        EXPECT_EQ(std::count_if(all.begin(), all.end(), [&](const auto& s) { return s.key == screen.key; }), 1) << screen.key;
    }
    // Every scene the registry can make, including one registered just now.
    for (const auto& scene : platform::storyboardScenes()) {
        EXPECT_NE(find(all, scene.storyboard + "." + scene.identifier), nullptr) << scene.storyboard << "." << scene.identifier;
    }
    ASSERT_NE(find(all, "CatalogProbe.filled"), nullptr);
    EXPECT_EQ(find(all, "CatalogProbe.filled")->sources, std::vector<std::string>{"initial scene"});
    // Every route names its screen exactly once.
    for (const auto& route : KLURLHandler::routes()) {
        int named = 0;
        for (const auto& screen : all) named += static_cast<int>(std::count(screen.sources.begin(), screen.sources.end(), "route " + route.host));
        EXPECT_EQ(named, 1) << route.host;
    }
    // A route naming a storyboard alone is its initial scene; one of a class stem stands alone;
    // the home route is the root.
    auto routed = [&](const std::string& host) -> const KLScreenCatalog::Screen* {
        for (const auto& screen : all) {
            if (std::count(screen.sources.begin(), screen.sources.end(), "route " + host)) return &screen;
        }
        return nullptr;
    };
    const auto* material = routed("userinfoedit");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->key.rfind("KLMyMaterial.", 0), 0u) << material->key;
    EXPECT_EQ(material->sources.front(), "initial scene");
    const auto* order = find(all, ".KLOrderInfoGK");
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->sources, (std::vector<std::string>{"route order", "route waiting"}));
    const auto* home = find(all, "Root");
    ASSERT_NE(home, nullptr);
    EXPECT_TRUE(home->root);
}

TEST_F(ScreenCatalogTest, ShowResetsTheStackThenOpensTheScreen) {
    ASSERT_FALSE(ui.command("app.open", {"CatalogProbe.blank"}).error);
    ASSERT_FALSE(ui.command("app.open", {"CatalogProbe.blank"}).error);
    ui.settle();
    ASSERT_EQ(navigation->viewControllers().size(), 3u);

    // A container comes up presented, holding its scene.
    ASSERT_FALSE(ui.command("app.show", {"CatalogProbe.wrapper"}).error);
    ui.settle();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    ASSERT_NE(navigation->presentedViewController(), nullptr);
    EXPECT_EQ(shown()["title"], "样本");

    // The next one starts from the root again: the presented container is gone.
    ASSERT_FALSE(ui.command("app.show", {"CatalogProbe.blank"}).error);
    ui.settle();
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_EQ(navigation->topViewController()->className(), "CatalogProbeController");

    // The home route's key is the root itself.
    ASSERT_FALSE(ui.command("app.show", {"Root"}).error);
    ui.settle();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);

    EXPECT_TRUE(ui.command("app.show", {"CatalogProbe.nowhere"}).error);
    EXPECT_TRUE(ui.command("app.show", {"CatalogProbe.filled", "nosuchkey=1"}).error);
}

TEST_F(ScreenCatalogTest, ShownReportsTitleContentAndErrorsSinceTheShow) {
    platform::log::error("left over from the screen before");
    ASSERT_FALSE(ui.command("app.show", {"CatalogProbe.filled"}).error);
    ui.settle();
    platform::log::warn("only a warning");
    platform::log::error("the reply could not be read");
    auto filled = shown();
    EXPECT_EQ(filled["class"], "CatalogProbeController");
    EXPECT_EQ(filled["title"], "样本");
    EXPECT_EQ(filled["texts"], nlohmann::json::array({"一行字"}));
    ASSERT_EQ(filled["problems"].size(), 1u);
    EXPECT_NE(filled["problems"][0].get<std::string>().find("the reply could not be read"), std::string::npos);

    ASSERT_FALSE(ui.command("app.show", {"CatalogProbe.blank"}).error);
    ui.settle();
    auto blank = shown();
    EXPECT_EQ(blank["title"], "空白");
    EXPECT_TRUE(blank["texts"].empty());
    EXPECT_EQ(blank["images"], 0);
    EXPECT_TRUE(blank["problems"].empty());
}

// What a screen put on the key window over everything (a tip, a guide, a sheet's veil) does not
// stay for the next screen; the screens themselves do.
TEST_F(ScreenCatalogTest, ShowTakesAwayWhatEarlierScreensLeftOnTheWindow) {
    std::vector<std::shared_ptr<UILabel>> left;
    for (const char* text : {"点击可以发送位置哦", "新增顺路车主，尝试主动联系他们吧", "今天还能摇1次哦"}) {
        auto tip = alloc<UILabel>();
        tip->initWithFrame({20, 560 - 40.0 * left.size(), 300, 30});
        tip->setText(text);
        window->addSubview(tip);
        left.push_back(tip);
    }
    ui.settle();
    ASSERT_FALSE(ui.command("app.show", {"CatalogProbe.filled"}).error);
    ui.settle();
    for (const auto& tip : left) EXPECT_FALSE(tip->superview()) << tip->text();
    ASSERT_EQ(window->subviews().size(), 1u);
    EXPECT_EQ(window->subviews().front(), navigation->view());
    EXPECT_EQ(shown()["texts"], nlohmann::json::array({"一行字"}));
}

// While a spinner turns the screen still loads: "app.shown" with a bound answers "not yet" for
// the spinner, and once it stops the spinner no longer holds the answer back. A request an
// earlier test of this program left on its way may still count as loading, so the reason is
// what is checked.
TEST_F(ScreenCatalogTest, ShownWithABoundWaitsWhileASpinnerTurns) {
    const auto reason = [](const platform::DriverCommandResult& result) {
        return result.error ? result.error->localizedDescription() : std::string();
    };
    ASSERT_FALSE(ui.command("app.show", {"CatalogProbe.filled"}).error);
    ui.settle();
    const UIViewRef page = navigation->topViewController()->view();
    UIView_Loading::showLoading(page);
    ui.settle();
    auto waiting = ui.command("app.shown", {"30"});
    EXPECT_TRUE(waiting.pending) << waiting.output;
    EXPECT_NE(reason(waiting).find("a spinner turns"), std::string::npos) << reason(waiting);
    UIView_Loading::hideLoading(page);
    ui.settle();
    auto done = ui.command("app.shown", {"30"});
    EXPECT_EQ(reason(done).find("spinner"), std::string::npos) << reason(done);
    if (!done.pending) {
        EXPECT_EQ(done.output.rfind("shown ", 0), 0u) << done.output;
    }
    EXPECT_EQ(shown()["spinners"], 0);
}

// A report taken while the screen still loads says what it still waited for: a spinner, a
// picture from the cache whose hand-over has not run yet. Once loaded, the report says nothing
// of a spinner or a picture.
TEST_F(ScreenCatalogTest, ShownSaysWhatItStillWaitedFor) {
    ASSERT_FALSE(ui.command("app.show", {"CatalogProbe.filled"}).error);
    ui.settle();
    const UIViewRef page = navigation->topViewController()->view();
    UIView_Loading::showLoading(page);
    ui.settle();
    EXPECT_NE(shown().value("waiting", "").find("a spinner turns"), std::string::npos);
    UIView_Loading::hideLoading(page);
    ui.settle();
    // What the app sent by itself has landed, so the picture is the one thing still waited for.
    ASSERT_TRUE(kelotest::runUntilLoadsLanded());

    const std::string url = "http://127.0.0.1:9/catalog-probe.png";
    ImageCache::sharedImageCache()->storeImage(UIImage::imageWithData(kelotest::transparentPNG(4, 4)), url, false);
    auto picture = alloc<UIImageView>();
    picture->initWithFrame(CGRectMake(0, 0, 60, 60));
    page->addSubview(picture);
    UIImageView_WebCache::setImageWithURL(picture, url);
    EXPECT_NE(shown().value("waiting", "").find("still to land"), std::string::npos) << "the picture comes on a later turn";
    ui.settle();
    ASSERT_TRUE(picture->image());
    const std::string after = shown().value("waiting", "");
    EXPECT_EQ(after.find("spinner"), std::string::npos) << after;
    EXPECT_EQ(after.find("still to land"), std::string::npos) << after;
}

}  // namespace
