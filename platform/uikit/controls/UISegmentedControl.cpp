/*
 * Keeps a list of segments and mirrors it into one background view and one label each. Edits to
 * the list, titles, widths or title attributes end in contentChanged, which restyles and asks for
 * layout; changes of selection, tint or enabled state need only restyle. Layout and touch handling
 * both take their geometry from rectForSegmentAtIndex, so a tap lands on the segment laid out
 * there. Sizes are measured from the labels, so restyle must have copied the titles and fonts into
 * them first. selected_ is an index into segments_ and has to be shifted whenever segments before
 * it come or go.
 */
#include "platform/uikit/controls/UISegmentedControl.h"

#include <algorithm>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controls/UIAppearance.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/events/UITouch.h"
#include "platform/uikit/view/CALayer.h"

KELO_CLASS(UISegmentedControl) {
    // Writes by name go through the ordinary setter, so they get the same range check and send no
    // event.
    cls.property("selectedSegmentIndex", &Self::selectedSegmentIndex, &Self::setSelectedSegmentIndex);
}

namespace {

// Added on both sides of a title: a title 40 points wide asks for 40 + 2 * 10 = 60.
constexpr CGFloat kSegmentTitlePadding = 10;
constexpr CGFloat kMinimumSegmentWidth = 20;

}  // namespace

UISegmentedControl::UISegmentedControl() {
    UIControl::setFrame({CGPointZero, {0, kHeight}});
}

void UISegmentedControl::initWithItems(const std::vector<std::string>& titles) {
    initWithFrame(CGRectZero);
    for (const auto& t : titles) insertSegmentWithTitle(t, numberOfSegments(), false);
    // The fitting size can be taken only now, because it is measured from the labels that the
    // insertions above have filled.
    setFrame({CGPointZero, sizeThatFits(CGSizeZero)});
}

void UISegmentedControl::setSelectedSegmentIndex(long index) {
    // UISegmentedControlNoSegment (-1) passes this test and clears the selection. With three
    // segments, -1 to 2 are accepted and 7 leaves the selection as it was.
    if (index < UISegmentedControlNoSegment || index >= numberOfSegments()) return;
    if (selected_ == index) return;
    selected_ = index;
    restyle();
}

void UISegmentedControl::insertSegmentWithTitle(const std::string& title, long index, bool) {
    // An index outside the list is moved to the nearest end: with three segments, 9 appends at 3
    // and -5 inserts at 0. This also keeps the iterator arithmetic below in range.
    index = std::clamp(index, 0L, numberOfSegments());
    Segment s;
    s.title = title;
    s.background = alloc<UIView>();
    s.background->initWithFrame(CGRectZero);
    // The background must not take touches itself, or they would not go to the control as their
    // view.
    s.background->setUserInteractionEnabled(false);
    s.label = alloc<UILabel>();
    s.label->initWithFrame(CGRectZero);
    s.label->setTextAlignment(NSTextAlignmentCenter);
    // The background goes in before its label so that the title is drawn on top of the fill.
    addSubview(s.background);
    addSubview(s.label);
    segments_.insert(segments_.begin() + index, std::move(s));
    // Keeps the same segment selected: with 1 selected, inserting at 0 makes it 2. With no
    // selection, -1 is below any clamped index and stays.
    if (selected_ >= index) ++selected_;
    contentChanged();
}

void UISegmentedControl::removeSegmentAtIndex(long index, bool) {
    if (index < 0 || index >= numberOfSegments()) return;
    auto& s = segments_[static_cast<std::size_t>(index)];
    // Both views leave the hierarchy before the erase, which ends the life of the segment that s
    // refers to.
    s.label->removeFromSuperview();
    s.background->removeFromSuperview();
    segments_.erase(segments_.begin() + index);
    // Removing the selected segment leaves none selected, rather than passing the selection to a
    // neighbour. A selection further right moves down by one; with 2 selected, removing 0 gives 1.
    if (selected_ == index) {
        selected_ = UISegmentedControlNoSegment;
    } else if (selected_ > index) {
        --selected_;
    }
    contentChanged();
}

void UISegmentedControl::removeAllSegments() {
    while (!segments_.empty()) removeSegmentAtIndex(numberOfSegments() - 1, false);
}

std::string UISegmentedControl::titleForSegmentAtIndex(long index) const {
    if (index < 0 || index >= numberOfSegments()) return {};
    return segments_[static_cast<std::size_t>(index)].title;
}

void UISegmentedControl::setTitle(const std::string& title, long index) {
    if (index < 0 || index >= numberOfSegments()) return;
    segments_[static_cast<std::size_t>(index)].title = title;
    contentChanged();
}

bool UISegmentedControl::isEnabledForSegmentAtIndex(long index) const {
    if (index < 0 || index >= numberOfSegments()) return false;
    return segments_[static_cast<std::size_t>(index)].enabled;
}

void UISegmentedControl::setEnabled(bool enabled, long index) {
    if (index < 0 || index >= numberOfSegments()) return;
    segments_[static_cast<std::size_t>(index)].enabled = enabled;
    restyle();
}

CGFloat UISegmentedControl::widthForSegmentAtIndex(long index) const {
    if (index < 0 || index >= numberOfSegments()) return 0;
    return segments_[static_cast<std::size_t>(index)].width;
}

void UISegmentedControl::setWidth(CGFloat width, long index) {
    if (index < 0 || index >= numberOfSegments()) return;
    // Zero means no width of its own, so a negative width also returns the segment to sharing.
    segments_[static_cast<std::size_t>(index)].width = std::max<CGFloat>(0, width);
    contentChanged();
}

void UISegmentedControl::setTitleTextAttributes(const ValueDictionary& attributes, UIControlState state) {
    platform::noteAppearancePropertySet(*this, "titleTextAttributes." + std::to_string(state));
    // Only the Selected and Normal attributes are stored. Another state returns below without
    // restyling, and titleTextAttributesForState answers it with an empty dictionary.
    if (state == UIControlStateSelected) {
        selectedAttributes_ = attributes;
    } else if (state == UIControlStateNormal) {
        normalAttributes_ = attributes;
    } else {
        return;
    }
    // A new font can change the width of the titles, so a restyle alone would leave the size and
    // layout out of date.
    contentChanged();
}

ValueDictionary UISegmentedControl::titleTextAttributesForState(UIControlState state) const {
    if (state == UIControlStateSelected) return selectedAttributes_;
    if (state == UIControlStateNormal) return normalAttributes_;
    return {};
}

// The border, the unselected titles and the selected fill hold copies of the tint, so they have to
// be set again.
void UISegmentedControl::tintColorDidChange() { restyle(); }

void UISegmentedControl::stateDidChange() { restyle(); }

void UISegmentedControl::contentChanged() {
    invalidateIntrinsicContentSize();
    restyle();
    setNeedsLayout();
}

// Rewrites the look of all segments from the stored state, so callers change the state first and
// need not know which views it affects.
void UISegmentedControl::restyle() {
    const UIColorRef tint = tintColor();
    layer()->setBorderWidth(1);
    layer()->setBorderColor(tint->CGColor());
    layer()->setCornerRadius(4);
    setClipsToBounds(true);
    for (long i = 0; i < numberOfSegments(); ++i) {
        auto& s = segments_[static_cast<std::size_t>(i)];
        const bool on = i == selected_;
        ValueDictionary attributes = normalAttributes_;
        if (on) {
            // Selected attributes are laid over the normal ones key by key, so a selected segment
            // with only a colour of its own keeps the normal font.
            for (const auto& [key, value] : selectedAttributes_) attributes.set(key, value);
        }
        const Value* font = attributes.find(NSFontAttributeName);
        const Value* color = attributes.find(NSForegroundColorAttributeName);
        UIFontRef f = font ? font->object<UIFont>() : nullptr;
        UIColorRef c = color ? color->object<UIColor>() : nullptr;
        s.label->setFont(f ? f : UIFont::systemFontOfSize(13));
        s.label->setTextColor(c ? c : (on ? UIColor::whiteColor() : tint));
        s.label->setText(s.title);
        // The segment's own flag is kept apart from the control's, so enabling the control again
        // does not enable a segment that was turned off by itself.
        s.label->setEnabled(s.enabled && isEnabled());
        s.background->setBackgroundColor(on ? tint : UIColor::clearColor());
    }
}

CGSize UISegmentedControl::titleSize(const Segment& segment) const {
    return segment.label ? segment.label->sizeThatFits(CGSizeZero) : CGSizeZero;
}

CGSize UISegmentedControl::sizeThatFits(CGSize) const {
    // Segments without their own width share the widest title's width.
    CGFloat widest = kMinimumSegmentWidth;
    for (const auto& s : segments_) widest = std::max(widest, titleSize(s).width + 2 * kSegmentTitlePadding);
    // With titles 30 and 80 wide and no own widths, widest is 100 and the total 200. An own width
    // of 50 on the first makes it 150. No segments give a width of 0.
    CGFloat width = 0;
    for (const auto& s : segments_) width += s.width > 0 ? s.width : widest;
    return {width, kHeight};
}

CGSize UISegmentedControl::intrinsicContentSize() const { return sizeThatFits(CGSizeZero); }

CGRect UISegmentedControl::rectForSegmentAtIndex(long index) const {
    if (index < 0 || index >= numberOfSegments()) return CGRectZero;
    const CGRect b = bounds();
    CGFloat fixed = 0;
    long shared = 0;
    for (const auto& s : segments_) {
        if (s.width > 0) {
            fixed += s.width;
        } else {
            ++shared;
        }
    }
    // Own widths are taken off first and the rest is split evenly: 180 points with one segment at
    // 100 leave (180 - 100) / 2 = 40 for each of two others. If the own widths use up the bounds,
    // the sharing segments get 0. The test of shared avoids dividing by zero.
    const CGFloat each = shared ? std::max<CGFloat>(0, b.size.width - fixed) / static_cast<CGFloat>(shared) : 0;
    CGFloat x = b.origin.x;
    for (long i = 0; i < index; ++i) {
        const auto& s = segments_[static_cast<std::size_t>(i)];
        x += s.width > 0 ? s.width : each;
    }
    const auto& s = segments_[static_cast<std::size_t>(index)];
    return {{x, b.origin.y}, {s.width > 0 ? s.width : each, b.size.height}};
}

std::shared_ptr<UILabel> UISegmentedControl::labelForSegmentAtIndex(long index) const {
    if (index < 0 || index >= numberOfSegments()) return nullptr;
    return segments_[static_cast<std::size_t>(index)].label;
}

void UISegmentedControl::layoutSubviews() {
    UIControl::layoutSubviews();
    for (long i = 0; i < numberOfSegments(); ++i) {
        const CGRect r = rectForSegmentAtIndex(i);
        auto& s = segments_[static_cast<std::size_t>(i)];
        s.background->setFrame(r);
        // The label is inset by 4 points at the left and right, while the background fills the
        // segment.
        s.label->setFrame(CGRectInset(r, 4, 0));
    }
}

long UISegmentedControl::segmentAt(CGPoint point) const {
    for (long i = 0; i < numberOfSegments(); ++i) {
        if (CGRectContainsPoint(rectForSegmentAtIndex(i), point)) return i;
    }
    return UISegmentedControlNoSegment;
}

void UISegmentedControl::endTrackingWithTouch(const std::shared_ptr<UITouch>& touch, const UIEventRef& event) {
    UIControl::endTrackingWithTouch(touch, event);
    const long index = segmentAt(touch->locationInView(self<UIView>()));
    // A lift outside the segments gives -1, and one on a disabled segment is dropped the same way,
    // with no event.
    if (index < 0 || !isEnabledForSegmentAtIndex(index)) return;
    if (momentary_) {
        // The action reads the tapped segment; the selection does not stay.
        selected_ = index;
        sendActionsForControlEvents(UIControlEventValueChanged, event);
        selected_ = UISegmentedControlNoSegment;
        return;
    }
    if (index == selected_) return;
    // The selection and the look are updated before the actions run, so a handler reads the new
    // index.
    selected_ = index;
    restyle();
    sendActionsForControlEvents(UIControlEventValueChanged, event);
}
