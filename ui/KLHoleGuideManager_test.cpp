// The spotlight guides: once per key, one at a time, placed by their table, gone by a tap
// (or, for the my-orders guide, a left swipe) after a 0.4-s fade.

#include <gtest/gtest.h>

#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "tests/support/UIDriverTest.h"
#include "ui/KLHoleGuideManager.h"
#include "ui/KLHoleGuideView.h"

namespace {

class KLHoleGuideManagerTest : public kelotest::UIDriverTest {
protected:
    std::shared_ptr<KLHoleGuideManager> guides() { return KLHoleGuideManager::defaultManager(); }
    template <class T>
    std::shared_ptr<T> child() {
        for (const auto& sub : guides()->guideView()->subviews()) {
            if (auto found = std::dynamic_pointer_cast<T>(sub)) return found;
        }
        return nullptr;
    }
};

TEST_F(KLHoleGuideManagerTest, EachGuideOnceAndOneAtATime) {
    const CGRect focus = CGRectMake(0, 65, 375, 110);
    guides()->showGuide_OnOffWorkPublishRoute_FocusFrame(focus);
    auto first = guides()->guideView();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->superview(), window);
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->boolForKey("on_off_work_publish_guide")) << "shown counts at once";
    // Arrow under the focus, the text under the arrow, centred.
    const CGSize arrow = UIImage::imageNamed("guide_arrow1")->size();
    auto arrowView = child<UIImageView>();
    ASSERT_TRUE(arrowView);
    EXPECT_DOUBLE_EQ(arrowView->center().x, 375 / 2.0);
    EXPECT_DOUBLE_EQ(arrowView->center().y, 175 + arrow.height / 2 + 10);
    auto label = child<UILabel>();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "没有合适订单？一键公开行程，\n让乘客也能找到你");
    EXPECT_DOUBLE_EQ(label->center().y, arrowView->center().y + arrow.height / 2 + 30);

    // The same guide again changes nothing, even while it is up.
    guides()->showGuide_OnOffWorkPublishRoute_FocusFrame(focus);
    EXPECT_EQ(guides()->guideView(), first);
    // Another guide replaces it at once.
    guides()->showGuide_SameWayDrivers_FocusFrame(CGRectMake(0, 65, 375, 45));
    EXPECT_NE(guides()->guideView(), first);
    EXPECT_FALSE(first->superview());

    // A tap fades it out over 0.4 s.
    auto second = guides()->guideView();
    ui.tap(CGPointMake(300, 500));
    advance(KLHoleGuideManager::kGuideFadeSeconds - 0.05);
    EXPECT_TRUE(second->superview()) << "still fading";
    advance(0.1);
    EXPECT_FALSE(second->superview());
    EXPECT_FALSE(guides()->guideView());
    guides()->dismiss();  // nothing to dismiss: nothing happens
    EXPECT_FALSE(guides()->guideView());
}

TEST_F(KLHoleGuideManagerTest, TheThirdArrowGoesByItsHeightAndTheMyOrdersGuideBySwipe) {
    auto anchor = alloc<UIView>();
    anchor->initWithFrame(CGRectMake(100, 300, 80, 40));
    window->addSubview(anchor);
    guides()->showGuide3_TripWaiting_FocusView(anchor);
    const CGSize arrow = UIImage::imageNamed("guide_arrow3")->size();
    ASSERT_NE(arrow.width, arrow.height) << "the picture must tell its width from its height";
    auto arrowView = child<UIImageView>();
    EXPECT_DOUBLE_EQ(arrowView->center().x, 10 + arrow.height / 2);
    EXPECT_DOUBLE_EQ(arrowView->center().y, 300 - arrow.height / 2 - 10);

    const CGRect row = CGRectMake(0, 110, 375, 90);
    guides()->showGuide_MyOrder_FocusViewOnRect(row);
    auto hint = guides()->guideView();
    ASSERT_TRUE(hint);
    EXPECT_TRUE(hint->isDarkFocusView());
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->boolForKey("showed"));
    ui.tap(CGPointMake(300, 500));
    advance(1);
    EXPECT_EQ(guides()->guideView(), hint) << "no tap closes this one";
    ui.drag(CGPointMake(300, 155), CGPointMake(60, 155), 0.2);
    advance(1);
    EXPECT_FALSE(guides()->guideView());
    guides()->showGuide_MyOrder_FocusViewOnRect(row);
    EXPECT_FALSE(guides()->guideView()) << "once per installation";
}

}  // namespace
