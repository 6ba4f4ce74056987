/*
 * Builds a row of title buttons with an underline above a paging scroll view that is one content
 * width wide per title, and keeps the two in step through currentPage_. A tap stores the page,
 * tells the delegate and scrolls; a swipe drags the underline along and updates page and buttons
 * when it comes to rest. isNavBar_ decides whether the row sits in the navigation bar or on top of
 * the content, and must be set before the view loads, since the layout is built from it then.
 * Buttons are not kept in a list but found again by tag.
 */
#include "ui/screens/KLSegmentedViewController.h"

#include <cmath>

#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLSegmentBtn.h"
#include "ui/KLSegmentScrollView.h"

KELO_CLASS(KLSegmentedViewController) {}

namespace {

UIColorRef segmentedRGB(int r, int g, int b) { return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, 1); }

}  // namespace

// Only stores values for viewDidLoad. customIndex is not checked against the titles; it picks the
// first selected button, the underline's place and the starting offset.
void KLSegmentedViewController::initWithTitleSegmentedTitlesAndCustomIndex(const std::string& title,
                                                                           const std::vector<std::string>& titles,
                                                                           long customIndex) {
    init();
    selfTitle_ = title;
    titleArray_ = titles;
    currentPage_ = customIndex;
    isAnimation_ = true;
}

void KLSegmentedViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    loadMainViewWithTitle(selfTitle_, titleArray_);
}

void KLSegmentedViewController::loadMainViewWithTitle(const std::string& title, const std::vector<std::string>& titles) {
    auto content = contentView();
    const CGFloat width = content->bounds().size.width;
    const CGFloat height = content->bounds().size.height;
    titleNum_ = static_cast<long>(titles.size());
    content->setBackgroundColor(segmentedRGB(245, 245, 245));
    setTitle(title);
    // Must come before the scroll view gets its delegate and offset: scrolling calls
    // scrollViewDidScroll, which moves line_, and that is created in here.
    loadTopBarWithTitles(titles);

    // A row in the navigation bar takes no room from the content, so the pages start at 0.
    const CGFloat top = isNavBar_ ? 0 : kTitleRowHeight;
    mainScrollerView_ = alloc<KLSegmentScrollView>();
    mainScrollerView_->initWithFrame(CGRectMake(0, top, width, height - 64 - top));
    mainScrollerView_->setShowsHorizontalScrollIndicator(false);
    mainScrollerView_->setShowsVerticalScrollIndicator(false);
    mainScrollerView_->setPagingEnabled(true);
    mainScrollerView_->setDelegate(std::static_pointer_cast<UIScrollViewDelegate>(self<KLSegmentedViewController>()));
    // Three titles at a width of 375 give 1125 points to scroll. The height of 1 leaves nothing to
    // scroll vertically.
    mainScrollerView_->setContentSize(CGSizeMake(width * static_cast<CGFloat>(titleNum_), 1));
    mainScrollerView_->setContentOffset(CGPointMake(width * static_cast<CGFloat>(currentPage_), 0), true);
    content->addSubview(mainScrollerView_);
}

void KLSegmentedViewController::loadTopBarWithTitles(const std::vector<std::string>& titles) {
    auto content = contentView();
    const long count = static_cast<long>(titles.size());
    segmentVeiwWith_ = UIScreen::mainScreen()->bounds().size.width;
    if (isNavBar_) {
        // In the navigation bar the row grows with the number of titles; otherwise the titles
        // share the screen's width.
        segmentVeiwWith_ = kNavigationTitleWidth * static_cast<CGFloat>(count);
        titleView_ = alloc<UIView>();
        titleView_->initWithFrame(CGRectMake(0, 0, segmentVeiwWith_, kTitleRowHeight));
    }
    // Rounding down keeps button edges on whole points: four titles across 375 get 93 each,
    // leaving 3 free at the right. An empty list gives 0 instead of a division by zero.
    const CGFloat w = count > 0 ? std::floor(segmentVeiwWith_ / static_cast<CGFloat>(count)) : 0;
    for (long i = 0; i < count; ++i) {
        auto button = alloc<KLSegmentBtn>();
        button->initWithFrame(CGRectMake(w * static_cast<CGFloat>(i), 0, w, kTitleRowHeight));
        button->setTitle(titles[static_cast<std::size_t>(i)], UIControlStateNormal);
        // The tag carries the index: buttonClicked subtracts the base to get it back, and
        // getBtnWithIndex adds it to find the button.
        button->setTag(kTitleButtonTag + i);
        button->setTitleColor(isNavBar_ ? segmentedRGB(22, 22, 22) : segmentedRGB(102, 102, 102), UIControlStateNormal);
        button->setTitleColor(segmentedRGB(255, 139, 15), UIControlStateSelected);
        button->titleLabel()->setFont(UIFont::systemFontOfSize(isNavBar_ ? 17 : 14));
        button->setBackgroundColor(isNavBar_ ? UIColor::clearColor() : UIColor::whiteColor());
        button->addTarget(self<NSObject>(), SEL("buttonClicked:", &KLSegmentedViewController::buttonClicked),
                          UIControlEventTouchUpInside);
        button->setSelected(i == currentPage_);
        (isNavBar_ ? titleView_ : content)->addSubview(button);
    }
    line_ = alloc<UIView>();
    // With buttons 125 wide, page 2 puts the underline at x 250.
    line_->initWithFrame(CGRectMake(static_cast<CGFloat>(currentPage_) * w, 43, w, 2));
    line_->setBackgroundColor(segmentedRGB(255, 139, 15));
    if (isNavBar_) {
        titleView_->addSubview(line_);
        navigationItem()->setTitleView(titleView_);
    } else {
        // Added before the underline, which covers y 43 to 45 and so is drawn over this hairline.
        ApplicationUtils::addLineWithFram(CGRectMake(0, 44.5, content->bounds().size.width, 0.5), content);
        content->addSubview(line_);
    }
}

std::shared_ptr<KLSegmentBtn> KLSegmentedViewController::getBtnWithIndex(long index) const {
    // contentView() cannot be called on a const object, hence the cast; the lookup itself changes
    // nothing.
    UIViewRef holder = isNavBar_ ? titleView_ : const_cast<KLSegmentedViewController*>(this)->contentView();
    if (!holder) return nullptr;
    // Gives null when no view has the tag or it is not a title button, so callers test the result.
    return std::dynamic_pointer_cast<KLSegmentBtn>(holder->viewWithTag(kTitleButtonTag + index));
}

// Also clears the red dot of the chosen title, since its page is now being looked at. An index
// outside the titles deselects them all.
void KLSegmentedViewController::selectOnly(long index) {
    for (long i = 0; i < titleNum_; ++i) {
        auto button = getBtnWithIndex(i);
        if (!button) continue;
        button->setSelected(i == index);
        if (i == index) button->setRedPot(false);
    }
}

void KLSegmentedViewController::buttonClicked(const std::shared_ptr<KLSegmentBtn>& button) {
    if (!button) return;
    const long index = button->tag() - kTitleButtonTag;
    button->setRedPot(false);
    contentView()->endEditing(true);
    auto listener = delegate();
    // A tap on the current title notifies nobody. On a change the page is stored first, so a
    // listener that reads it during the call gets the new one.
    if (index != currentPage_ && listener) {
        currentPage_ = index;
        listener->pageDidChanged(self<KLSegmentedViewController>());
    }
    currentPage_ = index;
    const CGFloat width = contentView()->bounds().size.width;
    const CGSize page = mainScrollerView_->bounds().size;
    // The rectangle is exactly one page, at x 750 for index 2 and a width of 375, so making it
    // visible lands on that page.
    mainScrollerView_->scrollRectToVisible(CGRectMake(width * static_cast<CGFloat>(index), 0, page.width, page.height),
                                           isAnimation_);
    selectOnly(index);
}

void KLSegmentedViewController::reloadTiltleWithTitle(const std::string& title, long index) {
    if (auto button = getBtnWithIndex(index)) button->setTitle(title, UIControlStateNormal);
}

// The dot stays until the title is tapped or a swipe rests on its page; an index without a button
// is ignored.
void KLSegmentedViewController::showRedDotWithIndex(long index) {
    if (auto button = getBtnWithIndex(index)) button->setRedPot(true);
}

void KLSegmentedViewController::scrollViewDidScroll(const UIScrollViewRef& scrollView) {
    if (scrollView != mainScrollerView_ || titleNum_ <= 0) return;
    contentView()->endEditing(true);
    const CGFloat width = contentView()->bounds().size.width;
    if (width <= 0) return;
    CGRect frame = line_->frame();
    // Scales the offset from pages to titles. At 187.5 with a width of 375, half a page, a row 300
    // wide with three titles puts the underline at 50, half a title along.
    frame.origin.x = (scrollView->contentOffset().x / width) * segmentVeiwWith_ / static_cast<CGFloat>(titleNum_);
    frame.size.height = 2;
    line_->setFrame(frame);
}

// Runs after a swipe but not after the animated scroll of buttonClicked, which has already stored
// the page and selected the button.
void KLSegmentedViewController::scrollViewDidEndDecelerating(const UIScrollViewRef& scrollView) {
    if (scrollView != mainScrollerView_) return;
    const CGFloat width = contentView()->bounds().size.width;
    if (width <= 0) return;
    // Resting at 750 with a width of 375 gives page 2; the width was checked above because it is
    // the divisor.
    const long page = static_cast<long>(scrollView->contentOffset().x / width);
    auto listener = delegate();
    if (page != currentPage_ && listener) listener->pageDidChanged(self<KLSegmentedViewController>());
    currentPage_ = page;
    selectOnly(page);
}
