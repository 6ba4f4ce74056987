/*
 * Builds small view trees, renders them to images and compares chosen pixels with colours worked
 * out from the layout, the blending and the animation's progress. The fixture puts a white stage
 * in a window before each test; colored hangs flat rectangles on it and stageImage draws it at one
 * pixel per point, so a position in points is also a pixel position. An image is a snapshot, so a
 * test that changes the tree or moves time on with advance renders again before it looks. Views
 * that record their own drawRect calls show which parts of a tall drawing were drawn and which
 * came from kept tiles. The free helpers count or compare pixels where a single sample would prove
 * too little, as for text, carets and controls.
 */
#include "platform/host/Renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/values/NSData.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/PixelMemory.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/graphics/text/NSTextContainer.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controls/UIActivityIndicatorView.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/controls/UIPageControl.h"
#include "platform/uikit/controls/UISegmentedControl.h"
#include "platform/uikit/controls/UISwitch.h"
#include "platform/uikit/controls/UIVisualEffectView.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/table/UITableViewCell.h"
#include "platform/uikit/text/KeyboardController.h"
#include "platform/uikit/text/UITextField.h"
#include "platform/uikit/text/UITextView.h"
#include "platform/uikit/view/CAAnimation.h"
#include "platform/uikit/view/CALayer.h"
#include "platform/uikit/view/LayerTiles.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "platform/uikit/view/ViewCommit.h"
#include "tests/support/Sandbox.h"
#include "tests/support/UIKitTest.h"

namespace {

using platform::PixelRGBA;
using platform::Renderer;

constexpr PixelRGBA kWhite{255, 255, 255, 255};
constexpr PixelRGBA kRed{255, 0, 0, 255};
constexpr PixelRGBA kBlue{0, 0, 255, 255};
constexpr PixelRGBA kGreen{0, 255, 0, 255};
constexpr PixelRGBA kBlack{0, 0, 0, 255};
// Expected where nothing was drawn. It can only turn up when what lies behind is transparent too,
// so tests that look for it either clear the stage's background or draw one view by itself.
constexpr PixelRGBA kClear{0, 0, 0, 0};

// Components within a tolerance (antialiasing and rounding).
::testing::AssertionResult near(PixelRGBA actual, PixelRGBA expected, int tolerance = 2) {
    // The components arrive as int, so the difference can go below zero before abs: 0 against 255
    // gives 255, far over the tolerance. The limit itself passes: with a tolerance of 2, 126
    // matches 128.
    auto off = [&](int a, int b) { return std::abs(a - b) > tolerance; };
    if (off(actual.r, expected.r) || off(actual.g, expected.g) || off(actual.b, expected.b) || off(actual.a, expected.a)) {
        // The casts make the components print as numbers; an 8-bit component would otherwise go to
        // the stream as a character.
        return ::testing::AssertionFailure() << "pixel (" << int(actual.r) << ", " << int(actual.g) << ", "
                                             << int(actual.b) << ", " << int(actual.a) << ") wanted ("
                                             << int(expected.r) << ", " << int(expected.g) << ", " << int(expected.b)
                                             << ", " << int(expected.a) << ")";
    }
    return ::testing::AssertionSuccess();
}

// Pixels with ink (alpha of a quarter or more) inside a box of points (half a point of slack)
// and outside it, in an image of `scale` pixels per point.
std::pair<int, int> inkAroundBox(const CGImageRef& image, const CGRect& box, double scale) {
    // Both counts are needed by callers: ink inside shows that something was drawn at all, while
    // no ink outside would also be true of an empty picture.
    int inside = 0, outside = 0;
    for (int y = 0; y < image->height(); ++y) {
        for (int x = 0; x < image->width(); ++x) {
            if (platform::pixelAt(image, x, y).a < 64) continue;
            // The pixel's centre is what is placed in points, so the answer doesn't lean to one
            // side: at 2 pixels per point, pixel 9 lies at (9 + 0.5) / 2 = 4.75 points.
            const CGPoint p{(x + 0.5) / scale, (y + 0.5) / scale};
            (CGRectContainsPoint(CGRectInset(box, -0.5, -0.5), p) ? inside : outside) += 1;
        }
    }
    return {inside, outside};
}

// Loose enough to accept antialiased edges, strict enough to refuse half-covered ones: red at half
// strength over white is (255, 128, 128), and 128 is not below 120. White fails on its green and
// blue.
bool reddish(PixelRGBA p) { return p.a > 200 && p.r > 180 && p.g < 120 && p.b < 120; }
bool bluish(PixelRGBA p) { return p.a > 200 && p.b > 180 && p.r < 120 && p.g < 120; }

// Pixels of an image (one per point) inside a box that pass a test.
int countIn(const CGImageRef& image, const CGRect& box, bool (*test)(PixelRGBA)) {
    int n = 0;
    // The box is rounded outwards to whole pixels and cut to the image, so a box that reaches past
    // an edge never reads outside the pixels. A box from 19 to 181 visits rows 19 to 180.
    for (int y = std::max(0, int(CGRectGetMinY(box))); y < std::min(image->height(), int(std::ceil(CGRectGetMaxY(box)))); ++y) {
        for (int x = std::max(0, int(CGRectGetMinX(box))); x < std::min(image->width(), int(std::ceil(CGRectGetMaxX(box)))); ++x) {
            // The test's bool adds as 0 or 1.
            n += test(platform::pixelAt(image, x, y));
        }
    }
    return n;
}

// Fixture shared by the tests below. Trees hang from a stage that is opaque white, so a
// translucent result has a known colour to blend with: half red over white is (255, 128, 128).
class RendererTest : public kelotest::UIKitTest {
protected:
    void SetUp() override {
        // The base fixture is set up first, because the stage is added with its addView.
        UIKitTest::SetUp();
        // A white stage at the window's top left; trees are drawn at one pixel per point.
        stage = addView({0, 0, 100, 100});
        stage->setBackgroundColor(UIColor::whiteColor());
    }

    // Adds a flat rectangle in its parent's coordinates; with no parent given it goes on the
    // stage. The view is returned so that a test can go on to change its layer, or use it as the
    // parent of another.
    std::shared_ptr<UIView> colored(const CGRect& frame, UIColorRef color, const UIViewRef& parent = nullptr) {
        auto v = addView(frame, parent ? parent : stage);
        v->setBackgroundColor(std::move(color));
        return v;
    }
    // Renders anew on each call, so a picture taken before a change keeps the old pixels and a
    // test must call this again to see the new ones.
    CGImageRef stageImage() { return Renderer::viewImage(stage, 1); }
    static PixelRGBA at(const CGImageRef& image, int x, int y) { return platform::pixelAt(image, x, y); }

    std::shared_ptr<UIView> stage;
};

// ---- Views and layers --------------------------------------------------------------------

TEST_F(RendererTest, BackgroundsAlphaAndHiddenViews) {
    colored({10, 10, 20, 20}, UIColor::redColor());
    auto half = colored({40, 10, 20, 20}, UIColor::redColor());
    // The view's own alpha: red at one half over white leaves green and blue at 255 * 0.5, rounded
    // to 128.
    half->setAlpha(0.5);
    auto hidden = colored({70, 10, 20, 20}, UIColor::redColor());
    hidden->setHidden(true);
    // Here the colour carries the alpha and the view stays opaque. The blend is the same as for a
    // view's alpha, giving (128, 128, 255).
    auto translucent = colored({10, 40, 20, 20}, UIColor::colorWithRed(0, 0, 1, 0.5));

    auto image = stageImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 100);
    EXPECT_TRUE(near(at(image, 20, 20), kRed));
    EXPECT_TRUE(near(at(image, 5, 5), kWhite));
    EXPECT_TRUE(near(at(image, 50, 20), {255, 128, 128, 255}));
    EXPECT_TRUE(near(at(image, 80, 20), kWhite)) << "a hidden view is not drawn";
    EXPECT_TRUE(near(at(image, 20, 50), {128, 128, 255, 255}));
}

TEST_F(RendererTest, GroupOpacityCompositesTheSubtreeOnce) {
    // Overlapping opaque children of a half-transparent parent: the overlap is no darker.
    auto parent = addView({10, 10, 60, 20}, stage);
    // The children together cover x 0 to 60 of the parent and overlap from 20 to 40. Blending each
    // on its own would leave 255 * 0.5 * 0.5, about 64, in red and green where they overlap; as
    // one group it is 128 throughout.
    parent->setAlpha(0.5);
    colored({0, 0, 40, 20}, UIColor::blueColor(), parent);
    colored({20, 0, 40, 20}, UIColor::blueColor(), parent);
    auto image = stageImage();
    // Stage x 15 is x 5 in the parent, under the first child alone; x 40 below is x 30 in the
    // parent, under both.
    EXPECT_TRUE(near(at(image, 15, 20), {128, 128, 255, 255}));
    EXPECT_TRUE(near(at(image, 40, 20), {128, 128, 255, 255}));
}

TEST_F(RendererTest, ClippingFollowsClipsToBounds) {
    for (bool clips : {true, false}) {
        SCOPED_TRACE(clips ? "clipping" : "not clipping");
        auto parent = colored({10, 10, 30, 30}, UIColor::greenColor());
        parent->setClipsToBounds(clips);
        // In stage coordinates the child covers 30 to 70 while the parent ends at 40. So (35, 35)
        // lies in both, and (55, 55) lies in the child alone, where clipping decides between white
        // and red.
        colored({20, 20, 40, 40}, UIColor::redColor(), parent);
        auto image = stageImage();
        EXPECT_TRUE(near(at(image, 35, 35), kRed));
        EXPECT_TRUE(near(at(image, 55, 55), clips ? kWhite : kRed));
        EXPECT_TRUE(near(at(image, 15, 15), kGreen));
        // Taken off so that the next round draws one pair of views and not two.
        parent->removeFromSuperview();
    }
}

TEST_F(RendererTest, ScrolledBoundsMoveTheContent) {
    auto parent = colored({0, 0, 50, 50}, UIColor::whiteColor());
    parent->setClipsToBounds(true);
    colored({0, 30, 50, 20}, UIColor::redColor(), parent);
    // A bounds origin of 30 brings the parent's y 30 to its top edge. The strip at 30 to 50
    // therefore shows at 0 to 20: row 10 is red and row 40 has only the parent's white.
    parent->setBounds({0, 30, 50, 50});
    auto image = stageImage();
    EXPECT_TRUE(near(at(image, 25, 10), kRed));
    EXPECT_TRUE(near(at(image, 25, 40), kWhite));
}

TEST_F(RendererTest, RoundedCornersMaskWhenAsked) {
    auto card = colored({0, 0, 100, 100}, UIColor::blueColor());
    // The top left corner's arc is centred on (30, 30) with radius 30. Pixel (1, 1) is about 40
    // points from there, well outside the arc, so rounding must leave it empty unless a sublayer
    // paints over it.
    card->layer()->setCornerRadius(30);
    colored({0, 0, 100, 20}, UIColor::redColor(), card);  // a strip along the top edge
    stage->setBackgroundColor(nullptr);

    auto unmasked = Renderer::viewImage(card, 1);
    EXPECT_TRUE(near(at(unmasked, 1, 1), kRed)) << "sublayers are not cut without masksToBounds";
    EXPECT_TRUE(near(at(unmasked, 1, 98), kClear)) << "the background is rounded";
    EXPECT_TRUE(near(at(unmasked, 50, 50), kBlue));

    // Clipping now cuts the red strip to the same arc. The samples at (50, 5) and (98, 50) lie on
    // straight stretches of the edge, away from the corners, and show that the rest is kept.
    card->setClipsToBounds(true);
    auto masked = Renderer::viewImage(card, 1);
    EXPECT_TRUE(near(at(masked, 1, 1), kClear)) << "a rounded corner is transparent";
    EXPECT_TRUE(near(at(masked, 50, 5), kRed));
    EXPECT_TRUE(near(at(masked, 98, 50), kBlue));
}

TEST_F(RendererTest, BordersLieInsideTheBoundsAboveSubviews) {
    auto box = colored({10, 10, 40, 40}, UIColor::whiteColor());
    box->layer()->setBorderWidth(4);
    box->layer()->setBorderColor(UIColor::blueColor()->CGColor());
    // The child fills the whole box, so blue can show only if the border is drawn after it. The
    // box starts at x 10 and the border is 4 wide: pixels 11 and 13 fall in it, 15 is past it and
    // 9 is outside the box.
    colored({0, 0, 40, 40}, UIColor::redColor(), box);
    auto image = stageImage();
    EXPECT_TRUE(near(at(image, 11, 30), kBlue));
    EXPECT_TRUE(near(at(image, 13, 30), kBlue));
    EXPECT_TRUE(near(at(image, 15, 30), kRed));
    EXPECT_TRUE(near(at(image, 9, 30), kWhite)) << "the border does not spill outside";
}

// Transforms turn and scale about the view's centre, which the samples rely on: one lies where the
// bar arrives, the other where it must not be.
TEST_F(RendererTest, AffineTransformsMoveScaleAndTurn) {
    struct Case {
        const char* name;
        CGAffineTransform transform;
        CGPoint inside;
        CGPoint outside;
    };
    // The bar covers x 15 to 35, y 20 to 30. Moved by 30 it covers x 45 to 65; doubled about its
    // centre at x 25 it covers 5 to 45. The turned bar starts at x 5 to 45 and ends upright at x
    // 20 to 30, y 5 to 45, which takes in (25, 42) and leaves (8, 25).
    const Case cases[] = {
        {"translation", CGAffineTransformMakeTranslation(30, 0), {55, 25}, {25, 25}},
        {"scale about the centre", CGAffineTransformMakeScale(2, 1), {8, 25}, {25, 45}},
        {"quarter turn", CGAffineTransformMakeRotation(M_PI / 2), {25, 42}, {8, 25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bar = colored({15, 20, 20, 10}, UIColor::redColor());
        // The longer frame is set while the transform is still the identity. A frame set on a
        // turned view describes its outer box and would give other bounds.
        if (std::string(c.name) == "quarter turn") bar->setFrame({5, 20, 40, 10});
        // Set last, after the frame is final.
        bar->setTransform(c.transform);
        auto image = stageImage();
        EXPECT_TRUE(near(at(image, static_cast<int>(c.inside.x), static_cast<int>(c.inside.y)), kRed));
        EXPECT_TRUE(near(at(image, static_cast<int>(c.outside.x), static_cast<int>(c.outside.y)), kWhite));
        bar->removeFromSuperview();
    }
}

TEST_F(RendererTest, ThreeDimensionalTransformsDrawTheirProjection) {
    auto card = colored({20, 20, 60, 60}, UIColor::redColor());
    // A quarter turn less a little about the vertical axis: seen almost edge-on.
    card->layer()->setTransform(CATransform3DMakeRotation(M_PI / 2 * 0.9, 0, 1, 0));
    auto image = stageImage();
    EXPECT_TRUE(near(at(image, 50, 50), kRed));
    EXPECT_TRUE(near(at(image, 25, 50), kWhite)) << "the turned card is narrow";

    // Turned away: drawn mirrored when double-sided, left out otherwise.
    card->layer()->setTransform(CATransform3DMakeRotation(M_PI, 0, 1, 0));
    // After half a turn the cosine is -1: the card has its full width again, mirrored, with its
    // back to the viewer. A flat colour looks the same either way, so red only shows that it is
    // drawn.
    EXPECT_TRUE(near(at(stageImage(), 50, 50), kRed));
    card->layer()->setDoubleSided(false);
    EXPECT_TRUE(near(at(stageImage(), 50, 50), kWhite));
}

TEST_F(RendererTest, SiblingsDrawInOrderAndByZPosition) {
    auto a = colored({10, 10, 40, 40}, UIColor::redColor());
    auto b = colored({30, 30, 40, 40}, UIColor::blueColor());
    // The squares share 30 to 50 on both axes. At equal zPosition the one added later wins;
    // raising the first to 1 puts it on top without changing the order of the subviews.
    EXPECT_TRUE(near(at(stageImage(), 40, 40), kBlue));
    a->layer()->setZPosition(1);
    EXPECT_TRUE(near(at(stageImage(), 40, 40), kRed));
}

TEST_F(RendererTest, ShadowsFallUnderTheLayerAtTheirOffset) {
    stage->setFrame({0, 0, 100, 100});
    auto card = colored({20, 20, 40, 40}, UIColor::whiteColor());
    card->layer()->setShadowColor(UIColor::blackColor()->CGColor());
    card->layer()->setShadowOpacity(1);
    // With no blur the shadow has a sharp edge, so its samples are plain black or plain white.
    card->layer()->setShadowRadius(0);
    // Moves the shadow from y 20 to 60 down to y 30 to 70. Row 65 lies below the card yet in the
    // shadow, and row 15 is above both.
    card->layer()->setShadowOffset({0, 10});
    auto image = stageImage();
    EXPECT_TRUE(near(at(image, 40, 65), kBlack)) << "below the card";
    EXPECT_TRUE(near(at(image, 40, 15), kWhite)) << "nothing above it";
    EXPECT_TRUE(near(at(image, 40, 40), kWhite)) << "the card covers its own shadow";

    // From a path instead of the content: a shadow where the card draws nothing.
    card->setBackgroundColor(nullptr);
    // The path is in the card's own coordinates. Its 0 to 40 becomes 20 to 60 on the stage, and
    // the offset, which still applies, brings it to y 30 to 70, so row 65 is black again.
    card->layer()->setShadowPath(CGPathCreateWithRect({0, 0, 40, 40}, nullptr));
    EXPECT_TRUE(near(at(stageImage(), 40, 65), kBlack));
}

// A light blur view shows the black and white halves behind it blurred by its Gaussian, under
// its tint, inside a layer drawn alone or within a group (a shadowed parent) alike.
TEST_F(RendererTest, ALightBlurViewShowsWhatLiesBehindItBlurred) {
    for (bool grouped : {false, true}) {
        SCOPED_TRACE(grouped ? "in a shadowed parent" : "on the stage");
        stage->setFrame({0, 0, 100, 100});
        // A copy of the list, because removing a view changes the stage's own list during the
        // loop.
        const auto previous = stage->subviews();
        for (const auto& sub : previous) sub->removeFromSuperview();
        UIViewRef parent = stage;
        if (grouped) {
            parent = addView({0, 0, 100, 100}, stage);
            parent->layer()->setShadowColor(UIColor::blackColor()->CGColor());
            parent->layer()->setShadowOpacity(0.3);
            // Pushes the parent's shadow below the 100 point stage. The parent still has a shadow
            // to draw, but none of it falls on the pixels compared, so both rounds can expect the
            // same values.
            parent->layer()->setShadowOffset({0, 200});
        }
        colored({0, 0, 50, 100}, UIColor::blackColor(), parent);
        auto blur = alloc<UIVisualEffectView>();
        blur->initWithEffect(UIBlurEffect::effectWithStyle(UIBlurEffectStyleLight));
        // The view covers y 30 to 70. Row 50, read below, is in its middle, and row 10 is clear of
        // it.
        blur->setFrame(CGRectMake(0, 30, 100, 40));
        parent->addSubview(blur);
        auto image = stageImage();
        ASSERT_TRUE(image);
        // One pixel per point: the deviation is the effect's radius in pixels.
        const double sigma = platform::kBlurEffectRadius;
        // The tint is laid over the blurred picture with this alpha, so the blur keeps a share of
        // 0.4. Far into the black half a pixel is about 148, and far into the white half about
        // 250.
        const double tint = 0.97 * 255, tintAlpha = 0.6;
        int worst = 0;
        // The formula takes both halves to go on without end, so the columns next to the picture's
        // sides are left out.
        for (int x = 15; x < 85; ++x) {
            // A sharp step blurred by a Gaussian follows the error function: this is the share of
            // white that reaches the centre of pixel x from the edge at 50. Right at the edge it
            // is one half, which gives 148.4 + 0.4 * 255 * 0.5, about 199.
            const double white = 0.5 * std::erfc((50 - (x + 0.5)) / (sigma * std::sqrt(2.0)));
            const double expected = tint * tintAlpha + (1 - tintAlpha) * 255 * white;
            worst = std::max(worst, std::abs(at(image, x, 50).r - static_cast<int>(std::lround(expected))));
        }
        // Only the largest difference over the row is kept, so one column that is off by more than
        // 4 fails the round.
        EXPECT_LE(worst, 4);
        // Outside the view the halves stay sharp.
        EXPECT_TRUE(near(at(image, 49, 10), kBlack));
        // Columns 49 and 50 touch the edge between the halves, so even a slight blur leaking out
        // of the view would change them.
        EXPECT_TRUE(near(at(image, 50, 10), kWhite));
    }
}

// A shadow spread or moved absurdly far (server-sized numbers) leaves the drawing intact.
TEST_F(RendererTest, ShadowsSpreadOrMovedAbsurdlyFarLeaveTheDrawingIntact) {
    struct Case {
        CGFloat radius;
        CGSize offset;
    };
    // Each number is hard on a different step: 1e300 fits no integer type, 1e5 would call for a
    // vast blurred area, and the negative offset goes off the other way. The last case is large in
    // both radius and offset.
    const Case cases[] = {{1e300, {0, 0}}, {1e5, {3, 3}}, {1, {1e300, 0}}, {1, {0, -1e300}}, {1e9, {1e9, 1e9}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.radius << " " << c.offset.width << "," << c.offset.height);
        auto shaded = colored({5, 5, 20, 20}, UIColor::greenColor());
        shaded->layer()->setShadowColor(UIColor::blackColor()->CGColor());
        shaded->layer()->setShadowOpacity(1);
        shaded->layer()->setShadowRadius(c.radius);
        shaded->layer()->setShadowOffset(c.offset);
        // Added after the shadowed view and so drawn after it: its red shows that the context is
        // still in order once the shadow has been dealt with.
        auto after = colored({40, 40, 20, 20}, UIColor::redColor());
        auto image = stageImage();
        ASSERT_TRUE(image);
        EXPECT_TRUE(near(at(image, 15, 15), kGreen));
        EXPECT_TRUE(near(at(image, 50, 50), kRed));
        shaded->removeFromSuperview();
        after->removeFromSuperview();
    }
}

TEST_F(RendererTest, ContentsArePlacedByGravityAndSlicedByCaps) {
    auto solid = UIImage::imageWithCGImage(platform::makeSolidImage(10, 10, kRed), 1, UIImageOrientationUp);
    auto holder = addView({0, 0, 100, 100}, stage);
    holder->layer()->setContents(solid);
    // At scale 1 the image is 10 points wide, and centring leaves it its size: it covers 45 to 55,
    // so (50, 50) is red and (40, 40) shows the stage. At the top left it covers 0 to 10.
    holder->layer()->setContentsGravity(kCAGravityCenter);
    auto image = stageImage();
    EXPECT_TRUE(near(at(image, 50, 50), kRed));
    EXPECT_TRUE(near(at(image, 40, 40), kWhite));

    holder->layer()->setContentsGravity(kCAGravityTopLeft);
    image = stageImage();
    EXPECT_TRUE(near(at(image, 5, 5), kRed));
    EXPECT_TRUE(near(at(image, 50, 50), kWhite));

    // A 3x3 image, blue ring around a red centre, stretched with one-pixel caps: the ring stays
    // one point wide.
    platform::PixelWords pixels(9, 0xFF0000FFu);
    // Words hold alpha, red, green and blue from the highest byte down, so this one is opaque red.
    // Rows follow each other, so index 4 of the nine is row 1, column 1, the centre.
    pixels[4] = 0xFFFF0000u;
    auto ring = std::make_shared<CGImage>(3, 3, pixels, true);
    auto resizable = UIImage::imageWithCGImage(ring, 1, UIImageOrientationUp)
                         ->resizableImageWithCapInsets({1, 1, 1, 1}, UIImageResizingModeStretch);
    holder->layer()->setContents(resizable);
    // Resize makes the image fill the bounds, which is what lets the caps matter. The one-pixel
    // ring keeps its width and the centre grows from 1 to 98 points; stretched without caps, each
    // third would be about 33 points wide and (3, 50) would be blue.
    holder->layer()->setContentsGravity(kCAGravityResize);
    image = stageImage();
    EXPECT_TRUE(near(at(image, 0, 50), kBlue));
    EXPECT_TRUE(near(at(image, 50, 99), kBlue));
    EXPECT_TRUE(near(at(image, 3, 50), kRed));
    EXPECT_TRUE(near(at(image, 50, 50), kRed));
}

TEST_F(RendererTest, MaskLayersKeepWhatLiesUnderTheirAlpha) {
    auto card = colored({0, 0, 100, 100}, UIColor::redColor());
    auto circle = CAShapeLayer::layer();
    circle->setFrame({0, 0, 100, 100});
    circle->setPath(CGPathCreateWithEllipseInRect({0, 0, 100, 100}, nullptr));
    // Only the mask's alpha counts, so the shape layer's default black fill, being opaque, keeps
    // the red unchanged. Pixel (3, 3) is about 66 points from the centre of a circle of radius 50
    // and is cut away.
    card->layer()->setMask(circle);
    // Without this the cut corners would show the stage's white and not transparency.
    stage->setBackgroundColor(nullptr);
    auto image = stageImage();
    EXPECT_TRUE(near(at(image, 50, 50), kRed));
    EXPECT_TRUE(near(at(image, 3, 3), kClear));
    EXPECT_TRUE(near(at(image, 97, 97), kClear));
}

TEST_F(RendererTest, ShapeLayersFillAndStrokeTheirPathBetweenStartAndEnd) {
    auto line = CAShapeLayer::layer();
    line->setFrame({0, 0, 100, 100});
    auto path = CGPathCreateMutable();
    CGPathMoveToPoint(path, nullptr, 0, 50);
    CGPathAddLineToPoint(path, nullptr, 100, 50);
    line->setPath(path);
    // A shape layer fills with black by default; clearing the fill leaves the stroke as the one
    // thing drawn.
    line->setFillColor(nullptr);
    line->setStrokeColor(UIColor::blueColor()->CGColor());
    // The stroke lies half on each side of its path, from y 45 to 55, so row 40 is outside it.
    line->setLineWidth(10);
    // The end is a fraction of the path's length: half of 100 points stops the stroke at x 50,
    // between the samples at 25 and 75.
    line->setStrokeEnd(0.5);
    stage->layer()->addSublayer(line);
    auto image = stageImage();
    EXPECT_TRUE(near(at(image, 25, 50), kBlue));
    EXPECT_TRUE(near(at(image, 75, 50), kWhite));
    EXPECT_TRUE(near(at(image, 25, 40), kWhite));

    line->setStrokeStart(0.5);
    line->setStrokeEnd(1);
    // The default animation of a layer's property takes 0.25 seconds, so after 0.3 the stroke has
    // settled in the right half.
    advance(0.3);  // a layer of its own animates such changes
    image = stageImage();
    EXPECT_TRUE(near(at(image, 25, 50), kWhite));
    EXPECT_TRUE(near(at(image, 75, 50), kBlue));
}

class SquareView : public UIView {
public:
    void drawRect(const CGRect&) override {
        auto c = UIGraphicsGetCurrentContext();
        CGContextSetFillColorWithColor(c, UIColor::greenColor()->CGColor());
        // In the view's own coordinates. With the view at (10, 10) the square covers 20 to 40 on
        // the stage, and the rest of the view is left unpainted, so (15, 15) and (45, 45) let the
        // stage through.
        CGContextFillRect(c, {10, 10, 20, 20});
    }
};

TEST_F(RendererTest, DrawRectResultsAreDrawnAsTheLayerContents) {
    addView<SquareView>({10, 10, 50, 50}, stage);
    auto image = stageImage();
    EXPECT_TRUE(near(at(image, 30, 30), kGreen));
    EXPECT_TRUE(near(at(image, 15, 15), kWhite));
    EXPECT_TRUE(near(at(image, 45, 45), kWhite));
}

// Bands of 100 points down its height, red and blue by turns (blue and red once `swapped`);
// counts its drawings and keeps the rect each one covered.
class BandsView : public UIView {
public:
    // Goes up once per drawRect call. Tests compare it before and after a step to tell a fresh
    // drawing from one that was kept.
    int draws = 0;
    bool swapped = false;
    std::vector<CGRect> covered;
    void drawRect(const CGRect&) override {
        ++draws;
        auto c = UIGraphicsGetCurrentContext();
        // The clip says which part was asked for. The band loop below covers the full bounds
        // whatever the part, and the clip cuts off the rest.
        covered.push_back(CGContextGetClipBoundingBox(c));
        const CGRect b = bounds();
        for (CGFloat y = 0; y < b.size.height; y += 100) {
            // The band's index decides the colour, and comparing with swapped flips it: y 300 is
            // band 3, odd, so blue, or red once swapped.
            const bool red = (static_cast<int>(y / 100) % 2 == 0) != swapped;
            CGContextSetFillColorWithColor(c, (red ? UIColor::redColor() : UIColor::blueColor())->CGColor());
            CGContextFillRect(c, {0, y, b.size.width, 100});
        }
    }
};

// A drawing taller than the screen draws the part that shows, then the part scrolled to, and
// the whole of it for a picture of the view itself.
TEST_F(RendererTest, ATallDrawingDrawsThePartThatShowsAndMoreWhenItIsWanted) {
    auto scroller = addView({0, 0, 100, 100}, stage);
    scroller->setClipsToBounds(true);
    auto bands = addView<BandsView>({0, 0, 100, 6000}, scroller);
    platform::commitViewTree();
    // A count of one is what later steps are measured from; the ASSERT stops the test if the first
    // commit drew nothing or drew twice.
    ASSERT_EQ(bands->draws, 1);
    const auto* layer = bands->layer().get();
    EXPECT_TRUE(layer->drawsPartOnly());
    EXPECT_TRUE(CGRectContainsRect(layer->displayedRect(), CGRectMake(0, 0, 100, 100)));
    // Two rows of 256-point tiles at most, out of a drawing 6000 points tall.
    EXPECT_LE(layer->displayedRect().size.height, 512);
    auto image = stageImage();
    EXPECT_TRUE(near(at(image, 50, 50), kRed));

    // Each step names the offset to scroll to, whether getting there must call drawRect, and the
    // colours wanted 5 and 95 points below the top of what shows.
    struct Step {
        CGFloat offset;
        bool draws;  // the part shown is not drawn yet
        PixelRGBA top, bottom;
    } steps[] = {
        {3050, true, kRed, kBlue},     // bands 30 and 31
        {3100, false, kBlue, kBlue},   // within the part drawn
        {150, false, kBlue, kRed},     // back up, to what was kept
        {5900, true, kBlue, kBlue},    // the last band
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.offset);
        const int before = bands->draws;
        // Moving the bounds' origin is what scrolls. At 3050 the window of 100 points touches the
        // tiles from 2816 to 3328, so the next step, 3100 to 3200, finds its part already drawn.
        scroller->setBounds({0, step.offset, 100, 100});
        platform::commitViewTree();
        EXPECT_EQ(bands->draws - before, step.draws ? 1 : 0);
        EXPECT_TRUE(CGRectContainsRect(layer->displayedRect(), CGRectMake(0, step.offset, 100, 100)));
        image = stageImage();
        EXPECT_TRUE(near(at(image, 50, 5), step.top));
        // Row 95 at offset 3050 is y 3145, in band 31, which is odd and so blue.
        EXPECT_TRUE(near(at(image, 50, 95), step.bottom));
    }
    // Scrolled with no commit between, the picture draws what it shows.
    scroller->setBounds({0, 1000, 100, 100});
    // Making the picture must bring in the part at 1000 to 1100 by itself. Row 50 is y 1050.
    image = stageImage();
    EXPECT_TRUE(near(at(image, 50, 50), kRed));  // band 10
    // A picture of the whole view has every band.
    auto whole = Renderer::viewImage(bands, 1);
    ASSERT_TRUE(whole);
    // Bands from the top to the very end, far enough apart that no single part could hold them
    // all. Band 17 is sampled at y 1750.
    for (int band : {0, 17, 30, 59}) {
        SCOPED_TRACE(band);
        EXPECT_TRUE(near(at(whole, 50, band * 100 + 50), band % 2 == 0 ? kRed : kBlue));
    }
}

// How many of the drawings covered each 256-point row of tiles from the top (rows 0 to last).
std::vector<int> drawsPerTileRow(const std::vector<CGRect>& covered, int last) {
    std::vector<int> rows(static_cast<std::size_t>(last) + 1, 0);
    for (const CGRect& r : covered) {
        for (int row = 0; row <= last; ++row) {
            const CGRect tile = CGRectMake(0, row * 256.0, 1, 256);
            // The half point of slack keeps a drawing that merely touches a tile from counting:
            // one from 256 to 512 adds to row 1 but not to rows 0 and 2. The tile's width plays no
            // part.
            if (CGRectGetMinY(r) < CGRectGetMaxY(tile) - 0.5 && CGRectGetMaxY(r) > CGRectGetMinY(tile) + 0.5) ++rows[static_cast<std::size_t>(row)];
        }
    }
    return rows;
}

// Scrolled down and back in steps that are no tile's multiple, with a frame drawn at each: every
// tile is drawn once; new content draws again, and so does a memory warning's loss.
TEST_F(RendererTest, ATallDrawingDrawsEachTileOnceUntilItsContentChanges) {
    auto scroller = addView({0, 0, 100, 100}, stage);
    scroller->setClipsToBounds(true);
    auto bands = addView<BandsView>({0, 0, 100, 6000}, scroller);
    const auto* layer = bands->layer().get();
    // Scrolls, lets the commit draw what is lacking, then takes a picture, as a frame on screen
    // would.
    auto scrollTo = [&](CGFloat y) {
        scroller->setBounds({0, y, 100, 100});
        platform::commitViewTree();
        return stageImage();
    };
    constexpr CGFloat kStep = 37;
    constexpr CGFloat kEnd = 2001;  // tile row 8 (2048 - 2304) shows at the end, row 9 never
    for (CGFloat y = 0; y <= kEnd; y += kStep) {
        auto image = scrollTo(y);
        // Row 1 of the picture is y + 1 in the drawing. The offsets are whole numbers, so the
        // pixel lies in a single band and its colour is never a blend.
        ASSERT_TRUE(near(at(image, 50, 1), static_cast<int>((y + 1) / 100) % 2 == 0 ? kRed : kBlue)) << y;
    }
    // Counting down from 2001 gives offsets 3 points away from those used on the way down, so the
    // tiles are asked for in new positions. The lowest point shown is 2101, short of row 9 at
    // 2304.
    for (CGFloat y = kEnd; y >= 0; y -= kStep) scrollTo(y);
    scrollTo(0);
    // Rows 0 to 8 were drawn once each over both journeys: overlapping positions and the way back
    // added nothing.
    EXPECT_EQ(drawsPerTileRow(bands->covered, 9), (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 0}));
    EXPECT_TRUE(layer->drawsPartOnly());

    // New content: what shows is drawn again at once, the rest when it shows again.
    bands->covered.clear();
    bands->swapped = true;
    // Changing swapped alone tells the layer nothing. This call is what makes the kept tiles out
    // of date.
    bands->setNeedsDisplay();
    EXPECT_TRUE(near(at(scrollTo(0), 50, 50), kBlue));
    // Just row 0 is drawn again although nine rows had been kept; the others wait until they show.
    EXPECT_EQ(drawsPerTileRow(bands->covered, 9), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(near(at(scrollTo(1000), 50, 50), kBlue));  // band 10, swapped
    EXPECT_TRUE(near(at(scrollTo(1105), 50, 50), kRed));
    // Offset 1000 shows y 1000 to 1100, on both sides of the tile edge at 1024, so rows 3 and 4
    // are drawn. Offset 1105 stays within row 4 and adds no drawing.
    EXPECT_EQ(drawsPerTileRow(bands->covered, 9), (std::vector<int>{1, 0, 0, 1, 1, 0, 0, 0, 0, 0}));

    // Memory short: the tiles go, and what shows is drawn again when it is needed.
    UIApplication::sharedApplication()->receiveMemoryWarning();
    EXPECT_EQ(platform::LayerTiles::keptPixels(), 0u);
    const int before = bands->draws;
    scrollTo(0);
    scrollTo(1105);
    // One drawing for each position: offset 0 needs row 0, and offset 1105 needs row 4.
    EXPECT_EQ(bands->draws - before, 2);
}

// The tiles every layer keeps stay within their bound: the last ones shown stay, the first go.
TEST_F(RendererTest, KeptTilesStayWithinTheirBoundAndTheLastShownStay) {
    auto scroller = addView({0, 0, 100, 100}, stage);
    scroller->setClipsToBounds(true);
    auto bands = addView<BandsView>({0, 0, 100, 20000}, scroller);
    platform::commitViewTree();
    const CGFloat scale = bands->layer()->contentsScale();
    // A tile is as wide as the layer and 256 points tall, in pixels: at a contents scale of 2 that
    // is 200 * 512 = 102400.
    const auto tilePixels = static_cast<std::size_t>(100 * scale) * static_cast<std::size_t>(256 * scale);
    const std::size_t fits = platform::kKeptTilePixels / tilePixels;
    // The drawing has 78 full rows of tiles. The scroll below goes four rows past what fits, so it
    // must have that many to give.
    ASSERT_LT(fits + 4, 20000u / 256) << "the drawing must be longer than the bound";
    CGFloat y = 0;
    // Steps of 97 are less than the 100 points shown, so no row is passed over, and the scroll
    // ends with more rows shown than may be kept.
    for (; y + 100 <= 256.0 * static_cast<double>(fits + 4); y += 97) {
        scroller->setBounds({0, y, 100, 100});
        platform::commitViewTree();
    }
    EXPECT_LE(platform::LayerTiles::keptPixels(), platform::kKeptTilePixels);
    // The total must also stay close to the bound. Dropping everything each time the bound is
    // reached would satisfy the upper limit but fail here.
    EXPECT_GT(platform::LayerTiles::keptPixels(), platform::kKeptTilePixels - 2 * tilePixels);
    // A screen back: kept; back to the top: drawn again.
    int before = bands->draws;
    // The loop leaves y one step past the last offset shown, so this goes about two screens back,
    // to rows shown a moment ago.
    scroller->setBounds({0, y - 300, 100, 100});
    platform::commitViewTree();
    EXPECT_EQ(bands->draws, before);
    // Shows y 3 to 103, inside row 0 alone, so a single drawing brings it back.
    scroller->setBounds({0, 3, 100, 100});
    platform::commitViewTree();
    EXPECT_EQ(bands->draws, before + 1);
}

// Many layers each just over a screen, each shown in turn and all kept alive: the pixels they
// hold stay within the tiles' bound (no picture of the part beside its tiles), one that comes
// back shows its drawing again, and a memory warning gives back what they kept.
TEST_F(RendererTest, ManyLayersJustOverAScreenHoldTheirPixelsWithinTheBound) {
    const CGRect screen = UIScreen::mainScreen()->bounds();
    // The extra 33 points make the drawing larger than the screen's pixels, which is the condition
    // for drawing from tiles that the loop checks.
    const CGRect frame{0, 0, screen.size.width, screen.size.height + 33};
    constexpr int kLayers = 40;
    // Measured before any of the views exists, so later readings can be compared as differences
    // whatever pixels are alive already.
    const std::size_t before = platform::pixelmemory::liveBytes();
    std::vector<std::shared_ptr<BandsView>> views;
    for (int i = 0; i < kLayers; ++i) {
        auto view = addView<BandsView>(frame);
        platform::commitViewTree();
        ASSERT_EQ(view->draws, 1);
        ASSERT_TRUE(view->layer()->drawsFromTiles()) << "the drawing must be larger than a screen's pixels";
        // Leaves the window but stays alive in views, so its layer could go on holding pixels.
        view->removeFromSuperview();
        views.push_back(view);
    }
    // Four bytes per pixel. On a screen of 375 by 667 points at scale 2 this is 750 * 1400 * 4, or
    // 4.2 million bytes a layer and 168 million for the forty.
    const std::size_t perLayer = static_cast<std::size_t>(frame.size.width * views[0]->layer()->contentsScale()) *
                                 static_cast<std::size_t>(frame.size.height * views[0]->layer()->contentsScale()) * 4;
    // Without such a margin the check on held could pass even if no layer ever gave up a tile.
    ASSERT_GT(perLayer * kLayers, 8 * platform::kKeptTilePixels * 4) << "the layers must hold far more than the bound";
    const std::size_t held = platform::pixelmemory::liveBytes() - before;
    // Puts the measured number in the test report, so it can be read even when the test passes.
    RecordProperty("heldBytes", std::to_string(held));
    EXPECT_LE(platform::LayerTiles::keptPixels(), platform::kKeptTilePixels);
    // The tiles' pixels, in whole pages.
    EXPECT_LE(held, platform::kKeptTilePixels * 4 + platform::kKeptTilePixels / 16);

    // The first, its tiles long gone, shows its bands again; the last, kept, draws nothing.
    for (int i : {0, kLayers - 1}) {
        SCOPED_TRACE(i);
        auto& view = views[static_cast<std::size_t>(i)];
        const int draws = view->draws;
        window->addSubview(view);
        // Rendering the screen commits the view tree first, so the view just added is drawn
        // without a separate commit.
        auto image = Renderer::screenImage(1);
        EXPECT_EQ(view->draws - draws, i == 0 ? 1 : 0);
        EXPECT_TRUE(near(at(image, 50, 50), kRed));
        EXPECT_TRUE(near(at(image, 50, 150), kBlue));
        // y 550 lies in band 5 and in the third row of tiles, so the lower part of the view is
        // checked as well as its top.
        EXPECT_TRUE(near(at(image, 50, 550), kBlue));
        view->removeFromSuperview();
    }

    // Memory short: nothing they kept stays; one that shows draws what it shows again.
    auto& shown = views[5];
    window->addSubview(shown);
    // The image is dropped at once. The call is there so that the shown view holds tiles when the
    // warning comes.
    Renderer::screenImage(1);
    UIApplication::sharedApplication()->receiveMemoryWarning();
    EXPECT_EQ(platform::LayerTiles::keptPixels(), 0u);
    // Back to the reading taken before the views were made, which covers pixels held anywhere and
    // not just those the tiles count.
    EXPECT_LE(platform::pixelmemory::liveBytes(), before);
    const int draws = shown->draws;
    auto image = Renderer::screenImage(1);
    EXPECT_EQ(shown->draws - draws, 1);
    EXPECT_TRUE(near(at(image, 50, 250), kRed));
}

// Slanted lines and text across tile edges, every tile drawn at a different frame.
class SlantsView : public UIView {
public:
    void drawRect(const CGRect&) override {
        auto c = UIGraphicsGetCurrentContext();
        CGContextSetStrokeColorWithColor(c, UIColor::blueColor()->CGColor());
        // The odd width and the fractional ends make soft edges, so a tile placed even a fraction
        // of a pixel off would change the result.
        CGContextSetLineWidth(c, 1.3);
        for (CGFloat y = 0; y < bounds().size.height; y += 90) {
            CGContextMoveToPoint(c, 3.3, y + 0.7);
            // Each line drops about 170 points and a new one starts every 90, so the tile edges
            // down the drawing are crossed by at least one line.
            CGContextAddLineToPoint(c, 96.6, y + 171.1);
        }
        CGContextStrokePath(c);
        ValueDictionary font;
        font.set(NSFontAttributeName, UIFont::systemFontOfSize(17));
        for (CGFloat y = 5; y < bounds().size.height; y += 43) {
            NSStringDrawing::drawAtPoint("拼车 tile 0.5", CGPointMake(7.25, y), font);
        }
    }
};

TEST_F(RendererTest, TilesDrawnAtDifferentFramesMatchTheWholeDrawingPixelForPixel) {
    auto scroller = addView({0, 0, 100, 100}, stage);
    scroller->setClipsToBounds(true);
    auto slants = addView<SlantsView>({0, 0, 100, 3000}, scroller);
    // Scrolls in uneven steps as far as offset 1159, so the tiles compared below were made at
    // different commits and must still fit together.
    for (CGFloat y = 0; y <= 1201; y += 61) {
        scroller->setBounds({0, y, 100, 100});
        platform::commitViewTree();
    }
    // The three offsets show different stretches of the drawing: 1003 and 201 lie across the tile
    // edges at 1024 and 256. Inside the loop the name hides the fixture's pixel reader.
    for (CGFloat at : {1003.0, 517.0, 201.0}) {
        SCOPED_TRACE(at);
        scroller->setBounds({0, at, 100, 100});
        platform::commitViewTree();
        const auto& layer = *slants->layer();
        auto tiles = std::dynamic_pointer_cast<platform::TiledContents>(layer.contents());
        ASSERT_TRUE(tiles);
        const CGRect part = layer.displayedRect();
        ASSERT_GE(part.size.height, 256);  // more than one tile
        // Paints the same part into a fresh picture by either route, so the two results differ
        // only if the drawing does. The size and scale are those of the layer's own part.
        auto drawPart = [&](const std::function<void(const CGContextRef&)>& paint) {
            auto context = platform::makeImageContext(part.size, false, layer.contentsScale());
            // Brings the part's corner to the picture's corner: for a part that starts at y 768,
            // what is drawn at 768 lands in row 0.
            CGContextTranslateCTM(context, -part.origin.x, -part.origin.y);
            // drawRect and the string drawing find their context through the current one, so it is
            // pushed for the time of the painting and popped again before the picture is taken.
            UIGraphicsPushContext(context);
            paint(context);
            UIGraphicsPopContext();
            return platform::finishedContextImage(std::move(context));
        };
        auto tiled = drawPart([&](const CGContextRef& c) { tiles->drawInContext(c); });
        // Draws the whole view in one go; the picture's edges cut it down to the part.
        auto whole = drawPart([&](const CGContextRef&) { slants->drawRect(slants->bounds()); });
        // Equal sizes are needed before the loop below, which uses one index for both pixel
        // arrays.
        ASSERT_EQ(whole->width(), tiled->width());
        ASSERT_EQ(whole->height(), tiled->height());
        std::size_t differ = 0;
        // Words are compared exactly, with no tolerance, so a difference of one step in one
        // component counts.
        for (std::size_t i = 0; i < whole->pixels().size(); ++i) differ += whole->pixels()[i] != tiled->pixels()[i];
        EXPECT_EQ(differ, 0u);
    }
}

// A hidden view is drawn when it shows, not before.
TEST_F(RendererTest, HiddenViewsAreDrawnWhenTheyShow) {
    auto square = addView<BandsView>({10, 10, 50, 50}, stage);
    square->setHidden(true);
    platform::commitViewTree();
    EXPECT_EQ(square->draws, 0);
    EXPECT_TRUE(near(at(stageImage(), 30, 30), kWhite));
    // Taking a picture with the view hidden must not call its drawRect either.
    EXPECT_EQ(square->draws, 0);
    square->setHidden(false);
    platform::commitViewTree();
    EXPECT_EQ(square->draws, 1);
    EXPECT_TRUE(near(at(stageImage(), 30, 30), kRed));
}

// Text drawn by a view through the text system, where the same system measured it.
class TextView : public UIView {
public:
    // Chinese and Latin characters in one string, so glyphs of both scripts have to stay within
    // the measured box.
    std::string text = "拼车 OK";
    ValueDictionary attributes{{NSFontAttributeName, UIFont::systemFontOfSize(17)}};
    CGPoint origin{6, 4};
    void drawRect(const CGRect&) override { NSStringDrawing::drawAtPoint(text, origin, attributes); }
};

TEST_F(RendererTest, TextIsDrawnWhereItWasMeasured) {
    auto view = addView<TextView>({0, 0, 100, 40}, stage);
    // The limits are far larger than the text, so the string is measured on a single line, as it
    // is drawn.
    const CGRect measured = NSStringDrawing::boundingRectWithSize(view->text, {1e6, 1e6},
                                                                  NSStringDrawingUsesLineFragmentOrigin, view->attributes);
    const CGRect box = CGRectOffset(measured, view->origin.x, view->origin.y);
    // Guards the checks below against an empty measurement.
    ASSERT_GT(box.size.width, 20);
    stage->setBackgroundColor(nullptr);
    // Two pixels per point place the ink to half a point, which matches the slack of inkAroundBox.
    auto image = Renderer::viewImage(view, 2);
    const auto [inside, outside] = inkAroundBox(image, box, 2);
    EXPECT_GT(inside, 50) << "glyphs are drawn";
    EXPECT_EQ(outside, 0) << "no glyph pixel outside the measured rectangle";
}

TEST_F(RendererTest, LabelsDrawTheirTextInTheRectTheyMeasured) {
    auto label = addView<UILabel>({0, 0, 100, 40}, stage);
    label->setText("拼车 OK");
    label->setFont(UIFont::systemFontOfSize(17));
    const CGRect textRect = label->textRectForBoundsLimitedToNumberOfLines(label->bounds(), 1);
    // Drawn at the left, centred vertically.
    const CGRect box{{0, (40 - textRect.size.height) / 2}, textRect.size};
    // The box puts the measured height in the middle of the 40 points: text 20 high would start at
    // y 10.
    stage->setBackgroundColor(nullptr);
    auto image = Renderer::viewImage(label, 2);
    const auto [inside, outside] = inkAroundBox(image, box, 2);
    EXPECT_GT(inside, 50) << "glyphs are drawn";
    EXPECT_EQ(outside, 0) << "no glyph pixel outside the measured rectangle";
}

// The columns of a view's picture holding pixels of its tint colour (its caret).
std::vector<int> caretColumns(const UIViewRef& view) {
    // The tint comes as fractions from 0 to 1 and is brought to bytes to compare with pixels,
    // rounded so that 0.5 becomes 128.
    const auto tint = platform::rgbaOfColor(view->tintColor()->CGColor());
    const PixelRGBA color{static_cast<std::uint8_t>(std::lround(tint.r * 255)),
                          static_cast<std::uint8_t>(std::lround(tint.g * 255)),
                          static_cast<std::uint8_t>(std::lround(tint.b * 255)), 255};
    auto image = Renderer::viewImage(view, 1);
    std::vector<int> xs;
    for (int x = 0; x < image->width(); ++x) {
        for (int y = 0; y < image->height(); ++y) {
            // One matching pixel is enough for a column, and the break then keeps it from being
            // listed twice. The columns come out in rising order, so callers may use front and
            // back as the caret's sides.
            if (near(platform::pixelAt(image, x, y), color, 8)) {
                xs.push_back(x);
                break;
            }
        }
    }
    return xs;
}

// Composes `marked` in the focused input of the view, then commits it as it is: the pictures
// may differ only by the composition's underline. Returns the rows that differ.
std::pair<int, int> compositionUnderline(const UIViewRef& view, const std::string& marked, int& changed) {
    auto keyboard = platform::KeyboardController::shared();
    // The two pictures are taken around unmarkText alone, with no time passing between them, so
    // the text and the caret are the same in both.
    keyboard->setMarkedText(marked);
    auto composing = Renderer::viewImage(view, 1);
    keyboard->unmarkText();
    auto committed = Renderer::viewImage(view, 1);
    changed = 0;
    // Start values beyond any row, so the first difference replaces both. With no difference the
    // result is (1000, -1), whose span is negative and would pass a check for a thin line; callers
    // therefore check changed as well.
    int top = 1000, bottom = -1;
    for (int y = 0; y < composing->height(); ++y) {
        for (int x = 0; x < composing->width(); ++x) {
            if (platform::pixelAt(composing, x, y) == platform::pixelAt(committed, x, y)) continue;
            ++changed;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return {top, bottom};
}

bool samePixels(const CGImageRef& a, const CGImageRef& b) {
    // Missing images count as different, even when both are missing, so a failed rendering can't
    // pass for a match. The sizes are compared before any pixel is read.
    if (!a || !b || a->width() != b->width() || a->height() != b->height()) return false;
    for (int y = 0; y < a->height(); ++y) {
        for (int x = 0; x < a->width(); ++x) {
            if (!(platform::pixelAt(a, x, y) == platform::pixelAt(b, x, y))) return false;
        }
    }
    return true;
}

TEST_F(RendererTest, FieldsDrawTheirPlaceholderUntilTypedIntoAndBulletsWhenSecure) {
    auto field = addView<UITextField>({0, 0, 150, 30}, stage);
    field->setPlaceholder("请输入手机号");
    field->setPlaceholderColor(UIColor::redColor());
    const CGRect box{0, 0, 150, 30};
    // Placeholder glyphs are thin and many of their pixels are blends, so a count over the field
    // is used where one sample might miss.
    EXPECT_GT(countIn(Renderer::viewImage(field, 1), box, reddish), 20) << "the placeholder in its colour";
    field->setText("1");
    EXPECT_EQ(countIn(Renderer::viewImage(field, 1), box, reddish), 0) << "text replaces the placeholder";

    // A secure field draws what a plain one with its bullets draws.
    auto plain = addView<UITextField>({0, 40, 150, 30}, stage);
    // Three bullets for the three characters of the other field. Each field is rendered by itself,
    // so their different places on the stage don't matter.
    plain->setText("•••");
    field->setText("abc");
    field->setSecureTextEntry(true);
    EXPECT_TRUE(samePixels(Renderer::viewImage(field, 1), Renderer::viewImage(plain, 1)));
    field->setSecureTextEntry(false);
    // The same comparison with secure entry off must fail, which shows that samePixels can tell
    // these pictures apart.
    EXPECT_FALSE(samePixels(Renderer::viewImage(field, 1), Renderer::viewImage(plain, 1)));
}

TEST_F(RendererTest, FocusedFieldsShowTheirCaretAndComposition) {
    auto field = addView<UITextField>({0, 0, 150, 30}, stage);
    field->setText("ab");
    EXPECT_TRUE(caretColumns(field).empty()) << "no caret while not editing";

    ASSERT_TRUE(field->becomeFirstResponder());
    const CGFloat textWidth = NSAttributedString("ab", field->defaultTextAttributes()).size().width;
    // The caret stands after the text: the left edge of the editing area plus the measured width
    // of the two letters in the field's own attributes.
    const CGFloat caretX = field->editingRectForBounds(field->bounds()).origin.x + textWidth;
    const auto columns = caretColumns(field);
    ASSERT_FALSE(columns.empty()) << "the caret shows";
    // One point of slack on the left and two on the right allow for rounding to pixels and for the
    // caret's own width.
    EXPECT_GE(columns.front(), std::floor(caretX) - 1);
    EXPECT_LE(columns.back(), std::ceil(caretX) + 2);

    int changed = 0;
    const auto [top, bottom] = compositionUnderline(field, "cd", changed);
    // The composition went in at the caret, after the text, and committing it left it in place.
    ASSERT_EQ(field->text(), "abcd");
    EXPECT_GT(changed, 5) << "the composition is underlined";
    // The changed rows span two at most, so the glyphs themselves didn't move or change when the
    // composition ended.
    EXPECT_LE(bottom - top, 1) << "only the underline differs";
}

TEST_F(RendererTest, FocusedTextViewsShowTheirCaretAndComposition) {
    auto view = addView<UITextView>({0, 0, 150, 80}, stage);
    view->setText("第一行");
    EXPECT_TRUE(caretColumns(view).empty()) << "no caret while not editing";
    ASSERT_TRUE(view->becomeFirstResponder());
    // With the caret before the first character its position depends on the inset and the padding
    // alone, and no text has to be measured.
    view->setSelectedRange(NSMakeRange(0, 0));
    const auto columns = caretColumns(view);
    ASSERT_FALSE(columns.empty()) << "the caret shows";
    EXPECT_LE(columns.back(), view->textContainerInset().left + view->textContainer()->lineFragmentPadding() + 3);

    int changed = 0;
    const auto [top, bottom] = compositionUnderline(view, "bei", changed);
    EXPECT_GT(changed, 5) << "the composition is underlined";
    EXPECT_LE(bottom - top, 1) << "only the underline differs";
}

TEST_F(RendererTest, ScrolledTextViewsShowTheTextAtTheirOffsetAndTheCaretWithIt) {
    auto view = addView<UITextView>({0, 0, 150, 80}, stage);
    view->setFont(UIFont::systemFontOfSize(20));
    std::string text = "顶";
    // Ten line breaks make eleven lines, with a character on the first and the last and nothing
    // between. At a font size of 20 they are far taller than the view's 80 points.
    for (int i = 0; i < 10; ++i) text += "\n";
    text += "底";
    view->setText(text);
    // Dark pixels in rows [from, to) of the view's picture.
    auto inkIn = [&](int from, int to) {
        auto image = Renderer::viewImage(view, 1);
        int dark = 0;
        for (int y = from; y < to; ++y) {
            for (int x = 0; x < image->width(); ++x) dark += at(image, x, y).r < 100;
        }
        return dark;
    };
    EXPECT_GT(inkIn(0, 35), 10) << "the first line at the top";
    // The lines after the first are empty, so ink below it would mean that the text was laid out
    // wrongly.
    EXPECT_EQ(inkIn(35, 80), 0);

    ASSERT_TRUE(view->becomeFirstResponder());  // the caret at the end scrolls into view
    // Scrolled by more than the view's height, so no part of the first line can still be in sight.
    ASSERT_GT(view->contentOffset().y, 80);
    EXPECT_EQ(inkIn(0, 40), 0) << "the first line scrolled away";
    EXPECT_GT(inkIn(40, 80), 10) << "the last line at the bottom";
    const auto columns = caretColumns(view);
    ASSERT_FALSE(columns.empty()) << "the caret shows after the last line's character";
    // At the start of a line the caret would stand near the left inset; past 20 it has the last
    // character before it.
    EXPECT_GT(columns.front(), 20);
}

TEST_F(RendererTest, TheKeyboardShowsTheCompositionAlongItsTop) {
    auto field = addView<UITextField>({0, 0, 150, 30}, stage);
    ASSERT_TRUE(field->becomeFirstResponder());
    advance(0.5);  // the keyboard is up
    auto keyboard = platform::KeyboardController::shared();
    const CGRect frame = keyboard->frame();
    // Counts dark pixels in the keyboard's top 28 points, over the left 150 columns. The row limit
    // follows the keyboard's frame, so the count looks in the right place whatever the keyboard's
    // height.
    auto darkInBar = [&] {
        auto image = Renderer::screenImage(1);
        int dark = 0;
        for (int y = static_cast<int>(frame.origin.y); y < frame.origin.y + 28; ++y) {
            for (int x = 0; x < 150; ++x) dark += at(image, x, y).r < 100;
        }
        return dark;
    };
    // Nothing dark is there at the start, so the pixels counted next belong to the composition.
    EXPECT_EQ(darkInBar(), 0);
    keyboard->setMarkedText("bei");
    EXPECT_GT(darkInBar(), 20) << "the composition shows";
    keyboard->unmarkText();
    EXPECT_EQ(darkInBar(), 0);
}

// ---- Platform chrome -----------------------------------------------------------------------

class IndexedSections : public UITableViewDataSource {
public:
    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef&) override { return 3; }
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) override { return 2; }
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef&, const NSIndexPath&) override {
        auto cell = alloc<UITableViewCell>();
        // The cells get no text, so the index titles are what the table has to draw in the colour
        // being counted.
        cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, "row");
        return cell;
    }
    std::optional<std::vector<std::string>> sectionIndexTitlesForTableView(const UITableViewRef&) override {
        // One title for each of the three sections.
        return std::vector<std::string>{"A", "B", "C"};
    }
};

TEST_F(RendererTest, ControlsDrawTheirOwnChrome) {
    stage->setFrame({0, 0, 200, 200});
    struct Case {
        const char* name;
        // Builds the control on the stage; the box where its colour shows.
        std::function<CGRect(const UIViewRef& stage)> build;
        // Selects the pixels to count, both in the box and over the whole stage.
        bool (*colour)(PixelRGBA);
        // A lower limit well under the expected area, since edges are soft and exact shapes may
        // vary. It proves that the part is drawn, not its precise form.
        int atLeast;
    };
    const Case cases[] = {
        {"a switch that is on shows its track in the on tint",
         [](const UIViewRef& on) {
             auto s = alloc<UISwitch>();
             // A switch has a size of its own and takes only the origin from here, so the box is
             // read back from its frame afterwards.
             s->initWithFrame({20, 20, 0, 0});
             s->setOnTintColor(UIColor::redColor());
             s->setOn(true);
             on->addSubview(s);
             return s->frame();
         },
         reddish, 200},
        {"page dots: the current one in its tint",
         [](const UIViewRef& on) {
             auto dots = alloc<UIPageControl>();
             dots->initWithFrame({0, 20, 200, UIPageControl::kHeight});
             dots->setNumberOfPages(3);
             dots->setCurrentPage(1);
             dots->setCurrentPageIndicatorTintColor(UIColor::blueColor());
             dots->setPageIndicatorTintColor(UIColor::redColor());
             on->addSubview(dots);
             // The row of dots is centred in 200 points, so the middle one of three, page 1, is at
             // x 100.
             return CGRectMake(95, 20, 10, UIPageControl::kHeight);  // the middle dot
         },
         bluish, 15},
        {"page dots: the others in theirs",
         [](const UIViewRef& on) {
             auto dots = alloc<UIPageControl>();
             dots->initWithFrame({0, 20, 200, UIPageControl::kHeight});
             // The current page is left at 0, so the first dot is blue and the second and third
             // are red. The box from x 90 takes in those two.
             dots->setNumberOfPages(3);
             dots->setPageIndicatorTintColor(UIColor::redColor());
             dots->setCurrentPageIndicatorTintColor(UIColor::blueColor());
             on->addSubview(dots);
             return CGRectMake(90, 20, 110, UIPageControl::kHeight);  // right of the first
         },
         reddish, 30},
        {"a segmented control outlines itself and fills its selected segment with the tint",
         [](const UIViewRef& on) {
             auto segments = alloc<UISegmentedControl>();
             segments->initWithItems({"乘客", "车主"});
             segments->setFrame({20, 20, 160, 29});
             segments->setTintColor(UIColor::redColor());
             segments->setSelectedSegmentIndex(1);
             on->addSubview(segments);
             // One point larger than the control on each side, so soft pixels of its outline still
             // count as inside.
             return CGRectMake(19, 19, 162, 31);
         },
         reddish, 1500},  // more than the outline: half of it is filled
        {"a spinning spinner draws its spokes",
         [](const UIViewRef& on) {
             auto spinner = alloc<UIActivityIndicatorView>();
             spinner->initWithActivityIndicatorStyle(UIActivityIndicatorViewStyleWhiteLarge);
             spinner->setColor(UIColor::redColor());
             spinner->setCenter({100, 100});
             // A spinner that isn't running hides itself by default and would leave nothing to
             // count.
             spinner->startAnimating();
             on->addSubview(spinner);
             return spinner->frame();
         },
         reddish, 10},
        {"a table's section index along its right edge",
         [](const UIViewRef& on) {
             // Static, so the source outlives this lambda: the table is laid out and drawn after
             // build has returned.
             static auto source = std::make_shared<IndexedSections>();
             auto table = alloc<UITableView>();
             table->initWithFrame({0, 0, 200, 200});
             table->setSectionIndexColor(UIColor::redColor());
             table->setDataSource(source);
             on->addSubview(table);
             return CGRectMake(200 - 20, 0, 20, 200);
         },
         reddish, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto previous = stage->subviews();
        for (const auto& sub : previous) sub->removeFromSuperview();
        const CGRect box = c.build(stage);
        // Brings the new control up to date before it is drawn.
        commit();
        auto image = stageImage();
        ASSERT_TRUE(image);
        const int inside = countIn(image, box, c.colour);
        EXPECT_GE(inside, c.atLeast);
        // The count over the full stage must equal the count in the box, so a single matching
        // pixel elsewhere fails the case.
        EXPECT_EQ(countIn(image, CGRectMake(0, 0, 200, 200), c.colour), inside) << "nowhere else";
    }
}

TEST_F(RendererTest, ImageViewsShowTheFrameOfTheirAnimationAtTheClocksTime) {
    auto solid = [](PixelRGBA colour) {
        return UIImage::imageWithCGImage(platform::makeSolidImage(10, 10, colour), 1, UIImageOrientationUp);
    };
    auto view = alloc<UIImageView>();
    view->initWithFrame({0, 0, 40, 40});
    stage->addSubview(view);
    view->setAnimationImages({solid(kRed), solid(kBlue), solid(kGreen)});
    // Three images share 0.3 seconds, so each shows for 0.1. At 0.3 the sequence starts again with
    // red.
    view->setAnimationDuration(0.3);
    view->startAnimating();
    EXPECT_TRUE(near(at(stageImage(), 20, 20), kRed));
    advance(0.1);
    EXPECT_TRUE(near(at(stageImage(), 20, 20), kBlue)) << "t = 0.1 s: the second of three frames in 0.3 s";
    advance(0.1);
    EXPECT_TRUE(near(at(stageImage(), 20, 20), kGreen));
    advance(0.1);
    EXPECT_TRUE(near(at(stageImage(), 20, 20), kRed)) << "round again";
    view->stopAnimating();
    // With the animation stopped and no image set, the view draws nothing and the stage shows
    // through.
    EXPECT_TRUE(near(at(stageImage(), 20, 20), kWhite)) << "no still image";
}

// ---- Windows and time --------------------------------------------------------------------

TEST_F(RendererTest, WindowsAboveTheKeyWindowAreDrawnInLevelOrder) {
    window->setBackgroundColor(UIColor::whiteColor());
    auto alert = alloc<UIWindow>();
    alert->initWithFrame({100, 100, 50, 50});
    // The alert is made before the other window and still has to end up above it, so its level and
    // not its age decides.
    alert->setWindowLevel(UIWindowLevelAlert);
    alert->setBackgroundColor(UIColor::redColor());
    // Windows start out hidden; this puts it on the screen.
    alert->setHidden(false);
    auto toast = alloc<UIWindow>();
    toast->initWithFrame({120, 100, 50, 50});
    toast->setBackgroundColor(UIColor::blueColor());
    toast->setHidden(false);

    auto image = Renderer::screenImage(1);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 375);
    EXPECT_EQ(image->height(), 667);
    // The alert spans x 100 to 150 and the other window 120 to 170: x 110 is in the first alone,
    // 130 in both and 160 in the second alone.
    EXPECT_TRUE(near(at(image, 110, 125), kRed));
    EXPECT_TRUE(near(at(image, 130, 125), kRed)) << "the alert level is above the normal level";
    EXPECT_TRUE(near(at(image, 160, 125), kBlue)) << "a later normal window is above the key window";
    EXPECT_TRUE(near(at(image, 300, 300), kWhite));

    alert->setHidden(true);
    toast->setHidden(true);
    window->setHidden(true);
    EXPECT_TRUE(near(at(Renderer::screenImage(1), 300, 300), kBlack)) << "no window: the screen is black";
}

TEST_F(RendererTest, TheStatusBarLiesBetweenTheAppsWindowsAndTheBanners) {
    platform::settings().statusBarHeight = 40;  // the in-call bar fills its area green
    auto app = alloc<UIWindow>();
    app->initWithFrame({0, 0, 375, 40});
    app->setBackgroundColor(UIColor::redColor());
    app->setHidden(false);
    EXPECT_FALSE(near(at(Renderer::screenImage(1), 5, 30), kRed)) << "the status bar covers the app's window";
    auto banner = alloc<UIWindow>();
    banner->initWithFrame({0, 0, 375, 40});
    // One step above the status bar's level, which is what should bring it over the bar. The rest
    // of its set-up matches the window before it.
    banner->setWindowLevel(UIWindowLevelStatusBar + 1);
    banner->setBackgroundColor(UIColor::redColor());
    banner->setHidden(false);
    EXPECT_TRUE(near(at(Renderer::screenImage(1), 5, 30), kRed)) << "a window above the status bar's level covers it";
    banner->setHidden(true);
    app->setHidden(true);
}

TEST_F(RendererTest, AnimationsAreDrawnInFlight) {
    auto box = colored({0, 0, 50, 50}, UIColor::redColor());
    auto mover = colored({0, 60, 10, 10}, UIColor::blueColor());
    commit();
    UIView::animateWithDuration(0.25, 0, UIViewAnimationOptionCurveLinear,
                                [&] {
                                    box->setAlpha(0);
                                    mover->setCenter({85, 65});
                                },
                                nullptr);
    // The model already holds alpha 0 and the new centre, so red here shows that the picture
    // follows the presentation.
    EXPECT_TRUE(near(at(stageImage(), 25, 25), kRed)) << "nothing moved at t = 0";
    advance(0.1);
    auto image = stageImage();
    // 40% of the way: alpha 0.6 over white, the square's centre at x = 5 + 80 * 0.4 = 37.
    EXPECT_TRUE(near(at(image, 25, 25), {255, 102, 102, 255}, 3));
    EXPECT_TRUE(near(at(image, 37, 65), kBlue));
    EXPECT_TRUE(near(at(image, 5, 65), kWhite));
    // In total 0.3 seconds have passed, more than the 0.25 of the animation, so the final values
    // show.
    advance(0.2);
    image = stageImage();
    EXPECT_TRUE(near(at(image, 25, 25), kWhite));
    EXPECT_TRUE(near(at(image, 85, 65), kBlue));
}

TEST_F(RendererTest, AQuarterSecondFadeIsHalfDoneAtItsMiddle) {
    auto box = colored({0, 0, 50, 50}, UIColor::redColor());
    commit();
    UIView::animateWithDuration(0.25, [&] { box->setAlpha(0); });  // the default ease in and out
    advance(0.125);
    // The default curve is symmetric about its middle, so half the time is half the way, as with a
    // linear one: alpha 0.5 over white gives 128.
    EXPECT_TRUE(near(at(stageImage(), 25, 25), {255, 128, 128, 255}, 2));
}

TEST_F(RendererTest, AFadeTransitionFadesTheNewContentIn) {
    auto box = colored({0, 0, 50, 50}, UIColor::blueColor());
    commit();
    UIView::transitionWithView(box, 0.5, UIViewAnimationOptionTransitionCrossDissolve | UIViewAnimationOptionCurveLinear,
                               [&] { box->setBackgroundColor(UIColor::redColor()); }, nullptr);
    advance(0.25);
    // Half of the red over the white stage. The old blue isn't blended in: a mix of both contents
    // would be about (128, 0, 128).
    EXPECT_TRUE(near(at(stageImage(), 25, 25), {255, 128, 128, 255}, 3));
    // The clock is now at 0.55, past the half second of the transition.
    advance(0.3);
    EXPECT_TRUE(near(at(stageImage(), 25, 25), kRed));
}

// ---- Output ------------------------------------------------------------------------------

TEST_F(RendererTest, ScreenshotsArePngFilesWithTheSameBytesForTheSameTree) {
    window->setBackgroundColor(UIColor::whiteColor());
    colored({10, 10, 30, 30}, UIColor::redColor())->layer()->setCornerRadius(8);
    kelotest::TempDir dir;
    const std::string first = dir.file("a.png"), second = dir.file("b.png");
    // No scale is given, so the screen's own applies. The tree is left alone between the two
    // calls, which is what makes equal bytes a fair demand.
    ASSERT_EQ(platform::writePNGFile(Renderer::screenImage(), first), nullptr);
    ASSERT_EQ(platform::writePNGFile(Renderer::screenImage(), second), nullptr);
    auto a = NSData::dataWithContentsOfFile(first), b = NSData::dataWithContentsOfFile(second);
    ASSERT_TRUE(a && b);
    // Compares the files and not just their pixels, so the encoding has to repeat exactly as well.
    EXPECT_TRUE(*a == *b);

    auto read = UIImage::imageWithContentsOfFile(first);
    ASSERT_TRUE(read);
    // 375 by 667 points at 2 pixels per point.
    EXPECT_EQ(read->CGImage()->width(), 750);
    EXPECT_EQ(read->CGImage()->height(), 1334);
    // Pixel 50 is point 25, inside the square from 10 to 40; pixel 200 below is point 100, past
    // it.
    EXPECT_TRUE(near(platform::pixelAt(read->CGImage(), 50, 50), kRed));
    EXPECT_TRUE(near(platform::pixelAt(read->CGImage(), 200, 200), kWhite));

    // The folders in this path don't exist and aren't made, so writing fails.
    auto error = platform::writePNGFile(Renderer::screenImage(), dir.file("missing/folder/c.png"));
    ASSERT_NE(error, nullptr);
    // The message has to name the path, so that a reader can tell which file failed.
    EXPECT_NE(error->localizedDescription().find("missing/folder/c.png"), std::string::npos);
}

TEST_F(RendererTest, RenderInContextDrawsALayerInItsOwnCoordinates) {
    auto card = colored({40, 40, 20, 20}, UIColor::redColor());
    colored({10, 0, 10, 10}, UIColor::blueColor(), card);
    // As large as the card, transparent and at one pixel per point.
    UIGraphicsBeginImageContextWithOptions({20, 20}, false, 1);
    // The card's place on the stage, (40, 40), must not count: its corner goes to the context's
    // origin. The blue child then covers x 10 to 20, y 0 to 10.
    card->layer()->renderInContext(UIGraphicsGetCurrentContext());
    // The picture has to be taken before the context is ended, since it is read from the current
    // one.
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    ASSERT_TRUE(image);
    EXPECT_TRUE(near(at(image->CGImage(), 5, 15), kRed));
    EXPECT_TRUE(near(at(image->CGImage(), 15, 5), kBlue));
}

}  // namespace
