/*
 * Measures a chat text and draws the bubble image behind it. Measuring starts at
 * TextMeasure::current(), which takes the font, colour and width, and runs through numberOfLines
 * and textSize to contentSizeForText, whose padding bubbleFrame relies on. setType and setText
 * only store a value and ask for layout; layoutSubviews then places the image and picks it by
 * type. Where a rough height will do, the estimate counts characters instead of laying the text
 * out.
 */
#include "chat/cells/ChatContentView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "chat/cells/ChatUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/graphics/text/TextLayout.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"

KELO_CLASS(ChatContentView) {}

void ChatContentView::initWithFrameMessageType(const CGRect& frame, std::int64_t type) {
    // Called with the base class named, since a virtual call would reach this class's own
    // initWithFrame, which calls back here without end.
    UIView::initWithFrame(frame);
    type_ = type;
    setBackgroundColor(UIColor::clearColor());
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    bgImageView_ = alloc<UIImageView>();
    bgImageView_->initWithFrame(CGRectZero);
    addSubview(bgImageView_);
}

void ChatContentView::setType(std::int64_t type) {
    type_ = type;
    setNeedsLayout();
    setNeedsDisplay();
}

void ChatContentView::setText(std::string text) {
    text_ = std::move(text);
    setNeedsLayout();
    setNeedsDisplay();
}

UIFontRef ChatContentView::font() { return UIFont::systemFontOfSize(16); }

UIColorRef ChatContentView::textColor() { return UIColor::colorWithRed(22.0 / 255, 22.0 / 255, 22.0 / 255, 1); }

ChatContentView::TextMeasure ChatContentView::TextMeasure::current() {
    return {ChatContentView::font(), UIScreen::mainScreen()->applicationFrame().size.width * 3 / 4 - 40, textColor()};
}

long ChatContentView::TextMeasure::numberOfLines(std::string_view text) const {
    // As tall as the text needs: a box of fixed height would cut a long text's bubble short.
    const CGSize size = NSStringDrawing::sizeWithFont(text, font, CGSizeMake(maxLengthPerLine() - 20, std::numeric_limits<CGFloat>::infinity()),
                                                      NSLineBreakByCharWrapping);
    return static_cast<long>(std::ceil(size.height / 20));
}

CGSize ChatContentView::TextMeasure::textSize(std::string_view text) const {
    // Only the room offered to the layout, not the result: 3 lines give 3 * 36 + 40 = 148, well
    // above the 60 points that the count stands for.
    const CGFloat height = static_cast<CGFloat>(numberOfLines(text)) * 36 + 40;
    // The label's own attributes: its layout at the text's width keeps these lines, so drawing
    // the text lays it out no more.
    const NSAttributedString attributed(text, platform::labelTextAttributes(font, color, NSTextAlignmentNatural,
                                                                            NSLineBreakByCharWrapping));
    const CGSize size =
        platform::textLayout(attributed, platform::labelLayoutOptions(CGSizeMake(bubbleWidth, height), 0, NSLineBreakByCharWrapping))
            ->size();
    // Rounded up so that a label given this size has no fraction missing, which could push its
    // last character onto another line.
    return CGSizeMake(std::ceil(size.width), std::ceil(size.height));
}

long ChatContentView::numberOfLinesForMessage(std::string_view text) { return TextMeasure::current().numberOfLines(text); }

CGSize ChatContentView::textSizeForText(std::string_view text) { return TextMeasure::current().textSize(text); }

CGSize ChatContentView::contentSizeForText(std::string_view text) {
    const CGSize size = textSizeForText(text);
    return CGSizeMake(size.width + 20, size.height + 24);
}

CGFloat ChatContentView::estimatedCellHeightForText(std::string_view text) {
    // One line of the font, laid out once.
    const TextMeasure measure = TextMeasure::current();
    // Static, so the first call's line height serves the later calls; the floor of 1 keeps an
    // estimate from shrinking to the padding alone.
    static const CGFloat lineHeight = std::max<CGFloat>(1, measure.textSize("好").height);
    const CGFloat em = measure.font->pointSize();
    const CGFloat width = measure.bubbleWidth;
    CGFloat lines = 0;
    CGFloat line = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            lines += 1;
            line = 0;
            continue;
        }
        // A character starts at every byte that is not a continuation byte.
        if ((byte & 0xC0) == 0x80) continue;
        // With em 16 and width 200, 12 wide characters fill 192 and the 13th starts a second line;
        // of narrow ones at 8.8, 22 fit in 193.6.
        const CGFloat advance = byte < 0x80 ? em * 0.55 : em;
        if (line + advance > width) {
            lines += 1;
            line = 0;
        }
        line += advance;
    }
    // Counts the line still open at the end, and gives empty text one line; a trailing newline
    // adds no further line.
    if (line > 0 || lines == 0) lines += 1;
    return lines * lineHeight + 24;
}

CGRect ChatContentView::bubbleFrame() const {
    const CGSize content = contentSizeForText(text_);
    // In bounds 209 wide, content 120 wide puts an own bubble at 89, and its width of 125 carries
    // it to 214.
    const CGFloat x = type_ == 1 ? std::floor(bounds().size.width - content.width) : 0;
    return CGRectMake(x, 0, std::floor(content.width + 5), std::floor(content.height));
}

UIImageRef ChatContentView::contentBGImageForType(std::int64_t type) {
    if (type == 0) return ChatUtils::makeStretchableIncoming();
    if (type == 1) return ChatUtils::makeStretchableOutgoing();
    return nullptr;
}

void ChatContentView::layoutSubviews() {
    UIView::layoutSubviews();
    bgImageView_->setFrame(bubbleFrame());
    bgImageView_->setImage(contentBGImageForType(type_));
}
