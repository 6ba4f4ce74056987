/*
 * Shows three service percentages in columns above a strip with the review count and score. The
 * registered builder makes the columns and the separator, and awakeFromNib adds the strip, which
 * comes from a nib of its own. Callers obtain the view through fromNib and then pass all five
 * figures to the one update method, which writes the percentages itself and hands count and score
 * to the strip.
 */
#include "ratings/KLDriverServiceScoreView.h"

#include <cmath>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UILabel.h"
#include "ratings/KLJudgeTimesAndScoreView.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLDriverServiceScoreView) {}

namespace {

constexpr CGFloat kServiceViewWidth = 375;

std::shared_ptr<UILabel> serviceLabel(const CGRect& frame, CGFloat size, const UIColorRef& colour) {
    auto label = alloc<UILabel>();
    label->initFromNib(frame);
    label->setFont(UIFont::systemFontOfSize(size));
    label->setTextColor(colour);
    return label;
}

[[maybe_unused]] const bool kDriverServiceNibRegistered = [] {
    platform::registerNib(KLDriverServiceScoreView::kNibName, [](const id&, const ValueDictionary&) {
        auto view = alloc<KLDriverServiceScoreView>();
        view->initFromNib(CGRectMake(0, 0, kServiceViewWidth, KLDriverServiceScoreView::kHeight));
        view->setBackgroundColor(UIColor::whiteColor());
        const char* captions[] = {"一对一服务", "准时到达", "车辆整洁"};
        std::shared_ptr<UILabel> percents[3];
        const CGFloat column = kServiceViewWidth / 3;
        for (int i = 0; i < 3; ++i) {
            percents[i] = serviceLabel(CGRectMake(column * i, 12, column, 26), 20, KLPalette::accent());
            auto caption = serviceLabel(CGRectMake(column * i, 40, column, 18), 12, KLPalette::textSecondary());
            caption->setText(captions[i]);
            for (const auto& label : {percents[i], caption}) {
                label->setTextAlignment(NSTextAlignmentCenter);
                // Margins and width all flex, so the columns scale in proportion to the view: at
                // 750 points wide each grows from 125 to 250 and they still meet edge to edge.
                label->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleWidth |
                                           UIViewAutoresizingFlexibleRightMargin);
                view->addSubview(label);
            }
        }
        auto line = alloc<UIView>();
        // The separator sits directly above the space that awakeFromNib gives the strip, so both
        // positions depend on the same strip height.
        line->initFromNib(CGRectMake(15, KLDriverServiceScoreView::kHeight - KLJudgeTimesAndScoreView::kHeight - 0.5,
                                     kServiceViewWidth - 15, 0.5));
        line->setBackgroundColor(KLPalette::separator());
        line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        view->addSubview(line);
        view->oneToOnePercentLabel = percents[0];
        view->onTimePercentLabel = percents[1];
        view->cleanPercentLabel = percents[2];
        return std::vector<id>{view};
    });
    return true;
}();

}  // namespace

// Returns null when the nib is not found, yields no objects, or its last object is of another
// type.
std::shared_ptr<KLDriverServiceScoreView> KLDriverServiceScoreView::fromNib() {
    auto nib = UINib::nibWithNibName(kNibName, nullptr);
    auto objects = nib ? nib->instantiateWithOwner(nullptr, {}) : std::vector<id>{};
    return objects.empty() ? nullptr : std::dynamic_pointer_cast<KLDriverServiceScoreView>(objects.back());
}

void KLDriverServiceScoreView::awakeFromNib() {
    UIView::awakeFromNib();
    timesAndScoreView = KLJudgeTimesAndScoreView::fromNib();
    if (!timesAndScoreView) return;
    // The strip is placed by the view's current bounds and then kept at the bottom by its flexible
    // top margin. Without a strip the percentages still work.
    const CGRect b = bounds();
    timesAndScoreView->setFrame(CGRectMake(0, b.size.height - KLJudgeTimesAndScoreView::kHeight, b.size.width,
                                           KLJudgeTimesAndScoreView::kHeight));
    timesAndScoreView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    addSubview(timesAndScoreView);
}

// Turns a fraction into whole percent, cutting rather than rounding, so 0.999 gives "99%" and not
// a full hundred. The tiny addend offsets binary error: 0.29 * 100 comes out just below 29 and
// would otherwise be cut to 28. NaN and infinity become "0%".
std::string KLDriverServiceScoreView::percentText(double share) {
    if (!std::isfinite(share)) share = 0;
    return std::to_string(static_cast<long long>(std::trunc(share * 100 + 1e-9))) + "%";
}

void KLDriverServiceScoreView::updatePercentOnLabel(double share, const std::shared_ptr<UILabel>& label) {
    if (!label) return;
    auto text = NSMutableAttributedString::attributedStringWithString(percentText(share));
    const NSUInteger length = text->length();
    // The text has at least one digit and the sign, so length - 1 is never zero here. For "95%"
    // the large font covers positions 0 and 1, the small one position 2.
    text->addAttribute(NSFontAttributeName, Value(UIFont::systemFontOfSize(20)), NSMakeRange(0, length - 1));
    text->addAttribute(NSFontAttributeName, Value(UIFont::systemFontOfSize(10)), NSMakeRange(length - 1, 1));
    text->addAttribute(NSForegroundColorAttributeName, Value(label->textColor()), NSMakeRange(0, length));
    label->setAttributedText(text);
}

// Takes the shares as fractions, 0.95 for "95%". The three are adjacent doubles, so swapped
// arguments would compile and land under the wrong captions. A label that is gone is skipped.
void KLDriverServiceScoreView::updateViewWithOneToOnePercentOnTimePercentCleanPercentJudgeTimesScore(
    double oneToOne, double onTime, double clean, long judgeTimes, double score) {
    updatePercentOnLabel(oneToOne, oneToOnePercentLabel.lock());
    updatePercentOnLabel(onTime, onTimePercentLabel.lock());
    updatePercentOnLabel(clean, cleanPercentLabel.lock());
    if (timesAndScoreView) timesAndScoreView->updateViewWithJudgeTimesScore(judgeTimes, score);
}
