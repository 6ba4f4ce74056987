#pragma once
// A label drawn through the text system (storage, layout manager, container) so that it can
// find the character under a touch. Ranges of its text can be made selectable: a touch on one
// highlights it (when the range has a highlight colour) and a tap reports the range and its
// text to the selection handler; a touch that moves calls no handler. Web addresses
// (http or https with a host) in attributed text are coloured RGB(107, 136, 170) and made
// selectable by themselves; foreground-colour runs can be made selectable automatically. A
// copyable label shows the edit menu with "copy" after a 0.2 s press, copying its whole text;
// its background turns RGB(245, 245, 245) meanwhile and white again when any edit menu of the
// app hides. Text shorter than the label is drawn vertically centred, and touches are mapped
// with the same offset. No line is broken inside a link of the system link attribute.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/base/NSRange.h"
#include "platform/graphics/text/NSLayoutManager.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/controls/UIMenuController.h"

class NSNotification;
class NSTimer;

class NQSelectableLabelRange : public NSObject {
public:
    static std::shared_ptr<NQSelectableLabelRange> selectableRangeWithRange(NSRange range, UIColorRef color);
    NSRange range() const { return range_; }
    void setRange(NSRange range) { range_ = range; }
    // The highlight's background; none for no highlight.
    const UIColorRef& color() const { return color_; }
    void setColor(UIColorRef color) { color_ = std::move(color); }

private:
    NSRange range_{0, 0};
    UIColorRef color_;
};
using NQSelectableLabelRangeRef = std::shared_ptr<NQSelectableLabelRange>;

class NQSelectableLabel : public UILabel, public UIResponderStandardEditActions, public NSLayoutManagerDelegate {
public:
    using SelectionHandler = std::function<void(NSRange range, const std::string& text)>;
    static constexpr double kCopyPressDuration = 0.2;

    ~NQSelectableLabel() override;
    void initWithFrame(const CGRect& frame) override;
    void initFromNib(const CGRect& frame) override;

    void setText(const std::string& text);
    // Finds and colours web addresses, shows the coloured copy and makes each address
    // selectable (ranges found by earlier texts stay in the list).
    void setAttributedText(const NSAttributedStringRef& text);
    void setFont(UIFontRef font);
    void setTextColor(UIColorRef color);
    void setTextAlignment(NSTextAlignment alignment);

    void setSelectableRangeHightlightedBackgroundColor(NSRange range, const UIColorRef& color);
    // Tappable, never highlighted.
    void setSelectableRange(NSRange range);
    NSRange selectedRange() const { return selectedRange_; }
    void setSelectedRange(NSRange range);
    const std::vector<NQSelectableLabelRangeRef>& selectableRanges() const { return selectableRanges_; }
    void setSelectableRanges(std::vector<NQSelectableLabelRangeRef> ranges) { selectableRanges_ = std::move(ranges); }
    const std::vector<NQSelectableLabelRangeRef>& detectedSelectableRanges() const { return detectedSelectableRanges_; }
    void setDetectedSelectableRanges(std::vector<NQSelectableLabelRangeRef> ranges) {
        detectedSelectableRanges_ = std::move(ranges);
    }
    const SelectionHandler& selectionHandler() const { return selectionHandler_; }
    void setSelectionHandler(SelectionHandler handler) { selectionHandler_ = std::move(handler); }
    bool copyable() const { return copyable_; }
    void setCopyable(bool copyable) { copyable_ = copyable; }

    bool automaticForegroundColorDetectionEnabled() const { return automaticForegroundColorDetectionEnabled_; }
    void setAutomaticForegroundColorDetectionEnabled(bool enabled);
    const UIColorRef& skipColorForAutomaticDetection() const { return skipColorForAutomaticDetection_; }
    void setSkipColorForAutomaticDetection(const UIColorRef& color);
    const UIColorRef& automaticDetectionBackgroundHighlightColor() const { return automaticDetectionBackgroundHighlightColor_; }
    void setAutomaticDetectionBackgroundHighlightColor(const UIColorRef& color);

    // The first range object of selectableRanges, then of the detected ones, with exactly this
    // range; nullptr otherwise.
    NQSelectableLabelRangeRef rangeValueAtRange(NSRange range) const;
    // The range object under a point of the label; nullptr when none.
    NQSelectableLabelRangeRef rangeValueAtLocation(CGPoint point);

    const NSLayoutManagerRef& layoutManager() const { return layoutManager_; }
    const NSTextContainerRef& textContainer() const { return textContainer_; }
    const NSTextStorageRef& textStorage() const { return textStorage_; }
    bool isTouchMoved() const { return isTouchMoved_; }

    // The string with its first paragraph style, set to word wrapping, over the whole text.
    static NSAttributedStringRef sanitizeAttributedString(const NSAttributedStringRef& string);

    // ---- Views ----
    CGRect textRectForBoundsLimitedToNumberOfLines(const CGRect& bounds, long numberOfLines) const override;
    void drawTextInRect(const CGRect& rect) override;
    void setFrame(const CGRect& frame) override;
    void setBounds(const CGRect& bounds) override;
    void layoutSubviews() override;
    void touchesBegan(const UITouchSet& touches, const UIEventRef& event) override;
    void touchesMoved(const UITouchSet& touches, const UIEventRef& event) override;
    void touchesEnded(const UITouchSet& touches, const UIEventRef& event) override;
    void touchesCancelled(const UITouchSet& touches, const UIEventRef& event) override;
    bool canBecomeFirstResponder() const override { return true; }
    bool canPerformAction(const SEL& action, const std::shared_ptr<NSObject>& sender) const override;
    // Copies the whole plain text, then gives up the menu.
    void copy(const std::shared_ptr<NSObject>& sender) override;
    // White background; always YES.
    bool resignFirstResponder() override;
    // The press timer's action: the edit menu over the label.
    void handleTap();
    void menuDidHide(std::shared_ptr<NSNotification> notification);

    // No break inside a run of the system link attribute (after its first character, up to
    // one past its last).
    std::optional<bool> layoutManagerShouldBreakLineByWordBeforeCharacterAtIndex(NSLayoutManager& manager,
                                                                                 NSUInteger charIndex) override;

private:
    void setupTextSystem();
    void updateTextStoreWithText();
    ValueDictionary attributesFromProperties() const;
    CGPoint calcTextOffsetForGlyphRange(NSRange glyphRange);
    void syncContainerSize();

    bool copyable_ = false;
    bool automaticForegroundColorDetectionEnabled_ = false;
    bool isTouchMoved_ = false;
    std::vector<NQSelectableLabelRangeRef> selectableRanges_;
    std::vector<NQSelectableLabelRangeRef> detectedSelectableRanges_;
    SelectionHandler selectionHandler_;
    UIColorRef automaticDetectionBackgroundHighlightColor_;
    UIColorRef skipColorForAutomaticDetection_;
    NSLayoutManagerRef layoutManager_;
    NSTextContainerRef textContainer_;
    NSTextStorageRef textStorage_;
    std::shared_ptr<NSTimer> tapTimer_;
    NSRange selectedRange_{0, 0};
    // The attributed text as shown (with the addresses coloured), or none for plain text.
    NSAttributedStringRef shownAttributedText_;
};
