/*
 * Shows a list of view controllers as sideways pages of a collection view, with a segment bar that
 * both drives and follows the page position. As a page comes on screen, its cell request attaches
 * the child and its optional header; when the cell leaves, the child is detached again.
 * selectedIndex_ links the two sides: taps and setSelectedIndex store it and then scroll, while a
 * swipe scrolls first and stores it on settling. isdraging_ keeps layout passes from pulling the
 * pages back during a swipe. An index or list set before the view loads is only stored, and takes
 * effect once the bar and pages exist.
 */
#include "ui/screens/KLSegementController.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/collection/UICollectionViewCell.h"
#include "platform/uikit/layout/ConstraintBuilder.h"
#include "ui/KLSegementControl.h"

KELO_CLASS(KLSegementController) {}
KELO_CLASS(UISegementControllerLayout) {}
KELO_CLASS(KLSegementPageCell) {}

namespace {

constexpr const char* kSegementPageIdentifier = "container";

}  // namespace

// Both views are held weakly: the controller's headers_ owns the header and the child owns its
// view. A null page means layoutSubviews leaves the child's view to its own frame and autoresizing
// mask.
void KLSegementPageCell::setPage(const UIViewRef& header, const UIViewRef& page, CGFloat bottomInset) {
    header_ = header;
    page_ = page;
    bottomInset_ = bottomInset;
    // Laid out with the next pass: a page's view laid out before the cell has its size would
    // keep its screen's content at no size.
    setNeedsLayout();
}

void KLSegementPageCell::layoutSubviews() {
    UICollectionViewCell::layoutSubviews();
    auto header = header_.lock();
    auto page = page_.lock();
    const CGRect bounds = contentView()->bounds();
    if ((!header && !page) || bounds.size.width <= 0 || bounds.size.height <= 0) return;
    CGFloat top = 0;
    // Cells are reused, so a remembered view may since have moved to another cell. The superview
    // check keeps this cell from resizing a view it no longer shows.
    if (header && header->superview() == contentView()) {
        header->setFrame(CGRectMake(0, 0, bounds.size.width, header->frame().size.height));
        top = header->frame().size.height;
    }
    if (page && page->superview() == contentView()) {
        // In a cell of 375 by 557 with a header 100 high and an inset of 50, the page starts at y
        // 100 and is 407 high. The clamp stops a negative height when header and inset exceed the
        // cell.
        page->setFrame(CGRectMake(0, top, bounds.size.width, std::max<CGFloat>(0, bounds.size.height - top - bottomInset_)));
    }
}

namespace {

UIColorRef segementPageColour() { return UIColor::colorWithRed(245 / 255.0, 245 / 255.0, 245 / 255.0, 1); }

}  // namespace

void UISegementControllerLayout::prepareLayout() {
    // Read again on every preparation, so the pages follow the collection view when constraints
    // resize it.
    if (auto collection = collectionView()) setItemSize(collection->bounds().size);
    // Without gaps or insets page i starts at exactly i times the page width, which the offset
    // divisions in scrollViewDidScroll and settleOnPage rely on.
    setMinimumLineSpacing(0);
    setMinimumInteritemSpacing(0);
    setSectionInset(UIEdgeInsetsZero);
    setScrollDirection(UICollectionViewScrollDirectionHorizontal);
    // Comes last because the base class works out the item positions from the properties set
    // above.
    UICollectionViewFlowLayout::prepareLayout();
}

void KLSegementController::initWithControlles(const std::vector<UIViewControllerRef>& controllers) {
    init();
    controllers_ = controllers;
}

void KLSegementController::setControllers(const std::vector<UIViewControllerRef>& controllers) {
    controllers_ = controllers;
    // Headers are stored by page index, so old ones would end up over the new children. Clearing
    // headerAsked_ as well makes makePageHeader run again for the new list. selectedIndex_ is
    // kept, even if it now lies outside the list.
    for (const auto& header : headers_) {
        if (header) header->removeFromSuperview();
    }
    headers_.clear();
    headerAsked_.clear();
    if (controllerCollection_) controllerCollection_->reloadData();
    initSegements();
}

void KLSegementController::initSegements() {
    // Without a bar there is nothing to fill; viewDidLoad calls this again once it has made one.
    if (!segementControl_) return;
    std::vector<std::string> titles;
    for (const auto& child : controllers_) titles.push_back(child->title().empty() ? child->className() : child->title());
    segementControl_->setTitles(titles);
}

// The index is not checked here. With three children, 3 is stored and passed to the bar, but
// scrollToSelected returns early and the pages stay where they are.
void KLSegementController::setSelectedIndex(long index) {
    selectedIndex_ = index;
    if (segementControl_) segementControl_->setSelectedIndex(index);
    scrollToSelected(false, false);
}

UIViewControllerRef KLSegementController::displayController() const {
    if (selectedIndex_ < 0 || selectedIndex_ >= static_cast<long>(controllers_.size())) return nullptr;
    return controllers_[static_cast<std::size_t>(selectedIndex_)];
}

// Zero until the collection view exists and has a size, so callers test it before dividing.
double KLSegementController::pageWidth() const {
    return controllerCollection_ ? controllerCollection_->bounds().size.width : 0;
}

void KLSegementController::scrollToSelected(bool animated, bool centred) {
    if (!controllerCollection_ || selectedIndex_ < 0 || selectedIndex_ >= static_cast<long>(controllers_.size())) return;
    // Runs pending layout first, so that the target offset is worked out from the current page
    // size.
    controllerCollection_->layoutIfNeeded();
    controllerCollection_->scrollToItemAtIndexPath(
        NSIndexPath::indexPathForItemInSection(selectedIndex_, 0),
        centred ? UICollectionViewScrollPositionCenteredHorizontally : UICollectionViewScrollPositionLeft, animated);
}

void KLSegementController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    auto content = contentView();
    const CGSize size = content->bounds().size;

    segementControl_ = alloc<KLSegementControl>();
    segementControl_->initWithFrame(CGRectMake(0, 0, size.width, kSegmentBarHeight));
    segementControl_->setBackgroundColor(UIColor::whiteColor());
    segementControl_->setFont(UIFont::systemFontOfSize(15));
    content->addSubview(segementControl_);
    segementControl_->addTarget(self<NSObject>(), SEL("segementChanged:", &KLSegementController::segementChanged),
                                UIControlEventValueChanged);

    auto layout = alloc<UISegementControllerLayout>();
    controllerCollection_ = alloc<UICollectionView>();
    controllerCollection_->initWithFrameCollectionViewLayout(
        CGRectMake(0, kSegmentBarHeight, size.width, size.height - kSegmentBarHeight), layout);
    controllerCollection_->setPagingEnabled(true);
    controllerCollection_->setDelegate(std::static_pointer_cast<UICollectionViewDelegate>(self<KLSegementController>()));
    controllerCollection_->setDataSource(std::static_pointer_cast<UICollectionViewDataSource>(self<KLSegementController>()));
    controllerCollection_->setCanCancelContentTouches(false);
    // Must precede the first dequeue, which asks for the same identifier.
    controllerCollection_->registerClassForCellWithReuseIdentifier<KLSegementPageCell>(kSegementPageIdentifier);
    content->addSubview(controllerCollection_);
    layout->setItemSize(CGSizeMake(size.width, controllerCollection_->bounds().size.height));
    controllerCollection_->setBackgroundColor(segementPageColour());

    // Applies an index chosen before the view loaded; the pages catch up in viewDidLayoutSubviews.
    segementControl_->setSelectedIndex(selectedIndex_);
    topLine_ = alloc<UIView>();
    topLine_->init();
    topLine_->setBackgroundColor(segementPageColour());
    content->addSubview(topLine_);
    if (!controllers_.empty()) initSegements();

    setAutoLayouts();
    content->layoutIfNeeded();
}

void KLSegementController::setAutoLayouts() {
    auto content = contentView();
    cb::make(segementControl_, [&](cb::Maker& m) {
        m.left().right().top().equalTo(content);
        m.height().equalTo(kSegmentBarHeight);
    });
    // Lies over the top half point of the pages, y 45 to 45.5, and stays visible because it was
    // added after the collection view.
    cb::make(topLine_, [&](cb::Maker& m) {
        m.top().equalTo(cb::attr(segementControl_).bottom());
        m.left().right().equalTo(content);
        m.height().equalTo(0.5);
    });
    cb::make(controllerCollection_, [&](cb::Maker& m) {
        m.top().equalTo(cb::attr(segementControl_).bottom());
        m.left().right().bottom().equalTo(content);
    });
}

void KLSegementController::viewDidLayoutSubviews() {
    KLBaseController::viewDidLayoutSubviews();
    // A new page width makes the old offset point between pages, so each pass realigns them. The
    // flag stays set until settleOnPage, which also protects a swipe that is still decelerating.
    if (!isdraging_) scrollToSelected(false, false);
}

UIViewRef KLSegementController::headerOfPage(long page) const {
    if (page < 0 || page >= static_cast<long>(headers_.size())) return nullptr;
    return headers_[static_cast<std::size_t>(page)];
}

NSInteger KLSegementController::collectionViewNumberOfItemsInSection(const UICollectionViewRef&, NSInteger) {
    return static_cast<NSInteger>(controllers_.size());
}

UICollectionViewCellRef KLSegementController::collectionViewCellForItemAtIndexPath(const UICollectionViewRef& collectionView,
                                                                                   const NSIndexPath& indexPath) {
    auto cell = collectionView->dequeueReusableCellWithReuseIdentifier(kSegementPageIdentifier, indexPath);
    const auto index = static_cast<std::size_t>(indexPath.item());
    // The unsigned cast turns a negative item into a huge number, so one comparison covers both
    // ends of the range.
    if (!cell || index >= controllers_.size()) return cell;
    auto child = controllers_[index];
    // The begin and end calls bracket the whole attachment: the child is told it will appear
    // before its view joins the cell, and that it did once parent and frame are set.
    child->beginAppearanceTransition(true, false);
    {
        UIViewController::AppearanceSuppression quiet(child);
        cell->contentView()->addSubview(child->view());
    }
    addChildViewController(child);
    // The cell may get its frame after this; the page grows with it.
    child->view()->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    child->view()->setFrame(cell->bounds());
    child->didMoveToParentViewController(self<UIViewController>());
    child->endAppearanceTransition();

    // Both vectors grow together, to one entry per page; new entries start as no header and not
    // asked.
    if (headers_.size() < controllers_.size()) {
        headers_.resize(controllers_.size());
        headerAsked_.resize(controllers_.size(), false);
    }
    // A null header alone could mean "none" or "not asked yet". The separate flag keeps
    // makePageHeader from running again for a page that has none.
    if (!headerAsked_[index]) {
        headerAsked_[index] = true;
        headers_[index] = makePageHeader(static_cast<long>(index));
    }
    // A reused cell may still hold another page's header.
    const auto& header = headers_[index];
    for (const auto& other : headers_) {
        if (other && other != header && other->superview() == cell->contentView()) other->removeFromSuperview();
    }
    if (header) {
        // The cell places it at each of its sizes; stretched along with a cell made at no size,
        // its parts would not come back.
        header->setAutoresizingMask(UIViewAutoresizingNone);
        cell->contentView()->addSubview(header);
    }
    if (auto page = std::dynamic_pointer_cast<KLSegementPageCell>(cell)) {
        // With neither header nor inset the cell gets no page, and the child's view keeps the full
        // cell. An inset alone is enough to hand the view over, since it must then be shortened.
        page->setPage(header, header || pageBottomInset(static_cast<long>(index)) > 0 ? child->view() : nullptr,
                      pageBottomInset(static_cast<long>(index)));
    }
    return cell;
}

void KLSegementController::collectionViewDidEndDisplayingCellForItemAtIndexPath(const UICollectionViewRef&,
                                                                                const UICollectionViewCellRef&,
                                                                                const NSIndexPath& indexPath) {
    const auto index = static_cast<std::size_t>(indexPath.item());
    // setControllers may have shortened the list before an old cell leaves, and such an index no
    // longer names a child.
    if (index >= controllers_.size()) return;
    auto child = controllers_[index];
    child->beginAppearanceTransition(false, false);
    {
        UIViewController::AppearanceSuppression quiet(child);
        // viewIfLoaded avoids loading a view merely to remove it.
        if (auto view = child->viewIfLoaded()) view->removeFromSuperview();
    }
    child->willMoveToParentViewController(nullptr);
    child->removeFromParentViewController();
    child->endAppearanceTransition();
}

void KLSegementController::segementChanged(const std::shared_ptr<KLSegementControl>& control) {
    if (!control) return;
    // Stored before scrolling because scrollToSelected takes its target from selectedIndex_.
    selectedIndex_ = control->selectedIndex();
    scrollToSelected(true, true);
}

void KLSegementController::scrollViewWillBeginDragging(const UIScrollViewRef& scrollView) {
    if (scrollView == controllerCollection_) isdraging_ = true;
}

void KLSegementController::scrollViewDidScroll(const UIScrollViewRef& scrollView) {
    if (scrollView != controllerCollection_ || pageWidth() <= 0) return;
    // At an offset of 562.5 with pages 375 wide this is 1.5, halfway between pages 1 and 2.
    const double index = scrollView->contentOffset().x / pageWidth();
    // After a tap the bar already shows its selection, so only a swipe moves the indicator;
    // subclasses hear of both through scrollViewChanged.
    if (isdraging_) segementControl_->setProgressIndex(index);
    scrollViewChanged(index);
}

void KLSegementController::scrollViewDidEndDraggingWillDecelerate(const UIScrollViewRef& scrollView, bool decelerate) {
    // If the pages still glide, settling waits for scrollViewDidEndDecelerating.
    if (scrollView == controllerCollection_ && !decelerate) settleOnPage();
}

void KLSegementController::scrollViewDidEndDecelerating(const UIScrollViewRef& scrollView) {
    if (scrollView == controllerCollection_) settleOnPage();
}

void KLSegementController::settleOnPage() {
    // Resting at 750 with pages 375 wide gives 2. At zero width the old index is kept.
    if (pageWidth() > 0) selectedIndex_ = static_cast<long>(std::trunc(controllerCollection_->contentOffset().x / pageWidth()));
    segementControl_->setSelectedIndex(selectedIndex_);
    isdraging_ = false;
}
