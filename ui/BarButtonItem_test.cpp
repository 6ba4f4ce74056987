// The bar button item and its custom view, and the inset label.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "tests/support/TestImages.h"
#include "tests/support/UIDriverTest.h"
#include "ui/KLBarButtonItem.h"
#include "ui/KLCustomView.h"
#include "ui/KLLabel.h"
#include "ui/UIView+Reddot.h"

namespace {

// Builds items from a title, an image or a custom view and checks them through the button they
// make: its size, font, layer colours and enabled state, before and after the setters run. An item
// around a custom view has no such button, and the setters that work on the button then leave no
// trace. The last test stands apart and measures a label's insets, line count and wrapping width.
UIColorRef barButtonTestColour(int r, int g, int b) { return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, 1); }

// Layers hold a CGColor while the expected colours are UIColors, so the second is converted first.
// A missing colour on either side counts as different.
bool sameCGColor(const CGColorRef& a, const UIColorRef& b) { return a && b && a->isEqual(b->CGColor().get()); }

class BarButtonReceiver : public NSObject {
public:
    void save() { ++saves; }
    int saves = 0;
};

class BarButtonItemTest : public kelotest::UIDriverTest {};

TEST_F(BarButtonItemTest, TheFilledStyleAndItsEnabledAndDisabledLooks) {
    auto receiver = std::make_shared<BarButtonReceiver>();
    auto item = alloc<KLBarButtonItem>();
    item->initWithTitle("保存", KLBarButtonItem::kFilledStyle, receiver, SEL("save", &BarButtonReceiver::save));
    auto button = item->realButton();
    ASSERT_TRUE(button);
    EXPECT_EQ(item->customView(), button);
    EXPECT_TRUE(button->isExclusiveTouch());
    // Measured in the button's own 14 point font, then padded by 20 across and 8 down: a text of
    // 28 by 16.7 points would give a button of 48 by 25.
    const CGSize text = NSStringDrawing::sizeWithAttributes("保存", {{NSFontAttributeName, UIFont::systemFontOfSize(14)}});
    EXPECT_NEAR(button->frame().size.width, std::ceil(text.width) + 20, 0.5);
    EXPECT_NEAR(button->frame().size.height, std::ceil(text.height) + 8, 0.5);
    EXPECT_EQ(button->titleLabel()->font()->pointSize(), 14);
    const auto orange = barButtonTestColour(255, 139, 15);
    const auto grey = barButtonTestColour(216, 216, 216);
    EXPECT_TRUE(sameCGColor(button->layer()->backgroundColor(), orange));
    EXPECT_TRUE(sameCGColor(button->layer()->borderColor(), orange));
    EXPECT_EQ(button->layer()->cornerRadius(), 4);
    EXPECT_TRUE(button->titleColorForState(UIControlStateNormal)->isEqual(UIColor::whiteColor().get()));
    // Two separate answers: enable is the item's own record, false until setEnable is called,
    // while isEnabled follows the button.
    EXPECT_FALSE(item->enable()) << "NO until set";
    EXPECT_TRUE(item->isEnabled()) << "the button starts enabled";

    // Disabling must swap fill, border and title colour together; enabling again has to bring the
    // orange back, not just the touches.
    item->setEnable(false);
    EXPECT_FALSE(item->isEnabled());
    EXPECT_TRUE(sameCGColor(button->layer()->backgroundColor(), UIColor::whiteColor()));
    EXPECT_TRUE(sameCGColor(button->layer()->borderColor(), grey));
    EXPECT_TRUE(button->titleColorForState(UIControlStateDisabled)->isEqual(grey.get()));
    item->setEnable(true);
    EXPECT_TRUE(sameCGColor(button->layer()->backgroundColor(), orange));
    EXPECT_TRUE(item->enable());

    // Sends the event straight to the button's targets, so this checks the receiver and selector
    // given at the start and not the touch handling.
    button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(receiver->saves, 1);
}

TEST_F(BarButtonItemTest, PlainTitlesImagesAndCustomViews) {
    auto plain = alloc<KLBarButtonItem>();
    plain->initWithTitle("取消", 0, nullptr, SEL());
    auto button = plain->realButton();
    EXPECT_EQ(button->titleLabel()->font()->pointSize(), 15);
    EXPECT_EQ(button->layer()->borderWidth(), 0);
    plain->setEnable(false);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(button->layer()->backgroundColor()) << "no layer colours for a plain item";

    // Taken with the two character title, to compare with the four character one set next.
    const CGFloat narrow = button->frame().size.width;
    plain->setTitle("编辑资料");
    EXPECT_EQ(plain->title(), "编辑资料");
    EXPECT_GT(button->frame().size.width, narrow) << "resized to the new title";

    auto image = alloc<KLBarButtonItem>();
    // The filled style is passed on purpose: for an image it must bring neither the layer colours
    // nor the exclusive touch that a filled title gets.
    image->initWithImage(kelotest::filledImage(CGSizeMake(22, 22), UIColor::grayColor()), KLBarButtonItem::kFilledStyle,
                         nullptr, SEL());
    EXPECT_EQ(image->realButton()->frame().size, CGSizeMake(22, 22));
    image->setEnable(false);
    EXPECT_FALSE(image->realButton()->layer()->backgroundColor()) << "an image item given style 2 stays plain";
    EXPECT_FALSE(image->realButton()->isExclusiveTouch());

    auto city = alloc<KLCustomView>();
    city->initWithFrame(CGRectMake(0, 0, 80, 40));
    // The label takes 60 of the 80 points and the 10 by 8 icon is centred in the 20 left: x is 60
    // + (20 - 10) / 2 = 65 and y is (40 - 8) / 2 = 16.
    EXPECT_EQ(city->titleContentLab()->frame(), CGRectMake(0, 0, 60, 40));
    EXPECT_EQ(city->iconImg()->frame(), CGRectMake(65, 16, 10, 8));
    EXPECT_EQ(city->custimBtn()->frame(), CGRectMake(0, 0, 80, 40));
    // The last subview is the front one and is asked first for a touch, so neither the label nor
    // the icon can take it.
    EXPECT_EQ(city->subviews().back(), city->custimBtn()) << "on top, taking the touches";
    auto custom = alloc<KLBarButtonItem>();
    custom->initWithCustomView(city, 0, nullptr, SEL());
    EXPECT_EQ(custom->customview(), city);
    EXPECT_FALSE(custom->realButton());
    EXPECT_TRUE(city->custimBtn()->isExclusiveTouch());
    custom->setEnable(true);
    EXPECT_FALSE(custom->isEnabled()) << "no button: nothing to enable";
    custom->setShowReddot(true);
    // The flag isn't kept either: without a button to carry the dot it reads back as false.
    EXPECT_FALSE(custom->showReddot());
    custom->setTitle("北京");
    EXPECT_EQ(custom->title(), "北京") << "the bar item's own title";

    plain->setShowReddot(true);
    EXPECT_TRUE(plain->showReddot());
    EXPECT_TRUE(UIView_Reddot::showReddot(plain->realButton()));
}

TEST_F(BarButtonItemTest, TheInsetLabel) {
    auto label = addView<KLLabel>(CGRectMake(0, 100, 300, 30));
    label->setText("准时守约");
    label->sizeToFit();
    // The size without insets is the base; left and right add 10 each and top and bottom 5 each.
    const CGSize plain = label->frame().size;
    label->setEdgeInsets(UIEdgeInsetsMake(5, 10, 5, 10));
    label->sizeToFit();
    EXPECT_EQ(label->frame().size, CGSizeMake(plain.width + 20, plain.height + 10));

    // Two and a half lines of text are three lines.
    auto lines = addView<KLLabel>(CGRectMake(0, 200, 100, 30));
    lines->setNumberOfLines(0);
    lines->setFont(UIFont::systemFontOfSize(15));
    lines->setText(std::string("一二三四五六") + "七八九十一二" + "三四五");  // 6 + 6 + 3 at 6 a line
    // Six characters of 15 points need 90, and the one spare point keeps rounding from pushing the
    // sixth to the next line. A seventh would need 105, so 15 characters make lines of 6, 6 and 3.
    lines->setFrame(CGRectMake(0, 200, 15 * 6 + 1, 30));
    EXPECT_EQ(lines->lineCount(), 3);
    lines->setText("一二");
    EXPECT_EQ(lines->lineCount(), 1);

    lines->setBounds(CGRectMake(0, 0, 150, 30));
    EXPECT_EQ(lines->preferredMaxLayoutWidth(), 150) << "several lines wrap at the new width";
}

}  // namespace
