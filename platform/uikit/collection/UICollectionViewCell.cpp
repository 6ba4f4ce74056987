/*
 * Turns layout attributes into view state and manages the stacked subviews of a cell. Both init
 * paths end in makeContent, which has to run before layout because layoutSubviews uses the content
 * view unconditionally. From back to front the order is background, selected background, content.
 * The selected background is in the view tree just while the cell is selected or highlighted.
 */
#include "platform/uikit/collection/UICollectionViewCell.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/collection/UICollectionViewLayout.h"

KELO_CLASS(UICollectionReusableView) {}
KELO_CLASS(UICollectionViewCell) {}

namespace {
// The variable exists for its initialiser, which registers both classes during static
// initialisation; its value is not read.
[[maybe_unused]] const bool collectionCellNonDrawing = [] {
    UIView::registerNonDrawingClass(typeid(UICollectionReusableView));
    UIView::registerNonDrawingClass(typeid(UICollectionViewCell));
    return true;
}();
}  // namespace

void UICollectionReusableView::applyLayoutAttributes(const UICollectionViewLayoutAttributes& a) {
    // The frame is set without a transform, then the transform turns the view about its centre.
    if (transform() != CGAffineTransformIdentity) setTransform(CGAffineTransformIdentity);
    if (frame() != a.frame()) setFrame(a.frame());
    // The plain transform wins: the 3D one is looked at only when the plain one is the identity.
    if (a.transform() != CGAffineTransformIdentity) {
        setTransform(a.transform());
    } else if (!CATransform3DIsIdentity(a.transform3D())) {
        layer()->setTransform(a.transform3D());
    }
    if (alpha() != a.alpha()) setAlpha(a.alpha());
    if (isHidden() != a.isHidden()) setHidden(a.isHidden());
    layer()->setZPosition(CGFloat(a.zIndex()));
}

void UICollectionViewCell::initWithFrame(const CGRect& frame) {
    UICollectionReusableView::initWithFrame(frame);
    // Runs after the base class has set the frame, since the content view takes its size from
    // bounds().
    makeContent();
}

void UICollectionViewCell::initFromNib(const CGRect& frame) {
    UICollectionReusableView::initFromNib(frame);
    makeContent();
}

void UICollectionViewCell::makeContent() {
    // Makes a second call harmless, so whatever was already added to the content view is kept.
    if (contentView_) return;
    contentView_ = alloc<UIView>();
    contentView_->initWithFrame(bounds());
    // Clear, so that the background views behind it show through.
    contentView_->setBackgroundColor(UIColor::clearColor());
    addSubview(contentView_);
}

void UICollectionViewCell::setBackgroundView(const UIViewRef& view) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = view;
    // Index 0 puts it behind the content and the selected background. Passing null just removes
    // the old view.
    if (view) insertSubviewAtIndex(view, 0);
    setNeedsLayout();
}

void UICollectionViewCell::setSelectedBackgroundView(const UIViewRef& view) {
    if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = view;
    // Brings the new view in at once when the cell is already selected or highlighted.
    showSelection();
}

void UICollectionViewCell::showSelection() {
    if (!selectedBackgroundView_) return;
    // Either state is enough, so ending the highlight of a selected cell leaves the background in
    // place.
    const bool show = selected_ || highlighted_;
    // Skips the insertion when the view is already here, for instance when a highlighted cell
    // becomes selected.
    if (show && selectedBackgroundView_->superview().get() != this) {
        insertSubviewBelowSubview(selectedBackgroundView_, contentView_);
        selectedBackgroundView_->setFrame(bounds());
    } else if (!show) {
        selectedBackgroundView_->removeFromSuperview();
    }
}

void UICollectionViewCell::setSelected(bool selected) {
    selected_ = selected;
    showSelection();
}

void UICollectionViewCell::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    showSelection();
}

void UICollectionViewCell::layoutSubviews() {
    const CGRect b = bounds();
    contentView_->setFrame(b);
    if (backgroundView_) backgroundView_->setFrame(b);
    if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);
}
