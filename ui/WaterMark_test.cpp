// The empty-list watermark: its constraint places with and without the plain label, the link
// word coloured with a button over it (or nothing for a word it does not find); and the older
// tag-based marking.

#include <gtest/gtest.h>

#include <memory>

#include "platform/uikit/controls/UIActivityIndicatorView.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/KLWaterMarkView.h"

namespace {

// The target for the reload button: it counts how often its selector is called.
class Reloader : public NSObject {
public:
    void reload() { ++reloads; }
    int reloads = 0;
};

class WaterMarkTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        window->setBackgroundColor(UIColor::whiteColor());
        mark = alloc<KLWaterMarkView>();
        mark->init();
        // The mark runs from 64 down to 64 + 603 = 667. Places in the tests below are in its own
        // coordinates, so its middle is at 301.5.
        mark->setFrame(CGRectMake(0, 64, 375, 603));
        window->addSubview(mark);
    }
    std::shared_ptr<KLWaterMarkView> mark;
};

TEST_F(WaterMarkTest, ThePartsSitAroundTheCentre) {
    mark->setImageName("default_waterMark");
    mark->setImageDescription("暂无黑名单");
    mark->setLinkBtnContent("去看看");
    // The parts are placed by constraints, so their frames can be read only after a layout pass.
    window->layoutIfNeeded();
    const CGFloat middle = 603 / 2.0;
    EXPECT_EQ(mark->imageView()->frame(), CGRectMake((375 - 100) / 2.0, middle - 30 - 100, 100, 100));
    EXPECT_EQ(mark->label()->frame().origin.y, middle - 30 + 13);
    EXPECT_EQ(mark->label()->frame().size.width, 260);
    EXPECT_NEAR(CGRectGetMidX(mark->label()->frame()), 187.5, 1e-9);
    EXPECT_EQ(mark->imageDescriptionBtn()->frame().size.width, 320);
    EXPECT_EQ(mark->linkBtn()->frame().origin.y, CGRectGetMaxY(mark->label()->frame()) + 13) << "under the label";
    EXPECT_TRUE(shows("暂无黑名单"));
    EXPECT_TRUE(shows("去看看"));
    check(ui.screenshot(kelotest::testOutputPath("ui", "water-mark.png")));

    // An empty text makes the link button change its anchor from the label to the description
    // button, with the same gap of 13.
    mark->setImageDescription("");
    window->layoutIfNeeded();
    EXPECT_EQ(mark->linkBtn()->frame().origin.y, CGRectGetMaxY(mark->imageDescriptionBtn()->frame()) + 13)
        << "without a plain text: under the description button";

    // A name without a picture shrinks the image view to nothing. The texts must not move up,
    // since they are placed from the middle and not from the picture's height.
    mark->setImageName("no_such_picture");
    window->layoutIfNeeded();
    EXPECT_EQ(mark->imageView()->frame().size, CGSizeZero);
    EXPECT_EQ(mark->imageDescriptionBtn()->frame().origin.y, middle - 30 + 13);
}

TEST_F(WaterMarkTest, TheLinkWordIsOrangeWithAButtonOverIt) {
    // The link word takes up characters 8 and 9 of the ten, so its range starts at 8 and has the
    // length 2.
    mark->setImageDescriptionAndLinkString("还没有优惠券，去领取", std::string("领取"));
    auto title = mark->imageDescriptionBtn()->attributedTitleForState(UIControlStateNormal);
    ASSERT_TRUE(title);
    NSRange orange;
    // The lookup also reports how far the same colour runs, which shows that the orange covers the
    // link word and no more.
    auto colour = title->attributeAtIndex(NSForegroundColorAttributeName, 8, &orange).object<UIColor>();
    ASSERT_TRUE(colour);
    EXPECT_TRUE(colour->isEqual(UIColor::colorWithRed(1, 139.0 / 255, 15.0 / 255, 1).get()));
    EXPECT_EQ(orange, NSMakeRange(8, 2));
    EXPECT_TRUE(title->attributeAtIndex(NSForegroundColorAttributeName, 0).object<UIColor>()->isEqual(
        UIColor::colorWithWhite(0.4, 1).get()));
    auto small = mark->descriptionSmallLinkBtn();
    ASSERT_TRUE(small);
    EXPECT_EQ(small->superview(), mark->imageDescriptionBtn());
    // The button is placed by counting 16 points a character: 8 characters before the word give x
    // = 128, and its 2 characters give a width of 32.
    EXPECT_EQ(small->frame(), CGRectMake(16 * 8, 6, 16 * 2, 20));

    auto quiet = alloc<KLWaterMarkView>();
    quiet->init();
    quiet->setImageDescriptionAndLinkString("暂无记录", std::nullopt);
    EXPECT_FALSE(quiet->descriptionSmallLinkBtn()) << "no link: all grey, no button";
    // A word missing from the text has to end like no link at all, without a button at a made-up
    // place.
    quiet->setImageDescriptionAndLinkString("暂无记录", std::string("领取"));
    EXPECT_FALSE(quiet->descriptionSmallLinkBtn()) << "a word that is not there: nothing";
    auto all = quiet->imageDescriptionBtn()->attributedTitleForState(UIControlStateNormal);
    NSRange grey;
    all->attributeAtIndex(NSForegroundColorAttributeName, 0, &grey);
    // A single grey run over all 4 characters shows that no part was coloured as a link.
    EXPECT_EQ(grey, NSMakeRange(0, 4));
}

TEST_F(WaterMarkTest, TheOlderMarkingFindsItsPartsByTag) {
    auto list = addView(CGRectMake(0, 64, 375, 603));
    // The spinner, the prompt and the reload button all take their place from the picture, so
    // without one the three calls must add nothing.
    WaterMarkObject::startActivityIndicatorView(list);
    WaterMarkObject::setPromptMessageLabelWithMessage(list, "x");
    auto receiver = std::make_shared<Reloader>();
    WaterMarkObject::setReflashButtonWithTargetAction(list, receiver, SEL("reload", &Reloader::reload));
    EXPECT_TRUE(list->subviews().empty()) << "nothing without the picture";

    WaterMarkObject::setWaterMarkWithOriginActivityIndicator(list, CGPointMake(137, 150), false);
    // The second call gives another origin, which must be ignored: the picture stays at (137,
    // 150), and only the spinner is new.
    WaterMarkObject::setWaterMarkWithOriginActivityIndicator(list, CGPointMake(0, 0), true);
    std::size_t pictures = 0;
    for (const auto& sub : list->subviews()) pictures += sub->tag() == WaterMarkObject::kPictureTag;
    EXPECT_EQ(pictures, 1u) << "a second call adds no second picture";
    auto picture = list->viewWithTag(WaterMarkObject::kPictureTag);
    EXPECT_EQ(picture->frame(), CGRectMake(137, 150, 100, 100));
    auto spinner = std::dynamic_pointer_cast<UIActivityIndicatorView>(list->viewWithTag(WaterMarkObject::kSpinnerTag));
    ASSERT_TRUE(spinner) << "the second call still starts the spinner";
    EXPECT_TRUE(spinner->isAnimating());
    // The spinner ends 10 to the left of the picture, 137 - 10 = 127, and is level with its
    // middle, 150 + 100 / 2 = 200.
    EXPECT_EQ(CGRectGetMaxX(spinner->frame()), 127);
    EXPECT_EQ(CGRectGetMidY(spinner->frame()), 200);

    WaterMarkObject::setReflashButtonWithTargetAction(list, receiver, SEL("reload", &Reloader::reload));
    auto reload = std::dynamic_pointer_cast<UIButton>(list->viewWithTag(WaterMarkObject::kReloadButtonTag));
    ASSERT_TRUE(reload);
    // The button is the picture's frame widened by 30 on the left and right and by 20 above and
    // below: 137 - 30 = 107, 150 - 20 = 130, 100 + 60 = 160 and 100 + 40 = 140.
    EXPECT_EQ(reload->frame(), CGRectMake(107, 130, 160, 140));
    EXPECT_EQ(reload->titleForState(UIControlStateNormal), "点击图片 加载数据");
    // The inset pushes the title below the picture: 130 + 120 = 250, which is the picture's lower
    // edge.
    EXPECT_EQ(reload->titleEdgeInsets().top, 120);
    // The event is sent straight to the button, so the target and selector are tested without a
    // touch having to find it.
    reload->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(receiver->reloads, 1);

    WaterMarkObject::setPromptMessageLabelWithMessage(list, "网络不给力哦");
    WaterMarkObject::setPromptMessageLabelWithMessage(list, "again");
    auto prompt = std::dynamic_pointer_cast<UILabel>(list->viewWithTag(WaterMarkObject::kPromptTag));
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->text(), "网络不给力哦") << "an existing prompt keeps its text";
    // The prompt starts at the picture's lower edge, 150 + 100 = 250, and spans the whole list.
    EXPECT_EQ(prompt->frame(), CGRectMake(0, 250, 375, 21));

    WaterMarkObject::stopActivityIndicatorView(list);
    EXPECT_FALSE(list->viewWithTag(WaterMarkObject::kSpinnerTag));
    WaterMarkObject::removePromptMessageLabel(list);
    EXPECT_FALSE(list->viewWithTag(WaterMarkObject::kPromptTag));
    // The prompt is put back so that removeWaterMark has one to take away along with the picture.
    WaterMarkObject::setPromptMessageLabelWithMessage(list, "again");
    WaterMarkObject::removeWaterMark(list);
    EXPECT_FALSE(list->viewWithTag(WaterMarkObject::kPictureTag));
    EXPECT_FALSE(list->viewWithTag(WaterMarkObject::kPromptTag));
    EXPECT_TRUE(list->viewWithTag(WaterMarkObject::kReloadButtonTag)) << "the reload button stays";
}

}  // namespace
