/*
 * Lays out the panel and reports its taps. Initialisation only sets the colour, the page count and
 * three parallel arrays of titles and images; the views wait for a layout pass with usable bounds.
 * That pass builds the scroll view and its buttons once, and later passes put the same object
 * back. A button's tag is its array index, which is all the tap handler reads to tell the delegate
 * what was chosen.
 */
#include "chat/screen/ZBMoreOperationView.h"

#include <algorithm>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/scroll/UIScrollView.h"

KELO_CLASS(ZBMoreOperationView) {}

namespace {

// Matches the delegate's bool, which can tell only two buttons apart.
constexpr std::size_t kMoreOperationMaxButtons = 2;
constexpr CGFloat kMoreOperationGap = 20;
constexpr CGFloat kMoreOperationTop = 20;

}  // namespace

void ZBMoreOperationView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::colorWithRed(253 / 255.0, 253 / 255.0, 253 / 255.0, 1));
    btnTitleArray_ = {"分享位置", "常用语"};
    btnImageArray_ = {"icon_plus_position", "icon_plus_language"};
    btnImagePressArray_ = {"icon_plus_position_press", "icon_plus_language_press"};
    pages_ = 1;
}

void ZBMoreOperationView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGSize size = bounds().size;
    // At a height of 37 or less the scroll content would have no height left. Returning before the
    // removal below keeps the subviews of an earlier pass.
    if (size.width <= 0 || size.height <= kPageControlHeight) return;
    // Every pass starts from nothing: the top line, then the (kept) scroll view.
    const auto previous = subviews();  // a copy: removing changes the list
    // The scroll view outlives its removal because operationScrollView_ still holds it.
    for (const auto& subview : previous) subview->removeFromSuperview();
    auto line = alloc<UIView>();
    line->initWithFrame(CGRectMake(0, 0, size.width, 0.5));
    line->setBackgroundColor(UIColor::colorWithRed(236 / 255.0, 236 / 255.0, 236 / 255.0, 1));
    addSubview(line);
    if (!operationScrollView_) buildScrollView(size);
    addSubview(operationScrollView_);
}

void ZBMoreOperationView::buildScrollView(const CGSize& size) {
    operationScrollView_ = alloc<UIScrollView>();
    operationScrollView_->initWithFrame(CGRectMake(0, 0, size.width, size.height));
    operationScrollView_->setContentSize(CGSizeMake(size.width * pages_, size.height - kPageControlHeight));
    operationScrollView_->setPagingEnabled(true);
    operationScrollView_->setShowsHorizontalScrollIndicator(false);
    operationScrollView_->setShowsVerticalScrollIndicator(false);
    // The scroll view also starts at y 0 and is added after the line, so an opaque background
    // would cover the line.
    operationScrollView_->setBackgroundColor(UIColor::clearColor());
    // The shortest array sets the limit, so i is a valid index in all three.
    const std::size_t count = std::min({btnTitleArray_.size(), btnImageArray_.size(), btnImagePressArray_.size(),
                                        kMoreOperationMaxButtons});
    for (std::size_t i = 0; i < count; ++i) {
        const CGFloat index = static_cast<CGFloat>(i);
        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        // x is 20 for the first button and 1 * 55 + 2 * 20 = 95 for the second, which leaves 20
        // between them.
        button->setFrame(CGRectMake(index * kButtonWidth + (index + 1) * kMoreOperationGap, kMoreOperationTop,
                                    kButtonWidth, kButtonHeight));
        button->setBackgroundColor(UIColor::clearColor());
        button->setImage(UIImage::imageNamed(btnImageArray_[i]), UIControlStateNormal);
        button->setImage(UIImage::imageNamed(btnImagePressArray_[i]), UIControlStateHighlighted);
        button->setImageEdgeInsets(UIEdgeInsetsMake(0, 0, 20, 0));
        // UIButton places the title to the right of the image; the left inset of -55 draws it back
        // under the picture, and the top inset of 60 leaves it the lowest 15 of the 75 points.
        button->setTitleEdgeInsets(UIEdgeInsetsMake(60, -kButtonWidth, 0, 0));
        button->setTitle(btnTitleArray_[i], UIControlStateNormal);
        button->setTitleColor(UIColor::colorWithWhite(0.4, 1), UIControlStateNormal);
        button->titleLabel()->setFont(UIFont::systemFontOfSize(12));
        button->setTag(static_cast<long>(i));
        button->addTarget(self<ZBMoreOperationView>(), SEL("buttonAction:", &ZBMoreOperationView::buttonAction),
                          UIControlEventTouchUpInside);
        operationScrollView_->addSubview(button);
    }
}

void ZBMoreOperationView::buttonAction(std::shared_ptr<UIButton> button) {
    if (!button) return;
    // Tag 0 is the first title, "分享位置". The delegate is held weakly, so a tap after it is gone
    // does nothing.
    if (auto delegate = delegate_.lock()) delegate->moreOperationSelected(button->tag() == 0);
}
