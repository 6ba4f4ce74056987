// The pop-down menu: rows, positions under the bar and under a rectangle, a click and a tap
// outside and what each tells the delegate, disabled entries with their grey icon (made from
// the icon when there is no "_gray" variant) and grey title.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/graphics/CGImage.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "tests/support/TestBundle.h"
#include "tests/support/TestImages.h"
#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/KLPopDownMenuView.h"

namespace {

class MenuRecorder : public KLPopDownMenuDelegate {
public:
    void popMenuDidDismissed(const std::shared_ptr<KLPopDownMenuView>& menu) override { dismissed.push_back(menu); }
    void popMenuClickedButtonAtIndex(const std::shared_ptr<KLPopDownMenuView>&, long index) override {
        clicked.push_back(index);
    }
    std::vector<std::shared_ptr<KLPopDownMenuView>> dismissed;
    std::vector<long> clicked;
};

class PopDownMenuTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        window->setBackgroundColor(UIColor::whiteColor());
        bundle = std::make_unique<kelotest::TestBundle>();
        // Icons in three colours; only the second has a "_gray" variant, none has "_press".
        bundle->addImage("menu_share", kelotest::filledImage(CGSizeMake(20, 20), UIColor::redColor()));
        bundle->addImage("menu_report", kelotest::filledImage(CGSizeMake(20, 20), UIColor::greenColor()));
        bundle->addImage("menu_report_gray", kelotest::filledImage(CGSizeMake(20, 20), UIColor::blackColor()));
        bundle->addImage("menu_cancel", kelotest::filledImage(CGSizeMake(20, 20), UIColor::blueColor()));
        recorder = std::make_shared<MenuRecorder>();
        menu = KLPopDownMenuView::showMeauViewWithtitleArray({"分享行程", "匿名投诉", "取消订单"},
                                                             {"menu_share", "menu_report", "menu_cancel"});
        menu->setDelegate(recorder);
    }

    std::unique_ptr<kelotest::TestBundle> bundle;
    std::shared_ptr<MenuRecorder> recorder;
    std::shared_ptr<KLPopDownMenuView> menu;
};

TEST_F(PopDownMenuTest, ThreeEntriesUnderTheRightBarButton) {
    EXPECT_EQ(menu->height(), 8 + 3 * 44);
    ASSERT_EQ(menu->btnAry().size(), 3u);
    const CGFloat rows[] = {8, 52, 96};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(menu->btnAry()[i]->frame(), CGRectMake(16, rows[i], 86, 44));
        EXPECT_EQ(menu->btnAry()[i]->tag(), 2333 + static_cast<long>(i));
    }
    menu->showUnderRightNavItem();
    ui.settle();
    EXPECT_EQ(menu->frame(), window->bounds());
    EXPECT_EQ(menu->container()->frame(), CGRectMake(375 - 118 - 5, 64, 118, 140));
    EXPECT_EQ(menu->arrowPosition(), 2);
    // Four characters of 15 points beside the icon read whole, inside the bubble.
    for (const auto& button : menu->btnAry()) {
        SCOPED_TRACE(button->currentTitle());
        auto drawn = button->titleLabel()->textLayoutInRect(button->titleLabel()->bounds());
        ASSERT_TRUE(drawn && !drawn->layout->lines().empty());
        EXPECT_FALSE(drawn->layout->lines().front().truncated);
        EXPECT_LE(CGRectGetMaxX(button->convertRectToView(button->titleLabel()->frame(), menu->container())), 118 - 8);
    }
    check(ui.screenshot(kelotest::testOutputPath("ui", "pop-down-menu.png")));
}

TEST_F(PopDownMenuTest, AClickReportsItsIndexAndNoDismissal) {
    menu->showUnderRightNavItem();
    ui.settle();
    tap("匿名投诉");
    EXPECT_EQ(recorder->clicked, std::vector<long>{1});
    EXPECT_TRUE(recorder->dismissed.empty());
    EXPECT_FALSE(menu->superview());
}

TEST_F(PopDownMenuTest, ATapOutsideReportsTheDismissalAndNoIndex) {
    menu->showUnderRightNavItem();
    ui.settle();
    ui.tap(CGPointMake(40, 400));
    EXPECT_TRUE(recorder->clicked.empty());
    ASSERT_EQ(recorder->dismissed.size(), 1u);
    EXPECT_EQ(recorder->dismissed[0], menu);
    EXPECT_FALSE(menu->superview());
}

TEST_F(PopDownMenuTest, DisabledEntriesLookGreyAndTakeNoTaps) {
    menu->setBtnAryWithIndexEnabled(0, false);
    menu->setBtnAryWithIndexEnabled(1, false);
    menu->setBtnAryWithIndexEnabled(7, false);  // outside: nothing
    menu->setBtnAryWithIndexEnabled(-1, false);
    EXPECT_TRUE(menu->btnAry()[2]->isEnabled());

    // No "menu_share_gray": the icon turned grey, (30 R + 59 G + 11 B) / 100 of red is 76.
    auto share = menu->btnAry()[0];
    auto grey = share->imageForState(UIControlStateDisabled);
    ASSERT_TRUE(grey);
    EXPECT_EQ(platform::pixelAt(grey->CGImage(), 5, 5), (platform::PixelRGBA{76, 76, 76, 255}));
    EXPECT_TRUE(share->titleColorForState(UIControlStateDisabled)
                    ->isEqual(UIColor::colorWithRed(216.0 / 255, 216.0 / 255, 216.0 / 255, 1).get()));
    // The variant wins where there is one.
    EXPECT_EQ(menu->btnAry()[1]->imageForState(UIControlStateDisabled)->resourceName(), "menu_report_gray");
    // No "_press" variant: the highlighted state shows the normal icon.
    EXPECT_EQ(share->imageForState(UIControlStateHighlighted), share->imageForState(UIControlStateNormal));

    menu->showUnderRightNavItem();
    ui.settle();
    check(ui.screenshot(kelotest::testOutputPath("ui", "pop-down-menu-disabled.png")));
    EXPECT_EQ(platform::pixelAt(share->imageView()->image()->CGImage(), 5, 5), (platform::PixelRGBA{76, 76, 76, 255}))
        << "shown grey";
    ui.tap(UIViewRef(share));
    EXPECT_TRUE(recorder->clicked.empty());
}

TEST_F(PopDownMenuTest, UnderARectangleNearTheRightEdgeTheBubbleIsRightAligned) {
    struct Case {
        CGRect rect;
        CGFloat x;
        long arrow;
    };
    const Case cases[] = {
        {{{300, 20}, {44, 44}}, 344 - 118, 2},  // ends within 118 points of the right edge
        {{{20, 80}, {60, 30}}, 20, 1},
        {{{200, 80}, {57, 30}}, 200, 1},        // ends exactly 118 from the edge: left-aligned
    };
    for (const auto& c : cases) {
        menu->showUnderRect(c.rect);
        EXPECT_EQ(menu->container()->frame().origin, CGPointMake(c.x, CGRectGetMaxY(c.rect)));
        EXPECT_EQ(menu->arrowPosition(), c.arrow);
        menu->removeFromSuperview();
    }
}

TEST_F(PopDownMenuTest, EntriesThatAreNoMenuObjectsKeepTheirPlace) {
    auto mixed = KLPopDownMenuView::popMenuWithMenuBtnObjAry(
        {MenuBtnObject::menuBtnObjWithTitleImgName("关注Ta", "menu_share"), alloc<NSObject>(),
         MenuBtnObject::menuBtnObjWithTitleImgName("删除动态", "menu_cancel")});
    mixed->setDelegate(recorder);
    ASSERT_EQ(mixed->btnAry().size(), 2u);
    EXPECT_EQ(mixed->height(), 8 + 2 * 44);
    EXPECT_EQ(mixed->btnAry()[1]->frame().origin.y, 8 + 2 * 44) << "the third position";
    // The skipped position counts for the rows but not for the bubble's height, so the last
    // entry reaches below the bubble.
    mixed->showUnderRightNavItem();
    EXPECT_GT(CGRectGetMaxY(mixed->btnAry()[1]->frame()), mixed->container()->bounds().size.height);
    mixed->menuBtnDidClicked(mixed->btnAry()[1]);
    EXPECT_EQ(recorder->clicked, std::vector<long>{2}) << "tag - 2333";
}

}  // namespace
