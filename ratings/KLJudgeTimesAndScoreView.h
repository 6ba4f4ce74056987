#pragma once
// The count and score strip (nib "KLJudgeTimesAndScoreView", 41 points high): "全部评价 (%@次)"
// with the count ("999+" from 1000 on), five stars for the score and "%.1f分"; or, as a bare
// entrance, "全部评价" with an arrow.

#include <memory>
#include <string>

#include "platform/uikit/view/UIView.h"

class NSAttributedString;
class UIImageView;
class UILabel;

class KLJudgeTimesAndScoreView : public UIView {
public:
    static constexpr CGFloat kHeight = 41;
    static constexpr const char* kNibName = "KLJudgeTimesAndScoreView";

    // A new strip from its nib.
    static std::shared_ptr<KLJudgeTimesAndScoreView> fromNib();

    void awakeFromNib() override;
    void updateViewWithJudgeTimesScoreIgnoreScoreAndStar(long judgeTimes, double score, bool ignoreScoreAndStar);
    void updateViewWithJudgeTimesScore(long judgeTimes, double score) {
        updateViewWithJudgeTimesScoreIgnoreScoreAndStar(judgeTimes, score, false);
    }

    // The count as the strip writes it: decimal below 1000, else "999+".
    static std::string countText(long judgeTimes);
    // "全部评价 (N次)" in system font 15, "全部评价" in grey 61 and the rest in grey 179.
    static std::shared_ptr<NSAttributedString> judgeText(long judgeTimes);
    // "%.1f分".
    static std::string scoreText(double score);
    // The parts both score rows share: the label, the stars (made anew) and the score, or with
    // ignoreScoreAndStar only "全部评价".
    static void fillScoreParts(const std::shared_ptr<UILabel>& judge, const std::shared_ptr<UIView>& stars,
                               const std::shared_ptr<UILabel>& total, long judgeTimes, double score,
                               bool ignoreScoreAndStar);

    std::weak_ptr<UILabel> judgeLabel;
    std::weak_ptr<UILabel> totalScore;
    std::weak_ptr<UIView> starsView;
    std::weak_ptr<UIImageView> rightArrowImageView;
};
