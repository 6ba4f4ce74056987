#pragma once
// Page dots. A tap right of the centre moves one page on, left of it one page back, and sends
// ValueChanged when the page changed; setting currentPage in code sends nothing. With
// defersCurrentPageDisplay a tap changes currentPage but the dots keep showing the old page
// until updateCurrentPageDisplay. hidesForSinglePage shows no dots for fewer than two pages.

#include <memory>
#include <vector>

#include "platform/graphics/UIColor.h"
#include "platform/uikit/events/UIControl.h"

class UIPageControl : public UIControl {
public:
    static constexpr CGFloat kDotDiameter = 7;
    static constexpr CGFloat kDotSpacing = 9;
    static constexpr CGFloat kHeight = 37;

    UIPageControl();

    long numberOfPages() const { return numberOfPages_; }
    void setNumberOfPages(long count);
    // Kept within [0, numberOfPages - 1].
    long currentPage() const { return currentPage_; }
    void setCurrentPage(long page);
    bool hidesForSinglePage() const { return hidesForSinglePage_; }
    void setHidesForSinglePage(bool hides);
    bool defersCurrentPageDisplay() const { return defersCurrentPageDisplay_; }
    void setDefersCurrentPageDisplay(bool defers);
    void updateCurrentPageDisplay();
    // The page the dots show.
    long displayedPage() const { return displayedPage_; }

    // Translucent white and white unless set.
    UIColorRef pageIndicatorTintColor() const { return pageTint_; }
    void setPageIndicatorTintColor(UIColorRef color);
    UIColorRef currentPageIndicatorTintColor() const { return currentPageTint_; }
    void setCurrentPageIndicatorTintColor(UIColorRef color);

    // The dots of `count` pages side by side, in the control's height.
    CGSize sizeForNumberOfPages(long count) const;
    CGSize sizeThatFits(CGSize size) const override;
    CGSize intrinsicContentSize() const override;

    // The dot views, one a page (none when the dots are hidden), laid out at the next pass.
    const std::vector<UIViewRef>& dotViews() const { return dots_; }
    void layoutSubviews() override;

protected:
    void endTrackingWithTouch(const std::shared_ptr<UITouch>& touch, const UIEventRef& event) override;

private:
    bool showsDots() const;
    void dotsChanged();

    long numberOfPages_ = 0;
    long currentPage_ = 0;
    long displayedPage_ = 0;
    bool hidesForSinglePage_ = false;
    bool defersCurrentPageDisplay_ = false;
    UIColorRef pageTint_;
    UIColorRef currentPageTint_;
    std::vector<UIViewRef> dots_;
};
