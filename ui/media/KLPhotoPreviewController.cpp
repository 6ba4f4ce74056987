/*
 * Shows photos or URLs as full-width pages in a horizontally paging collection view, with a bar on
 * top built to suit the mode. The parts share currentIndex_: setCurrentIndex turns it into a
 * scroll offset, scrollViewDidScroll turns the offset back into an index, and both refresh the
 * label. A tap on a page comes back from its cell to pageTapped. The buttons only hand over to the
 * opener's blocks, so nothing here removes a photo or pops the screen.
 */
#include "ui/media/KLPhotoPreviewController.h"

#include <cmath>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/collection/UICollectionViewFlowLayout.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/events/UIGestureRecognizer.h"
#include "ui/media/KLZoomImagePickCell.h"

KELO_CLASS(KLPhotoPreviewController) {}

// A photo list wins as soon as it is set, even when empty; urls_ counts only while photos_ is
// null. The cell method picks its source by the same test, so the two must change together.
long KLPhotoPreviewController::pageCount() const {
    if (photos_) return static_cast<long>(photos_->size());
    return static_cast<long>(urls_.size());
}

void KLPhotoPreviewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    auto root = contentView();
    root->setBackgroundColor(UIColor::blackColor());
    auto layout = alloc<UICollectionViewFlowLayout>();
    layout->setScrollDirection(UICollectionViewScrollDirectionHorizontal);
    // Each item must be exactly as wide as a page, with no spacing, because setCurrentIndex and
    // scrollViewDidScroll work in multiples of the width. A gap of 10 points would put index 3 off
    // by 30.
    layout->setItemSize(root->bounds().size);
    layout->setMinimumLineSpacing(0);
    layout->setMinimumInteritemSpacing(0);
    pager_ = alloc<UICollectionView>();
    pager_->initWithFrameCollectionViewLayout(root->bounds(), layout);
    pager_->setBackgroundColor(UIColor::blackColor());
    pager_->setPagingEnabled(true);
    pager_->setScrollsToTop(false);
    pager_->setShowsHorizontalScrollIndicator(false);
    pager_->setContentOffset(CGPointZero);
    pager_->registerClassForCellWithReuseIdentifier<KLZoomImagePickCell>(kCellIdentifier);
    auto me = self<KLPhotoPreviewController>();
    pager_->setDataSource(me);
    pager_->setDelegate(me);
    root->addSubview(pager_);
    buildTopBar();
    setCurrentIndex(currentIndex_);
}

// Drops the old bar first, since reloadWithPhotos calls this again. The new bar goes in above the
// pager and starts out visible even if a tap had hidden the old one.
void KLPhotoPreviewController::buildTopBar() {
    if (topBar_) topBar_->removeFromSuperview();
    auto root = contentView();
    const CGFloat width = root->bounds().size.width;
    topBar_ = alloc<UIView>();
    topBar_->initWithFrame(CGRectMake(0, 0, width, 64));
    topBar_->setBackgroundColor(UIColor::colorWithWhite(0, 0.7));
    root->addSubview(topBar_);

    backButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    backButton_->setFrame(CGRectMake(5.5, 64 - 44, 32, 44));
    backButton_->setImage(UIImage::imageNamed("f5_icon_arrow_left_white"), UIControlStateNormal);
    backButton_->setAccessibilityLabel("返回");
    backButton_->addTarget(self<NSObject>(), SEL("back", &KLPhotoPreviewController::back), UIControlEventTouchUpInside);
    backButton_->setHidden(type_ == 1);
    topBar_->addSubview(backButton_);
    // The button spans 20 to 64, so the middle is 42, and the action and the label are centred on
    // it. Its frame counts even when type 1 hides it.
    const CGFloat middle = CGRectGetMidY(backButton_->frame());

    actionButton_.reset();
    const std::string action = type_ == 0 ? "删除" : (type_ == 1 ? "保存" : "");
    if (!action.empty()) {
        auto font = UIFont::systemFontOfSize(15);
        actionButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
        actionButton_->setTitle(action, UIControlStateNormal);
        actionButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        actionButton_->titleLabel()->setFont(font);
        const CGSize text = NSStringDrawing::sizeWithFont(action, font);
        actionButton_->setFrame(CGRectMake(width - 15 - text.width, middle - 22, text.width, 44));
        actionButton_->addTarget(self<NSObject>(), SEL("select:", &KLPhotoPreviewController::select), UIControlEventTouchUpInside);
        topBar_->addSubview(actionButton_);
    }

    indexLabel_ = alloc<UILabel>();
    indexLabel_->initWithFrame(CGRectZero);
    indexLabel_->setFont(UIFont::systemFontOfSize(15));
    indexLabel_->setTextColor(UIColor::whiteColor());
    indexLabel_->setTextAlignment(NSTextAlignmentCenter);
    indexLabel_->setFrame(CGRectMake(0, middle - 11, width, 22));
    topBar_->addSubview(indexLabel_);
    refreshIndexLabel();
}

void KLPhotoPreviewController::viewWillAppear(bool animated) {
    // Read before the base screen hides the bar for its own.
    if (auto nav = navigationController()) barWasHidden_ = nav->isNavigationBarHidden();
    KLBaseController::viewWillAppear(animated);
    if (auto nav = navigationController()) {
        nav->setNavigationBarHidden(true, animated);
        // With the gesture on, a swipe from the left edge could pop the screen instead of turning
        // the page.
        if (auto pop = nav->interactivePopGestureRecognizer()) pop->setEnabled(false);
    }
    UIApplication::sharedApplication()->setStatusBarHidden(true);
}

void KLPhotoPreviewController::viewWillDisappear(bool animated) {
    KLBaseController::viewWillDisappear(animated);
    UIApplication::sharedApplication()->setStatusBarHidden(false);
    if (auto nav = navigationController()) {
        // The screens under it draw their own bars: a bar shown here would be a second title.
        nav->setNavigationBarHidden(barWasHidden_, animated);
        // The recognizer belongs to the navigation controller, so left off it would stay off for
        // the other screens.
        if (auto pop = nav->interactivePopGestureRecognizer()) pop->setEnabled(true);
    }
}

void KLPhotoPreviewController::setCurrentIndex(long index) {
    // Loading comes before the assignment: viewDidLoad calls setCurrentIndex with the old value,
    // and the index passed in must be written last.
    view();  // the views exist from here on
    currentIndex_ = index;
    if (!pager_) return;
    pager_->setContentOffset(CGPointMake(static_cast<CGFloat>(index) * contentView()->bounds().size.width, 0));
    refreshIndexLabel();
}

void KLPhotoPreviewController::refreshIndexLabel() {
    if (!indexLabel_) return;
    const long count = pageCount();
    indexLabel_->setText(count >= 2 ? std::to_string(currentIndex_ + 1) + "/" + std::to_string(count) : std::string());
}

void KLPhotoPreviewController::reloadWithPhotos(const KLPhotoList& photos) {
    photos_ = photos;
    if (pager_) {
        pager_->reloadData();
        buildTopBar();
    }
    // With three photos and the last one open, index 2, removing it leaves a count of 2, so the
    // pager steps back to index 1 and the label reads 2/2. While the index still fits, it stays.
    if (currentIndex_ >= pageCount()) setCurrentIndex(currentIndex_ - 1);
    else refreshIndexLabel();
}

UIImageRef KLPhotoPreviewController::imageAtIndex(long index) {
    auto view = imageViewAtIndex(index);
    return view ? view->image() : nullptr;
}

std::shared_ptr<UIImageView> KLPhotoPreviewController::imageViewAtIndex(long index) {
    if (!pager_) return nullptr;
    for (const auto& path : pager_->indexPathsForVisibleItems()) {
        if (path.item() != index) continue;
        if (auto cell = std::dynamic_pointer_cast<KLZoomImagePickCell>(pager_->cellForItemAtIndexPath(path))) return cell->imageView();
    }
    return nullptr;
}

void KLPhotoPreviewController::select() {
    if (rightButtonClick_) rightButtonClick_(self<KLPhotoPreviewController>(), currentIndex_);
}

void KLPhotoPreviewController::back() {
    if (backButtonClick_) backButtonClick_(self<KLPhotoPreviewController>());
}

// Type 0 toggles the bar and stays open. In other types a tap does what the back button does,
// which matters in type 1, where that button is hidden.
void KLPhotoPreviewController::pageTapped() {
    if (type_ == 0) {
        topBar_->setHidden(!topBar_->isHidden());
    } else {
        back();
    }
}

NSInteger KLPhotoPreviewController::collectionViewNumberOfItemsInSection(const UICollectionViewRef&, NSInteger) {
    return static_cast<NSInteger>(pageCount());
}

UICollectionViewCellRef KLPhotoPreviewController::collectionViewCellForItemAtIndexPath(const UICollectionViewRef& view,
                                                                                     const NSIndexPath& path) {
    auto cell = std::dynamic_pointer_cast<KLZoomImagePickCell>(view->dequeueReusableCellWithReuseIdentifier(kCellIdentifier, path));
    const auto i = static_cast<std::size_t>(path.item());
    cell->setContentMode(UIViewContentModeScaleAspectFit);
    if (photos_) {
        // The opener shares this list and can shorten it before a reload, so an index past the end
        // gets no image.
        cell->setImage(i < photos_->size() ? (*photos_)[i] : nullptr);
    } else if (i < urls_.size()) {
        cell->setUrl(urls_[i], i < placeHolderPhotos_.size() ? placeHolderPhotos_[i] : nullptr);
    }
    // This controller holds the pager and the pager its cells, so a strong pointer in the block
    // would close a cycle and keep them alive.
    std::weak_ptr<KLPhotoPreviewController> weak = self<KLPhotoPreviewController>();
    cell->singleTapGestureBlock = [weak] {
        if (auto me = weak.lock()) me->pageTapped();
    };
    return cell;
}

void KLPhotoPreviewController::scrollViewDidScroll(const UIScrollViewRef& scrollView) {
    const CGFloat width = scrollView->bounds().size.width;
    if (width <= 0) return;
    // Half a page is added so the number changes midway: at a width of 375, an offset of 180 gives
    // 367.5 / 375, page 0, and an offset of 190 gives 377.5 / 375, page 1.
    currentIndex_ = static_cast<long>(std::floor((scrollView->contentOffset().x + width / 2) / width));
    refreshIndexLabel();
}
