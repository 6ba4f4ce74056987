/*
 * Hosts the purse and the coupons as two pages side by side and keeps their red dots in step with
 * the shared BookRedNoticeEntity flags. A flag whose page is on show is cleared, while a flag for
 * the other page puts a dot on that page's segment. viewDidLoad builds the pages and applies flags
 * raised earlier. After that the notification brings in new ones, and a segment click or a
 * finished swipe clears the flag of the page reached.
 */
#include "payment/wallet/KLMyAccountInfoViewController.h"

#include "core/model/BookRedNoticeEntity.h"
#include "payment/coupon/KLDiscountViewController.h"
#include "payment/wallet/KLPurseViewController.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "ui/KLSegmentScrollView.h"

KELO_CLASS(KLMyAccountInfoViewController) {}

// Covers a controller that is destroyed while still registered, without viewWillDisappear having
// run.
KLMyAccountInfoViewController::~KLMyAccountInfoViewController() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

void KLMyAccountInfoViewController::initWithPage(long page) {
    initWithTitleSegmentedTitlesAndCustomIndex("我的钱包", {"钱包", "优惠券"}, page);
}

void KLMyAccountInfoViewController::viewDidLoad() {
    // Without initWithPage there are no titles yet, and they have to be in place before the base
    // class loads its view.
    if (titleArray().empty()) {
        setSelfTitle("我的钱包");
        setTitleArray({"钱包", "优惠券"});
    }
    KLSegmentedViewController::viewDidLoad();
    // The cast gives null if the storyboard holds another class. addPage then skips the page, and
    // redDotChanged tests the pointer before using it.
    purse_ = std::dynamic_pointer_cast<KLPurseViewController>(
        UIStoryboard::storyboardWithName("KLPurse", nullptr)->instantiateViewControllerWithIdentifier("KLPurseVC"));
    coupons_ = alloc<KLDiscountViewController>();
    coupons_->initWithIsFromMenu(true);
    addPage(purse_, 0);
    addPage(coupons_, 1);
    considerDots();
}

void KLMyAccountInfoViewController::addPage(const std::shared_ptr<UIViewController>& page, long index) {
    if (!page) return;
    auto scroller = mainScrollerView();
    addChildViewController(page);
    const CGSize size = scroller->bounds().size;
    // Page 0 starts at x = 0 and page 1 one scroller width further right, so scrolling by a full
    // width changes the page.
    page->view()->setFrame(CGRectMake(size.width * static_cast<CGFloat>(index), 0, size.width, size.height));
    scroller->addSubview(page->view());
    page->didMoveToParentViewController(self<UIViewController>());
}

void KLMyAccountInfoViewController::considerDots() {
    auto flags = BookRedNoticeEntity::sharedInstance();
    if (currentPage() != 0) {
        if (flags->account()) showRedDotWithIndex(0);
        if (flags->coupon()) flags->setCoupon(false);
    } else {
        if (flags->coupon()) showRedDotWithIndex(1);
        if (flags->account()) flags->setAccount(false);
    }
}

void KLMyAccountInfoViewController::viewWillAppear(bool animated) {
    KLSegmentedViewController::viewWillAppear(animated);
    UsageAnalytics::primary()->beginLogPageView("AccountInfo");
    // Appearing again without having disappeared must not register twice, or one notification
    // would be handled twice.
    if (observing_) return;
    observing_ = true;
    NSNotificationCenter::defaultCenter()->addObserver(self(), SEL("redDotChanged:", &KLMyAccountInfoViewController::redDotChanged),
                                                       kPassengerChangeRedDotNotification, nullptr);
}

void KLMyAccountInfoViewController::viewWillDisappear(bool animated) {
    KLSegmentedViewController::viewWillDisappear(animated);
    UsageAnalytics::primary()->endLogPageView("AccountInfo");
    if (!observing_) return;
    observing_ = false;
    NSNotificationCenter::defaultCenter()->removeObserver(this, kPassengerChangeRedDotNotification, nullptr);
}

// The two flags are handled independently, and a page is refreshed whether or not it is on show.
void KLMyAccountInfoViewController::redDotChanged(const std::shared_ptr<NSNotification>&) {
    auto flags = BookRedNoticeEntity::sharedInstance();
    if (flags->coupon()) {
        if (currentPage() != 0) {
            flags->setCoupon(false);
        } else {
            showRedDotWithIndex(1);
        }
        if (coupons_) coupons_->refresh();
    }
    if (flags->account()) {
        if (currentPage() == 1) {
            showRedDotWithIndex(0);
        } else {
            flags->setAccount(false);
        }
        if (purse_) purse_->refresh();
    }
}

// Clears only the flag of the page now on show. Unlike considerDots it puts no dot on the other
// segment.
void KLMyAccountInfoViewController::pageSettled() {
    auto flags = BookRedNoticeEntity::sharedInstance();
    if (currentPage() != 0) {
        if (flags->coupon()) flags->setCoupon(false);
    } else if (flags->account()) {
        flags->setAccount(false);
    }
}

void KLMyAccountInfoViewController::buttonClicked(const std::shared_ptr<KLSegmentBtn>& button) {
    // The base class handles the click first, so pageSettled goes by the page it has made current.
    KLSegmentedViewController::buttonClicked(button);
    pageSettled();
}

void KLMyAccountInfoViewController::scrollViewDidEndDecelerating(const UIScrollViewRef& scrollView) {
    KLSegmentedViewController::scrollViewDidEndDecelerating(scrollView);
    // Another scroll view coming to rest does not change the page, so it must not clear a flag.
    if (scrollView == mainScrollerView()) pageSettled();
}
