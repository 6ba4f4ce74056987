/*
 * Lays out one label per title in equal slots and moves an indicator between them, for whole or
 * fractional positions. Taps, selection from code and page dragging all end in _selectIndex(),
 * which does the drawing; selectedIndex_ holds the settled choice and is not changed by a drag. An
 * unset titleViews_ marks the labels as needing a build, which layoutSubviews() performs before
 * drawing the stored selection. An index set before that first layout is therefore kept and shown
 * later.
 */
#include "ui/KLSegementControl.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/events/UITouch.h"
#include "ui/UIView+Reddot.h"

namespace {

UIColorRef segementAccent() { return UIColor::colorWithRed(1, 139.0 / 255, 15.0 / 255, 1); }
UIColorRef segementGrey() { return UIColor::colorWithRed(102.0 / 255, 102.0 / 255, 102.0 / 255, 1); }

}  // namespace

void KLSegementControl::initWithFrame(const CGRect& frame) {
    UIControl::initWithFrame(frame);
    setBackgroundColor(UIColor::whiteColor());
}

void KLSegementControl::setTitles(const std::vector<std::string>& titles) {
    titles_ = titles;
    if (titleViews_) {
        for (const auto& label : *titleViews_) label->removeFromSuperview();
    }
    // Unset, not merely empty: layoutSubviews() takes any set value, even an empty list, as
    // already built and would skip the new titles.
    titleViews_.reset();
    setNeedsLayout();
}

std::shared_ptr<UILabel> KLSegementControl::labelAtIndex(long index) const {
    if (!titleViews_ || index < 0 || static_cast<std::size_t>(index) >= titleViews_->size()) return nullptr;
    return (*titleViews_)[static_cast<std::size_t>(index)];
}

void KLSegementControl::layoutSubviews() {
    UIControl::layoutSubviews();
    if (titleViews_) return;
    // Set before the loop, so that with no titles the list still counts as built and later layout
    // passes return early.
    titleViews_.emplace();
    const CGSize box = bounds().size;
    // One hairline, whatever the number of rebuilds.
    if (hairLine_) hairLine_->removeFromSuperview();
    hairLine_ = alloc<UIView>();
    hairLine_->initWithFrame(CGRectMake(0, box.height - 0.5, box.width, 0.5));
    hairLine_->setBackgroundColor(UIColor::colorWithRed(236.0 / 255, 236.0 / 255, 236.0 / 255, 1));
    addSubview(hairLine_);
    // Unlike the labels, the indicator survives a rebuild; _selectIndex() below gives it its real
    // frame.
    if (!indicatorView_) {
        indicatorView_ = alloc<UIView>();
        indicatorView_->initWithFrame(CGRectZero);
        indicatorView_->setBackgroundColor(segementAccent());
        indicatorView_->layer()->setCornerRadius(1);
        addSubview(indicatorView_);
    }
    const auto n = static_cast<CGFloat>(titles_.size());
    for (std::size_t i = 0; i < titles_.size(); ++i) {
        auto label = alloc<UILabel>();
        label->init();
        label->setText(titles_[i]);
        label->setFont(font_ ? font_ : UIFont::systemFontOfSize(15));
        label->sizeToFit();
        UIView_Reddot::setPosition(label, 2);
        // Centres the label in its slot: with a width of 300 and 3 titles, label 1 is centred at
        // 100 * 1.5 = 150.
        label->setCenter(CGPointMake(box.width / n * (static_cast<CGFloat>(i) + 0.5), box.height / 2));
        label->setTextColor(segementGrey());
        addSubview(label);
        titleViews_->push_back(label);
    }
    _selectIndex(static_cast<double>(selectedIndex_));
}

void KLSegementControl::setSelectedIndex(long index) {
    selectedIndex_ = index;
    _selectIndex(static_cast<double>(index));
}

void KLSegementControl::setSelectedIndexAnimated(long index, bool animated) {
    if (!animated) {
        setSelectedIndex(index);
        return;
    }
    std::weak_ptr<KLSegementControl> weak = weakSelf<KLSegementControl>();
    // The block holds a weak reference, so the animation does not keep the control alive.
    UIView::animateWithDuration(kSlideDuration, [weak, index] {
        if (auto me = weak.lock()) me->_selectIndex(static_cast<double>(index));
    });
    selectedIndex_ = index;
}

void KLSegementControl::setProgressIndex(double index) { _selectIndex(index); }

// Draws position x without storing it. Positions outside 0 to n (n itself excluded) are ignored,
// as are calls before the labels exist, so the indicator stays where it was.
void KLSegementControl::_selectIndex(double x) {
    const auto n = static_cast<long>(titles_.size());
    if (x < 0 || x >= static_cast<double>(n) || !titleViews_ || titleViews_->empty() || !indicatorView_) return;
    const CGSize box = bounds().size;
    const auto& labels = *titleViews_;
    const long last = static_cast<long>(labels.size()) - 1;
    if (fullIndicator_) {
        const CGFloat slot = box.width / static_cast<CGFloat>(n);
        indicatorView_->setFrame(CGRectMake(slot * x, box.height - 2, slot, 2));
    } else {
        // Blends the frames of the two neighbouring labels. For x = 1.4, lo is 1, hi is 2 and f is
        // 0.4; with lefts of 100 and 200 and widths of 30 and 50, left is 140 and width 38, so the
        // indicator starts at 138 and is 42 wide. Beyond the last title, as with 2.4 of 3, hi is
        // capped to 2 and the indicator rests under that title.
        const long lo = std::max(0L, static_cast<long>(std::floor(x)));
        const long hi = std::min(static_cast<long>(std::ceil(x)), last);
        const CGRect a = labels[static_cast<std::size_t>(std::min(lo, last))]->frame();
        const CGRect b = labels[static_cast<std::size_t>(hi)]->frame();
        const double f = x - static_cast<double>(lo);
        const CGFloat left = a.origin.x + f * (b.origin.x - a.origin.x);
        const CGFloat width = a.size.width + f * (b.size.width - a.size.width);
        indicatorView_->setFrame(CGRectMake(left - 2, box.height - 2, width + 4, 2));
    }
    for (const auto& label : labels) label->setTextColor(segementGrey());
    // Halves go to the even title (1.5 to 2, 0.5 to 0).
    const long nearest = std::min(static_cast<long>(std::nearbyint(x)), last);
    labels[static_cast<std::size_t>(nearest)]->setTextColor(segementAccent());
}

void KLSegementControl::touchesEnded(const UITouchSet& touches, const UIEventRef& event) {
    UIControl::touchesEnded(touches, event);
    if (titles_.empty() || touches.empty()) return;
    const CGFloat slot = bounds().size.width / static_cast<CGFloat>(titles_.size());
    const CGPoint point = (*touches.begin())->locationInView(self<UIView>());
    long index = static_cast<long>(std::floor(point.x / slot));
    // A finger may lift outside the bar: with 3 slots of 100 points, x = 310 gives 3, which
    // becomes 2, and a negative x becomes 0.
    index = std::clamp(index, 0L, static_cast<long>(titles_.size()) - 1);
    // Tapping the title already chosen neither slides nor sends an event.
    if (index == selectedIndex_) return;
    setSelectedIndexAnimated(index, true);
    // Sent after selectedIndex_ has been updated, so a handler reading selectedIndex() gets the
    // new choice, though the slide may still be running.
    sendActionsForControlEvents(UIControlEventValueChanged);
}
