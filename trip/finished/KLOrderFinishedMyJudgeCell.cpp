/*
 * Builds a table row that shows either a review already given or a button for giving one, and
 * measures its height. A builder registered at static initialisation creates both groups of views
 * over the same content area and hands the cell weak references to them. loadCell fetches a cell
 * built that way, and awakeFromNib adds borders and corners. Configuring picks the review by role,
 * hides one group and fills the other; the height method configures the cell first whenever it has
 * to measure.
 */
#include "trip/finished/KLOrderFinishedMyJudgeCell.h"

#include "core/model/RideDriverReviewEntity.h"
#include "core/model/RideEntity.h"
#include "core/model/RidePassengerReviewEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "platform/uikit/layout/NSLayoutConstraint.h"
#include "platform/uikit/view/CALayer.h"
#include "trip/finished/KLFinishedCells.h"
#include "ui/KLLabel.h"
#include "ui/KLPalette.h"
#include "ui/controls/UIButton+ExtensionStyles.h"

KELO_CLASS(KLOrderFinishedMyJudgeCell) {}

namespace {

constexpr int kJudgeCellStars = 5;
constexpr CGFloat kJudgeCellStarSize = 15;

UIColorRef judgeCellGrey() { return KLPalette::rgb(179, 179, 179); }
UIColorRef judgeCellOrange() { return KLPalette::rgb(255, 139, 15); }

std::shared_ptr<UILabel> judgeCellFlag(const std::string& text) {
    auto label = alloc<UILabel>();
    label->initFromNib(CGRectZero);
    label->setText(text);
    label->setFont(UIFont::systemFontOfSize(12));
    label->setTextAlignment(NSTextAlignmentCenter);
    return label;
}

// 375 wide. The review group: five stars, the flag row ("一对一服务", "准时到达", "车内整洁"), the
// text. The other group: the go-rate button, 165 x 35, centred in the 100-point row.
[[maybe_unused]] const bool kOrderFinishedMyJudgeCellNibRegistered = [] {
    // Only stores the builder: the constant exists so that this call runs during static
    // initialisation, ahead of ordinary loads by kNibName.
    platform::registerNib(KLOrderFinishedMyJudgeCell::kNibName, [](const id&, const ValueDictionary&) {
        auto cell = alloc<KLOrderFinishedMyJudgeCell>();
        cell->initFromNib(CGRectMake(0, 0, 375, KLOrderFinishedMyJudgeCell::kHeightWithoutReview));
        cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
        auto content = cell->contentView();
        content->setBackgroundColor(UIColor::whiteColor());

        auto judge = alloc<UIView>();
        judge->initFromNib(CGRectZero);
        content->addSubview(judge);
        // Both groups fill the content view and overlap, so only one may be visible at a time;
        // configuring sees to that.
        cb::make(judge, [&](cb::Maker& m) { m.edges().equalTo(content); });

        auto stars = alloc<UIView>();
        stars->initFromNib(CGRectZero);
        judge->addSubview(stars);
        for (int i = 0; i < kJudgeCellStars; ++i) {
            auto star = alloc<UIImageView>();
            star->initFromNib(CGRectMake(i * (kJudgeCellStarSize + 5), 0, kJudgeCellStarSize, kJudgeCellStarSize));
            star->setImage(UIImage::imageNamed("b28_icon_star_gray"));
            star->setTag(KLOrderFinishedMyJudgeCell::kFirstStarTag + i);
            stars->addSubview(star);
        }
        cb::make(stars, [&](cb::Maker& m) {
            m.top().equalTo(judge).offset(15);
            m.centerX().equalTo(judge);
            // 5 * 20 - 5 = 95: the last star starts at 80 and ends at 95. Leaving out the gap
            // after it keeps the row centred.
            m.width().equalTo(kJudgeCellStars * (kJudgeCellStarSize + 5) - 5);
            m.height().equalTo(kJudgeCellStarSize);
        });

        auto service = alloc<UIView>();
        service->initFromNib(CGRectZero);
        service->setClipsToBounds(true);
        judge->addSubview(service);
        auto one = judgeCellFlag("一对一服务");
        auto onTime = judgeCellFlag("准时到达");
        auto clean = judgeCellFlag("车内整洁");
        CGFloat x = 0;
        // The flags start at 0, 90 and 180, each 80 wide with a gap of 10, so the last ends at
        // 260, the width given to the row below. A top of 3 and a height of 24 centre them in its
        // 30 points.
        for (const auto& flag : {one, onTime, clean}) {
            flag->setFrame(CGRectMake(x, 3, 80, 24));
            service->addSubview(flag);
            x += 90;
        }
        // Kept outside the block because configuring changes both constants later: 0 for a
        // passenger's review, 30 and 16 for a driver's.
        cb::ConstraintRef height;
        cb::ConstraintRef topSpace;
        cb::make(service, [&](cb::Maker& m) {
            topSpace = m.top().equalTo(cb::attr(stars).bottom()).offset(16);
            m.centerX().equalTo(judge);
            m.width().equalTo(260);
            height = m.height().equalTo(30);
        });

        auto text = alloc<KLLabel>();
        text->initFromNib(CGRectZero);
        text->setNumberOfLines(0);
        text->setFont(UIFont::systemFontOfSize(14));
        text->setTextColor(KLPalette::rgb(102, 102, 102));
        text->setTextAlignment(NSTextAlignmentCenter);
        judge->addSubview(text);
        cb::make(text, [&](cb::Maker& m) {
            m.top().equalTo(cb::attr(service).bottom()).offset(10);
            m.left().equalTo(judge).offset(25);
            m.right().equalTo(judge).offset(-25);
            // Closes the vertical chain, so the text can drive the row's height: 15 + 15 + 16 + 30
            // + 10 + text + 15, or 101 plus the text.
            m.bottom().equalTo(judge).offset(-15);
        });

        auto notJudge = alloc<UIView>();
        notJudge->initFromNib(CGRectZero);
        content->addSubview(notJudge);
        cb::make(notJudge, [&](cb::Maker& m) { m.edges().equalTo(content); });
        auto go = UIButton::buttonWithType(UIButtonTypeCustom);
        go->initFromNib(CGRectZero);
        go->titleLabel()->setFont(UIFont::systemFontOfSize(13));
        go->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        go->setTitleColor(UIColor::whiteColor(), UIControlStateDisabled);
        notJudge->addSubview(go);
        cb::make(go, [&](cb::Maker& m) {
            m.center().equalTo(notJudge);
            m.width().equalTo(165);
            m.height().equalTo(35);
        });

        // The outlets are weak. Once these local pointers go, the view tree keeps the views alive,
        // so each view has to be added to its parent before the builder returns.
        KLOrderFinishedMyJudgeCell::Outlets o;
        o.starsView = stars;
        o.serviceView = service;
        o.isOneToOneServiceLabel = one;
        o.isOnTimeLabel = onTime;
        o.isCleanLabel = clean;
        o.serviceViewHeightConstraint = KLFinishedCells::layoutConstraintOf(height);
        o.serviceViewTopSpaceConstraint = KLFinishedCells::layoutConstraintOf(topSpace);
        o.myJudgeLabel = text;
        o.goJudgeButton = go;
        o.judgeView = judge;
        o.notJudgeView = notJudge;
        cell->setOutlets(o);
        return std::vector<id>{cell};
    });
    return true;
}();

// Border and text share one colour; the border gets its width in awakeFromNib. An expired label is
// skipped.
void judgeCellPaintFlag(const std::shared_ptr<UILabel>& label, const UIColorRef& colour) {
    if (!label) return;
    label->layer()->setBorderColor(colour->CGColor());
    label->setTextColor(colour);
}

}  // namespace

std::shared_ptr<KLOrderFinishedMyJudgeCell> KLOrderFinishedMyJudgeCell::loadCell() {
    return loadLastNibObject<KLOrderFinishedMyJudgeCell>(kNibName);
}

void KLOrderFinishedMyJudgeCell::awakeFromNib() {
    UITableViewCell::awakeFromNib();
    for (const auto& weak : {outlets_.isOneToOneServiceLabel, outlets_.isOnTimeLabel, outlets_.isCleanLabel}) {
        auto label = weak.lock();
        if (!label) continue;
        label->layer()->setCornerRadius(3);
        label->setClipsToBounds(true);
        label->layer()->setBorderWidth(0.5);
        judgeCellPaintFlag(label, judgeCellGrey());
    }
    if (auto go = outlets_.goJudgeButton.lock()) {
        go->layer()->setCornerRadius(4);
        go->setClipsToBounds(true);
    }
}

// A null ride counts as open for review, and so does a reviewClosed value other than 1. Titles are
// stored per control state, so the title and the enabled flag must change together for the right
// text to show.
void KLOrderFinishedMyJudgeCell::updateGoJudgeButtonByRideEntity(const std::shared_ptr<RideEntity>& ride) {
    auto go = outlets_.goJudgeButton.lock();
    if (!go) return;
    if (ride && ride->reviewClosed == 1) {
        go->setTitle("评价超时，评价要趁早哦", UIControlStateDisabled);
        go->setBackgroundColor(KLPalette::rgb(236, 236, 236));
        go->setEnabled(false);
    } else {
        go->setTitle("评价对方有积分", UIControlStateNormal);
        go->setBackgroundColor(judgeCellOrange());
        go->setEnabled(true);
    }
}

// A count of 3 recolours the stars tagged 100, 101 and 102. A count above 5 runs past tag 104,
// where no star is found and the cast gives null; zero or less paints nothing.
void KLOrderFinishedMyJudgeCell::updateStarsByNum(long count) {
    auto stars = outlets_.starsView.lock();
    if (!stars || count <= 0) return;
    for (long i = 0; i < count; ++i) {
        if (auto star = std::dynamic_pointer_cast<UIImageView>(stars->viewWithTag(kFirstStarTag + i))) {
            star->setImage(UIImage::imageNamed("b28_icon_star_orange"));
        }
    }
}

void KLOrderFinishedMyJudgeCell::configCellWithRideEntityRoleType(const std::shared_ptr<RideEntity>& ride, long roleType) {
    // review feeds the parts both roles share, the text and the stars; driverReview is the same
    // object with its own type, needed for the flags. An empty list or a null first entry leaves
    // review null.
    std::shared_ptr<RideReviewEntity> review;
    std::shared_ptr<RideDriverReviewEntity> driverReview;
    if (ride && roleType == 2 && !ride->passenger_review_list.empty()) review = ride->passenger_review_list.front();
    if (ride && roleType != 2 && !ride->driver_review_list.empty()) review = driverReview = ride->driver_review_list.front();
    // Only the group that applies shows: the review, or the way to give one.
    if (auto judge = outlets_.judgeView.lock()) judge->setHidden(!review);
    if (auto notJudge = outlets_.notJudgeView.lock()) notJudge->setHidden(review != nullptr);
    if (!review) {
        updateGoJudgeButtonByRideEntity(ride);
        return;
    }
    if (auto text = outlets_.myJudgeLabel.lock()) text->setText(review->content);
    updateStarsByNum(review->score);
    auto service = outlets_.serviceView.lock();
    auto height = outlets_.serviceViewHeightConstraint.lock();
    auto topSpace = outlets_.serviceViewTopSpaceConstraint.lock();
    if (roleType == 2) {
        if (service) service->setHidden(true);
        // Hiding alone would leave a gap. With height and top space at 0 the fixed part of the row
        // shrinks from 101 to 55, and the text sits 10 under the stars.
        if (height) height->setConstant(0);
        if (topSpace) topSpace->setConstant(0);
        return;
    }
    // Together with the constants at the end of the method, this undoes the collapse that a role 2
    // review leaves on a cell configured again.
    if (service) service->setHidden(false);
    // Past the role 2 return, a review can only have come from the driver list, so driverReview is
    // set here.
    const std::pair<std::weak_ptr<UILabel>, std::int32_t> flags[] = {{outlets_.isOneToOneServiceLabel, driverReview->one2one},
                                                                     {outlets_.isOnTimeLabel, driverReview->ontime},
                                                                     {outlets_.isCleanLabel, driverReview->clean}};
    for (const auto& [label, flag] : flags) {
        if (flag == 1) judgeCellPaintFlag(label.lock(), judgeCellOrange());
    }
    if (height) height->setConstant(30);
    if (topSpace) topSpace->setConstant(16);
}

// Returns the fixed 100 without touching the cell when role 1 or 2 has no review. Otherwise it
// configures this cell first, since the text and the flag row decide the height, and so changes
// what the cell shows. Other roles are measured even without a review.
CGFloat KLOrderFinishedMyJudgeCell::heightOfCellByRideEntityRoleType(const std::shared_ptr<RideEntity>& ride, long roleType) {
    if (roleType == 1 || roleType == 2) {
        const bool empty = !ride || (roleType == 1 ? ride->driver_review_list.empty() : ride->passenger_review_list.empty());
        if (empty) return kHeightWithoutReview;
    }
    configCellWithRideEntityRoleType(ride, roleType);
    return KLFinishedCells::compressedHeight(*this) + 1;
}
