/*
 * Builds a 375 by 110 panel: a 40-point heading bar above a 70-point row with two equal slots. The
 * builder is registered during static initialisation and stores the views it makes in the panel's
 * public fields, and loadFromNib fetches a panel through the same resource name. Rounding the
 * pictures is left to awakeFromNib, which relies on the builder having set the image fields.
 */
#include "social/feed/KLRecommendView.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLRecommendView) {}

namespace {

constexpr CGFloat kRecommendViewWidth = 375;
constexpr CGFloat kRecommendSlotHeight = 70;

// Creates a view of the wanted class, adds it to the parent and returns it, so the caller can
// style it or keep it in a field.
template <class T>
std::shared_ptr<T> recommendPart(const UIViewRef& parent, const CGRect& frame) {
    auto view = alloc<T>();
    view->initFromNib(frame);
    parent->addSubview(view);
    return view;
}

// A heading row with "查看更多", then the two slots side by side.
[[maybe_unused]] const bool kRecommendViewNibRegistered = [] {
    platform::registerNib(KLRecommendView::kNibName, [](const id&, const ValueDictionary&) {
        auto view = alloc<KLRecommendView>();
        view->initFromNib(CGRectMake(0, 0, kRecommendViewWidth, 40 + kRecommendSlotHeight));
        view->setBackgroundColor(UIColor::whiteColor());
        view->upView = recommendPart<UIView>(view, CGRectMake(0, 0, kRecommendViewWidth, 40));
        auto heading = recommendPart<UILabel>(view->upView, CGRectMake(15, 10, 200, 20));
        heading->setText("大家也想去");
        heading->setFont(UIFont::systemFontOfSize(14));
        heading->setTextColor(KLPalette::textMain());
        view->getMoreBtn = UIButton::buttonWithType(UIButtonTypeCustom);
        // The button spans x = 280 to 360, which leaves the same 15-point margin at the right as
        // the heading has at the left.
        view->getMoreBtn->setFrame(CGRectMake(kRecommendViewWidth - 95, 5, 80, 30));
        view->getMoreBtn->setTitle("查看更多", UIControlStateNormal);
        view->getMoreBtn->setTitleColor(KLPalette::textPlaceholder(), UIControlStateNormal);
        view->getMoreBtn->titleLabel()->setFont(UIFont::systemFontOfSize(13));
        view->upView->addSubview(view->getMoreBtn);
        view->bottomView = recommendPart<UIView>(view, CGRectMake(0, 40, kRecommendViewWidth, kRecommendSlotHeight));
        // 187.5 points, so the second slot begins exactly where the first ends.
        const CGFloat half = kRecommendViewWidth / 2;
        // The box and views are passed as references to the panel's fields, so one call both
        // builds a slot and fills its four fields.
        auto slot = [&](CGFloat x, std::shared_ptr<UIView>& box, std::shared_ptr<UIImageView>& image,
                        std::shared_ptr<UILabel>& destination, std::shared_ptr<UILabel>& topic) {
            box = recommendPart<UIView>(view->bottomView, CGRectMake(x, 0, half, kRecommendSlotHeight));
            image = recommendPart<UIImageView>(box, CGRectMake(15, 15, 40, 40));
            destination = recommendPart<UILabel>(box, CGRectMake(63, 15, half - 70, 20));
            destination->setFont(UIFont::systemFontOfSize(14));
            destination->setTextColor(KLPalette::textMain());
            // The two labels run from y = 15 to 35 and from 37 to 55, together as tall as the
            // picture beside them (15 to 55).
            topic = recommendPart<UILabel>(box, CGRectMake(63, 37, half - 70, 18));
            topic->setFont(UIFont::systemFontOfSize(13));
            topic->setTextColor(KLPalette::accent());
        };
        slot(0, view->recommend_1, view->recommend_1_img, view->recommend_1_destLoc, view->recommend_1_topicLab);
        slot(half, view->recommend_2, view->recommend_2_img, view->recommend_2_destLoc, view->recommend_2_topicLab);
        return std::vector<id>{view};
    });
    return true;
}();

}  // namespace

std::shared_ptr<KLRecommendView> KLRecommendView::loadFromNib() { return loadLastNibObject<KLRecommendView>(kNibName); }

void KLRecommendView::awakeFromNib() {
    UIView::awakeFromNib();
    for (const auto& image : {recommend_1_img, recommend_2_img}) {
        // A panel created without the builder has no images, and is passed over here.
        if (!image) continue;
        // Half of the 40-point side set in the builder, which gives a circle; the two numbers must
        // change together.
        image->layer()->setCornerRadius(20);
        image->layer()->setMasksToBounds(true);
    }
}
