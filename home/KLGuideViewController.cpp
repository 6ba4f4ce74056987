/*
 * Shows a horizontally paged set of guide pictures with page dots and a confirm button below.
 * setAppGuideType picks the set and rebuilds pageDataArr_, from which the collection view gets its
 * count and its cells. viewDidLoad empties that list, so the type has to be set once the view is
 * loaded for the pages to appear. viewDidLayoutSubviews gives the views their sizes, the end of a
 * swipe moves the dots, and doConfirm tells the delegate and closes the screen.
 */
#include "home/KLGuideViewController.h"

#include <cmath>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/collection/UICollectionViewFlowLayout.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/controls/UIPageControl.h"
#include "ui/UIViewController+ModalPresent.h"

// Publishes the type under its name with the setter, so setting it by key goes through
// setAppGuideType and rebuilds the pages as well.
KELO_CLASS(KLGuideViewController) {
    cls.property("appGuideType", &Self::appGuideType, &Self::setAppGuideType);
}
KELO_CLASS(KLGuideCollectionCell) {}

namespace {

constexpr const char* kGuidePageCell = "pageCell";
constexpr CGFloat kGuideButtonHeight = 50;
constexpr CGFloat kGuideDotsHeight = 20;

// A set is described by an image name prefix and a count; the images are numbered from 1 up to
// pages.
struct GuideSet {
    const char* prefix;
    int pages;
};

// Type 0 gives "guide_1" to "guide_4" and type 1 "app_guide_1" to "app_guide_5". Every other
// value, negative ones included, falls to the three inter-city pictures.
GuideSet guideSetOfType(NSInteger type) {
    if (type == 0) return {"guide_", 4};
    if (type == 1) return {"app_guide_", 5};
    return {"inter_city_passenger_guide_", 3};
}

// Written as 236.0 because colour components run from 0 to 1: whole-number division of 236 by 255
// would give 0, which is black.
UIColorRef guideGrey() { return UIColor::colorWithRed(236.0 / 255, 236.0 / 255, 236.0 / 255, 1); }

// The initializer runs for its side effect, registering the storyboard during static
// initialization; the constant itself is not read.
[[maybe_unused]] const bool kGuideStoryboardRegistered = [] {
    platform::registerStoryboard("GuideView").scene("guide", [] { return alloc<KLGuideViewController>(); }).initialScene("guide");
    return true;
}();

}  // namespace

void KLGuideCollectionCell::initWithFrame(const CGRect& frame) {
    UICollectionViewCell::initWithFrame(frame);
    imageView_ = alloc<UIImageView>();
    imageView_->initWithFrame(contentView()->bounds());
    imageView_->setContentMode(UIViewContentModeScaleAspectFill);
    // Aspect fill scales the picture until it covers the cell, so parts of it can reach outside;
    // clipping keeps them off the neighbouring page.
    imageView_->setClipsToBounds(true);
    contentView()->addSubview(imageView_);
    // Walks over the addresses of the two members so that each new label is stored in the member
    // itself. They are added after the picture and therefore lie above it; their frames stay zero
    // until layoutSubviews.
    for (auto* label : {&titleLabel_, &messageLabel_}) {
        *label = alloc<UILabel>();
        (*label)->initWithFrame(CGRectZero);
        (*label)->setTextAlignment(NSTextAlignmentCenter);
        (*label)->setNumberOfLines(0);
        contentView()->addSubview(*label);
    }
}

void KLGuideCollectionCell::layoutSubviews() {
    UICollectionViewCell::layoutSubviews();
    const CGRect b = contentView()->bounds();
    imageView_->setFrame(b);
    // Both labels keep 15 points free on each side: in a cell 375 wide they are 345 wide. The
    // title covers 20 to 44 from the top and the message 48 to 88.
    titleLabel_->setFrame(CGRectMake(15, 20, b.size.width - 30, 24));
    messageLabel_->setFrame(CGRectMake(15, 48, b.size.width - 30, 40));
}

// Cells are reused, so each field is written every time: null data or a missing text clears what
// the previous page left. setAppGuideType fills in only the image name.
void KLGuideCollectionCell::configWithPageData(const std::shared_ptr<KLGuidePageData>& data) {
    pageData_ = data;
    imageView_->setImage(data ? UIImage::imageNamed(data->imageName) : nullptr);
    titleLabel_->setText(data && data->title ? *data->title : std::string());
    messageLabel_->setText(data && data->message ? *data->message : std::string());
}

void KLGuideViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setHideNavigationBar(true);
    auto content = contentView();
    content->setBackgroundColor(UIColor::whiteColor());
    pageDataArr_.clear();
    auto layout = alloc<UICollectionViewFlowLayout>();
    layout->setScrollDirection(UICollectionViewScrollDirectionHorizontal);
    // No spacing, so that one page is exactly one width of the view; a gap would shift the pages
    // against the paging stops and the division in scrollViewDidEndDecelerating.
    layout->setMinimumLineSpacing(0);
    layout->setMinimumInteritemSpacing(0);
    collectionView_ = alloc<UICollectionView>();
    collectionView_->initWithFrameCollectionViewLayout(CGRectZero, layout);
    collectionView_->setPagingEnabled(true);
    collectionView_->setShowsHorizontalScrollIndicator(false);
    collectionView_->setBackgroundColor(UIColor::whiteColor());
    collectionView_->registerClassForCellWithReuseIdentifier<KLGuideCollectionCell>(kGuidePageCell);
    collectionView_->setDataSource(std::dynamic_pointer_cast<UICollectionViewDataSource>(self<NSObject>()));
    // Also needed for the dots, since the scroll callbacks come through the collection view's
    // delegate.
    collectionView_->setDelegate(std::dynamic_pointer_cast<UICollectionViewDelegate>(self<NSObject>()));
    content->addSubview(collectionView_);
    pageControl_ = alloc<UIPageControl>();
    pageControl_->initWithFrame(CGRectZero);
    pageControl_->setPageIndicatorTintColor(guideGrey());
    pageControl_->setCurrentPageIndicatorTintColor(UIColor::colorWithRed(1.0, 139.0 / 255, 15.0 / 255, 1));
    pageControl_->setDefersCurrentPageDisplay(true);
    content->addSubview(pageControl_);
    line_ = alloc<UIView>();
    line_->initWithFrame(CGRectZero);
    line_->setBackgroundColor(guideGrey());
    content->addSubview(line_);
    confirmBtn_ = UIButton::buttonWithType(UIButtonTypeCustom);
    confirmBtn_->setTitle("我知道了", UIControlStateNormal);
    confirmBtn_->setTitleColor(UIColor::colorWithRed(1.0, 139.0 / 255, 15.0 / 255, 1), UIControlStateNormal);
    confirmBtn_->titleLabel()->setFont(UIFont::systemFontOfSize(16));
    confirmBtn_->addTarget(self<NSObject>(), SEL("doConfirm", &KLGuideViewController::doConfirm), UIControlEventTouchUpInside);
    content->addSubview(confirmBtn_);
}

void KLGuideViewController::viewDidLayoutSubviews() {
    KLBaseController::viewDidLayoutSubviews();
    const CGRect b = contentView()->bounds();
    // What remains above the button and the dots. In a content 667 high the pages take 597, the
    // dots 597 to 617 and the button 617 to 667, with the line at 616.5, just above the button.
    const CGFloat pagesHeight = b.size.height - kGuideButtonHeight - kGuideDotsHeight;
    collectionView_->setFrame(CGRectMake(0, 0, b.size.width, pagesHeight));
    pageControl_->setFrame(CGRectMake(0, pagesHeight, b.size.width, kGuideDotsHeight));
    line_->setFrame(CGRectMake(0, b.size.height - kGuideButtonHeight - 0.5, b.size.width, 0.5));
    confirmBtn_->setFrame(CGRectMake(0, b.size.height - kGuideButtonHeight, b.size.width, kGuideButtonHeight));
    // The item size follows the collection view's frame, so it has to be set after that frame;
    // this keeps one item to a page when the bounds change.
    if (auto layout = std::dynamic_pointer_cast<UICollectionViewFlowLayout>(collectionView_->collectionViewLayout())) {
        layout->setItemSize(collectionView_->frame().size);
    }
}

void KLGuideViewController::setAppGuideType(NSInteger type) {
    appGuideType_ = type;
    const GuideSet set = guideSetOfType(type);
    pageDataArr_.clear();
    for (int page = 1; page <= set.pages; ++page) {
        auto data = alloc<KLGuidePageData>();
        data->imageName = std::string(set.prefix) + std::to_string(page);
        pageDataArr_.push_back(data);
    }
    // The views exist only once viewDidLoad has run, hence the null checks here and below.
    if (pageControl_) {
        pageControl_->setNumberOfPages(set.pages);
        pageControl_->setCurrentPage(0);
    }
    if (collectionView_) {
        // Goes back to the first page before the reload, so that a change from five pages to three
        // does not leave the view scrolled past the end.
        collectionView_->setContentOffset(CGPointZero);
        collectionView_->reloadData();
    }
}

// The delegate is told before the screen is dismissed. It is held weakly, and if it is gone the
// screen still closes.
void KLGuideViewController::doConfirm() {
    if (auto delegate = delegate_.lock()) delegate->doConfirm();
    UIViewController_ModalPresent::dismissModalController(std::static_pointer_cast<UIViewController>(self<NSObject>()), true);
}

NSInteger KLGuideViewController::collectionViewNumberOfItemsInSection(const UICollectionViewRef&, NSInteger) {
    return static_cast<NSInteger>(pageDataArr_.size());
}

UICollectionViewCellRef KLGuideViewController::collectionViewCellForItemAtIndexPath(const UICollectionViewRef& collectionView,
                                                                                    const NSIndexPath& indexPath) {
    auto cell = collectionView->dequeueReusableCellWithReuseIdentifier(kGuidePageCell, indexPath);
    const auto item = static_cast<std::size_t>(indexPath.item());
    // An index beyond the current pages leaves the cell as it is instead of reading past the list.
    if (auto page = std::dynamic_pointer_cast<KLGuideCollectionCell>(cell); page && item < pageDataArr_.size()) {
        page->configWithPageData(pageDataArr_[item]);
    }
    return cell;
}

// Called when a swipe has come to rest, not for the offset that setAppGuideType sets, which is why
// that method resets the dots itself. The offset is divided by the page width and cut down: 750 at
// a width of 375 gives page 2. The width check avoids dividing by zero before layout.
void KLGuideViewController::scrollViewDidEndDecelerating(const UIScrollViewRef& scrollView) {
    const CGFloat width = collectionView_->bounds().size.width;
    if (width > 0) pageControl_->setCurrentPage(static_cast<NSInteger>(std::trunc(scrollView->contentOffset().x / width)));
}
