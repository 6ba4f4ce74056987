// The load-more footer: its status table, a status it does not know, and a label that sits on
// the footer's centre point.

#include <gtest/gtest.h>

#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "tests/support/UIKitTest.h"
#include "ui/controls/KLLoadAnimView.h"

namespace {

class KLLoadAnimViewTest : public kelotest::UIKitTest {};

TEST_F(KLLoadAnimViewTest, EveryStatusShowsItsText) {
    auto footer = alloc<KLLoadAnimView>();
    footer->init();
    EXPECT_EQ(footer->statues(), 0);
    EXPECT_EQ(footer->statusLabel()->text(), "上拉开始加载...");
    // Status 3 comes twice in a row to show that repeating a status does no harm, and 0 comes last
    // to show that the footer can leave the end state again.
    const std::pair<long, const char*> rows[] = {
        {1, "松开立即加载"}, {2, "正在加载..."}, {3, "已经到底啦"}, {3, "已经到底啦"}, {0, "上拉开始加载..."},
    };
    for (const auto& [status, text] : rows) {
        footer->setStatues(status);
        EXPECT_EQ(footer->statues(), status);
        EXPECT_EQ(footer->statusLabel()->text(), text);
    }
    // Starting from status 1 makes the kept text differ from the one init() sets, so a label that
    // fell back to status 0 would fail below.
    footer->setStatues(1);
    // -1 and 4 are the nearest numbers outside the table at either end.
    for (long unknown : {7L, -1L, 4L}) {
        footer->setStatues(unknown);
        EXPECT_EQ(footer->statues(), unknown) << "kept";
        EXPECT_EQ(footer->statusLabel()->text(), "松开立即加载") << "the text it had";
    }
}

TEST_F(KLLoadAnimViewTest, TheLabelSitsOnTheFootersCentre) {
    auto footer = alloc<KLLoadAnimView>();
    footer->init();
    EXPECT_EQ(footer->frame(), CGRectZero);
    window->addSubview(footer);
    footer->setCenter(CGPointMake(187.5, 600));
    commit();
    const auto& label = footer->statusLabel();
    EXPECT_TRUE(label->font()->isEqual(UIFont::boldSystemFontOfSize(14).get()));
    EXPECT_TRUE(label->textColor()->isEqual(UIColor::grayColor().get()));
    EXPECT_EQ(label->textAlignment(), NSTextAlignmentCenter);
    // The label's frame is in the footer's coordinates, so its middle is converted to the window's
    // before it is compared with the centre set above.
    const CGPoint centre = label->convertPointToView(CGPointMake(CGRectGetMidX(label->bounds()), CGRectGetMidY(label->bounds())),
                                                     window.get());
    EXPECT_NEAR(centre.x, 187.5, 0.5);
    EXPECT_NEAR(centre.y, 600, 0.5);
    // The label must keep a width of its own although the footer around it is empty.
    EXPECT_GT(label->frame().size.width, 0);
}

}  // namespace
