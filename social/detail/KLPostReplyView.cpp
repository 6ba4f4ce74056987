/*
 * Supplies a simple reply row made of plain labels and an avatar, and a helper that piles several
 * such rows in a container. The nib factory builds and wires a row, awakeFromNib gives it its
 * starting content and a tap recognizer, and the tap runs the row's touchedBlock.
 */
#include "social/detail/KLPostReplyView.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "platform/uikit/view/CALayer.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLPostReplyView) {}

namespace {

[[maybe_unused]] const bool kPostReplyViewNibRegistered = [] {
    platform::registerNib(KLPostReplyView::kNibName, [](const id&, const ValueDictionary&) {
        auto row = alloc<KLPostReplyView>();
        row->initFromNib(CGRectMake(0, 0, 375, KLPostReplyView::kRowHeight));
        auto icon = alloc<UIImageView>();
        icon->initFromNib(CGRectMake(15, 15, 40, 40));
        auto name = alloc<UILabel>();
        name->initFromNib(CGRectMake(65, 15, 200, 18));
        name->setFont(UIFont::systemFontOfSize(14));
        name->setTextColor(KLPalette::textSecondary());
        auto time = alloc<UILabel>();
        time->initFromNib(CGRectMake(265, 15, 95, 16));
        time->setFont(UIFont::systemFontOfSize(12));
        time->setTextColor(KLPalette::textPlaceholder());
        time->setTextAlignment(NSTextAlignmentRight);
        time->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
        auto text = alloc<UILabel>();
        text->initFromNib(CGRectMake(65, 38, 295, 18));
        text->setFont(UIFont::systemFontOfSize(15));
        text->setTextColor(KLPalette::textMain());
        // The text widens with the row, while the time above keeps its width and its distance from
        // the right edge.
        text->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        for (const UIViewRef& view : {UIViewRef(icon), UIViewRef(name), UIViewRef(time), UIViewRef(text)}) row->addSubview(view);
        row->userIcon = icon;
        row->userName = name;
        row->replyTimeLab = time;
        row->replyTextLab = text;
        // The row is the only object returned, so it is also the last one, which is what
        // stackReplyViews loads.
        return std::vector<id>{row};
    });
    return true;
}();

}  // namespace

void KLPostReplyView::awakeFromNib() {
    UIView::awakeFromNib();
    setUserInteractionEnabled(true);
    tap_ = alloc<UITapGestureRecognizer>();
    tap_->initWithTarget(self(), SEL("tapped", &KLPostReplyView::tapped));
    addGestureRecognizer(tap_);
    if (auto icon = userIcon.lock()) {
        // Half the width makes the 40-point square a circle with radius 20; the image is cut to it
        // only because clipping is on.
        icon->layer()->setCornerRadius(icon->frame().size.width / 2);
        icon->setClipsToBounds(true);
        icon->setImage(UIImage::imageNamed("default_head"));
    }
    if (auto name = userName.lock()) name->setText("可洛");
    if (auto text = replyTextLab.lock()) text->setText("hello");
    if (auto time = replyTimeLab.lock()) time->setText("12:00");
}

void KLPostReplyView::tapped() {
    // A row without a block ignores the tap.
    if (touchedBlock) touchedBlock();
}

// Adds rows without removing earlier ones, so a container to be filled again must be emptied
// first. A null container or a count of zero or less adds nothing; if a row fails to load, those
// already added stay.
void KLPostReplyView::stackReplyViews(long count, const UIViewRef& container) {
    if (!container) return;
    for (long i = 0; i < count; ++i) {
        auto row = loadLastNibObject<KLPostReplyView>(kNibName);
        if (!row) return;
        row->setTag(kFirstTag + i);
        // Must precede the constraints, which refer to the superview.
        container->addSubview(row);
        cb::make(row, [&](cb::Maker& m) {
            // Row 0 sits at the top and row 2 two row heights down. Nothing ties the last row to
            // the container's bottom, so the container needs its height from elsewhere.
            m.top().equalToSuperview().offset(kRowHeight * static_cast<CGFloat>(i));
            m.left().right().equalToSuperview();
            m.height().equalTo(kRowHeight);
        });
    }
}
