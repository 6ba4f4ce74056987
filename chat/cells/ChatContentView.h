#pragma once
// The bubble of a text message, and the one place that decides its measures. Texts are laid
// out in the 16-point system font with character wrapping: the line count in a box 180 points
// wide and as tall as the text (height / 20, rounded up); the text size in a box three quarters of the application frame's
// width minus 40 wide; the content is the text plus 20 wide and plus 24 high. The bubble starts
// at the left edge for a received message (direction 0) and ends 5 points beyond the right
// edge for an own one (1); other directions draw no bubble.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/view/UIView.h"

class UIImageView;

class ChatContentView : public UIView {
public:
    void initWithFrameMessageType(const CGRect& frame, std::int64_t type);
    void initWithFrame(const CGRect& frame) override { initWithFrameMessageType(frame, 0); }

    std::int64_t type() const { return type_; }
    void setType(std::int64_t type);
    const std::string& text() const { return text_; }
    void setText(std::string text);
    const std::shared_ptr<UIImageView>& bgImageView() const { return bgImageView_; }

    static UIFontRef font();
    static UIColorRef textColor();
    static CGFloat maxLengthPerLine() { return 200; }
    // A text's measures from any thread: the font and the bubble's width are taken on the main
    // thread (current()), the text laid out where it is asked. Measuring ahead off the main
    // thread leaves the layouts the main thread's measuring then finds made.
    // Laid out with the attributes the bubble's label draws with, so its drawing finds the
    // layout measured.
    struct TextMeasure {
        UIFontRef font;
        CGFloat bubbleWidth = 0;
        UIColorRef color;
        static TextMeasure current();
        long numberOfLines(std::string_view text) const;
        CGSize textSize(std::string_view text) const;
        CGFloat cellHeight(std::string_view text) const { return textSize(text).height + 24; }
    };
    static long numberOfLinesForMessage(std::string_view text);
    static CGSize textSizeForText(std::string_view text);
    static CGSize contentSizeForText(std::string_view text);
    static CGFloat cellHeightForText(std::string_view text) { return contentSizeForText(text).height; }
    // About cellHeightForText without laying the text out: its characters counted into lines of
    // the bubble's width (a wide character a font size, a narrow one about half), each line as
    // high as one line of the font. For rows not on screen; a row shown is measured.
    static CGFloat estimatedCellHeightForText(std::string_view text);
    static CGFloat heightOfText(std::string_view text) { return contentSizeForText(text).height - 24; }
    static CGFloat widthOfText(std::string_view text) { return textSizeForText(text).width; }
    CGRect bubbleFrame() const;
    static UIImageRef contentBGImageForType(std::int64_t type);

    void layoutSubviews() override;

private:
    std::int64_t type_ = 0;
    std::string text_;
    std::shared_ptr<UIImageView> bgImageView_;
};
using ChatContentViewRef = std::shared_ptr<ChatContentView>;
