/*
 * Shows one review as a column of stars, a row of service marks and a text. The subviews are built
 * and constrained once in initWithFrame; setJudge then changes their values, rebuilds the marks
 * and opens or closes their row through the height constraint kept in listHeight_. initWithFrame
 * must therefore run before setJudge or a layout pass, since both work on what it creates.
 */
#include "ratings/KLRideJudgeView.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/model/RideReviewEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "platform/uikit/view/CALayer.h"
#include "ui/KLHorizoneLayoutView.h"
#include "ui/KLPalette.h"
#include "ui/KLStarView.h"

KELO_CLASS(KLRideJudgeView) {}

namespace {

constexpr CGFloat kRideJudgeStarSide = 30;

struct RideJudgeMark {
    const char* key;
    const char* title;
};
constexpr RideJudgeMark kRideJudgeMarks[] = {{"one2one", "一对一服务"}, {"ontime", "准时到达"}, {"clean", "车辆整洁"}};

// A flag of the review: true for a non-zero number, true or a text reading non-zero.
bool rideJudgeFlag(const Json& judge, const char* key) {
    auto it = judge.find(key);
    if (it == judge.end()) return false;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number()) return it->get<double>() != 0;
    // atof reads the leading number, so "1" and "0.5" are true while "0" and "true" are false.
    if (it->is_string()) return std::atof(it->get<std::string>().c_str()) != 0;
    return false;
}

double rideJudgeNumber(const Json& value) {
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) return std::atof(value.get<std::string>().c_str());
    return 0;
}

}  // namespace

void KLRideJudgeView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);

    starView_ = alloc<KLStarView>();
    starView_->init();
    starView_->setResize(CGSizeMake(kRideJudgeStarSide, kRideJudgeStarSide));
    starView_->setMaxNumber(5);
    starView_->setEditable(false);
    starView_->setUserInteractionEnabled(false);
    addSubview(starView_);
    // Taken after the star size and count are set, because the width constraint below fixes the
    // view at this value.
    const CGFloat starsWidth = starView_->frame().size.width;

    judgeList_ = alloc<KLHorizoneLayoutView>();
    judgeList_->initWithFrame(CGRectMake(0, 0, frame.size.width - 60, 0));
    addSubview(judgeList_);

    judgeContent_ = alloc<UILabel>();
    judgeContent_->initWithFrame(CGRectZero);
    judgeContent_->setFont(UIFont::systemFontOfSize(14));
    judgeContent_->setNumberOfLines(0);
    judgeContent_->setTextAlignment(NSTextAlignmentCenter);
    judgeContent_->setTextColor(KLPalette::textSecondary());
    judgeContent_->setClipsToBounds(true);
    judgeContent_->setPreferredMaxLayoutWidth(frame.size.width - 40);
    addSubview(judgeContent_);

    cb::make(starView_, [&](cb::Maker& m) {
        m.top().equalToSuperview();
        m.centerX().equalToSuperview();
        m.height().equalTo(kRideJudgeStarSide);
        m.width().equalTo(starsWidth);
    });
    cb::make(judgeList_, [&](cb::Maker& m) {
        m.left().equalToSuperview().offset(20);
        m.right().equalToSuperview().offset(-20);
        m.top().equalTo(cb::attr(starView_).bottom()).offset(10);
        // The row starts closed; setJudge moves this offset between 0 and kMarkRowHeight.
        listHeight_ = m.height().equalTo(0);
    });
    cb::make(judgeContent_, [&](cb::Maker& m) {
        m.left().equalToSuperview().offset(20);
        m.right().equalToSuperview().offset(-20);
        m.top().equalTo(cb::attr(judgeList_).bottom()).offset(10);
        m.height().lessThanOrEqualTo(kTextMaxHeight);
        // Just under the required 1000, so a height imposed from outside wins over this edge
        // instead of conflicting with it. With a text 17 high the column needs 30 + 10 + 45 + 10 +
        // 17 + 10 = 122, or 77 without marks.
        m.bottom().equalToSuperview().offset(-10).priority(999);
    });
}

void KLRideJudgeView::layoutSubviews() {
    // The text wraps at the width the view has now.
    const CGFloat wrap = bounds().size.width - 40;
    // The 40 matches the two insets of 20, so a view 375 wide wraps at 335. Setting it only on a
    // change leaves the label alone in passes at the same width.
    if (judgeContent_->preferredMaxLayoutWidth() != wrap) judgeContent_->setPreferredMaxLayoutWidth(wrap);
    UIView::layoutSubviews();
    // Must follow the base call, which applies the constraints and gives the row the width to
    // share out.
    judgeList_->relayout();
}

void KLRideJudgeView::setJudge(const std::shared_ptr<RideReviewEntity>& judge) {
    // A null review becomes a null Json, which takes the clearing branch of the other overload.
    setJudge(judge ? judge->toDictionary() : Json());
}

void KLRideJudgeView::setJudge(const Json& judge) {
    // Loops over a copy, because each removal changes the child list.
    for (const auto& mark : std::vector<UIViewRef>(judgeList_->subviews())) mark->removeFromSuperview();
    if (!judge.is_object()) {
        starView_->setNumber(0);
        listHeight_->setOffset(0);
        judgeContent_->setText("");
        return;
    }
    if (auto score = judge.find("score"); score != judge.end()) starView_->setNumber(rideJudgeNumber(*score));

    // The presence of this key opens the row, not its value: {"one2one": 0} shows three grey
    // marks, since missing flags read as false.
    if (judge.contains("one2one")) {
        listHeight_->setOffset(kMarkRowHeight);
        for (const RideJudgeMark& mark : kRideJudgeMarks) {
            auto button = UIButton::buttonWithType(UIButtonTypeCustom);
            // The width stays 0 until relayout runs from layoutSubviews, which the setNeedsLayout
            // at the end asks for.
            button->setFrame(CGRectMake(0, 0, 0, 25));
            button->setTitle(mark.title, UIControlStateNormal);
            button->titleLabel()->setFont(UIFont::systemFontOfSize(12));
            button->layer()->setCornerRadius(4);
            button->layer()->setBorderWidth(1);
            button->setBackgroundColor(UIColor::clearColor());
            const UIColorRef colour = rideJudgeFlag(judge, mark.key) ? KLPalette::accent() : KLPalette::textSecondary();
            button->layer()->setBorderColor(colour->CGColor());
            button->setTitleColor(colour, UIControlStateNormal);
            judgeList_->addSubview(button);
        }
    } else {
        listHeight_->setOffset(0);
    }

    auto content = judge.find("content");
    judgeContent_->setText(content != judge.end() && content->is_string() ? content->get<std::string>() : std::string());
    setNeedsLayout();
}
