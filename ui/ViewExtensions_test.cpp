// The view, label and text-input extensions: the red dot's place for every position and after a
// resize, the dot drawn into an image, label padding, tap passing, the keyboard's accessory bar,
// the text view placeholder and the hardware string.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/graphics/CGImage.h"
#include "platform/services/device/DeviceInfo.h"
#include "platform/uikit/controllers/UINavigationBar.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/text/UITextView.h"
#include "tests/support/TestImages.h"
#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/UIDevice+Hardware.h"
#include "ui/UIImage+Reddot.h"
#include "ui/UILabel+Extention.h"
#include "ui/UINavigationBar+InputAccessory.h"
#include "ui/UITextView+PlaceHolder.h"
#include "ui/UIView+Reddot.h"
#include "ui/UIView+SubTapable.h"

namespace {

// The class adds nothing of its own; window, ui, addView and check all come from the driver
// fixture it extends.
class ViewExtensionsTest : public kelotest::UIDriverTest {};

// The dot is added as a subview, so its centre is in the view's own coordinates, whatever place
// the view has in the window.
TEST_F(ViewExtensionsTest, TheRedDotSitsByItsPositionAndFollowsAResize) {
    // The expected places are worked out from the picture's own size, so a dot of another size
    // needs no new numbers here.
    const CGSize dot = UIImage::imageNamed("icon_all_reddot")->size();
    struct Case {
        std::int32_t position;
        CGPoint centre;  // for a 100 x 40 view, offsetX 6
        // Position 2 puts the dot wholly past the right edge, where a clipping view would cut it
        // away, so clipping has to be off for that row.
        bool clips;
    };
    // With a view 100 wide, position 2 expects the centre at 100 plus half a dot, so the dot's
    // left edge touches the view's right edge, and at 40 / 2 = 20 down. Position 7 stands for a
    // value without a place of its own: it lands where position 0 does, at the top right.
    const Case cases[] = {
        {0, {100 - dot.width / 2, dot.height / 2}, true},
        {1, {100 - dot.width / 2, 40 - dot.height / 2}, true},
        {2, {100 + dot.width / 2, 20}, false},
        {3, {100 - dot.width / 2 + 6, 20}, true},
        {7, {100 - dot.width / 2, dot.height / 2}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        auto view = addView(CGRectMake(20, 100, 100, 40));
        // Clipping starts on, so the false expected for position 2 can come only from showing the
        // dot.
        view->setClipsToBounds(true);
        EXPECT_FALSE(UIView_Reddot::showReddot(view));
        UIView_Reddot::setPosition(view, c.position);
        // The offset is set in each case, but only position 3 has the 6 in its expected centre:
        // the other positions must ignore it.
        UIView_Reddot::setOffsetX(view, 6);
        UIView_Reddot::setShowReddot(view, true);
        EXPECT_TRUE(UIView_Reddot::showReddot(view));
        auto red = UIView_Reddot::reddotView(view);
        ASSERT_TRUE(red);
        EXPECT_EQ(red->frame().size, dot);
        EXPECT_EQ(red->center(), c.centre);
        EXPECT_EQ(view->clipsToBounds(), c.clips);

        // The view grows from 100 x 40 to 200 x 60, and the layout is forced so that the dot's new
        // centre can be read at once.
        view->setFrame(CGRectMake(20, 100, 200, 60));
        view->layoutIfNeeded();
        const CGPoint moved = red->center();
        if (c.position == 1) {
            EXPECT_EQ(moved, CGPointMake(200 - dot.width / 2, 60 - dot.height / 2));
        }
        // The vertical middle follows the new height: 60 / 2 = 30, where it was 20 before.
        if (c.position == 2) {
            EXPECT_EQ(moved, CGPointMake(200 + dot.width / 2, 30));
        }

        // Hiding and showing again must reuse the dot that is there; a second one would make the
        // subview count 2.
        UIView_Reddot::setShowReddot(view, false);
        EXPECT_FALSE(UIView_Reddot::showReddot(view));
        UIView_Reddot::setShowReddot(view, true);
        EXPECT_EQ(view->subviews().size(), 1u) << "added once, only hidden afterwards";
        view->removeFromSuperview();
    }
    // A view that never showed a dot must stay without one when told to hide it.
    auto bare = addView(CGRectMake(0, 0, 10, 10));
    UIView_Reddot::setShowReddot(bare, false);
    EXPECT_FALSE(UIView_Reddot::reddotView(bare)) << "hiding makes no dot";
}

TEST_F(ViewExtensionsTest, TheDotDrawnIntoAnImage) {
    auto base = kelotest::filledImage(CGSizeMake(40, 30), UIColor::blueColor());
    const CGSize dot = UIImage::imageNamed("icon_all_reddot")->size();
    // Takes a place in points and multiplies it by the image's scale, because the bitmap is
    // addressed in pixels. At scale 2, the point (10, 5) reads the pixel (20, 10).
    auto pixel = [](const UIImageRef& image, CGFloat x, CGFloat y) {
        return platform::pixelAt(image->CGImage(), static_cast<int>(x * image->scale()), static_cast<int>(y * image->scale()));
    };
    const platform::PixelRGBA blue{0, 0, 255, 255};
    auto top = UIImage_Reddot::imageWithReddot(base, 0);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->size(), base->size());
    // The sample is taken at the dot's expected centre. Anything other than the base blue counts
    // as the dot, so its exact colour does not matter.
    EXPECT_NE(pixel(top, 40 - dot.width / 2, dot.height / 2), blue) << "the dot at the top right";
    // The opposite corner is sampled too, which shows that the dot went to the asked corner and
    // not to both.
    EXPECT_EQ(pixel(top, 40 - dot.width / 2, 30 - dot.height / 2), blue);
    auto bottom = UIImage_Reddot::imageWithReddot(base, 1);
    EXPECT_NE(pixel(bottom, 40 - dot.width / 2, 30 - dot.height / 2), blue) << "the dot at the bottom right";
    EXPECT_EQ(pixel(bottom, 40 - dot.width / 2, dot.height / 2), blue);
    // Position 2 lies outside the edge on a view; in an image neither of the two corners changes
    // for it.
    auto none = UIImage_Reddot::imageWithReddot(base, 2);
    EXPECT_EQ(pixel(none, 40 - dot.width / 2, dot.height / 2), blue);
    EXPECT_EQ(pixel(none, 40 - dot.width / 2, 30 - dot.height / 2), blue);
}

TEST_F(ViewExtensionsTest, LabelPaddingOnlyCountsWithText) {
    auto label = addView<UILabel>(CGRectMake(0, 0, 200, 30));
    label->setText("可洛拼车");
    // Measured before the insets are set, as the base that the padded size is compared with.
    const CGSize plain = label->sizeThatFits(CGSizeMake(200, 0));
    UILabel_Extention::setTextEdgeInsets(*label, UIEdgeInsetsMake(5, 10, 5, 10));
    EXPECT_EQ(UILabel_Extention::textEdgeInsets(*label), UIEdgeInsetsMake(5, 10, 5, 10));
    // Left and right add 10 + 10 to the width, top and bottom 5 + 5 to the height.
    EXPECT_EQ(label->sizeThatFits(CGSizeMake(200, 0)), CGSizeMake(plain.width + 20, plain.height + 10));
    // The insets are still set here, so a width of 0 instead of 20 shows that an empty text leaves
    // them out.
    label->setText("");
    EXPECT_EQ(label->textRectForBoundsLimitedToNumberOfLines(label->bounds(), 1).size.width, 0) << "no extra size";
}

TEST_F(ViewExtensionsTest, AViewWithTapPassingLetsTouchesThrough) {
    auto button = addView<UIButton>(CGRectMake(0, 200, 375, 100));
    int taps = 0;
    button->addAction([&](const std::shared_ptr<UIControl>&, const UIEventRef&) { ++taps; }, UIControlEventTouchUpInside);
    // Added after the button with the same frame, so it lies on top and is the first to be hit.
    auto overlay = addView(CGRectMake(0, 200, 375, 100));
    // The tap before passing is enabled is the control: without it, the later count of 1 would not
    // prove that the call changed anything.
    ui.tap(CGPointMake(100, 250));
    EXPECT_EQ(taps, 0) << "the overlay takes the touch";
    UIView_SubTapable::enableTapPassing(*overlay);
    ui.tap(CGPointMake(100, 250));
    EXPECT_EQ(taps, 1) << "no subviews: every touch passes";
    // The inner view's frame is in the overlay's coordinates, so it covers (0, 200) to (50, 250)
    // in the window, and the point (20, 220) falls inside it.
    auto inner = addView(CGRectMake(0, 0, 50, 50), overlay);
    EXPECT_EQ(window->hitTest(CGPointMake(20, 220), nullptr), inner) << "its subviews still take touches";
}

TEST_F(ViewExtensionsTest, TheAccessoryBarAndTheTextViewPlaceholder) {
    auto bar = UINavigationBar_InputAccessory::accessoryBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->frame(), CGRectMake(0, 0, 375, 45));
    EXPECT_EQ(bar->items().size(), 1u);
    EXPECT_FLOAT_EQ(bar->layer()->shadowOpacity(), 0.4f);
    // A negative height throws the shadow upwards, onto the content above the bar.
    EXPECT_EQ(bar->layer()->shadowOffset(), CGSizeMake(0, -1));
    EXPECT_EQ(bar->layer()->shadowRadius(), 0.5);

    auto text = addView<UITextView>(CGRectMake(10, 100, 300, 80));
    // The font and the inset are set before the placeholder is added, since it is expected to
    // carry the same values.
    text->setFont(UIFont::systemFontOfSize(16));
    text->setContentInset(UIEdgeInsetsMake(4, 0, 0, 0));
    UITextView_PlaceHolder::addPlaceHolder(text, "说点什么吧");
    UITextView_PlaceHolder::addPlaceHolder(text, "again");
    auto holder = UITextView_PlaceHolder::placeHolderTextView(text);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->text(), "说点什么吧") << "added once";
    std::size_t holders = 0;
    // The cast picks out text views alone, so other subviews a text view may hold do not disturb
    // the count.
    for (const auto& sub : text->subviews()) holders += std::dynamic_pointer_cast<UITextView>(sub) != nullptr;
    EXPECT_EQ(holders, 1u);
    // The frame is in the text view's own coordinates, hence the origin (0, 0) and not (10, 100).
    EXPECT_EQ(holder->frame(), CGRectMake(0, 0, 300, 80));
    EXPECT_EQ(holder->font(), text->font());
    EXPECT_EQ(holder->contentInset(), UIEdgeInsetsMake(4, 0, 0, 0));
    // The placeholder covers the whole text view, so it must let touches through, or tapping to
    // start typing would hit it instead.
    EXPECT_FALSE(holder->isUserInteractionEnabled());
    EXPECT_TRUE(holder->textColor()->isEqual(UIColor::grayColor().get()));
    check(ui.screenshot(kelotest::testOutputPath("ui", "text-view-placeholder.png")));
}

TEST_F(ViewExtensionsTest, TheHardwareStringIsTheMachineName) {
    EXPECT_EQ(UIDevice_Hardware::hardwareString(), platform::device::machine());
    // Two empty strings would pass the comparison above, so the value is checked on its own as
    // well.
    EXPECT_FALSE(UIDevice_Hardware::hardwareString().empty());
}

}  // namespace
