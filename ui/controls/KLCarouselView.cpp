/*
 * Shows web images on a scrolling strip, one page wide each, and turns them with a repeating
 * timer. reloadData() does the main work: it stops the timer, moves the image views to a reuse
 * list, asks the data source for the count and addresses, places the pages and starts the timer
 * again for two or more. The scroll callbacks then keep the dots in step, stop the timer when a
 * drag begins, restart it when the drag ends, and bring the offset back inside the content after
 * an animated turn. An initializer has to run before any of this, since it creates the scroll view
 * and the dots.
 */
#include "ui/controls/KLCarouselView.h"

#include <cmath>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSTimer.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UIPageControl.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLCarouselView) {}

KLCarouselView::~KLCarouselView() {
    // The run loop holds a scheduled timer too, so letting go of timer_ alone would leave it
    // waiting until its next tick.
    if (timer_) timer_->invalidate();
}

void KLCarouselView::initWithFrame(const CGRect& frame) {
    UIView::initWithFrame(frame);
    build();
}

void KLCarouselView::initFromNib(const CGRect& frame) {
    UIView::initFromNib(frame);
    build();
}

void KLCarouselView::build() {
    scrollView_ = alloc<LoopScrollView>();
    scrollView_->initWithFrame(bounds());
    scrollView_->setPagingEnabled(true);
    // A cast across from one base class to the other: the carousel itself receives the scroll
    // callbacks below.
    scrollView_->setLoopScrollDelegate(std::dynamic_pointer_cast<UIScrollViewDelegate>(self<UIView>()));
    addSubview(scrollView_);
    pageControl_ = alloc<UIPageControl>();
    pageControl_->initWithFrame(CGRectZero);
    pageControl_->setPageIndicatorTintColor(KLPalette::rgb(216, 216, 216));
    pageControl_->setCurrentPageIndicatorTintColor(KLPalette::accent());
    addSubview(pageControl_);
    reuse_.clear();
    auto tap = alloc<UITapGestureRecognizer>();
    tap->initWithTarget(self<NSObject>(), SEL("tapOn", &KLCarouselView::tapOn));
    addGestureRecognizer(tap);
}

// Returns a list of its own, which lets reloadData() take the views off the strip while going
// through it.
std::vector<std::shared_ptr<UIImageView>> KLCarouselView::pageViews() const {
    std::vector<std::shared_ptr<UIImageView>> views;
    for (const auto& sub : scrollView_->subviews()) {
        if (auto image = std::dynamic_pointer_cast<UIImageView>(sub)) views.push_back(image);
    }
    return views;
}

void KLCarouselView::stopTimer() {
    if (timer_) timer_->invalidate();
    // An empty timer_ means that nothing is turning, which the end of a drag relies on.
    timer_.reset();
}

void KLCarouselView::startTimer(double interval) {
    // Ends a running timer first, so that two never turn the strip at once.
    stopTimer();
    std::weak_ptr<KLCarouselView> weak = weakSelf<KLCarouselView>();
    timer_ = NSTimer::scheduledTimerWithTimeInterval(interval, true, [weak](const std::shared_ptr<NSTimer>& timer) {
        // The timer does not keep the carousel: a released one stops turning.
        if (auto carousel = weak.lock()) {
            carousel->scrollNext();
        } else {
            timer->invalidate();
        }
    });
}

void KLCarouselView::reloadData() {
    stopTimer();
    for (const auto& view : pageViews()) {
        // All views go to the reuse list, and any not needed stay there: going from three pages to
        // two leaves one for a later reload.
        reuse_.push_back(view);
        view->removeFromSuperview();
    }
    auto source = dataSource();
    auto me = self<KLCarouselView>();
    pages_ = source ? std::max(0L, source->numberOfPage(me)) : 0;
    pageControl_->setNumberOfPages(pages_);
    pageControl_->setHidden(pages_ < 2);
    const CGSize strip = scrollView_->bounds().size;
    scrollView_->setContentSize(CGSizeMake(static_cast<CGFloat>(pages_) * strip.width, strip.height));
    scrollView_->setContentOffset(CGPointZero);
    scrollView_->setFrame(bounds());
    const CGFloat w = bounds().size.width;
    const CGFloat h = bounds().size.height;
    pageControl_->sizeToFit();
    pageControl_->setCenter(CGPointMake(w / 2, h - 10));
    for (long i = 0; i < pages_; ++i) {
        const std::string url = source->imageOfCarouselAtIndex(me, i);
        std::shared_ptr<UIImageView> view;
        unsigned options = 0;
        if (!reuse_.empty()) {
            // Taken from the end, so a view may come back on another page; its frame and address
            // are both set again below.
            view = reuse_.back();
            reuse_.pop_back();
            options = WebImageRetryFailed;  // a page shown before may show a picture that failed then
        } else {
            view = alloc<UIImageView>();
            view->initWithFrame(CGRectZero);
        }
        view->setFrame(CGRectMake(static_cast<CGFloat>(i) * w, 0, w, h));
        UIImageView_WebCache::setImageWithURL(view, url, nullptr, options);
        scrollView_->addSubview(view);
    }
    if (pages_ >= 2) startTimer(kTurnInterval);
}

// Page frames are worked out from bounds(), so a new size needs a rebuild. This also brings in the
// first pages, as setDataSource() only stores the source.
void KLCarouselView::layoutSubviews() {
    UIView::layoutSubviews();
    reloadData();
}

void KLCarouselView::scrollNext() {
    const CGFloat width = scrollView_->bounds().size.width;
    if (width <= 0) return;  // no page to turn to
    const CGPoint offset = scrollView_->contentOffset();
    // The target may lie past the last page: with three pages of 375, the turn from 750 goes to
    // 1125. The callbacks below map such offsets back to a page.
    scrollView_->setContentOffset(CGPointMake(offset.x + width, offset.y), true);
}

void KLCarouselView::tapOn() {
    // The page comes from the dots, which scrollViewDidScroll() keeps current. The count isn't
    // checked, so a tap without pages is reported as well.
    if (auto d = delegate()) d->caroselDidSelect(self<KLCarouselView>(), pageControl_->currentPage());
}

void KLCarouselView::scrollViewWillBeginDragging(const UIScrollViewRef&) { stopTimer(); }

void KLCarouselView::scrollViewDidEndDraggingWillDecelerate(const UIScrollViewRef&, bool) {
    // The 8 s count from the lift of the finger. A timer already running, such as one started by a
    // reload during the drag, is left as it is.
    if (pages_ > 1 && !timer_) startTimer(kTurnIntervalAfterDrag);
}

void KLCarouselView::scrollViewDidScroll(const UIScrollViewRef&) {
    const CGFloat width = scrollView_->bounds().size.width;
    if (pages_ == 0 || width <= 0) return;
    // Rounds to the nearest page and wraps: with three pages of 375, 1125 gives 3 and then 0. At
    // -375 the remainder is -1, as C++ keeps the sign, and adding 3 gives page 2.
    long page = static_cast<long>(std::nearbyint(scrollView_->contentOffset().x / width)) % pages_;
    if (page < 0) page += pages_;
    pageControl_->setCurrentPage(page);
}

void KLCarouselView::scrollViewDidEndScrollingAnimation(const UIScrollViewRef&) {
    const CGFloat width = scrollView_->bounds().size.width;
    if (pages_ == 0 || width <= 0) return;
    const CGPoint offset = scrollView_->contentOffset();
    CGFloat x = offset.x;
    // An offset equal to the content width is left alone. With a width of 1125, an offset of 1500
    // is page 4 % 3 = 1 and goes back to 375.
    if (x > scrollView_->contentSize().width) {
        long page = static_cast<long>(std::nearbyint(x / width)) % pages_;
        if (page < 0) page += pages_;
        x = static_cast<CGFloat>(page) * width;
    }
    scrollView_->setContentOffset(CGPointMake(x, offset.y), false);
}
