// The guide pictures by type, the dots going back to the first page, and confirm.

#include <gtest/gtest.h>

#include "home/KLGuideViewController.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIPageControl.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "tests/support/PlainNavigation.h"
#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/UIViewController+ModalPresent.h"

namespace {

// Gives the tests a guide built through its storyboard, so they run on the scene the app would
// open and not on a bare controller.
class KLGuideViewControllerTest : public kelotest::UIDriverTest {
protected:
    // Asking for view() loads the guide here, before a test sets a type. Loading empties the
    // pages, so a type set earlier would lose its pictures.
    std::shared_ptr<KLGuideViewController> makeGuide() {
        auto guide = std::dynamic_pointer_cast<KLGuideViewController>(
            UIStoryboard::storyboardWithName("GuideView", nullptr)->instantiateInitialViewController());
        guide->view();
        return guide;
    }
};

// Counts the confirms that reach it. The guide holds its delegate weakly, so a test must keep its
// own reference for as long as it expects calls.
class GuideConfirmListener : public NSObject, public KLGuideViewDelegate {
public:
    void doConfirm() override { ++confirms; }
    int confirms = 0;
};

TEST_F(KLGuideViewControllerTest, TheTypePicksThePictures) {
    struct Row {
        NSInteger type;
        std::vector<std::string> images;
    };
    // Types 2 and -1 expect the same three pictures, which covers the fallback for values on both
    // sides of 0 and 1.
    const Row rows[] = {
        {0, {"guide_1", "guide_2", "guide_3", "guide_4"}},
        {1, {"app_guide_1", "app_guide_2", "app_guide_3", "app_guide_4", "app_guide_5"}},
        {2, {"inter_city_passenger_guide_1", "inter_city_passenger_guide_2", "inter_city_passenger_guide_3"}},
        {-1, {"inter_city_passenger_guide_1", "inter_city_passenger_guide_2", "inter_city_passenger_guide_3"}},
    };
    // One guide serves all the rows, so a set must replace the one before it: adding 5 pages to
    // the earlier 4 would show up as 9.
    auto guide = makeGuide();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        // From the second row on, the previous set has at least three pages, so index 2 is a real
        // dot and the 0 expected below must come from setting the type.
        guide->pageControl()->setCurrentPage(2);
        guide->setAppGuideType(row.type);
        std::vector<std::string> images;
        for (const auto& page : guide->pageDataArr()) {
            images.push_back(page->imageName);
            EXPECT_TRUE(UIImage::imageNamed(page->imageName)) << page->imageName << " has its picture";
            EXPECT_FALSE(page->title);
        }
        EXPECT_EQ(images, row.images);
        EXPECT_EQ(guide->pageControl()->numberOfPages(), static_cast<long>(row.images.size()));
        EXPECT_EQ(guide->pageControl()->currentPage(), 0) << "back to the first dot";
    }
}

TEST_F(KLGuideViewControllerTest, ConfirmTellsTheDelegateAndCloses) {
    auto presenter = alloc<UIViewController>();
    window->setRootViewController(presenter);
    // The listener exists in both rounds but is attached in the second alone, so the first also
    // shows that confirming without a delegate still closes the guide.
    for (bool withDelegate : {false, true}) {
        auto guide = makeGuide();
        auto listener = alloc<GuideConfirmListener>();
        if (withDelegate) guide->setDelegate(listener);
        UIViewController_ModalPresent::presentModalController(presenter, guide, false);
        guide->setAppGuideType(1);
        ui.settle();
        ASSERT_FALSE(ui.tap(std::static_pointer_cast<UIView>(guide->confirmBtn())));
        ui.settle();
        EXPECT_EQ(listener->confirms, withDelegate ? 1 : 0);
        EXPECT_FALSE(UIViewController_ModalPresent::modalPresentedController(presenter));
    }
}

// The guide as the app opens it by name, for each set of pictures, drawn to a screenshot.
TEST_F(KLGuideViewControllerTest, EachSetOnScreen) {
    const NSInteger types[] = {0, 1, 2, -1};
    for (NSInteger type : types) {
        SCOPED_TRACE(type);
        auto navigation = kelotest::makePlainNavigation();
        window->setRootViewController(navigation);
        ui.settle();
        ASSERT_FALSE(ui.command("app.open", {"GuideView"}).error);
        ui.settle();
        auto guide = std::dynamic_pointer_cast<KLGuideViewController>(navigation->topViewController());
        ASSERT_TRUE(guide);
        // The type follows the opening and the settling, when the view has loaded and can no
        // longer empty the pages.
        guide->setAppGuideType(type);
        ui.settle();
        const auto& pages = guide->pageDataArr();
        ASSERT_FALSE(pages.empty());
        // The first picture fills the page; the dots and the button show under it.
        auto first = UIImage::imageNamed(pages.front()->imageName);
        ASSERT_TRUE(first);
        // A non-null image is not enough, since it may be a placeholder standing for a picture
        // that could not be found.
        EXPECT_FALSE(first->isPlaceholder()) << pages.front()->imageName;
        EXPECT_FALSE(guide->confirmBtn()->isHidden());
        EXPECT_EQ(guide->pageControl()->numberOfPages(), static_cast<long>(pages.size()));
        // The type is part of the name, so the four screenshots don't overwrite one another; type
        // -1 gives "guide-type--1.png".
        check(ui.screenshot(kelotest::testOutputPath("home", "guide-type-" + std::to_string(type) + ".png")));
    }
}

}  // namespace
