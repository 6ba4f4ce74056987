// The count and score strip and the driver's service shares: "999+", one decimal of the
// score, whole percents (0.29 and 0.57 not lost to the share's binary form), the entrance form.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "ratings/KLDriverServiceScoreView.h"
#include "ratings/KLJudgeTimesAndScoreView.h"
#include "tests/support/UIKitTest.h"
#include "ui/KLPalette.h"

namespace {

class ScoreViewsTest : public kelotest::UIKitTest {};

TEST_F(ScoreViewsTest, CountsScoresAndPercentsAreWrittenByTheirRules) {
    struct Count {
        long times;
        // 999 is the last count written in full; from 1000 on the text stays the same however
        // large the count is.
        const char* text;
    } const counts[] = {{0, "0"}, {999, "999"}, {1000, "999+"}, {12345, "999+"}};
    for (const Count& c : counts) EXPECT_EQ(KLJudgeTimesAndScoreView::countText(c.times), c.text) << c.times;
    struct Score {
        double score;
        // Scores are rounded to the nearest tenth, so 4.96 becomes 5.0 while 4.84 drops to 4.8,
        // and whole scores keep their decimal.
        const char* text;
    } const scores[] = {{4.96, "5.0分"}, {4.84, "4.8分"}, {0, "0.0分"}, {5, "5.0分"}};
    for (const Score& s : scores) EXPECT_EQ(KLJudgeTimesAndScoreView::scoreText(s.score), s.text) << s.score;
    struct Percent {
        double share;
        // Shares are cut down, not rounded: 0.956 gives 95% and 0.999 gives 99%, so a nearly full
        // share never reads 100%. As a double, 0.29 * 100 is slightly under 29, and plain
        // truncation would show 28%.
        const char* text;
    } const percents[] = {{0.29, "29%"}, {0.57, "57%"}, {0.956, "95%"}, {0.999, "99%"}, {1, "100%"}, {0, "0%"}};
    for (const Percent& p : percents) EXPECT_EQ(KLDriverServiceScoreView::percentText(p.share), p.text) << p.share;
}

TEST_F(ScoreViewsTest, TheStripShowsCountAndScoreOrTheBareEntrance) {
    auto strip = KLJudgeTimesAndScoreView::fromNib();
    ASSERT_TRUE(strip);
    // The arrow belongs to the entrance form, so a strip fresh from its nib must hide it.
    EXPECT_TRUE(strip->rightArrowImageView.lock()->isHidden());
    strip->updateViewWithJudgeTimesScore(1000, 4.96);
    auto judge = strip->judgeLabel.lock()->attributedText();
    ASSERT_TRUE(judge);
    EXPECT_EQ(judge->string(), "全部评价 (999+次)");
    // Receives the stretch of text that shares the colour found at index 0. Its length of 4 covers
    // just "全部评价", so the count after it has another colour.
    NSRange grey61{};
    auto first = std::dynamic_pointer_cast<UIColor>(judge->attributeAtIndex(NSForegroundColorAttributeName, 0, &grey61).object());
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isEqual(KLPalette::rgb(61, 61, 61).get()));
    EXPECT_EQ(grey61.length, 4u);
    EXPECT_EQ(strip->totalScore.lock()->text(), "5.0分");
    EXPECT_EQ(strip->starsView.lock()->subviews().size(), 1u);
    strip->updateViewWithJudgeTimesScore(3, 4.0);
    // A second update must replace the star view, since adding another would leave two on top of
    // each other.
    EXPECT_EQ(strip->starsView.lock()->subviews().size(), 1u);  // the old stars are gone

    // The strip already shows a score here, so the entrance form has to hide the stars and the
    // score, drop the count and bring in the arrow.
    strip->updateViewWithJudgeTimesScoreIgnoreScoreAndStar(3, 4.0, true);
    EXPECT_EQ(strip->judgeLabel.lock()->text(), "全部评价");
    EXPECT_FALSE(strip->rightArrowImageView.lock()->isHidden());
    EXPECT_TRUE(strip->starsView.lock()->isHidden());
    EXPECT_TRUE(strip->totalScore.lock()->isHidden());
}

// At both screen widths the strip's count, stars and score lie side by side, none over
// another, all inside the strip.
TEST_F(ScoreViewsTest, TheStripsCountStarsAndScoreStayApartAtEveryWidth) {
    for (CGFloat width : {375.0, 320.0}) {
        SCOPED_TRACE(width);
        auto strip = KLJudgeTimesAndScoreView::fromNib();
        ASSERT_TRUE(strip);
        strip->setFrame(CGRectMake(0, 0, width, KLJudgeTimesAndScoreView::kHeight));
        // 1000 gives "999+", the longest count text there is, which makes this the tightest case
        // for the narrow width.
        strip->updateViewWithJudgeTimesScore(1000, 4.5);
        strip->layoutIfNeeded();
        auto judge = strip->judgeLabel.lock();
        auto stars = strip->starsView.lock();
        auto score = strip->totalScore.lock();
        ASSERT_TRUE(judge && stars && score);
        // Touching edges are allowed; only an overlap fails.
        EXPECT_LE(CGRectGetMaxX(judge->frame()), CGRectGetMinX(stars->frame()));
        EXPECT_LE(CGRectGetMaxX(stars->frame()), CGRectGetMinX(score->frame()));
        // The natural width is measured with ample room and rounded up, so a label squeezed until
        // it cuts its text fails even though nothing overlaps.
        EXPECT_GE(judge->frame().size.width, std::ceil(judge->sizeThatFits(CGSizeMake(1000, 100)).width));
        // The element type is spelled out because the parts are pointers to different view
        // classes, from which no common type could be deduced.
        for (const UIViewRef& part : std::vector<UIViewRef>{judge, stars, score}) {
            EXPECT_TRUE(CGRectContainsRect(strip->bounds(), part->frame()));
        }
    }
}

TEST_F(ScoreViewsTest, TheServiceViewFillsItsSharesAndItsStrip) {
    auto service = KLDriverServiceScoreView::fromNib();
    ASSERT_TRUE(service);
    ASSERT_TRUE(service->timesAndScoreView);
    EXPECT_EQ(service->timesAndScoreView->frame().size.height, KLJudgeTimesAndScoreView::kHeight);
    // The strip's lower edge is the bottom of the whole service view, so the two height constants
    // have to be changed together.
    EXPECT_EQ(CGRectGetMaxY(service->timesAndScoreView->frame()), KLDriverServiceScoreView::kHeight);
    service->updateViewWithOneToOnePercentOnTimePercentCleanPercentJudgeTimesScore(0.29, 0.57, 1, 7, 4.5);
    auto one = service->oneToOnePercentLabel.lock()->attributedText();
    ASSERT_TRUE(one);
    EXPECT_EQ(one->string(), "29%");
    // In "29%" index 0 is a digit and index 2 the percent sign, so the two lookups read the large
    // and the small font.
    auto big = std::dynamic_pointer_cast<UIFont>(one->attributeAtIndex(NSFontAttributeName, 0).object());
    auto small = std::dynamic_pointer_cast<UIFont>(one->attributeAtIndex(NSFontAttributeName, 2).object());
    ASSERT_TRUE(big && small);
    EXPECT_EQ(big->pointSize(), 20);
    EXPECT_EQ(small->pointSize(), 10);
    EXPECT_EQ(service->onTimePercentLabel.lock()->attributedText()->string(), "57%");
    EXPECT_EQ(service->cleanPercentLabel.lock()->attributedText()->string(), "100%");
    // The count and score are handed on to the nested strip, which writes them by its own rules.
    EXPECT_EQ(service->timesAndScoreView->totalScore.lock()->text(), "4.5分");
}

}  // namespace
