/*
 * Fills a clear, unselectable table cell with one of two score views loaded from nibs. Both
 * configure methods load a view, hand it to showScoreView, which puts it in place of the one
 * before, and then pass it the numbers.
 */
#include "ratings/KLJudgementScoreCell.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "ratings/KLDriverServiceScoreView.h"
#include "ratings/KLJudgeTimesAndScoreView.h"

KELO_CLASS(KLJudgementScoreCell) {}

void KLJudgementScoreCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    UITableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    setBackgroundColor(UIColor::clearColor());
    contentView()->setBackgroundColor(UIColor::clearColor());
    setSelectionStyle(UITableViewCellSelectionStyleNone);
}

void KLJudgementScoreCell::showScoreView(const UIViewRef& view) {
    // A reused cell still holds the view of its last fill; without this step the views would pile
    // up on each other. When the nib gives no view, the cell ends up empty with scoreView null.
    if (scoreView) scoreView->removeFromSuperview();
    scoreView = view;
    if (!view) return;
    contentView()->addSubview(view);
    cb::make(view, [](cb::Maker& m) { m.edges().equalToSuperview(); });
}

void KLJudgementScoreCell::configCellByPassengerRoleWithJudgeTimesScore(long judgeTimes, double score) {
    auto strip = KLJudgeTimesAndScoreView::fromNib();
    showScoreView(strip);
    if (strip) strip->updateViewWithJudgeTimesScore(judgeTimes, score);
}

void KLJudgementScoreCell::configCellByDriverRoleWithOneToOnePercentOnTimePercentCleanPercentJudgeTimesScore(
    double oneToOne, double onTime, double clean, long judgeTimes, double score) {
    auto service = KLDriverServiceScoreView::fromNib();
    showScoreView(service);
    if (service) service->updateViewWithOneToOnePercentOnTimePercentCleanPercentJudgeTimesScore(oneToOne, onTime, clean, judgeTimes, score);
}
