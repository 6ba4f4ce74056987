/*
 * Shows the welcome images as a sideways paging collection with dots and two exit buttons over it.
 * The views are built in loadView, viewDidLoad sets the page count and connects the collection to
 * this controller, and the layout pass sizes every page to the collection. The dots are updated
 * when a scroll comes to rest, and both buttons pop the navigation stack to its root.
 */
#include "shell/app/KLWelcomeController.h"

#include <cmath>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/collection/UICollectionViewFlowLayout.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UIPageControl.h"
#include "platform/uikit/view/UIScreen.h"

KELO_CLASS(KLWelcomeController) {}
KELO_CLASS(KLWelcomeCollectionCell) {}

namespace {

constexpr const char* kWelcomeCellIdentifier = "imageCell";

UIColorRef welcomeOrange() { return UIColor::colorWithRed(1.0, 139.0 / 255.0, 15.0 / 255.0, 1.0); }

// The registration runs during static initialisation, so the storyboard is known by name before
// any code asks for it. The controller itself is created only when the scene factory is called.
[[maybe_unused]] const bool kWelcomeStoryboardRegistered = [] {
    platform::registerStoryboard("Welcome").scene("welcome", [] { return alloc<KLWelcomeController>(); }).initialScene("welcome");
    return true;
}();

}  // namespace

void KLWelcomeCollectionCell::initWithFrame(const CGRect& frame) {
    UICollectionViewCell::initWithFrame(frame);
    imageView_ = alloc<UIImageView>();
    imageView_->initWithFrame(contentView()->bounds());
    // Aspect fill covers the cell and crops what does not fit. Without clipping, the overflow
    // would be drawn over the neighbouring page.
    imageView_->setContentMode(UIViewContentModeScaleAspectFill);
    imageView_->setClipsToBounds(true);
    contentView()->addSubview(imageView_);
}

void KLWelcomeCollectionCell::layoutSubviews() {
    UICollectionViewCell::layoutSubviews();
    // The cell may be resized after creation, for instance when the item size is set, so the image
    // has to follow the content view here.
    imageView_->setFrame(contentView()->bounds());
}

// Subviews are added from back to front: the collection fills the root first, so the dots and
// buttons stay visible and tappable above it.
void KLWelcomeController::loadView() {
    auto root = alloc<UIView>();
    root->initWithFrame(UIScreen::mainScreen()->bounds());
    setView(root);
    const CGRect bounds = root->bounds();
    root->setBackgroundColor(UIColor::whiteColor());

    auto layout = alloc<UICollectionViewFlowLayout>();
    layout->setScrollDirection(UICollectionViewScrollDirectionHorizontal);
    welcomeCollection_ = alloc<UICollectionView>();
    welcomeCollection_->initWithFrameCollectionViewLayout(bounds, layout);
    welcomeCollection_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    welcomeCollection_->setPagingEnabled(true);
    welcomeCollection_->setShowsHorizontalScrollIndicator(false);
    welcomeCollection_->setBackgroundColor(UIColor::whiteColor());
    // The class must be registered before the first dequeue with this identifier, which happens
    // once viewDidLoad has set the data source.
    welcomeCollection_->registerClassForCellWithReuseIdentifier<KLWelcomeCollectionCell>(kWelcomeCellIdentifier);
    root->addSubview(welcomeCollection_);

    welcomePage_ = alloc<UIPageControl>();
    // Offsets count from the bottom edge. On a 667-point screen the dots span 557 to 577 and the
    // enter button below spans 587 to 627, leaving 10 points between them. The flexible top
    // margins keep both at the same distance from the bottom when the height changes.
    welcomePage_->initWithFrame(CGRectMake(0, bounds.size.height - 110, bounds.size.width, 20));
    welcomePage_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    root->addSubview(welcomePage_);

    auto target = self<NSObject>();
    enterBtn_ = UIButton::buttonWithType(UIButtonTypeCustom);
    // Centred by halving the leftover width: 375 points give x = 112.5. The corner radius of 20 is
    // half the height, which rounds the ends fully.
    enterBtn_->setFrame(CGRectMake((bounds.size.width - 150) / 2, bounds.size.height - 80, 150, 40));
    enterBtn_->setTitle("立即体验", UIControlStateNormal);
    enterBtn_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    enterBtn_->setBackgroundColor(welcomeOrange());
    enterBtn_->layer()->setCornerRadius(20);
    enterBtn_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                                   UIViewAutoresizingFlexibleTopMargin);
    enterBtn_->addTarget(target, SEL("exit", &KLWelcomeController::exit), UIControlEventTouchUpInside);
    root->addSubview(enterBtn_);

    skipButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    // The button is 60 wide and starts 75 from the right edge, leaving a 15-point margin; the
    // flexible left margin keeps it there when the width changes.
    skipButton_->setFrame(CGRectMake(bounds.size.width - 75, 30, 60, 28));
    skipButton_->setTitle("跳过", UIControlStateNormal);
    skipButton_->setTitleColor(welcomeOrange(), UIControlStateNormal);
    skipButton_->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    skipButton_->layer()->setCornerRadius(14);
    skipButton_->layer()->setBorderWidth(1);
    skipButton_->layer()->setBorderColor(welcomeOrange()->CGColor());
    skipButton_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    skipButton_->addTarget(target, SEL("exit", &KLWelcomeController::exit), UIControlEventTouchUpInside);
    root->addSubview(skipButton_);
}

void KLWelcomeController::viewDidLoad() {
    UIViewController::viewDidLoad();
    // Automatic insets would push the pages down to clear the bars, but they are meant to fill the
    // screen.
    setAutomaticallyAdjustsScrollViewInsets(false);
    // Must be set before reloadData, because the data source answers with this field and it starts
    // at 0. Two pages use the images "welcomepages1" and "welcomepages2".
    pageCount_ = 2;
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true);
    welcomePage_->setNumberOfPages(pageCount_);
    welcomePage_->setPageIndicatorTintColor(UIColor::colorWithRed(245.0 / 255.0, 245.0 / 255.0, 245.0 / 255.0, 1.0));
    welcomePage_->setCurrentPageIndicatorTintColor(welcomeOrange());
    welcomePage_->setHidden(pageCount_ < 2);
    welcomeCollection_->setDataSource(std::dynamic_pointer_cast<UICollectionViewDataSource>(self<NSObject>()));
    welcomeCollection_->setDelegate(std::dynamic_pointer_cast<UICollectionViewDelegate>(self<NSObject>()));
    welcomeCollection_->reloadData();
}

void KLWelcomeController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // Repeated on each appearance, since another screen on the same stack may have shown the bar
    // in the meantime.
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true);
}

void KLWelcomeController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    if (auto layout = std::dynamic_pointer_cast<UICollectionViewFlowLayout>(welcomeCollection_->collectionViewLayout())) {
        // The collection's final size is known only after layout, so the item size is set here and
        // follows later size changes. With zero spacing, page n starts at exactly n times the
        // width, which paging and pageForOffset both depend on.
        layout->setItemSize(welcomeCollection_->bounds().size);
        layout->setMinimumInteritemSpacing(0);
        layout->setMinimumLineSpacing(0);
    }
}

void KLWelcomeController::exit() {
    // Without a navigation controller the buttons do nothing.
    if (auto navigation = navigationController()) navigation->popToRootViewControllerAnimated(false);
}

NSInteger KLWelcomeController::collectionViewNumberOfItemsInSection(const UICollectionViewRef&, NSInteger) {
    return pageCount_;
}

UICollectionViewCellRef KLWelcomeController::collectionViewCellForItemAtIndexPath(const UICollectionViewRef& collectionView,
                                                                                  const NSIndexPath& indexPath) {
    auto cell = collectionView->dequeueReusableCellWithReuseIdentifier(kWelcomeCellIdentifier, indexPath);
    if (auto page = std::dynamic_pointer_cast<KLWelcomeCollectionCell>(cell)) {
        // Items count from 0 and image names from 1, so item 0 shows "welcomepages1". The image is
        // set on every call because a reused cell still holds its previous page's image.
        page->imageView()->setImage(UIImage::imageNamed("welcomepages" + std::to_string(indexPath.item() + 1)));
    }
    return cell;
}

long KLWelcomeController::pageForOffset(CGFloat x, CGFloat width) {
    // Before layout the width can be zero, and dividing by it would give no usable page. At a
    // width of 375, an offset of 375 gives page 1 and 374 still gives page 0; a bounce to -50
    // gives 0 where rounding down would give -1.
    if (width <= 0) return 0;
    return static_cast<long>(std::trunc(x / width));
}

void KLWelcomeController::updatePage(const UIScrollViewRef& scrollView) {
    welcomePage_->setCurrentPage(pageForOffset(scrollView->contentOffset().x, welcomeCollection_->bounds().size.width));
}

void KLWelcomeController::scrollViewDidEndDraggingWillDecelerate(const UIScrollViewRef& scrollView, bool decelerate) {
    // When the drag ends with the pages still moving, the offset lies between two pages and
    // truncation would pick the earlier one, so the update is left to
    // scrollViewDidEndDecelerating. Without deceleration that callback does not come, and this is
    // the last chance to update.
    if (!decelerate) updatePage(scrollView);
}

void KLWelcomeController::scrollViewDidEndDecelerating(const UIScrollViewRef& scrollView) { updatePage(scrollView); }
