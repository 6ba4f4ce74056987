#pragma once
// The review the viewer gave the other side of a finished ride, as the order pages show it:
// the stars, the three service marks of a review of a driver, and the text.
//
// setJudge takes one element of the ride record's review list as a dictionary. "score" sets
// the stars; "one2one" present brings the mark row (45 high: "一对一服务", "准时到达",
// "车辆整洁", orange when the flag is true, grey when not), absent leaves it 0 high (a
// driver's review of a passenger has no marks); "content" is the text, cut at 60 points of
// height. Null shows nothing.

#include <memory>

#include "platform/foundation/values/Json.h"
#include "platform/uikit/view/UIView.h"

class KLHorizoneLayoutView;
class KLStarView;
class RideReviewEntity;
class UILabel;
namespace cb {
class Constraint;
}

class KLRideJudgeView : public UIView {
public:
    static constexpr CGFloat kMarkRowHeight = 45;
    static constexpr CGFloat kTextMaxHeight = 60;

    void initWithFrame(const CGRect& frame) override;
    // The mark row shares its width again once constraints have sized it.
    void layoutSubviews() override;

    void setJudge(const Json& judge);
    // A typed review of the ride record, shown as its dictionary.
    void setJudge(const std::shared_ptr<RideReviewEntity>& judge);

    const std::shared_ptr<KLStarView>& starView() const { return starView_; }
    const std::shared_ptr<KLHorizoneLayoutView>& judgeList() const { return judgeList_; }
    const std::shared_ptr<UILabel>& judgeContent() const { return judgeContent_; }

private:
    std::shared_ptr<KLStarView> starView_;
    std::shared_ptr<KLHorizoneLayoutView> judgeList_;
    std::shared_ptr<UILabel> judgeContent_;
    std::shared_ptr<cb::Constraint> listHeight_;
};
