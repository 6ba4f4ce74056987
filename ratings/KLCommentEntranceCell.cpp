/*
 * Builds and fills the two rows that lead to a user's reviews. Each row's config method picks
 * count and score through KLUserReviewFigures::of and passes them on with the row's own ignore
 * flag. The entrance row gets its labels from the builder registered here and has them written by
 * a static function of KLJudgeTimesAndScoreView, while the header row holds a whole
 * KLJudgeTimesAndScoreView and lets that do the writing. The flag is read during configuration, so
 * it has to be set before.
 */
#include "ratings/KLCommentEntranceCell.h"

#include "core/model/UserSimpleEntity.h"
#include "core/model/UserStatEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLCommentEntranceCell) {}
KELO_CLASS(KLUserCommentsHeaderCell) {}

namespace {

std::shared_ptr<UILabel> entranceLabel(const CGRect& frame, CGFloat size, const UIColorRef& colour) {
    auto label = alloc<UILabel>();
    label->initFromNib(frame);
    label->setFont(UIFont::systemFontOfSize(size));
    label->setTextColor(colour);
    return label;
}

// The initialiser runs for its side effect: it registers the builder during static initialisation,
// and the constant itself is not read.
[[maybe_unused]] const bool kCommentEntranceNibRegistered = [] {
    platform::registerNib(KLCommentEntranceCell::kNibName, [](const id&, const ValueDictionary&) {
        auto cell = alloc<KLCommentEntranceCell>();
        cell->initFromNib(CGRectMake(0, 0, 375, KLCommentEntranceCell::heightOfCell()));
        auto content = cell->contentView();
        auto judge = entranceLabel(CGRectMake(15, 11.5, 170, 21), 15, KLPalette::rgb(61, 61, 61));
        auto stars = alloc<UIView>();
        stars->initFromNib(CGRectMake(185, 15, 80, 14));
        auto score = entranceLabel(CGRectMake(268, 11.5, 40, 21), 13, KLPalette::accent());
        auto more = entranceLabel(CGRectMake(305, 11.5, 55, 21), 13, KLPalette::textPlaceholder());
        more->setText("查看更多");
        more->setTextAlignment(NSTextAlignmentRight);
        for (const auto& view : std::vector<UIViewRef>{judge, stars, score, more}) content->addSubview(view);
        // With only the left margin flexible, these three keep their distance from the right edge
        // while judge stays at the left. On a row 414 wide the extra 39 points move the stars from
        // x 185 to 224.
        for (const auto& view : std::vector<UIViewRef>{stars, score, more}) view->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
        // The outlets are weak, so the content view's subview list is what keeps these views alive
        // once the builder returns.
        cell->judgeLabel = judge;
        cell->starsView = stars;
        cell->totalScore = score;
        cell->searchMoreLabel = more;
        return std::vector<id>{cell};
    });
    return true;
}();

}  // namespace

// A null user or one without stats yields the defaults, count 0 and score 0. Role 2 selects the
// driver figures; every other value, 0 included, selects the passenger ones.
KLUserReviewFigures KLUserReviewFigures::of(const std::shared_ptr<UserSimpleEntity>& user, long roleType) {
    KLUserReviewFigures figures;
    const auto& stat = user ? user->stat_info : nullptr;
    if (!stat) return figures;
    figures.count = roleType == 2 ? stat->as_driver_reviews_num : stat->as_passenger_reviews_num;
    figures.score = roleType == 2 ? stat->as_driver_average_score : stat->as_passenger_average_score;
    return figures;
}

void KLCommentEntranceCell::awakeFromNib() {
    KLTableViewCell::awakeFromNib();
    setSelectionStyle(UITableViewCellSelectionStyleNone);
    setBackgroundColor(UIColor::clearColor());
    contentView()->setBackgroundColor(UIColor::clearColor());
}

void KLCommentEntranceCell::updateViewWithJudgeTimesScoreIgnoreScoreAndStar(long judgeTimes, double score,
                                                                            bool ignoreScoreAndStar) {
    KLJudgeTimesAndScoreView::fillScoreParts(judgeLabel.lock(), starsView.lock(), totalScore.lock(), judgeTimes, score,
                                             ignoreScoreAndStar);
}

// Changing ignoreCheckRole_ later does not redraw the row; it takes another call of this method.
void KLCommentEntranceCell::configCellWithUserEntityRoleType(const std::shared_ptr<UserSimpleEntity>& user, long roleType) {
    const auto figures = KLUserReviewFigures::of(user, roleType);
    updateViewWithJudgeTimesScoreIgnoreScoreAndStar(figures.count, figures.score, ignoreCheckRole_);
}

void KLUserCommentsHeaderCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    UITableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    setSelectionStyle(UITableViewCellSelectionStyleNone);
    setBackgroundColor(UIColor::clearColor());
    contentView()->setBackgroundColor(UIColor::clearColor());
    scoreView = KLJudgeTimesAndScoreView::fromNib();
    // Without the strip the row stays blank, and the config method tests the same pointer before
    // it uses it.
    if (!scoreView) return;
    contentView()->addSubview(scoreView);
    // The constraints refer to the superview, so the strip must already be in the content view.
    cb::make(scoreView, [](cb::Maker& m) { m.edges().equalToSuperview(); });
}

void KLUserCommentsHeaderCell::configCellWithUserEntityRoleType(const std::shared_ptr<UserSimpleEntity>& user,
                                                                long roleType) {
    const auto figures = KLUserReviewFigures::of(user, roleType);
    if (scoreView) scoreView->updateViewWithJudgeTimesScoreIgnoreScoreAndStar(figures.count, figures.score, ignoreCheckRole_);
}
