/*
 * Builds the count and score strip in code and registers that builder under the nib name, so that
 * loading the nib yields a finished view. Each update then chooses between two looks: count, stars
 * and score, or a bare title with an arrow. The filling is a static method that takes its labels
 * and star holder as arguments, so a different row can use it with parts of its own. The strip
 * holds its parts weakly and locks them for each update.
 */
#include "ratings/KLJudgeTimesAndScoreView.h"

#include <cmath>

#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLJudgeTimesAndScoreView) {}

namespace {

// The frames below are worked out at this width; the autoresizing masks carry them over to the
// real one.
constexpr CGFloat kScoreStripWidth = 375;

std::shared_ptr<UILabel> scoreStripLabel(const CGRect& frame, CGFloat size, const UIColorRef& colour) {
    auto label = alloc<UILabel>();
    label->initFromNib(frame);
    label->setFont(UIFont::systemFontOfSize(size));
    label->setTextColor(colour);
    return label;
}

std::shared_ptr<KLJudgeTimesAndScoreView> buildTimesAndScore() {
    auto view = alloc<KLJudgeTimesAndScoreView>();
    view->initFromNib(CGRectMake(0, 0, kScoreStripWidth, KLJudgeTimesAndScoreView::kHeight));
    view->setBackgroundColor(UIColor::whiteColor());
    // The count ends 30 points before the stars at every width; the stars and the score keep
    // to the right edge.
    auto judge = scoreStripLabel(CGRectMake(15, 10, 180, 21), 15, KLPalette::rgb(61, 61, 61));
    // At 375 points the label spans 15 to 195 and the stars start at 225. The flexible width takes
    // up any difference, which keeps that gap of 30.
    judge->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    view->addSubview(judge);
    auto score = scoreStripLabel(CGRectMake(kScoreStripWidth - 65, 10, 50, 21), 14, KLPalette::accent());
    score->setTextAlignment(NSTextAlignmentRight);
    score->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    view->addSubview(score);
    auto stars = alloc<UIView>();
    stars->initFromNib(CGRectMake(kScoreStripWidth - 150, 13.5, 80, 14));
    stars->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    view->addSubview(stars);
    auto arrow = alloc<UIImageView>();
    // The arrow spans 352 to 360, inside the score's 310 to 360. They can share the place because
    // an update hides one whenever it shows the other.
    arrow->initFromNib(CGRectMake(kScoreStripWidth - 23, 14, 8, 13));
    arrow->setImage(UIImage::imageNamed("B1_icon_arrow_small"));
    arrow->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    view->addSubview(arrow);
    // These fields are weak, so after the return it is the view's hold on its subviews that keeps
    // the parts alive.
    view->judgeLabel = judge;
    view->totalScore = score;
    view->starsView = stars;
    view->rightArrowImageView = arrow;
    return view;
}

// The initializer runs the registration during static initialization, before any strip is asked
// for at run time; the constant itself is never read.
[[maybe_unused]] const bool kScoreViewNibsRegistered = [] {
    platform::registerNib(KLJudgeTimesAndScoreView::kNibName,
                          [](const id&, const ValueDictionary&) { return std::vector<id>{buildTimesAndScore()}; });
    return true;
}();

}  // namespace

// Takes the last top-level object of the nib, and gives null when the nib is missing, empty or
// holds another type.
std::shared_ptr<KLJudgeTimesAndScoreView> KLJudgeTimesAndScoreView::fromNib() {
    auto nib = UINib::nibWithNibName(kNibName, nullptr);
    auto objects = nib ? nib->instantiateWithOwner(nullptr, {}) : std::vector<id>{};
    return objects.empty() ? nullptr : std::dynamic_pointer_cast<KLJudgeTimesAndScoreView>(objects.back());
}

void KLJudgeTimesAndScoreView::awakeFromNib() {
    UIView::awakeFromNib();
    if (auto arrow = rightArrowImageView.lock()) arrow->setHidden(true);
}

// 999 gives "999" and 1000 gives "999+", which bounds the width of the text.
std::string KLJudgeTimesAndScoreView::countText(long judgeTimes) {
    return judgeTimes < 1000 ? std::to_string(judgeTimes) : std::string("999+");
}

// The ranges count characters, not UTF-8 bytes, so the length is asked of the attributed string
// and not of the std::string. For 12 the text "全部评价 (12次)" has 10 characters: the first 4 are dark
// and the remaining 6 light. Changing the title means changing the 4 as well.
std::shared_ptr<NSAttributedString> KLJudgeTimesAndScoreView::judgeText(long judgeTimes) {
    const std::string whole = "全部评价 (" + countText(judgeTimes) + "次)";
    auto text = NSMutableAttributedString::attributedStringWithString(whole);
    const NSUInteger length = text->length();
    text->addAttribute(NSFontAttributeName, Value(UIFont::systemFontOfSize(15)), NSMakeRange(0, length));
    text->addAttribute(NSForegroundColorAttributeName, Value(KLPalette::rgb(61, 61, 61)), NSMakeRange(0, 4));
    text->addAttribute(NSForegroundColorAttributeName, Value(KLPalette::rgb(179, 179, 179)), NSMakeRange(4, length - 4));
    return text;
}

std::string KLJudgeTimesAndScoreView::scoreText(double score) { return NSString::stringWithFormat("%.1f分", score); }

void KLJudgeTimesAndScoreView::fillScoreParts(const std::shared_ptr<UILabel>& judge, const std::shared_ptr<UIView>& stars,
                                              const std::shared_ptr<UILabel>& total, long judgeTimes, double score,
                                              bool ignoreScoreAndStar) {
    // Set in both directions, so a strip that was a bare entrance gets its stars and score back on
    // the next full update.
    if (stars) stars->setHidden(ignoreScoreAndStar);
    if (total) total->setHidden(ignoreScoreAndStar);
    if (ignoreScoreAndStar) {
        if (judge) judge->setText("全部评价");
        return;
    }
    if (judge) judge->setAttributedText(judgeText(judgeTimes));
    if (stars) {
        // Without this a second update would lay new stars over the old ones.
        for (const auto& subview : stars->subviews()) subview->removeFromSuperview();
        stars->addSubview(ApplicationUtils::creatStarsWithFrame(stars->bounds(), score));
    }
    if (total) total->setText(scoreText(score));
}

void KLJudgeTimesAndScoreView::updateViewWithJudgeTimesScoreIgnoreScoreAndStar(long judgeTimes, double score,
                                                                               bool ignoreScoreAndStar) {
    if (auto arrow = rightArrowImageView.lock()) arrow->setHidden(!ignoreScoreAndStar);
    fillScoreParts(judgeLabel.lock(), starsView.lock(), totalScore.lock(), judgeTimes, score, ignoreScoreAndStar);
}
