// The small shared pieces: the curve conversion, the shake, the spinner inside a button, the
// one-colour backgrounds, the touch area, the empty-list view and the check cell.

#include <gtest/gtest.h>

#include "platform/foundation/base/AssociatedObjects.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/TextLayout.h"
#include "platform/host/LayoutCheck.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CAAnimation.h"
#include "platform/uikit/view/NSValue.h"
#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/KLPalette.h"
#include "ui/controls/KLBookOrderWatermarkView.h"
#include "ui/controls/KLCheckableCell.h"
#include "ui/controls/KLTitleTextViewTableViewCell.h"
#include "ui/controls/UIButton+ExtensionStyles.h"
#include "ui/controls/UIButton+Loading.h"
#include "ui/controls/UIButton+TouchArea.h"
#include "ui/controls/UIView+AnimationOptionsForCurve.h"
#include "ui/controls/UIView+Shake.h"
#include "ui/overlays/KLActivityIndicatorView.h"

namespace {

// Shared base of the tests below: the buttons they make are already in the window, so real taps
// can reach them, and report into one counter.
class SmallViewsTest : public kelotest::UIDriverTest {
protected:
    // The white title colour matters beyond looks: the loading test expects the spinner's text to
    // take it over.
    std::shared_ptr<UIButton> makeButton(const CGRect& frame, const std::string& title) {
        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->setFrame(frame);
        button->setTitle(title, UIControlStateNormal);
        button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        button->setBackgroundColor(KLPalette::accent());
        // Counts only completed taps that the button accepted, so an unchanged count shows that a
        // touch was refused.
        button->addAction([this](const std::shared_ptr<UIControl>&, const UIEventRef&) { ++taps; },
                          UIControlEventTouchUpInside);
        window->addSubview(button);
        return button;
    }
    // Collects the spinners at any depth, the root included, parents before children. The loading
    // test needs the whole tree because the spinner sits in a container and not directly in the
    // button.
    static std::vector<std::shared_ptr<KLActivityIndicatorView>> spinners(const UIViewRef& root) {
        std::vector<std::shared_ptr<KLActivityIndicatorView>> out;
        // A std::function and not a plain lambda, because the walk has to call itself by name.
        std::function<void(const UIViewRef&)> walk = [&](const UIViewRef& v) {
            if (auto s = std::dynamic_pointer_cast<KLActivityIndicatorView>(v)) out.push_back(s);
            for (const auto& sub : v->subviews()) walk(sub);
        };
        walk(root);
        return out;
    }
    // Starts at 0 in each test, as googletest builds a new fixture object for every one.
    int taps = 0;
};

TEST_F(SmallViewsTest, AnimationOptionsForKeyboardCurves) {
    // Valid curves are multiples of 65536, that is 1 << 16: curve 3 gives 3 x 65536 = 196608. The
    // values 4, -1 and 7 lie outside 0 to 3 and must give 0, not stray option bits.
    const std::pair<long, UIViewAnimationOptions> rows[] = {
        {0, 0}, {1, 65536}, {2, 131072}, {3, 196608}, {4, 0}, {-1, 0}, {7, 0},
    };
    for (const auto& [curve, options] : rows) {
        EXPECT_EQ(UIView_AnimationOptionsForCurve::animationOptionsForCurve(curve), options) << curve;
    }
}

TEST_F(SmallViewsTest, AShakeMovesTheLayerSidewaysAroundTheCentre) {
    // The centre is at 100 + 40 = 140 across and 200 + 10 = 210 down, so the shake below runs 10
    // points to either side of it, from 130 to 150.
    auto label = addView<UILabel>(CGRectMake(100, 200, 80, 20));
    UIView_Shake::shakeWithDefaultTimes(label);
    auto shake = std::dynamic_pointer_cast<CABasicAnimation>(label->layer()->animationForKey("shake"));
    ASSERT_TRUE(shake);
    EXPECT_EQ(shake->keyPath(), "position");
    EXPECT_EQ(shake->duration(), 0.08);
    EXPECT_EQ(shake->repeatCount(), 4);
    EXPECT_TRUE(shake->autoreverses());
    EXPECT_EQ(shake->fromValue().object<NSValue>()->CGPointValue(), CGPointMake(130, 210));
    EXPECT_EQ(shake->toValue().object<NSValue>()->CGPointValue(), CGPointMake(150, 210));
    // Half of the 0.08-second pass: the layer is midway between 130 and 150.
    advance(0.04);
    EXPECT_NEAR(label->layer()->presentationValueForKeyPath("position.x").number(), 140, 1);
    // The end of the first pass, at the far right, just before the animation turns back.
    advance(0.04);
    EXPECT_NEAR(label->layer()->presentationValueForKeyPath("position.x").number(), 150, 0.5);

    // Started while the first shake is still running, so a second entry in animationKeys would
    // show that the two had piled up.
    UIView_Shake::shakeWithTimes(label, 2);
    EXPECT_EQ(label->layer()->animationForKey("shake")->repeatCount(), 2) << "a new shake replaces the old";
    EXPECT_EQ(label->layer()->animationKeys().size(), 1u);
    // Well past the end: with the first shake's timing, two repeats there and back take 2 x 2 x
    // 0.08 = 0.32 seconds. The finished animation must have removed itself.
    advance(1);
    EXPECT_FALSE(label->layer()->animationForKey("shake"));
    // The shake moves only what is presented; the label's own frame has to be the one it started
    // with.
    EXPECT_EQ(label->frame(), CGRectMake(100, 200, 80, 20));
}

TEST_F(SmallViewsTest, AButtonSpinnerTakesThePlaceOfTheTitleUntilItStops) {
    auto login = makeButton(CGRectMake(20, 300, 335, 44), "登录");
    auto icon = UIImage::imageNamed("icon_open_eye");
    ASSERT_TRUE(icon);
    // Gives the button both a title and an image, so that saving and restoring are checked for
    // each.
    login->setImage(icon, UIControlStateNormal);

    UIButton_Loading::showLoading(login);
    EXPECT_EQ(login->titleForState(UIControlStateNormal), "");
    EXPECT_EQ(login->imageForState(UIControlStateNormal), nullptr);
    EXPECT_FALSE(login->isUserInteractionEnabled());
    auto container = UIButton_Loading::loadingView(login);
    ASSERT_TRUE(container);
    EXPECT_EQ(container->superview(), login);
    auto spinner = spinners(login);
    ASSERT_EQ(spinner.size(), 1u);
    EXPECT_TRUE(spinner[0]->isAnimating());
    // The spinner is sized from the title label after sizeToFit, which for one line is about the
    // font's line height; the tolerance of 1 leaves room for rounding.
    const CGFloat h = login->titleLabel()->font()->lineHeight();
    EXPECT_NEAR(spinner[0]->bounds().size.height, h, 1);
    // In the button's own coordinates: half of 335 x 44, wherever the button lies in the window.
    EXPECT_EQ(container->center(), CGPointMake(167.5, 22)) << "centred in the button";
    EXPECT_EQ(container->subviews().size(), 1u) << "no text";
    ui.tap(login);
    EXPECT_EQ(taps, 0) << "a loading button takes no taps";

    // Called without a stop in between. The title is empty at this point, so saving it again as it
    // stands would lose the real one; the check after stopLoading proves that it survives.
    UIButton_Loading::showLoading(login, std::string("登录中"));
    EXPECT_EQ(spinners(login).size(), 1u) << "one spinner after two calls";
    container = UIButton_Loading::loadingView(login);
    // The spinner is added first and the label second, which the indices below rely on.
    ASSERT_EQ(container->subviews().size(), 2u);
    auto text = std::dynamic_pointer_cast<UILabel>(container->subviews()[1]);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "登录中");
    EXPECT_TRUE(text->textColor()->isEqual(UIColor::whiteColor().get()));
    const CGRect ring = container->subviews()[0]->frame();
    // The text starts 5 points after the spinner, and the container's width must count that gap
    // once.
    EXPECT_EQ(CGRectGetMinX(text->frame()), CGRectGetMaxX(ring) + 5);
    EXPECT_NEAR(CGRectGetMidY(text->frame()), ring.size.height / 2, 0.01);
    EXPECT_EQ(container->bounds().size.width, ring.size.width + text->frame().size.width + 5);
    check(ui.screenshot(kelotest::testOutputPath("ui", "button-loading.png")));

    UIButton_Loading::stopLoading(login);
    EXPECT_EQ(login->titleForState(UIControlStateNormal), "登录") << "the title from before the first call";
    EXPECT_EQ(login->imageForState(UIControlStateNormal), icon);
    EXPECT_TRUE(login->isUserInteractionEnabled());
    EXPECT_TRUE(spinners(login).empty());
    EXPECT_EQ(UIButton_Loading::loadingView(login), nullptr);
    // Both entries must be gone, not just emptied: a leftover view entry would make the next
    // stopLoading act as if a spinner were still shown.
    EXPECT_TRUE(platform::associated(login).get("__BUTTON_LOADING_CACHE").isNil());
    EXPECT_TRUE(platform::associated(login).get("__BUTTON_LOADING_VIEW").isNil());
    ui.tap(login);
    EXPECT_EQ(taps, 1);

    // A second stop changes nothing but the touches.
    login->setTitle("再次登录", UIControlStateNormal);
    // Turned off by hand, with no spinner present. stopLoading allows touches before it looks for
    // a container, then returns without touching the new title.
    login->setUserInteractionEnabled(false);
    UIButton_Loading::stopLoading(login);
    EXPECT_EQ(login->titleForState(UIControlStateNormal), "再次登录");
    EXPECT_TRUE(login->isUserInteractionEnabled());
}

TEST_F(SmallViewsTest, TheButtonKeepsItsLoadingStateUnderItsOwnKeys) {
    auto button = makeButton(CGRectMake(20, 300, 335, 44), "提交");
    UIButton_Loading::showLoading(button);
    // The keys are spelled out here instead of using the header's constants, so a changed constant
    // fails the test.
    EXPECT_EQ(platform::associated(button).get("__BUTTON_LOADING_VIEW").object<UIView>(),
              UIButton_Loading::loadingView(button));
    // Compares the whole dictionary, so an extra "image" entry, even an empty one, would fail.
    EXPECT_EQ(platform::associated(button).get("__BUTTON_LOADING_CACHE"), Value(ValueDictionary{{"title", "提交"}}))
        << "no image saved when there is none";
}

TEST_F(SmallViewsTest, OneColourBackgroundsPerState) {
    auto button = makeButton(CGRectMake(0, 0, 100, 40), "评价");
    UIButton_ExtensionStyles::setBackgroundColorForState(button, KLPalette::accent(), UIControlStateNormal);
    UIButton_ExtensionStyles::setBackgroundColorForState(button, KLPalette::textPlaceholder(), UIControlStateDisabled);
    // The red, green and blue expected of the two palette colours set above; a mix-up between the
    // states would swap them.
    for (const auto& [state, rgb] : {std::pair{UIControlStateNormal, std::array<int, 3>{255, 139, 15}},
                                     std::pair{UIControlStateDisabled, std::array<int, 3>{179, 179, 179}}}) {
        auto image = button->backgroundImageForState(state);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), CGSizeMake(1, 1));
        // At scale 1 the 1 x 1 point image is a single pixel, so reading the pixel at 0, 0 checks
        // all of it.
        EXPECT_EQ(image->scale(), 1);
        const auto p = platform::pixelAt(image->CGImage(), 0, 0);
        EXPECT_EQ((std::array<int, 3>{p.r, p.g, p.b}), rgb);
    }
}

TEST_F(SmallViewsTest, TouchAreaInsets) {
    auto button = makeButton(CGRectMake(100, 100, 44, 44), "");
    EXPECT_EQ(UIButton_TouchArea::touchAreaEdgeInsets(button), UIEdgeInsetsZero) << "never set";
    struct Case {
        const char* name;
        UIEdgeInsets insets;
        bool enabled, hidden;
        bool outsideTaken;  // 8 points outside the frame
        bool insideTaken;   // 2 points inside the edge
    };
    // A disabled or hidden button ignores its insets but still answers for its plain bounds, which
    // is why insideTaken stays true in those rows.
    const Case cases[] = {
        {"unset", UIEdgeInsetsZero, true, false, false, true},
        {"grown by 10", UIEdgeInsetsMake(-10, -10, -10, -10), true, false, true, true},
        {"grown but disabled", UIEdgeInsetsMake(-10, -10, -10, -10), false, false, false, true},
        {"grown but hidden", UIEdgeInsetsMake(-10, -10, -10, -10), true, true, false, true},
        {"shrunk by 5", UIEdgeInsetsMake(5, 5, 5, 5), true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One button serves all the rows, so each pass sets the insets and both flags again and
        // nothing carries over from the row before.
        UIButton_TouchArea::setTouchAreaEdgeInsets(button, c.insets);
        EXPECT_EQ(UIButton_TouchArea::touchAreaEdgeInsets(button), c.insets);
        button->setEnabled(c.enabled);
        button->setHidden(c.hidden);
        // Points are in the button's 44 x 44 bounds. Growing by 10 accepts -10 to 54, so -8 at the
        // left and 52 at the bottom are both taken; shrinking by 5 begins at 5, so 2 is refused.
        EXPECT_EQ(button->pointInside(CGPointMake(-8, 22), nullptr), c.outsideTaken);
        EXPECT_EQ(button->pointInside(CGPointMake(22, 52), nullptr), c.outsideTaken);
        EXPECT_EQ(button->pointInside(CGPointMake(2, 22), nullptr), c.insideTaken);
    }
    // Through real hit testing: a tap 8 points left of the grown button reaches it.
    UIButton_TouchArea::setTouchAreaEdgeInsets(button, UIEdgeInsetsMake(-10, -10, -10, -10));
    // Sets the state outright, so the taps below don't depend on which row of the table came last.
    button->setEnabled(true);
    button->setHidden(false);
    ui.tap(CGPointMake(92, 122));
    EXPECT_EQ(taps, 1);
    // 12 points left of the frame, beyond the 10 it has grown by, so the count stays at 1.
    ui.tap(CGPointMake(88, 122));
    EXPECT_EQ(taps, 1);
}

TEST_F(SmallViewsTest, TheEmptyListViewAndItsLinkButton) {
    window->setBackgroundColor(KLPalette::pageBackground());
    auto watermark = KLBookOrderWatermarkView::loadFromNib();
    ASSERT_TRUE(watermark);
    ASSERT_TRUE(watermark->tipLabel() && watermark->linkBtn() && watermark->blankImageView());
    EXPECT_TRUE(watermark->linkBtn()->isHidden()) << "until a screen shows it";
    EXPECT_TRUE(watermark->blankImageView()->image());
    watermark->tipLabel()->setText("暂无订单，完成车主认证后可抢单");
    watermark->linkBtn()->setTitle("去认证", UIControlStateNormal);
    watermark->linkBtn()->setHidden(false);
    watermark->setFrame(CGRectMake(0, 64, 375, 603));
    window->addSubview(watermark);
    // Layout has to run before the positions and the drawn text are read.
    commit();
    const auto& layer = watermark->linkBtn()->layer();
    EXPECT_EQ(layer->cornerRadius(), 3);
    EXPECT_EQ(layer->borderWidth(), 0.5);
    EXPECT_TRUE(watermark->linkBtn()->clipsToBounds());
    // The layer holds a CGColor, which is wrapped again so that it can be compared with the
    // palette's colour.
    EXPECT_TRUE(UIColor::colorWithCGColor(layer->borderColor())->isEqual(KLPalette::accent().get()));
    EXPECT_NEAR(watermark->blankImageView()->center().x, 187.5, 0.5) << "kept in the middle";
    EXPECT_TRUE(shows("暂无订单，完成车主认证后可抢单"));
    EXPECT_TRUE(shows("去认证"));
    check(ui.screenshot(kelotest::testOutputPath("ui", "empty-list-watermark.png")));
}

// The route searching page's tip is two lines: both show, whole, in the tip's frame.
TEST_F(SmallViewsTest, TheEmptyListTipShowsBothOfItsLines) {
    auto watermark = KLBookOrderWatermarkView::loadFromNib();
    ASSERT_TRUE(watermark && watermark->tipLabel());
    const std::string tip = "暂无订单，系统会持续搜索至出发时间，\n乘客也有可能主动联系您哦";
    watermark->tipLabel()->setText(tip);
    watermark->setFrame(CGRectMake(0, 64, 375, 603));
    window->addSubview(watermark);
    commit();
    // Lays the text out in the label's real bounds, so a frame too small for two lines shows up in
    // the line count or the height.
    auto drawn = watermark->tipLabel()->textLayoutInRect(watermark->tipLabel()->bounds());
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->layout->lines().size(), 2u);
    EXPECT_LE(drawn->layout->size().height, watermark->tipLabel()->bounds().size.height);
    // Each layout finding becomes a failure of its own that names the view's path.
    for (const auto& finding : platform::checkLayout()) ADD_FAILURE() << finding.path << ": " << finding.detail;
}

// The link button shows its whole title, short or long, centred in views of both phone widths.
TEST_F(SmallViewsTest, TheEmptyListLinkShowsItsWholeTitle) {
    for (const CGFloat width : {375.0, 320.0}) {
        for (const char* title : {"去认证", "摇一摇发现顺路小伙伴"}) {
            SCOPED_TRACE(std::to_string(width) + " " + title);
            auto watermark = KLBookOrderWatermarkView::loadFromNib();
            ASSERT_TRUE(watermark && watermark->linkBtn());
            watermark->setFrame(CGRectMake(0, 64, width, 400));
            window->addSubview(watermark);
            // The first commit lays the link out with the nib's title; the second must then resize
            // it for the new one, as happens on a screen that sets the title late.
            commit();
            auto link = watermark->linkBtn();
            link->setTitle(title, UIControlStateNormal);
            link->setHidden(false);
            commit();
            EXPECT_TRUE(showsWholeText(*link->titleLabel()));
            EXPECT_GE(link->frame().size.width, 120) << "never narrower than the nib's";
            EXPECT_NEAR(link->center().x, width / 2, 0.5);
            // Together with the centring check, this keeps a long title inside the view on both
            // sides, even at 320 points.
            EXPECT_GE(link->frame().origin.x, 0);
            // Leaves the window empty for the next of the four combinations.
            watermark->removeFromSuperview();
        }
    }
}

TEST_F(SmallViewsTest, TheCheckCellShowsItsBoxBySelection) {
    auto cell = KLCheckableCell::loadFromNib();
    ASSERT_TRUE(cell && cell->titleLabel() && cell->checkImage());
    EXPECT_EQ(cell->checkImage()->image(), UIImage::imageNamed("b14_checkbox"));
    cell->setSelected(true, false);
    EXPECT_EQ(cell->checkImage()->image(), UIImage::imageNamed("b14_checkbox_check"));
    // Animated this time: the box must still change at once, with no wait.
    cell->setSelected(false, true);
    EXPECT_EQ(cell->checkImage()->image(), UIImage::imageNamed("b14_checkbox"));
    EXPECT_TRUE(cell->bottomLine()) << "a base cell";

    auto form = KLTitleTextViewTableViewCell::loadFromNib();
    // The cell's references are weak, so non-null results prove that its view tree kept the
    // subviews alive after the nib's builder returned.
    ASSERT_TRUE(form && form->title() && form->titleDesc() && form->textView());
    form->setSelected(true, false);
    EXPECT_TRUE(form->isSelected());
}

}  // namespace
