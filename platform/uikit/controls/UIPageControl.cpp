/*
 * Keeps a row of dot views in step with a page count and turns a tap into a move of one page.
 * Changes that affect the look end in dotsChanged, which matches the number of dots, recolours
 * them and asks for layout; layoutSubviews then only places them. The current page and the
 * displayed page are separate numbers, which part when a tap lands while display is deferred.
 */
#include "platform/uikit/controls/UIPageControl.h"

#include <algorithm>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controls/UIAppearance.h"
#include "platform/uikit/events/UITouch.h"
#include "platform/uikit/view/CALayer.h"

KELO_CLASS(UIPageControl) {
    cls.property("numberOfPages", &Self::numberOfPages, &Self::setNumberOfPages);
    cls.property("currentPage", &Self::currentPage, &Self::setCurrentPage);
}

namespace {

UIColorRef defaultPageTint() { return UIColor::colorWithWhite(1, 0.2); }

}  // namespace

UIPageControl::UIPageControl() : pageTint_(defaultPageTint()), currentPageTint_(UIColor::whiteColor()) {}

void UIPageControl::setNumberOfPages(long count) {
    count = std::max(0L, count);
    if (count == numberOfPages_) return;
    numberOfPages_ = count;
    // The inner max keeps the upper bound at 0 when there are no pages, since std::clamp needs low
    // <= high. Going from 5 pages to 3 while on page 4 leaves page 2.
    currentPage_ = std::clamp(currentPage_, 0L, std::max(0L, count - 1));
    displayedPage_ = std::clamp(displayedPage_, 0L, std::max(0L, count - 1));
    invalidateIntrinsicContentSize();
    dotsChanged();
}

void UIPageControl::setCurrentPage(long page) {
    // With no pages set yet the result is 0, so set the number of pages before the current page.
    page = std::clamp(page, 0L, std::max(0L, numberOfPages_ - 1));
    currentPage_ = page;
    displayedPage_ = page;
    dotsChanged();
}

void UIPageControl::setHidesForSinglePage(bool hides) {
    hidesForSinglePage_ = hides;
    dotsChanged();
}

void UIPageControl::setDefersCurrentPageDisplay(bool defers) { defersCurrentPageDisplay_ = defers; }

void UIPageControl::updateCurrentPageDisplay() {
    displayedPage_ = currentPage_;
    dotsChanged();
}

void UIPageControl::setPageIndicatorTintColor(UIColorRef color) {
    platform::noteAppearancePropertySet(*this, "pageIndicatorTintColor");
    // A null colour brings back the default tint.
    pageTint_ = color ? std::move(color) : defaultPageTint();
    dotsChanged();
}

void UIPageControl::setCurrentPageIndicatorTintColor(UIColorRef color) {
    platform::noteAppearancePropertySet(*this, "currentPageIndicatorTintColor");
    currentPageTint_ = color ? std::move(color) : UIColor::whiteColor();
    dotsChanged();
}

bool UIPageControl::showsDots() const { return !(hidesForSinglePage_ && numberOfPages_ < 2); }

CGSize UIPageControl::sizeForNumberOfPages(long count) const {
    // Three pages give 3 * (7 + 9) - 9 = 39 wide, as no gap follows the last dot. Without this
    // case zero pages would come out as -9.
    if (count <= 0) return {0, kHeight};
    return {static_cast<CGFloat>(count) * (kDotDiameter + kDotSpacing) - kDotSpacing, kHeight};
}

CGSize UIPageControl::sizeThatFits(CGSize) const { return sizeForNumberOfPages(numberOfPages_); }

CGSize UIPageControl::intrinsicContentSize() const { return sizeForNumberOfPages(numberOfPages_); }

void UIPageControl::dotsChanged() {
    const std::size_t wanted = showsDots() ? static_cast<std::size_t>(numberOfPages_) : 0;
    // Dots are added and removed at the end only, so dot i keeps standing for page i and existing
    // views are reused.
    while (dots_.size() > wanted) {
        dots_.back()->removeFromSuperview();
        dots_.pop_back();
    }
    while (dots_.size() < wanted) {
        auto dot = alloc<UIView>();
        dot->initWithFrame({CGPointZero, {kDotDiameter, kDotDiameter}});
        // Touches pass the dot by and reach the control, which does the tracking.
        dot->setUserInteractionEnabled(false);
        dot->layer()->setCornerRadius(kDotDiameter / 2);
        addSubview(dot);
        dots_.push_back(dot);
    }
    for (std::size_t i = 0; i < dots_.size(); ++i) {
        dots_[i]->setBackgroundColor(static_cast<long>(i) == displayedPage_ ? currentPageTint_ : pageTint_);
    }
    setNeedsLayout();
}

void UIPageControl::layoutSubviews() {
    UIControl::layoutSubviews();
    // The dots are centred as a row in the bounds.
    const CGRect b = bounds();
    const CGSize row = sizeForNumberOfPages(static_cast<long>(dots_.size()));
    // For three dots in bounds 100 wide the row is 39, so the dots start at 30.5, 46.5 and 62.5.
    CGFloat x = b.origin.x + (b.size.width - row.width) / 2;
    const CGFloat y = b.origin.y + (b.size.height - kDotDiameter) / 2;
    for (const auto& dot : dots_) {
        dot->setFrame({{x, y}, {kDotDiameter, kDotDiameter}});
        x += kDotDiameter + kDotSpacing;
    }
}

void UIPageControl::endTrackingWithTouch(const std::shared_ptr<UITouch>& touch, const UIEventRef& event) {
    UIControl::endTrackingWithTouch(touch, event);
    const CGPoint p = touch->locationInView(self<UIView>());
    // A touch lifted outside the tracking area changes nothing. Stopping at zero pages also keeps
    // the clamp below from getting an upper bound of -1.
    if (!isInsideTrackingArea(p) || numberOfPages_ < 1) return;
    const CGFloat mid = bounds().origin.x + bounds().size.width / 2;
    // Counts from the current page, not the displayed one, so repeated taps keep moving while
    // display is deferred. A tap exactly on the centre moves forward.
    long page = currentPage_ + (p.x >= mid ? 1 : -1);
    page = std::clamp(page, 0L, numberOfPages_ - 1);
    if (page == currentPage_) return;
    currentPage_ = page;
    if (!defersCurrentPageDisplay_) displayedPage_ = page;
    dotsChanged();
    // Sent last, so a handler already reads the new page and may call updateCurrentPageDisplay.
    sendActionsForControlEvents(UIControlEventValueChanged, event);
}
