#pragma once
// A driver's service shares (nib "KLDriverServiceScoreView", 115 points high): one-to-one
// service, arrival on time and a clean car as whole percents, above a count and score strip.

#include <memory>
#include <string>

#include "platform/uikit/view/UIView.h"

class KLJudgeTimesAndScoreView;
class UILabel;

class KLDriverServiceScoreView : public UIView {
public:
    static constexpr CGFloat kHeight = 115;
    static constexpr const char* kNibName = "KLDriverServiceScoreView";

    static std::shared_ptr<KLDriverServiceScoreView> fromNib();

    void awakeFromNib() override;
    void updateViewWithOneToOnePercentOnTimePercentCleanPercentJudgeTimesScore(double oneToOne, double onTime,
                                                                               double clean, long judgeTimes,
                                                                               double score);
    // The share (0 to 1) as "N%": N is the share × 100 truncated, with 1e-9 added first so a
    // share such as 0.29, stored a hair below, still shows 29.
    static std::string percentText(double share);
    // The text on the label: all but the "%" in system font 20, the "%" in system font 10.
    static void updatePercentOnLabel(double share, const std::shared_ptr<UILabel>& label);

    std::weak_ptr<UILabel> oneToOnePercentLabel;
    std::weak_ptr<UILabel> onTimePercentLabel;
    std::weak_ptr<UILabel> cleanPercentLabel;
    std::shared_ptr<KLJudgeTimesAndScoreView> timesAndScoreView;
};
