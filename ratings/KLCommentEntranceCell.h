#pragma once
// The profile page's rows leading to a user's reviews, both 44 points high: the entrance row
// (nib "KLCommentEntranceCell": "全部评价 (N次)", stars and score, "查看更多") and the header row
// (built in code, a count and score strip filling it). Count and score are the user's as a
// driver for role 2, else as a passenger; with ignoreCheckRole the row is only "全部评价".

#include <memory>

#include "ratings/KLJudgeTimesAndScoreView.h"
#include "ui/KLTableViewCell.h"

class UILabel;
class UserSimpleEntity;

// The user's review count and average score in the role.
struct KLUserReviewFigures {
    long count = 0;
    double score = 0;
    static KLUserReviewFigures of(const std::shared_ptr<UserSimpleEntity>& user, long roleType);
};

class KLCommentEntranceCell : public KLTableViewCell {
public:
    static constexpr const char* kNibName = "KLCommentEntranceCell";
    static CGFloat heightOfCell() { return 44; }

    void awakeFromNib() override;
    void configCellWithUserEntityRoleType(const std::shared_ptr<UserSimpleEntity>& user, long roleType);
    void updateViewWithJudgeTimesScoreIgnoreScoreAndStar(long judgeTimes, double score, bool ignoreScoreAndStar);
    bool ignoreCheckRole() const { return ignoreCheckRole_; }
    void setIgnoreCheckRole(bool on) { ignoreCheckRole_ = on; }

    std::weak_ptr<UILabel> judgeLabel;
    std::weak_ptr<UILabel> totalScore;
    std::weak_ptr<UIView> starsView;
    std::weak_ptr<UILabel> searchMoreLabel;

private:
    bool ignoreCheckRole_ = false;
};

class KLUserCommentsHeaderCell : public UITableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "commentsHeaderCell";
    static CGFloat heightOfCell() { return 44; }

    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;
    void configCellWithUserEntityRoleType(const std::shared_ptr<UserSimpleEntity>& user, long roleType);
    bool ignoreCheckRole() const { return ignoreCheckRole_; }
    void setIgnoreCheckRole(bool on) { ignoreCheckRole_ = on; }

    std::shared_ptr<KLJudgeTimesAndScoreView> scoreView;

private:
    bool ignoreCheckRole_ = false;
};
