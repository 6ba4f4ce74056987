/*
 * Keeps a label's text inside its insets by shrinking the rectangle handed to UILabel and growing
 * the one it returns. The preferred layout width follows the bounds, both when they change and
 * when the text is measured.
 */
#include "ui/KLLabel.h"

#include <cmath>
#include <limits>

#include "platform/graphics/text/NSString+Drawing.h"

void KLLabel::setEdgeInsets(const UIEdgeInsets& insets) {
    edgeInsets_ = insets;
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

CGRect KLLabel::textRectForBoundsLimitedToNumberOfLines(const CGRect& bounds, long numberOfLines) const {
    const UIEdgeInsets& in = edgeInsets_;
    const CGRect inner = CGRectMake(bounds.origin.x + in.left, bounds.origin.y + in.top,
                                    bounds.size.width - in.left - in.right, bounds.size.height - in.top - in.bottom);
    // Several lines wrap at the width the label has now.
    const CGFloat width = this->bounds().size.width;
    // Measuring is const, yet the wrap width must be current before the base class measures, hence
    // the cast. It is written only when it differs.
    if (preferredMaxLayoutWidth() != width) const_cast<KLLabel*>(this)->setPreferredMaxLayoutWidth(width);
    const CGRect rect = UILabel::textRectForBoundsLimitedToNumberOfLines(inner, numberOfLines);
    // With 5 points left and right, a width of 100 offers the text 90; text 60 wide comes back as
    // 70.
    return CGRectMake(rect.origin.x - in.left, rect.origin.y - in.top, rect.size.width + in.left + in.right,
                      rect.size.height + in.top + in.bottom);
}

void KLLabel::drawTextInRect(const CGRect& rect) {
    UILabel::drawTextInRect(UIEdgeInsetsInsetRect(rect, edgeInsets_));
}

void KLLabel::setBounds(const CGRect& bounds) {
    UILabel::setBounds(bounds);
    // A single line does not wrap, and an unchanged width needs no new constraint pass.
    if (numberOfLines() == 1 || bounds.size.width == preferredMaxLayoutWidth()) return;
    setPreferredMaxLayoutWidth(bounds.size.width);
    setNeedsUpdateConstraints();
}

long KLLabel::lineCount() const {
    std::string text = this->text();
    if (text.empty() && attributedText()) text = attributedText()->string();
    const UIFontRef font = this->font();
    const CGRect box = NSStringDrawing::boundingRectWithSize(
        text, CGSizeMake(bounds().size.width, std::numeric_limits<float>::max()), NSStringDrawingUsesLineFragmentOrigin,
        {{NSFontAttributeName, font}});
    // Rounded up, so a part of a line counts whole: a height of 50 at a line height of 18 gives 3.
    return static_cast<long>(std::ceil(box.size.height / font->lineHeight()));
}
