/*
 * Links an editable text and its containers to one cached line layout, and answers measuring,
 * hit-testing and drawing requests from that cache. Changes to the text, a container's settings,
 * the delegate or the links between them drop the cache; the next call that needs lines rebuilds
 * it in layout(). Only the first container shapes the layout. Glyph indices are the same numbers
 * as UTF-16 character indices throughout. A storage owns its managers, while a manager refers back
 * to its storage and delegate weakly, so the caller must keep those two alive.
 */
#include "platform/graphics/text/NSLayoutManager.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/UIGraphics.h"

// NSTextContainer

void NSTextContainer::changed() {
    // The link is weak: a container without a living manager just keeps its new setting.
    if (auto manager = layoutManager_.lock()) manager->invalidateLayout();
}

void NSTextContainer::setSize(CGSize size) {
    size_ = size;
    changed();
}

void NSTextContainer::setLineFragmentPadding(CGFloat padding) {
    // NaN, infinite and negative paddings become 0, so the rectangles later widened by twice the
    // padding stay finite and never shrink.
    lineFragmentPadding_ = std::isfinite(padding) && padding > 0 ? padding : 0;
    changed();
}

void NSTextContainer::setMaximumNumberOfLines(NSUInteger lines) {
    maximumNumberOfLines_ = lines;
    changed();
}

void NSTextContainer::setLineBreakMode(NSLineBreakMode mode) {
    // A number outside the known modes falls back to word wrapping. The test relies on word
    // wrapping being the lowest mode and middle truncation the highest.
    lineBreakMode_ = mode >= NSLineBreakByWordWrapping && mode <= NSLineBreakByTruncatingMiddle
                         ? mode
                         : NSLineBreakByWordWrapping;
    changed();
}

// NSTextStorage

void NSTextStorage::addLayoutManager(const std::shared_ptr<NSLayoutManager>& manager) {
    if (!manager || std::find(layoutManagers_.begin(), layoutManagers_.end(), manager) != layoutManagers_.end()) return;
    layoutManagers_.push_back(manager);
    manager->setTextStorage(self<NSTextStorage>());
}

void NSTextStorage::removeLayoutManager(const std::shared_ptr<NSLayoutManager>& manager) {
    // A null manager ends at the next line too, since addLayoutManager never stores one.
    auto it = std::find(layoutManagers_.begin(), layoutManagers_.end(), manager);
    if (it == layoutManagers_.end()) return;
    layoutManagers_.erase(it);
    manager->setTextStorage(nullptr);
}

// Attribute-only edits drop the layout as well, because a font or paragraph style can move line
// breaks. Only the latest edit is remembered: replacing two characters at 8 with one leaves the
// range {8, 1} and the change -1.
void NSTextStorage::edited(bool, NSRange newRange, NSInteger changeInLength) {
    editedRange_ = newRange;
    changeInLength_ = changeInLength;
    for (const auto& manager : layoutManagers_) manager->invalidateLayout();
}

// NSLayoutManager

void NSLayoutManager::setTextStorage(const std::shared_ptr<NSTextStorage>& storage) {
    textStorage_ = storage;
    invalidateLayout();
}

void NSLayoutManager::addTextContainer(const NSTextContainerRef& container) {
    if (!container) return;
    containers_.push_back(container);
    // This back link is what lets the container's setters reach invalidateLayout().
    container->setLayoutManager(self<NSLayoutManager>());
    invalidateLayout();
}

void NSLayoutManager::removeTextContainerAtIndex(std::size_t index) {
    if (index >= containers_.size()) return;
    // Unlinked before the erase, after which the index would name a different container. Removing
    // the first container makes the next one shape the layout.
    containers_[index]->setLayoutManager(nullptr);
    containers_.erase(containers_.begin() + static_cast<std::ptrdiff_t>(index));
    invalidateLayout();
}

void NSLayoutManager::setDelegate(const std::shared_ptr<NSLayoutManagerDelegate>& delegate) {
    delegate_ = delegate;
    invalidateLayout();
}

// Gives up only the manager's own reference; a method still holding the old layout in a local can
// finish with it.
void NSLayoutManager::invalidateLayout() { layout_.reset(); }

// Returns null without a storage or a container. That result isn't cached, so a later call
// succeeds once both are there.
platform::TextLayoutRef NSLayoutManager::layout() {
    if (layout_) return layout_;
    auto storage = textStorage_.lock();
    if (!storage || containers_.empty()) return nullptr;
    const NSTextContainer& container = *containers_.front();
    platform::TextLayoutOptions o;
    o.width = container.size().width;
    o.height = container.size().height;
    o.maximumNumberOfLines = container.maximumNumberOfLines();
    o.lineBreakMode = container.lineBreakMode();
    o.lineFragmentPadding = container.lineFragmentPadding();
    if (auto delegate = delegate_.lock()) {
        // The manager owns the layout, so a strong reference in this function would form a cycle
        // if the layout kept its options. With the manager gone, or no answer from the delegate,
        // the break is allowed.
        std::weak_ptr<NSLayoutManager> weak = self<NSLayoutManager>();
        o.shouldBreakBefore = [weak, delegate](NSUInteger index) {
            auto manager = weak.lock();
            if (!manager) return true;
            return delegate->layoutManagerShouldBreakLineByWordBeforeCharacterAtIndex(*manager, index).value_or(true);
        };
    }
    layout_ = platform::textLayout(*storage, o);
    return layout_;
}

void NSLayoutManager::ensureLayoutForTextContainer(const NSTextContainerRef&) { layout(); }

// Counts UTF-16 units and needs no layout: "a😀b" gives 4.
NSUInteger NSLayoutManager::numberOfGlyphs() const {
    auto storage = textStorage_.lock();
    return storage ? storage->length() : 0;
}

NSRange NSLayoutManager::glyphRangeForTextContainer(const NSTextContainerRef& container) {
    auto l = layout();
    // Text is laid out in the first container only, so any other gets an empty range.
    if (!l || containers_.empty() || container != containers_.front()) return NSMakeRange(0, 0);
    return l->visibleRange();
}

NSRange NSLayoutManager::glyphRangeForCharacterRange(NSRange charRange, NSRange* actualCharRange) {
    const NSUInteger n = numberOfGlyphs();
    // The location is clamped first, so n - location can't wrap below zero. With n = 10, {8, 5}
    // becomes {8, 2} and {12, 3} becomes {10, 0}.
    const NSUInteger location = std::min(charRange.location, n);
    const NSRange r = NSMakeRange(location, std::min(charRange.length, n - location));
    if (actualCharRange) *actualCharRange = r;
    return r;
}

NSRange NSLayoutManager::characterRangeForGlyphRange(NSRange glyphRange, NSRange* actualGlyphRange) {
    return glyphRangeForCharacterRange(glyphRange, actualGlyphRange);
}

NSUInteger NSLayoutManager::characterIndexForGlyphAtIndex(NSUInteger glyphIndex) const {
    return std::min(glyphIndex, numberOfGlyphs());
}

NSUInteger NSLayoutManager::glyphIndexForCharacterAtIndex(NSUInteger charIndex) const {
    return std::min(charIndex, numberOfGlyphs());
}

NSUInteger NSLayoutManager::glyphIndexForPoint(CGPoint point, const NSTextContainerRef&, CGFloat* fraction) {
    // Set up front so that the caller reads a defined value when there are no lines.
    if (fraction) *fraction = 0;
    auto l = layout();
    if (!l || l->lines().empty()) return 0;
    return l->characterIndexAtPoint(point, fraction);
}

NSUInteger NSLayoutManager::characterIndexForPoint(CGPoint point, const NSTextContainerRef& container,
                                                   CGFloat* fraction) {
    return glyphIndexForPoint(point, container, fraction);
}

CGRect NSLayoutManager::boundingRectForGlyphRange(NSRange glyphRange, const NSTextContainerRef&) {
    auto l = layout();
    return l ? l->boundingRectForRange(glyphRange) : CGRectZero;
}

namespace {

// Shared lookup for the two line rectangle queries; pick chooses which rectangle of the found line
// to return. Without a layout or a matching line the result is a zero rectangle and the range {0,
// 0}.
template <class F>
CGRect lineRect(const platform::TextLayoutRef& l, NSUInteger index, NSRange* effective, F pick) {
    if (effective) *effective = NSMakeRange(0, 0);
    if (!l) return CGRectZero;
    const auto li = l->lineIndexForCharacter(index);
    if (!li) return CGRectZero;
    const platform::TextLine& line = l->lines()[*li];
    if (effective) *effective = line.range;
    return pick(line);
}

}  // namespace

CGRect NSLayoutManager::lineFragmentRectForGlyphAtIndex(NSUInteger glyphIndex, NSRange* effectiveGlyphRange) {
    return lineRect(layout(), glyphIndex, effectiveGlyphRange, [](const platform::TextLine& l) { return l.fragment; });
}

CGRect NSLayoutManager::lineFragmentUsedRectForGlyphAtIndex(NSUInteger glyphIndex, NSRange* effectiveGlyphRange) {
    const CGFloat padding = containers_.empty() ? 0 : containers_.front()->lineFragmentPadding();
    return lineRect(layout(), glyphIndex, effectiveGlyphRange, [padding](const platform::TextLine& l) {
        // Adds the padding back on both sides: x 5 and width 100 with padding 5 become x 0 and
        // width 110.
        return CGRectMake(l.used.origin.x - padding, l.used.origin.y, l.used.size.width + 2 * padding,
                          l.used.size.height);
    });
}

CGRect NSLayoutManager::usedRectForTextContainer(const NSTextContainerRef&) {
    auto l = layout();
    if (!l || l->lines().empty()) return CGRectZero;
    // front() is valid here: a layout is built only with a container present, and removing one
    // drops it.
    const CGFloat padding = containers_.front()->lineFragmentPadding();
    const CGRect used = l->usedRect();
    return CGRectMake(used.origin.x - padding, 0, used.size.width + 2 * padding, used.size.height);
}

CGPoint NSLayoutManager::locationForGlyphAtIndex(NSUInteger glyphIndex) {
    auto l = layout();
    if (!l) return CGPointZero;
    const CGRect caret = l->caretRect(glyphIndex);
    return caret.origin;
}

void NSLayoutManager::enumerateLineFragmentsForGlyphRange(NSRange glyphRange, const LineFragmentBlock& block) {
    auto l = layout();
    if (!l) return;
    const CGFloat padding = containers_.front()->lineFragmentPadding();
    bool stop = false;
    for (const platform::TextLine& line : l->lines()) {
        // An empty range never intersects anything, so it is treated as a position and selects the
        // line containing it. For lines {0, 5} and {5, 5}, {7, 0} reports the second and {4, 2}
        // reports both.
        const bool touches = glyphRange.length == 0 ? line.range.contains(glyphRange.location)
                                                    : NSIntersectionRange(line.range, glyphRange).length > 0;
        if (!touches) continue;
        const CGRect used = CGRectMake(line.used.origin.x - padding, line.used.origin.y,
                                       line.used.size.width + 2 * padding, line.used.size.height);
        block(line.fragment, used, containers_.front(), line.range, stop);
        if (stop) break;
    }
}

void NSLayoutManager::drawBackgroundForGlyphRange(NSRange glyphRange, CGPoint origin) {
    drawBackgroundForGlyphRange(UIGraphicsGetCurrentContext(), glyphRange, origin);
}

void NSLayoutManager::drawGlyphsForGlyphRange(NSRange glyphRange, CGPoint origin) {
    drawGlyphsForGlyphRange(UIGraphicsGetCurrentContext(), glyphRange, origin);
}

// Draws backgrounds only. To show both, call this before drawGlyphsForGlyphRange, or the
// backgrounds cover the text. Without a context nothing is drawn.
void NSLayoutManager::drawBackgroundForGlyphRange(const CGContextRef& c, NSRange glyphRange, CGPoint origin) {
    auto l = layout();
    if (!c || !l) return;
    platform::drawWithCairo(c, platform::PaintSource::Own,
                            [&](cairo_t* cr) { l->drawBackgrounds(cr, origin, glyphRange); });
}

void NSLayoutManager::drawGlyphsForGlyphRange(const CGContextRef& c, NSRange glyphRange, CGPoint origin) {
    auto l = layout();
    if (!c || !l) return;
    const auto& lines = l->lines();
    // Finds the half-open span of lines touching the range; those lines are drawn whole. For lines
    // {0, 5}, {5, 5} and {10, 5}, the range {6, 1} gives first 1 and last 2. The starting values
    // leave first >= last when nothing touches, as with an empty range.
    std::size_t first = lines.size();
    std::size_t last = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (NSIntersectionRange(lines[i].range, glyphRange).length == 0) continue;
        first = std::min(first, i);
        last = i + 1;
    }
    if (first >= last) return;
    platform::drawWithCairo(c, platform::PaintSource::Own, [&](cairo_t* cr) { l->drawLines(cr, origin, first, last); });
}
