// The star controls: partly filled stars, clamping, sizes and gaps, touches on the editable row,
// and the rate view's taps with whole and partial stars and its delegate.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "tests/support/TestOutput.h"
#include "tests/support/UIDriverTest.h"
#include "ui/KLStarRateView.h"
#include "ui/KLStarView.h"

namespace {

// Both star controls are placed straight in the window, so tap points are window coordinates.
class StarsTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        window->setBackgroundColor(UIColor::whiteColor());
    }
    // Gives the filled share of each star from 0 to 1, left to right, by dividing the mask's width
    // by the star's. The stars must have been laid out, with a width above 0.
    static std::vector<double> masks(const KLStarView& stars) {
        std::vector<double> out;
        for (int i = 0; i < stars.maxNumber(); ++i) {
            const auto& yellow = stars.starMaskImages()[static_cast<std::size_t>(i)];
            // The part of the star the mask uncovers (a mask wider than the star shows it all).
            out.push_back(std::min(1.0, yellow->layer()->mask()->frame().size.width / yellow->bounds().size.width));
        }
        return out;
    }
};

TEST_F(StarsTest, AValueFillsWholeAndPartialStars) {
    auto stars = alloc<KLStarView>();
    stars->init();
    EXPECT_EQ(stars->padding(), 5);
    stars->setResize(CGSizeMake(20, 20));
    // 20 / 6 is 3.33, so the gap becomes 3 and a star with its gap takes 23 points.
    EXPECT_EQ(stars->padding(), 3) << "a sixth of the width, rounded down";
    stars->setMaxNumber(5);
    // Only the origin matters: the row is expected to find its own size, four steps of 23 and a
    // last star of 20, 112 in all.
    stars->setFrame(CGRectMake(20, 100, 0, 0));
    stars->setMaxNumber(5);
    window->addSubview(stars);
    EXPECT_EQ(stars->frame(), CGRectMake(20, 100, 4 * 23 + 20, 20));
    // The fifth star starts after four steps: 4 * 23 = 92.
    EXPECT_EQ(stars->starImages()[4]->frame(), CGRectMake(92, 0, 20, 20));
    int changes = 0;
    stars->addAction([&](const std::shared_ptr<UIControl>&, const UIEventRef&) { ++changes; }, UIControlEventValueChanged);
    stars->setNumber(3.5);
    // 3.5 fills three stars, half of the fourth and nothing of the fifth.
    EXPECT_EQ(masks(*stars), (std::vector<double>{1, 1, 1, 0.5, 0}));
    EXPECT_EQ(changes, 1);
    check(ui.screenshot(kelotest::testOutputPath("ui", "stars-3.5.png")));
    // Values outside 0 to 5 are moved to the nearer end. Both calls change the number, to 5 and
    // then to 0, so each adds an event to the first one.
    stars->setNumber(7);
    EXPECT_EQ(stars->number(), 5);
    stars->setNumber(-1);
    EXPECT_EQ(stars->number(), 0);
    EXPECT_EQ(changes, 3);

    stars->setMaxNumber(3);
    std::size_t shown = 0;
    // Counts the stars still in the row and not the length of the list, which may keep removed
    // ones.
    for (const auto& star : stars->starImages()) shown += star->superview() == stars;
    EXPECT_EQ(shown, 3u) << "the extra stars leave the screen";
    EXPECT_EQ(stars->frame().size, CGSizeMake(2 * 23 + 20, 20));
}

TEST_F(StarsTest, TouchesSetWholeStarsOnlyWhenEditable) {
    auto stars = alloc<KLStarView>();
    stars->init();
    stars->setFrame(CGRectMake(0, 200, 0, 0));
    stars->setMaxNumber(5);
    window->addSubview(stars);
    // No resize here, so a step is the picture's natural width plus the default gap of 5. Tap
    // points in steps hold for whatever size the picture has.
    const CGFloat step = UIImage::imageNamed("b27_icon_star_gray")->size().width + 5;
    int changes = 0;
    stars->addAction([&](const std::shared_ptr<UIControl>&, const UIEventRef&) { ++changes; }, UIControlEventValueChanged);
    ui.tap(CGPointMake(step * 2.5, 205));
    EXPECT_EQ(stars->number(), 0);
    EXPECT_EQ(changes, 0) << "not editable: no change, no event";

    stars->setEditable(true);
    ui.tap(CGPointMake(step * 2.5, 205));
    EXPECT_EQ(stars->number(), 3) << "rounded up to the whole star";
    // Rounding up makes 1 the lowest value a tap on the row can give.
    ui.tap(CGPointMake(1, 205));
    EXPECT_EQ(stars->number(), 1) << "anywhere on the first star";
    // A slide from the fourth star to the left of the row.
    auto finger = ui.fingers().down(CGPointMake(step * 3.2, 205));
    // The number follows the touch-down itself: 3.2 steps round up to 4 before the finger moves.
    EXPECT_EQ(stars->number(), 4);
    ui.fingers().move(finger, CGPointMake(-20, 205));
    // Sliding out past the left end is how a finger gets back to 0; the touch is still followed
    // outside the row.
    EXPECT_EQ(stars->number(), 0);
    ui.fingers().up(finger);
}

// Collects the reported scores, which are fractions from 0 to 1 in spite of the name percent.
class RateRecorder : public KLStarRateViewDelegate {
public:
    void starRateViewScroePercentDidChange(const std::shared_ptr<KLStarRateView>&, double percent) override {
        scores.push_back(percent);
    }
    std::vector<double> scores;
};

TEST_F(StarsTest, TheRateViewTakesTapsAsWholeOrPartialStars) {
    auto rate = alloc<KLStarRateView>();
    // 100 points for five stars make 20 points a star, the base for the numbers below.
    rate->initWithFrame(CGRectMake(0, 300, 100, 20));
    window->addSubview(rate);
    auto recorder = std::make_shared<RateRecorder>();
    rate->setDelegate(recorder);
    // The foreground's frame is read after a layout pass, here and after the later score changes.
    window->layoutIfNeeded();
    EXPECT_EQ(rate->numberOfStars(), 5);
    EXPECT_EQ(rate->scorePercent(), 1);
    EXPECT_EQ(rate->foregroundStarView()->frame(), CGRectMake(0, 0, 100, 20));

    // 45 / 20 = 2.25 stars, rounded up to 3 of 5: a score of 0.6 and a foreground 60 points wide.
    ui.tap(CGPointMake(45, 310));
    EXPECT_NEAR(rate->scorePercent(), 0.6, 1e-12) << "2.25 stars round up to 3";
    window->layoutIfNeeded();
    EXPECT_NEAR(rate->foregroundStarView()->frame().size.width, 60, 1e-9);
    rate->setAllowIncompleteStar(true);
    // With partial stars the same point counts as it is: 45 / 100 = 0.45.
    ui.tap(CGPointMake(45, 310));
    EXPECT_NEAR(rate->scorePercent(), 0.45, 1e-12);
    ui.tap(CGPointMake(45, 310));
    // Three taps but two calls, 0.6 and 0.45, because the third leaves the score unchanged.
    ASSERT_EQ(recorder->scores.size(), 2u) << "the same score again: no call";
    EXPECT_NEAR(recorder->scores[1], 0.45, 1e-12);

    // Limited to 1 before it is stored, and the delegate hears the limited value and not 1.7.
    rate->setScorePercent(1.7);
    EXPECT_EQ(rate->scorePercent(), 1);
    EXPECT_EQ(recorder->scores.back(), 1) << "the stored value";

    rate->setHasAnimation(true);
    rate->setScorePercent(0.2);
    window->layoutIfNeeded();
    // The view's own frame has the final width at once; only the presentation layer read below is
    // still on its way.
    EXPECT_NEAR(rate->foregroundStarView()->frame().size.width, 20, 1e-9);
    advance(0.1);
    const CGFloat moving = rate->foregroundStarView()->layer()->presentationLayer()->bounds().size.width;
    EXPECT_GT(moving, 20);
    EXPECT_LT(moving, 100);
    advance(0.1);
}

}  // namespace
