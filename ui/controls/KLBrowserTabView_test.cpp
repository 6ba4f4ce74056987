// The tab strip: the first tab, taps that select and tell the delegate, indexes without a tab,
// removing tabs, and the bottom line's gap under the selected tab.

#include <gtest/gtest.h>

#include "platform/graphics/UIImage.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/KLPalette.h"
#include "ui/controls/KLBrowserTabView.h"

namespace {

// Keeps the reported indexes in order, so a test can check how often the delegate was told as well
// as what.
class TabRecorder : public NSObject, public KLBrowserTabViewDelegate {
public:
    void tabChanged(long index) override { heard.push_back(index); }
    std::vector<long> heard;
};

class KLBrowserTabViewTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        window->setBackgroundColor(UIColor::whiteColor());
        // 200 high less the 33 of the strip leaves the 167 expected for the content area.
        tabs = addView<KLBrowserTabView>(CGRectMake(20, 100, 335, 200));
        recorder = alloc<TabRecorder>();
    }
    UIViewRef page(const std::string& text) {
        auto label = alloc<UILabel>();
        label->initWithFrame(CGRectZero);
        label->setText(text);
        return label;
    }
    // Gives a frame in the coordinates of the whole control, where the strip begins at x = -12 and
    // not at 0.
    CGRect inTabs(const UIViewRef& view) const { return view->convertRectToView(view->bounds(), tabs.get()); }
    std::shared_ptr<KLBrowserTabView> tabs;
    std::shared_ptr<TabRecorder> recorder;
};

TEST_F(KLBrowserTabViewTest, TheFirstTabAndATapOnTheSecond) {
    auto roundTrip = page("往返时间");
    auto oneWay = page("单程时间");
    tabs->addTabViewWithTitle(roundTrip, "往返");
    // Set between the two adds, after build() has made its own selection, so anything recorded
    // before the tap would have to come from the second add.
    tabs->setDelegate(recorder);
    tabs->addTabViewWithTitle(oneWay, "单程");
    ui.settle();
    EXPECT_TRUE(recorder->heard.empty()) << "adding only reloads";
    auto first = tabs->tabAtIndex(0);
    auto second = tabs->tabAtIndex(1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->image(), UIImage::imageNamed("bg_getting_around_tab_white"));
    EXPECT_EQ(second->image(), UIImage::imageNamed("bg_getting_around_tab_gray"));
    // The last subview is drawn on top, so the selected first tab covers the edge of the second
    // where they overlap.
    EXPECT_EQ(tabs->tabBar()->subviews().back(), first) << "in front";
    EXPECT_EQ(roundTrip->superview(), tabs->backgroundView());
    EXPECT_EQ(inTabs(roundTrip), CGRectMake(0, 33, 335, 167)) << "fills the content area";
    EXPECT_EQ(inTabs(first), CGRectMake(-12, 0, 98, 33));
    EXPECT_EQ(inTabs(second), CGRectMake(-12 + 80, 0, 98, 33));
    EXPECT_EQ(inTabs(tabs->lineRight()), CGRectMake(86, 32, 335 - 86, 1));
    for (const auto& tab : {first, second}) {
        auto title = std::dynamic_pointer_cast<UILabel>(tab->subviews().front());
        ASSERT_TRUE(title);
        // The 1000 leaves ample room, so sizeThatFits() gives the height the text really needs.
        EXPECT_GE(title->bounds().size.height, title->sizeThatFits(CGSizeMake(98, 1000)).height) << "the title is not cut";
    }
    check(ui.screenshot(kelotest::testOutputPath("ui", "tab-strip.png")));

    tap("单程");
    ui.settle();
    EXPECT_EQ(recorder->heard, std::vector<long>{1});
    EXPECT_EQ(tabs->selectedIndex(), 1u);
    EXPECT_EQ(tabs->tabBar()->subviews().back(), second);
    EXPECT_EQ(oneWay->superview(), tabs->backgroundView());
    // The old content is taken out of the view tree, not just covered by the new one.
    EXPECT_EQ(roundTrip->superview(), nullptr);
    EXPECT_EQ(inTabs(tabs->lineLeft()), CGRectMake(-12, 32, 80, 1)) << "the line stops at the selected tab";
    // The second tab starts at 68 and ends at 68 + 98 = 166.
    EXPECT_EQ(inTabs(tabs->lineRight()), CGRectMake(166, 32, 335 - 166, 1));
    EXPECT_TRUE(std::dynamic_pointer_cast<UILabel>(second->viewWithTag(-1))->textColor()->isEqual(KLPalette::accent().get()));
    EXPECT_TRUE(
        std::dynamic_pointer_cast<UILabel>(first->viewWithTag(-1))->textColor()->isEqual(KLPalette::textPlaceholder().get()));

    // setSelectedIndex() doesn't compare with the current index, so a second tap on the same tab
    // is reported too.
    tap("单程");
    EXPECT_EQ(recorder->heard, (std::vector<long>{1, 1})) << "told again";
}

TEST_F(KLBrowserTabViewTest, IndexesWithoutATabAndRemoving) {
    auto a = page("A页"), b = page("B页"), c = page("C页");
    tabs->addTabViewWithTitle(a, "A");
    tabs->addTabViewWithTitle(b, "B");
    tabs->addTabViewWithTitle(c, "C");
    tabs->setDelegate(recorder);
    // The index is stored and reported although there is no tab 7. No tab matches it in reload(),
    // so all three turn gray and the content isn't swapped.
    tabs->setSelectedIndex(7);
    EXPECT_EQ(recorder->heard, std::vector<long>{7});
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(tabs->tabAtIndex(i)->image(), UIImage::imageNamed("bg_getting_around_tab_gray")) << i;
    }
    EXPECT_EQ(a->superview(), tabs->backgroundView()) << "the content area keeps its view";

    // Brings back an index that has a tab, so that the removals below start from A being shown.
    tabs->setSelectedIndex(0);
    tabs->removeTabAtIndex(5);
    EXPECT_EQ(tabs->contentViews().size(), 3u) << "out of range: nothing";
    // Only the last tab view is dropped; the other two are relabelled B and C, and index 0 now
    // brings in B's page.
    tabs->removeTabAtIndex(0);
    ui.settle();
    EXPECT_EQ(tabs->contentTitles(), (std::vector<std::string>{"B", "C"}));
    EXPECT_TRUE(shows("B"));
    EXPECT_TRUE(shows("C"));
    EXPECT_FALSE(shows("A"));
    EXPECT_EQ(tabs->selectedIndex(), 0u) << "kept";
    EXPECT_EQ(b->superview(), tabs->backgroundView()) << "index 0 is B now";

    // The contents are B and C here, so this selects C. Removing it leaves index 1 with only tab 0
    // in the strip, and reload() never reaches the step that swaps the content.
    tabs->setSelectedIndex(1);
    tabs->removeTabAtIndex(1);
    EXPECT_EQ(tabs->selectedIndex(), 1u);
    EXPECT_EQ(tabs->tabAtIndex(0)->image(), UIImage::imageNamed("bg_getting_around_tab_gray"));
    EXPECT_EQ(c->superview(), tabs->backgroundView()) << "the removed tab's view stays until a tab is selected";
}

}  // namespace
