// Toolbars: where items and spaces put the item views, taps, changes of items, the background
// and shadow images with their fallbacks, and the appearance of toolbars and bar items.

#include "platform/uikit/controllers/UIToolbar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/BarItemButton.h"
#include "platform/uikit/controllers/UIBarButtonItem.h"
#include "platform/uikit/controls/UIAppearance.h"
#include "platform/uikit/controls/UIImageView.h"
#include "tests/support/TestImages.h"
#include "tests/support/UIKitTest.h"

namespace {

UIImageRef toolbarImageOfSize(CGSize size) { return kelotest::filledImage(size, UIColor::grayColor()); }

// Counts the actions it receives. The count is never reset, so a tap that must do nothing is
// checked by the total staying at 1.
class ToolbarTarget : public NSObject {
public:
    void tapped(const std::shared_ptr<UIBarButtonItem>&) { ++taps; }
    int taps = 0;
};

// Gives each test a bar 375 wide and 50 high. The height differs from kHeight, and a box 30 high
// is centred in it at y = (50 - 30) / 2 = 10.
class ToolbarTest : public kelotest::UIKitTest {
protected:
    void SetUp() override {
        // The base set-up runs first, as addView is inherited from it.
        UIKitTest::SetUp();
        bar = addView<UIToolbar>(CGRectMake(0, 600, 375, 50));
    }
    // An item showing a custom view of the given size.
    static UIBarButtonItemRef box(CGFloat width, CGFloat height = 30) {
        auto view = alloc<UIView>();
        view->initWithFrame(CGRectMake(0, 0, width, height));
        auto item = alloc<UIBarButtonItem>();
        item->initWithCustomView(view);
        return item;
    }
    static UIBarButtonItemRef fixed(CGFloat width) {
        auto item = alloc<UIBarButtonItem>();
        item->initWithBarButtonSystemItem(UIBarButtonSystemItemFixedSpace, nullptr, SEL());
        // For an item without a view, layoutSubviews takes this width as the space's size,
        // negative values included.
        item->setWidth(width);
        return item;
    }
    static UIBarButtonItemRef flexible() {
        auto item = alloc<UIBarButtonItem>();
        item->initWithBarButtonSystemItem(UIBarButtonSystemItemFlexibleSpace, nullptr, SEL());
        return item;
    }
    CGRect frameOf(const UIBarButtonItemRef& item) const {
        auto view = bar->viewForItem(item);
        // CGRectNull marks an item without a view, so a missing view fails a frame comparison
        // instead of crashing it.
        return view ? view->frame() : CGRectNull;
    }

    // The title test resets this reference to destroy the bar while its item is still alive.
    std::shared_ptr<UIToolbar> bar;
};

// Runs every layout on the same bar, so each case after the first also replaces the items of the
// one before.
TEST_F(ToolbarTest, SpacesPlaceTheItemsAcrossTheBar) {
    // An item box of a width, a fixed space of a width, or a flexible space.
    struct Piece {
        char kind;  // 'i', 'f' or '~'
        CGFloat width;
    };
    struct Case {
        const char* name;
        std::vector<Piece> layout;
        std::vector<CGFloat> xs;  // the boxes' x, in order
    };
    const Piece flex{'~', 0};
    // In the first case 10 + 3 * 60 + 10 = 200 points are taken and the two flexible spaces share
    // the other 175, so the boxes start at 10, 10 + 60 + 87.5 = 157.5 and 305. In the third, 40 +
    // 8 + 40 + 40 = 128 are taken, which leaves 247 and puts the last box at 88 + 247 = 335. With
    // the negative space the second box starts at -5 + 40 + 8 = 43.
    const std::vector<Case> cases = {
        // Outer items 10 from the edges, equal spaces between.
        {"fixed 10, items between flexible spaces, fixed 10",
         {{'f', 10}, {'i', 60}, flex, {'i', 60}, flex, {'i', 60}, {'f', 10}},
         {10, 157.5, 305}},
        {"one item between two flexible spaces is centred", {flex, {'i', 75}, flex}, {150}},
        {"side by side items keep the item spacing", {{'i', 40}, {'i', 40}, flex, {'i', 40}}, {0, 48, 335}},
        {"a negative fixed space pulls the items past the edge", {{'f', -5}, {'i', 40}, {'i', 40}}, {-5, 43}},
        {"no room left: flexible spaces take nothing", {{'i', 200}, flex, {'i', 200}}, {0, 200}},
        {"no spaces: items run from the left edge", {{'i', 30}, {'i', 30}}, {0, 38}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The boxes are also listed on their own, because the expected positions leave out the
        // spaces.
        std::vector<UIBarButtonItemRef> items, boxes;
        for (const Piece& p : c.layout) {
            if (p.kind == 'i') {
                boxes.push_back(box(p.width));
                items.push_back(boxes.back());
            } else {
                items.push_back(p.kind == 'f' ? fixed(p.width) : flexible());
            }
        }
        bar->setItems(items);
        bar->layoutIfNeeded();
        // Guards the index into c.xs in the loop below.
        ASSERT_EQ(boxes.size(), c.xs.size());
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            SCOPED_TRACE(i);
            // Custom views keep their size and are centred vertically.
            EXPECT_EQ(frameOf(boxes[i]), CGRectMake(c.xs[i], 10, boxes[i]->customView()->frame().size.width, 30));
            // The custom view sits directly in the bar, with no button wrapped around it.
            EXPECT_EQ(boxes[i]->customView()->superview(), bar);
        }
        for (const auto& item : items) {
            if (item->isSpace()) {
                EXPECT_EQ(bar->viewForItem(item), nullptr);
            }
        }
    }
    // Replaced items leave the bar.
    auto old = box(20);
    bar->setItems({old});
    bar->layoutIfNeeded();
    // setItems leaves the old view where it is; the layout pass after it takes the view out, so
    // the checks have to follow that pass.
    bar->setItems({});
    bar->layoutIfNeeded();
    EXPECT_EQ(old->customView()->superview(), nullptr);
    EXPECT_EQ(bar->viewForItem(old), nullptr);
}

// Follows one title item from its button's placement through a tap and two rebuilds to the end of
// its bar.
TEST_F(ToolbarTest, TitleItemsGetButtonsThatSendTheirActionsAndFollowChanges) {
    auto target = alloc<ToolbarTarget>();
    const SEL action("tapped:", &ToolbarTarget::tapped);
    auto item = alloc<UIBarButtonItem>();
    item->initWithTitle("筛选", UIBarButtonItemStylePlain, target, action);
    bar->setItems({fixed(10), item, flexible()});
    commit();
    auto button = std::dynamic_pointer_cast<platform::BarItemButton>(bar->viewForItem(item));
    ASSERT_NE(button, nullptr);
    const CGRect f = button->frame();
    // The button starts right at the fixed space's width: its left neighbour has no view, so no
    // item spacing is added.
    EXPECT_EQ(f.origin.x, 10);
    // Layout measured the button with the bar's size and this measures it with zero, so the check
    // also relies on the fitted width not depending on the size offered.
    EXPECT_EQ(f.size.width, button->sizeThatFits(CGSizeZero).width);
    EXPECT_GT(f.size.width, 0);

    // The point is converted to window coordinates once and used again after the item is disabled;
    // the title is unchanged then, so the button still lies under it.
    const CGRect onScreen = button->convertRectToView(button->bounds(), window);
    fingers.tap({CGRectGetMidX(onScreen), CGRectGetMidY(onScreen)});
    EXPECT_EQ(target->taps, 1);

    // A change of the item shows at the next pass: a disabled item's button takes no taps.
    item->setEnabled(false);
    commit();
    // The pass rebuilt the item and view pairs, so the view is looked up again instead of reusing
    // the earlier pointer.
    auto again = bar->viewForItem(item);
    ASSERT_NE(again, nullptr);
    fingers.tap({CGRectGetMidX(onScreen), CGRectGetMidY(onScreen)});
    EXPECT_EQ(target->taps, 1);
    // A longer title makes a wider button.
    item->setEnabled(true);
    item->setTitle("按距离排序");
    commit();
    EXPECT_GT(bar->viewForItem(item)->frame().size.width, f.size.width);

    // A bar gone before its items leaves them harmless.
    bar->removeFromSuperview();
    // The view tree held the bar as well, so it had to be removed there before this reset can
    // destroy it. The title change below then happens after the destructor has taken the bar's
    // handler off the item.
    bar.reset();
    item->setTitle("排序");
}

TEST_F(ToolbarTest, BackgroundAndShadowImagesFallBackToAnyPositionAndDefaultMetrics) {
    // The images are compared as pointers, so what counts is which object a lookup returns.
    auto any = toolbarImageOfSize({1, 1});
    auto bottom = toolbarImageOfSize({2, 2});
    auto compact = toolbarImageOfSize({3, 3});
    // With nothing set, all the fallbacks miss and the result is null, which is when drawRect uses
    // a colour.
    EXPECT_EQ(bar->backgroundImageForToolbarPosition(UIToolbarPositionBottom, UIBarMetricsDefault), nullptr);
    bar->setBackgroundImage(any, UIToolbarPositionAny, UIBarMetricsDefault);
    bar->setBackgroundImage(bottom, UIToolbarPositionBottom, UIBarMetricsDefault);
    bar->setBackgroundImage(compact, UIToolbarPositionAny, UIBarMetricsCompact);
    struct Case {
        UIToolbarPosition position;
        UIBarMetrics metrics;
        UIImageRef expected;
    };
    // Bottom/Compact has no entry of its own, and Any/Compact is tried before Bottom/Default, so
    // compact wins over bottom. Any/DefaultPrompt finds nothing for its metrics and ends at
    // Any/Default.
    const std::vector<Case> cases = {
        {UIToolbarPositionBottom, UIBarMetricsDefault, bottom},
        {UIToolbarPositionTop, UIBarMetricsDefault, any},
        {UIToolbarPositionBottom, UIBarMetricsCompact, compact},
        {UIToolbarPositionAny, UIBarMetricsDefaultPrompt, any},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.position) + "/" + std::to_string(c.metrics));
        EXPECT_EQ(bar->backgroundImageForToolbarPosition(c.position, c.metrics), c.expected);
    }
    // Removing the exact entry uncovers the one for Any. Had null been stored as an entry, the
    // lookup would have stopped there.
    bar->setBackgroundImage(nullptr, UIToolbarPositionBottom, UIBarMetricsDefault);
    EXPECT_EQ(bar->backgroundImageForToolbarPosition(UIToolbarPositionBottom, UIBarMetricsDefault), any);

    // The shadow: a hairline above the bar until a shadow image replaces it.
    commit();
    auto shadow = bar->shadowView();
    EXPECT_EQ(shadow->frame(), CGRectMake(0, -0.5, 375, 0.5));
    EXPECT_EQ(shadow->image(), nullptr);
    EXPECT_FALSE(shadow->isHidden());
    auto line = toolbarImageOfSize({1, 1});
    bar->setShadowImage(line, UIToolbarPositionAny);
    EXPECT_EQ(bar->shadowImageForToolbarPosition(UIToolbarPositionBottom), line);
    // No commit is needed in between, because setShadowImage calls layoutShadow itself. The image
    // set for Any is found although the bar reports Bottom.
    EXPECT_EQ(shadow->image(), line);
    EXPECT_EQ(shadow->frame(), CGRectMake(0, -1, 375, 1));
    bar->setClipsToBounds(true);
    // The hidden flag is worked out in layoutShadow, so a layout pass has to follow the change of
    // clipping.
    bar->setNeedsLayout();
    commit();
    EXPECT_TRUE(shadow->isHidden());
    EXPECT_EQ(bar->sizeThatFits(CGSizeMake(320, 0)), CGSizeMake(320, 44));
}

TEST_F(ToolbarTest, AppearanceReachesToolbarsAndNewBarItems) {
    const auto font15 = UIFont::systemFontOfSize(15);
    UIAppearance<UIBarButtonItem>::appearance().set("titleTextAttributes.0", &UIBarButtonItem::setTitleTextAttributes,
                                                    ValueDictionary{{NSFontAttributeName, Value(font15)}},
                                                    UIControlStateNormal);
    UIAppearance<UIToolbar>::appearance().set("barTintColor", &UIToolbar::setBarTintColor, UIColor::orangeColor());

    // A bar item is not a view and never enters a window, so the rule has to show as soon as the
    // item is initialised.
    auto item = alloc<UIBarButtonItem>();
    item->initWithTitle("完成", UIBarButtonItemStyleDone, nullptr, SEL());
    EXPECT_EQ(item->titleTextAttributesForState(UIControlStateNormal)[NSFontAttributeName].object<UIFont>(), font15);
    // What the item sets afterwards wins.
    const auto bold = UIFont::boldSystemFontOfSize(17);
    item->setTitleTextAttributes({{NSFontAttributeName, Value(bold)}}, UIControlStateNormal);
    EXPECT_EQ(item->titleTextAttributesForState(UIControlStateNormal)[NSFontAttributeName].object<UIFont>(), bold);
    // Rules scoped to a container never reach an object that is not a view.
    UIAppearance<UIBarButtonItem>::appearanceWhenContainedIn<UIToolbar>().set(
        "tintColor", &UIBarButtonItem::setTintColor, UIColor::redColor());
    auto contained = alloc<UIBarButtonItem>();
    contained->initWithCustomView(nullptr);
    EXPECT_EQ(contained->tintColor(), nullptr);

    auto plain = addView<UIToolbar>(CGRectMake(0, 0, 375, 44));
    EXPECT_EQ(plain->barTintColor(), UIColor::orangeColor());
    auto own = alloc<UIToolbar>();
    own->initWithFrame(CGRectMake(0, 0, 375, 44));
    // Set before the bar enters the window. The setter notes the property as set, so the rule's
    // orange must not replace the white on entry.
    own->setBarTintColor(UIColor::whiteColor());
    window->addSubview(own);
    EXPECT_EQ(own->barTintColor(), UIColor::whiteColor());
}

}  // namespace
