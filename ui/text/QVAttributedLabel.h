#pragma once
// A label that lays out and draws its attributed text itself with Core Text, with tappable
// links of three origins: a link attribute in the text ("NSLinkAttributeName"), automatic
// detection (web addresses and phone numbers by default) and custom links added by range. For
// a tap the first match wins in that order. Links are coloured (linkColor, or a colour the
// delegate chooses), underlined and made bold or not by linkUnderlineStyle (bits 0-15 a Core
// Text underline style, bits 16-17 the bold setting: 0 leave, 3 bold, 1 or 2 not bold). The
// link under the finger gets a highlight (highlightedLinkColor; none turns it off). A tap
// follows a link when the finger lifts within 10 points of where it went down or still on the
// same link, and the delegate does not decline; following goes through KLLinkOpener, which
// opens web addresses, numbers and the app's own links only.
//
// Characters carrying "NSEmoitAttributeName" ("file name|width|height") get that image drawn
// under the text in their own glyph box (the text's builder gives each such character a glyph run of the
// wanted size); an image that does not exist is skipped.
//
// With onlyCatchTouchesOnLinks (the default) touches away from links pass through the label to
// the views behind it. extendBottomToFit grows the layout rectangle downwards to hold the
// whole text (and 10 points more); centerVertically centres a shorter text.
//
// Plain-property setters (font, colour, alignment, line-break mode) restyle the stored text at
// once; the drawn copy with link styling follows at the next link recomputation. The laid-out
// frame is kept until the next redraw request. Detectors are shared per type mask in one cache.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/text/NSRegularExpression.h"
#include "platform/graphics/text/CoreText.h"
#include "platform/uikit/controls/UILabel.h"

class NSDataDetector;
class NSURL;
class QVAttributedLabel;

class QVAttributedLabelDelegate {
public:
    virtual ~QVAttributedLabelDelegate() = default;
    // YES lets the label open the link; nullopt: does not answer (the label opens it).
    virtual std::optional<bool> attributedLabelShouldFollowLink(const std::shared_ptr<QVAttributedLabel>& label,
                                                                const NSTextCheckingResult& link) {
        (void)label, (void)link;
        return std::nullopt;
    }
    // The link's colour (nullptr: no colour change); the style comes in as the label's
    // linkUnderlineStyle and may be changed. nullopt: does not answer (linkColor is used).
    virtual std::optional<UIColorRef> attributedLabelColorForLinkUnderlineStyle(
        const std::shared_ptr<QVAttributedLabel>& label, const NSTextCheckingResult& link, std::uint32_t& underlineStyle) {
        (void)label, (void)link, (void)underlineStyle;
        return std::nullopt;
    }
};

class QVAttributedLabel : public UILabel {
public:
    // The image of one image character: its file name, the width and height as written, and
    // its index in the text.
    struct ImageRecord {
        std::string fileName;
        std::string width;
        std::string height;
        std::int32_t location = 0;
        friend bool operator==(const ImageRecord&, const ImageRecord&) = default;
    };

    ~QVAttributedLabel() override;
    void initWithFrame(const CGRect& frame) override;
    void initFromNib(const CGRect& frame) override;

    // "\r\n" becomes "\n", blanks and line ends are trimmed at both ends; the attributed text is
    // rebuilt from the plain properties.
    void setText(const std::string& text);
    // The stored text (built from the plain properties when none is stored).
    NSAttributedStringRef attributedText();
    // Stores a copy, removes the custom links, recomputes the links at the next draw.
    void setAttributedText(const NSAttributedStringRef& text);
    // The text with link styling: what is drawn and measured.
    const NSAttributedStringRef& attributedTextWithLinks() const { return attributedTextWithLinks_; }

    void setFont(UIFontRef font);
    void setTextColor(UIColorRef color);
    void setTextAlignment(NSTextAlignment alignment);
    void setLineBreakMode(NSLineBreakMode mode);
    void setNumberOfLines(long lines) { UILabel::setNumberOfLines(lines); }
    void setAdjustsFontSizeToFitWidth(bool adjusts) { UILabel::setAdjustsFontSizeToFitWidth(adjusts); }

    // ---- Links ----
    void addCustomLinkInRange(const std::shared_ptr<NSURL>& url, NSRange range);
    void removeAllCustomLinks();
    const std::vector<NSTextCheckingResult>& customLinks() const { return customLinks_; }
    void setNeedsRecomputeLinksInText();
    void recomputeLinksInTextIfNeeded();
    bool needsRecomputeLinksInText() const { return needsRecomputeLinksInText_; }
    std::optional<NSTextCheckingResult> linkAtCharacterIndex(NSUInteger index);
    // A point in the label; needs a laid-out frame (the label has been drawn).
    std::optional<NSTextCheckingResult> linkAtPoint(CGPoint point);
    NSTextCheckingTypes automaticallyAddLinksForType() const { return automaticallyAddLinksForType_; }
    void setAutomaticallyAddLinksForType(NSTextCheckingTypes types);
    const std::shared_ptr<NSDataDetector>& linksDataDetector() const { return linksDetector_; }
    UIColorRef linkColor() const { return linkColor_; }
    void setLinkColor(UIColorRef color);
    UIColorRef highlightedLinkColor() const { return highlightedLinkColor_; }
    void setHighlightedLinkColor(UIColorRef color) { highlightedLinkColor_ = std::move(color); }
    std::uint32_t linkUnderlineStyle() const { return linkUnderlineStyle_; }
    void setLinkUnderlineStyle(std::uint32_t style);
    // Replaces the low 8 bits of the underline style by 1 or 0.
    void setUnderlineLinks(bool underline);
    const std::optional<NSTextCheckingResult>& activeLink() const { return activeLink_; }
    void setActiveLink(std::optional<NSTextCheckingResult> link) { activeLink_ = std::move(link); }

    // ---- Layout options ----
    bool centerVertically() const { return centerVertically_; }
    void setCenterVertically(bool on);
    bool extendBottomToFit() const { return extendBottomToFit_; }
    void setExtendBottomToFit(bool on);
    bool onlyCatchTouchesOnLinks() const { return onlyCatchTouchesOnLinks_; }
    void setOnlyCatchTouchesOnLinks(bool on) { onlyCatchTouchesOnLinks_ = on; }
    // The rectangle the frame was laid out in (Core Text's y-up space of the bounds).
    const CGRect& drawingRect() const { return drawingRect_; }
    const CTFrameRef& textFrame() const { return textFrame_; }

    std::shared_ptr<QVAttributedLabelDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVAttributedLabelDelegate>& delegate) { delegate_ = delegate; }
    // The image characters of the current text, ascending by location (collected at each draw).
    const std::vector<ImageRecord>& images() const { return images_; }
    void setImages(std::vector<ImageRecord> images) { images_ = std::move(images); }

    // ---- Views ----
    // Drops the laid-out frame: every redraw lays the text out again.
    void setNeedsDisplay() override;
    CGSize sizeThatFits(CGSize size) const override;
    void drawTextInRect(const CGRect& rect) override;
    UIViewRef hitTest(CGPoint point, const UIEventRef& event) override;
    void touchesBegan(const UITouchSet& touches, const UIEventRef& event) override;
    void touchesEnded(const UITouchSet& touches, const UIEventRef& event) override;
    void touchesCancelled(const UITouchSet& touches, const UIEventRef& event) override;

    // The detector cache's name and the detector of a mask from it (nullptr for 0).
    static constexpr const char* kDataDetectorCacheName = "QVAttributedLabel::DataDetectorCache";
    static std::shared_ptr<NSDataDetector> sharedDataDetectorForTypes(NSTextCheckingTypes types);

private:
    void commonInit();
    void resetAttributedText();
    void resetTextFrame() { textFrame_.reset(); }
    // The link-styled text, in the highlighted colour while the label is highlighted.
    NSAttributedStringRef textToDraw();
    // Lays the text out in the bounds (grown or moved by the layout options) unless a frame is
    // kept: drawing and touches see the same lines.
    void layoutTextFrameIfNeeded();
    // The attributed text with one attribute changed over its whole length, stored directly.
    void restyleStoredText(const std::function<void(NSMutableAttributedString&)>& change);
    void collectImages();
    void attachImagesWithFrame(const CTFrameRef& frame, const CGContextRef& context);
    void drawActiveLinkHighlightForRect(const CGRect& rect, const CGContextRef& context);
    // Every link of the text in the order of styling: attribute runs, detector matches, custom.
    std::vector<NSTextCheckingResult> allLinks() const;

    NSAttributedStringRef attributedText_;
    NSAttributedStringRef attributedTextWithLinks_;
    bool needsRecomputeLinksInText_ = false;
    std::shared_ptr<NSDataDetector> linksDetector_;
    CTFrameRef textFrame_;
    CGRect drawingRect_{};
    std::vector<NSTextCheckingResult> customLinks_;
    CGPoint touchStartPoint_{};
    bool centerVertically_ = false;
    bool onlyCatchTouchesOnLinks_ = true;
    bool extendBottomToFit_ = false;
    std::uint32_t linkUnderlineStyle_ = 1;
    std::optional<NSTextCheckingResult> activeLink_;
    UIColorRef linkColor_;
    UIColorRef highlightedLinkColor_;
    NSTextCheckingTypes automaticallyAddLinksForType_ = 0;
    std::weak_ptr<QVAttributedLabelDelegate> delegate_;
    std::vector<ImageRecord> images_;
};
