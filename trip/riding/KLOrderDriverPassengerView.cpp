/*
 * Puts two cards side by side in a paging scroll view with page dots.
 * addMultiRideOtherPassengerView drives it: it prepares the pager, moves the driver card into it
 * and, if the ride allows, adds the fellow passenger's card to the right. The ride must be set
 * before that call, because it decides whether and whose second card is added. The page dots also
 * hold the current page, which the scroll callback updates and initViews reads to restore the
 * position.
 */
#include "trip/riding/KLOrderDriverPassengerView.h"

#include <cmath>

#include "core/model/MultiRideEntity.h"
#include "core/model/RideEntity.h"
#include "core/model/SimpleUserEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSObject+Perform.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/controls/UIPageControl.h"
#include "platform/uikit/view/UIScreen.h"
#include "trip/riding/KLMultiRideOtherPassengerView.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLOrderDriverPassengerView) {}

namespace {

// Both pages, the scroll view and the content size take their width from here, so page offsets
// stay whole multiples of one width.
CGFloat pagerScreenWidth() { return UIScreen::mainScreen()->bounds().size.width; }

}  // namespace

// The order matters: initViews creates the scroll view without which addDriverInfoView returns
// early, and addDriverInfoView gives the driver card the frame from which the second card's
// position is taken.
void KLOrderDriverPassengerView::addMultiRideOtherPassengerView(const UIViewRef& driverView) {
    if (!driverView) return;
    const CGFloat height = driverView->frame().size.height;
    initViews(height);
    addDriverInfoView(driverView);
    if (!rideEntity_ || !rideEntity_->multi_ride || !rideEntity_->mride_price_info) return;
    rideOtherPassenger_ = KLMultiRideOtherPassengerView::loadFromNib(self<NSObject>());
    if (!rideOtherPassenger_) return;
    // The driver card now spans 0 to one screen width, so on a 375-point screen this card starts
    // at 375 and fills the second page.
    rideOtherPassenger_->setFrame(CGRectMake(CGRectGetMaxX(driverView->frame()), 0, pagerScreenWidth(), height));
    scrollView_->addSubview(rideOtherPassenger_);
    const auto& multi = rideEntity_->multi_ride;
    // Picks the passenger of the other ride in the pair. With ride_id1 = 7 and ride_id2 = 9, ride
    // 7 shows passenger2 and ride 9 shows passenger1.
    rideOtherPassenger_->updateViewWithUserInfo(rideEntity_->_id == multi->ride_id1 ? multi->passenger2 : multi->passenger1);
}

// The scroll view and the dots are created on the first call only. Later calls keep them and their
// frames, and just restore the page, schedule the content size and offer the guide again.
void KLOrderDriverPassengerView::initViews(CGFloat height) {
    const CGFloat width = pagerScreenWidth();
    if (!scrollView_) {
        scrollView_ = alloc<UIScrollView>();
        scrollView_->initWithFrame(bounds());
        scrollView_->setPagingEnabled(true);
        scrollView_->setShowsHorizontalScrollIndicator(false);
        scrollView_->setBackgroundColor(UIColor::whiteColor());
        // Needed for scrollViewDidEndDecelerating, which keeps the dots in step with the pages.
        scrollView_->setDelegate(std::dynamic_pointer_cast<UIScrollViewDelegate>(self<UIView>()));
        addSubview(scrollView_);
        scrollView_->setFrame(CGRectMake(0, 0, width, height));

        pageControl_ = alloc<UIPageControl>();
        pageControl_->init();
        pageControl_->setPageIndicatorTintColor(KLPalette::separator());
        pageControl_->setCurrentPageIndicatorTintColor(KLPalette::accent());
        pageControl_->setDefersCurrentPageDisplay(true);
        pageControl_->setNumberOfPages(2);
        addSubview(pageControl_);
        pageControl_->setFrame(CGRectMake((bounds().size.width - 100) / 2, bounds().size.height - 20, 100, 20));
        // The frame is computed once, so the flexible margins keep the dots at the bottom centre
        // when this view is resized later.
        pageControl_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                                          UIViewAutoresizingFlexibleTopMargin);
    }
    // Returns to the page the dots show: page 1 on a 375-point screen gives an offset of 375.
    scrollView_->setContentOffset(CGPointMake(width * pageControl_->currentPage(), 0), false);
    delaySetScrollView();
    showSlipPrompt(height);
}

void KLOrderDriverPassengerView::addDriverInfoView(const UIViewRef& view) {
    if (!view || !scrollView_) return;
    // The card may arrive from another parent view. Its height is kept, while position and width
    // are set to fill page one.
    view->removeFromSuperview();
    scrollView_->addSubview(view);
    view->setFrame(CGRectMake(0, 0, pagerScreenWidth(), view->frame().size.height));
}

void KLOrderDriverPassengerView::delaySetScrollView() {
    performSelectorWithObjectAfterDelay(
        self<NSObject>(), SEL("delaySetScrollViewContentSize", &KLOrderDriverPassengerView::delaySetScrollViewContentSize), Value(),
        kContentSizeDelay);
}

void KLOrderDriverPassengerView::delaySetScrollViewContentSize() {
    // Two screen widths give two pages, and a height of 0 leaves nothing to scroll vertically.
    if (scrollView_) scrollView_->setContentSize(CGSizeMake(2 * pagerScreenWidth(), 0));
}

// The guide is added last and covers the pager area, so it takes the touches there until it is
// tapped away.
void KLOrderDriverPassengerView::showSlipPrompt(CGFloat height) {
    auto defaults = NSUserDefaults::standardUserDefaults();
    if (defaults->boolForKey(kGuideShownKey)) return;
    auto guide = UIButton::buttonWithType(UIButtonTypeCustom);
    guide->setFrame(CGRectMake(0, 0, pagerScreenWidth(), height));
    guide->setBackgroundColor(UIColor::colorWithWhite(0, 0.5));
    for (UIControlState state : {UIControlStateNormal, UIControlStateHighlighted}) {
        guide->setTitle(kGuideText, state);
        guide->setTitleColor(UIColor::whiteColor(), state);
        guide->setImage(UIImage::imageNamed("icon_left_slip"), state);
    }
    guide->titleLabel()->setFont(UIFont::systemFontOfSize(16));
    // The click handler is stored with the button, so a strong capture could make the button keep
    // itself alive.
    std::weak_ptr<UIButton> weakGuide = guide;
    const SEL click("clickSlipPromptView:", [weakGuide](NSObject& target, const Value&) {
        auto* pager = dynamic_cast<KLOrderDriverPassengerView*>(&target);
        if (!pager) return false;
        pager->clickSlipPromptView(weakGuide.lock());
        return true;
    });
    guide->addTarget(self<NSObject>(), click, UIControlEventTouchUpInside);
    addSubview(guide);
    slipPrompt_ = guide;
    // Set as soon as the guide is displayed, so a guide that is never tapped still does not come
    // back.
    defaults->setBool(true, kGuideShownKey);
    defaults->synchronize();
}

// The superview test matters because someone may still hold the button after it was removed; such
// a guide counts as gone.
std::shared_ptr<UIButton> KLOrderDriverPassengerView::slipPrompt() const {
    auto guide = slipPrompt_.lock();
    return guide && guide->superview().get() == this ? guide : nullptr;
}

// The guide may already be null here, and the content size is scheduled all the same.
void KLOrderDriverPassengerView::clickSlipPromptView(const std::shared_ptr<UIButton>& guide) {
    if (guide) guide->removeFromSuperview();
    delaySetScrollView();
}

// The width check also prevents a division by zero. With a width of 375, an offset of 375 gives
// page 1 and one of 200 gives page 0.
void KLOrderDriverPassengerView::scrollViewDidEndDecelerating(const UIScrollViewRef& scrollView) {
    const CGFloat width = scrollView ? scrollView->frame().size.width : 0;
    if (width <= 0) return;
    pageControl_->setCurrentPage(static_cast<long>(std::trunc(scrollView->contentOffset().x / width)));
}
