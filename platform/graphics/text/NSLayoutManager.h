#pragma once
// Lays the text of a text storage out in text containers, on the shared text layout
// (TextLayout.h), and answers where characters are.
//
// Simplifications: the text flows into the first container only (later containers stay
// empty); a glyph index is the character index (a surrogate pair or a composed sequence
// keeps one index per UTF-16 unit, all at the sequence's position). Points and rects are in
// the container's coordinates (y down, x including the line fragment padding). The layout is
// made on the first question after a change of the storage, a container or the delegate.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/base/NSRange.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/text/NSTextContainer.h"
#include "platform/graphics/text/NSTextStorage.h"
#include "platform/graphics/text/TextLayout.h"

class NSLayoutManager;

class NSLayoutManagerDelegate {
public:
    virtual ~NSLayoutManagerDelegate() = default;
    // Asked at each word break opportunity before the character at an index; nullopt (the
    // default) and true allow the break.
    virtual std::optional<bool> layoutManagerShouldBreakLineByWordBeforeCharacterAtIndex(NSLayoutManager& manager,
                                                                                         NSUInteger charIndex) {
        (void)manager;
        (void)charIndex;
        return std::nullopt;
    }
};

class NSLayoutManager : public NSObject {
public:
    std::shared_ptr<NSTextStorage> textStorage() const { return textStorage_.lock(); }
    // Set by NSTextStorage::addLayoutManager.
    void setTextStorage(const std::shared_ptr<NSTextStorage>& storage);

    const std::vector<NSTextContainerRef>& textContainers() const { return containers_; }
    void addTextContainer(const NSTextContainerRef& container);
    void removeTextContainerAtIndex(std::size_t index);

    std::shared_ptr<NSLayoutManagerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<NSLayoutManagerDelegate>& delegate);

    // Drops the layout (the storage and the containers call it on every change).
    void invalidateLayout();
    void ensureLayoutForTextContainer(const NSTextContainerRef& container);

    NSUInteger numberOfGlyphs() const;
    NSRange glyphRangeForTextContainer(const NSTextContainerRef& container);
    NSRange glyphRangeForCharacterRange(NSRange charRange, NSRange* actualCharRange);
    NSRange characterRangeForGlyphRange(NSRange glyphRange, NSRange* actualGlyphRange);
    NSUInteger characterIndexForGlyphAtIndex(NSUInteger glyphIndex) const;
    NSUInteger glyphIndexForCharacterAtIndex(NSUInteger charIndex) const;

    // The glyph under (or nearest) a point, and how far through it the point lies.
    NSUInteger glyphIndexForPoint(CGPoint point, const NSTextContainerRef& container, CGFloat* fraction = nullptr);
    NSUInteger characterIndexForPoint(CGPoint point, const NSTextContainerRef& container, CGFloat* fraction = nullptr);
    // The union of the glyphs' line pieces (full line height).
    CGRect boundingRectForGlyphRange(NSRange glyphRange, const NSTextContainerRef& container);
    CGRect lineFragmentRectForGlyphAtIndex(NSUInteger glyphIndex, NSRange* effectiveGlyphRange);
    CGRect lineFragmentUsedRectForGlyphAtIndex(NSUInteger glyphIndex, NSRange* effectiveGlyphRange);
    // The lines' used area plus the padding at both ends.
    CGRect usedRectForTextContainer(const NSTextContainerRef& container);
    // The caret before a glyph: x on its line, the line's top.
    CGPoint locationForGlyphAtIndex(NSUInteger glyphIndex);

    using LineFragmentBlock = std::function<void(CGRect rect, CGRect usedRect, const NSTextContainerRef& container,
                                                 NSRange glyphRange, bool& stop)>;
    void enumerateLineFragmentsForGlyphRange(NSRange glyphRange, const LineFragmentBlock& block);

    // Draw into the current context (UIGraphicsGetCurrentContext), or a given one, with the
    // container's origin at the point.
    void drawBackgroundForGlyphRange(NSRange glyphRange, CGPoint origin);
    void drawGlyphsForGlyphRange(NSRange glyphRange, CGPoint origin);
    void drawBackgroundForGlyphRange(const CGContextRef& c, NSRange glyphRange, CGPoint origin);
    void drawGlyphsForGlyphRange(const CGContextRef& c, NSRange glyphRange, CGPoint origin);

    // The layout of the first container (nullptr without storage or container).
    platform::TextLayoutRef layout();

private:
    std::weak_ptr<NSTextStorage> textStorage_;
    std::vector<NSTextContainerRef> containers_;
    std::weak_ptr<NSLayoutManagerDelegate> delegate_;
    platform::TextLayoutRef layout_;
};

using NSLayoutManagerRef = std::shared_ptr<NSLayoutManager>;
