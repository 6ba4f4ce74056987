/*
 * Shows style tags as small bordered chips in centred lines. updateViewWithStyleEntities discards
 * the old chips, creates new ones and passes each group of up to kPerLine to the arranging method.
 * heightOfViewByStyleEntities works out the needed height from the tag count alone, so it must
 * follow the same line spacing.
 */
#include "profile/editor/KLStylesView.h"

#include "core/model/StylishEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLStyleCell) {}
KELO_CLASS(KLStylesView) {}

namespace {

constexpr CGFloat kStyleChipPitch = 58;
constexpr CGFloat kStyleLinePitch = 28;
constexpr CGFloat kStyleLineGap = 7;

}  // namespace

void KLStyleCell::initWithFrameStyleEntity(const CGRect& frame, const std::shared_ptr<StylishEntity>& entity) {
    initWithFrame(frame);
    styleEntity_ = entity;
    setBackgroundColor(UIColor::clearColor());
    label_ = alloc<UILabel>();
    label_->initWithFrame(bounds());
    label_->setBackgroundColor(UIColor::clearColor());
    label_->setFont(UIFont::systemFontOfSize(11));
    label_->setTextAlignment(NSTextAlignmentCenter);
    label_->setTextColor(KLPalette::accent());
    // A null entity gives a chip without text that still takes up a place in its line.
    label_->setText(entity ? entity->content : std::string());
    addSubview(label_);
    layer()->setBorderWidth(0.5);
    layer()->setBorderColor(KLPalette::accent()->CGColor());
    layer()->setCornerRadius(4);
    setClipsToBounds(true);
}

void KLStylesView::updateViewWithStyleEntities(const Tags& entities) {
    styleEntities_ = entities;
    // Iterates over a copy, since removing a view changes the list being walked. All subviews go,
    // not just chips.
    for (const auto& sub : std::vector<UIViewRef>(subviews())) sub->removeFromSuperview();
    if (entities.empty()) return;
    std::vector<UIViewRef> line;
    std::size_t lineIndex = 0;
    for (const auto& entity : entities) {
        auto cell = alloc<KLStyleCell>();
        cell->initWithFrameStyleEntity(CGRectMake(0, 0, KLStyleCell::kWidth, KLStyleCell::kHeight), entity);
        addSubview(cell);
        line.push_back(cell);
        if (line.size() == kPerLine) {
            arrangeViewsEvenlyDistributedLineIndex(line, lineIndex++);
            line.clear();
        }
    }
    // Places the last, partly filled line, which is centred by its own number of chips.
    if (!line.empty()) arrangeViewsEvenlyDistributedLineIndex(line, lineIndex);
}

void KLStylesView::arrangeViewsEvenlyDistributedLineIndex(const std::vector<UIViewRef>& views, std::size_t lineIndex) {
    const std::size_t n = views.size();
    if (n == 0) return;
    const std::size_t middle = n / 2;
    const CGFloat half = bounds().size.width / 2;
    // With an even count no chip sits in the centre, so the middle one moves right by 29, half the
    // pitch of 58. In a width of 200, two chips are centred at 71 and 129; three are centred at
    // 42, 100 and 158.
    const CGFloat middleX = n % 2 == 1 ? half : half + 2.5 + 26.5;
    const CGFloat centerY = kStyleLinePitch * static_cast<CGFloat>(lineIndex) + KLStyleCell::kHeight / 2;
    for (std::size_t i = 0; i < n; ++i) {
        const CGFloat offset = kStyleChipPitch * (static_cast<CGFloat>(i) - static_cast<CGFloat>(middle));
        views[i]->setCenter(CGPointMake(middleX + offset, centerY));
    }
}

CGFloat KLStylesView::heightOfViewByStyleEntities(const Tags& entities) {
    // Needed for more than speed: with zero lines the unsigned lines - 1 below would wrap to a
    // huge number.
    if (entities.empty()) return 0;
    const std::size_t lines = (entities.size() + kPerLine - 1) / kPerLine;
    // Matches the placed lines only while kHeight + kStyleLineGap equals kStyleLinePitch; change
    // these three together.
    return lines * KLStyleCell::kHeight + (lines - 1) * kStyleLineGap;
}
