#pragma once
// The first row of "全部评价" ("judgementServiceScoreCell"): a passenger's count and score, or a
// driver's service shares above them; each fill puts a fresh score view in, pinned to its edges.

#include <memory>

#include "platform/uikit/table/UITableViewCell.h"

class KLJudgementScoreCell : public UITableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "judgementServiceScoreCell";
    static constexpr CGFloat kPassengerHeight = 41;
    static constexpr CGFloat kDriverHeight = 115;

    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;
    void configCellByPassengerRoleWithJudgeTimesScore(long judgeTimes, double score);
    void configCellByDriverRoleWithOneToOnePercentOnTimePercentCleanPercentJudgeTimesScore(double oneToOne, double onTime,
                                                                                          double clean, long judgeTimes,
                                                                                          double score);
    UIViewRef scoreView;

private:
    void showScoreView(const UIViewRef& view);
};
