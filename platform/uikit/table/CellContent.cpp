/*
 * Builds the labels and image view of a styled cell, places them by cell style, and works out how
 * high the cell must be. Layout and height measurement share textStart and labelSize, so both
 * agree on where text starts and how its width is capped. Nothing is remembered between calls: the
 * functions work on the views they are given. Highlighting walks the content view's tree, and
 * self-sizing rows are fitted through constraints or sizeThatFits.
 */
#include "platform/uikit/table/CellContent.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/layout/NSLayoutConstraint.h"

namespace platform {

namespace {

// A view of the delete button, titled.
class DeleteConfirmationButton : public UIView {
public:
    std::string title;
};

// Margins of styled content.
constexpr CGFloat kLeft = kCellLeftMargin;
constexpr CGFloat kRight = 15;
constexpr CGFloat kImageGap = 15;
constexpr CGFloat kMinimumStyledHeight = 44;
// Added above and below the text for the other styles too, not just for subtitles.
constexpr CGFloat kSubtitleVerticalMargin = 6;
}  // namespace

std::shared_ptr<UILabel> makeCellLabel(const UIViewRef& contentView, UITableViewCellStyle style, bool detail) {
    auto label = alloc<UILabel>();
    label->initWithFrame(CGRectZero);
    label->setBackgroundColor(UIColor::clearColor());
    const bool small = detail && style == UITableViewCellStyleSubtitle;
    // A subtitle's detail and a Value2 title get 12 points; the other combinations get 17, so a
    // Value2 detail is larger than its title.
    label->setFont(UIFont::systemFontOfSize(small ? 12 : (style == UITableViewCellStyleValue2 && !detail ? 12 : 17)));
    if (detail && style == UITableViewCellStyleValue1) label->setTextColor(UIColor::colorWithWhite(0.56, 1));
    if (detail && style == UITableViewCellStyleValue1) label->setTextAlignment(NSTextAlignmentRight);
    label->setHighlightedTextColor(UIColor::whiteColor());
    contentView->addSubview(label);
    return label;
}

std::shared_ptr<UIImageView> makeCellImageView(const UIViewRef& contentView) {
    auto image = alloc<UIImageView>();
    image->initWithFrame(CGRectZero);
    contentView->addSubview(image);
    return image;
}

namespace {
bool hasText(UILabel* label) { return label && !label->text().empty(); }
// A null label measures as empty and a negative width counts as 0. The result is capped too: a
// label that asks for 130 in a width of 100 gives 100, its height unchanged.
CGSize labelSize(UILabel* label, CGFloat width) {
    if (!label) return {};
    const CGSize s = label->sizeThatFits({std::max<CGFloat>(width, 0), 0});
    return {std::min(s.width, std::max<CGFloat>(width, 0)), s.height};
}
// Where the text starts: after the image, if there is one.
CGFloat textStart(UIImageView* image, const CGRect& content) {
    // An image view without an image takes no room, and no gap follows it.
    if (!image || !image->image()) return content.origin.x + kLeft;
    const CGSize s = image->sizeThatFits({0, 0});
    return content.origin.x + kLeft + s.width + kImageGap;
}
}  // namespace

void layoutCellContent(UITableViewCellStyle style, const CGRect& content, UIImageView* image, UILabel* text,
                       UILabel* detail) {
    if (image) {
        const CGSize s = image->image() ? image->sizeThatFits({0, 0}) : CGSizeZero;
        image->setFrame(
            CGRectMake(content.origin.x + kLeft, std::round(CGRectGetMidY(content) - s.height / 2), s.width, s.height));
    }
    const CGFloat x = textStart(image, content);
    // Negative when image and margins are wider than the content, hence the clamps to 0 below.
    const CGFloat width = CGRectGetMaxX(content) - kRight - x;
    const CGFloat h = content.size.height;
    switch (style) {
        case UITableViewCellStyleDefault:
            if (text) text->setFrame(CGRectMake(x, content.origin.y, std::max<CGFloat>(0, width), h));
            break;
        case UITableViewCellStyleSubtitle: {
            // An empty detail counts as zero height, which centres the title alone. With h 44, a
            // title 20 high and a detail 14 high, y is round((44 - 34) / 2) = 5 and the detail
            // starts at 25.
            const CGSize t = labelSize(text, width), d = hasText(detail) ? labelSize(detail, width) : CGSizeZero;
            const CGFloat y = content.origin.y + std::round((h - t.height - d.height) / 2);
            if (text) text->setFrame(CGRectMake(x, y, std::max<CGFloat>(0, width), t.height));
            if (detail) detail->setFrame(CGRectMake(x, y + t.height, std::max<CGFloat>(0, width), d.height));
            break;
        }
        case UITableViewCellStyleValue1: {
            // Title at the left, detail at the right; the title keeps its width first.
            const CGSize t = labelSize(text, width);
            // The detail gets what the title leaves, less a gap of 6: with a width of 300 and a
            // title of 120 it may take 174.
            const CGSize d = labelSize(detail, std::max<CGFloat>(0, width - t.width - 6));
            if (text)
                text->setFrame(CGRectMake(x, content.origin.y + std::round((h - t.height) / 2), t.width, t.height));
            if (detail) {
                detail->setFrame(CGRectMake(x + width - d.width, content.origin.y + std::round((h - d.height) / 2),
                                            d.width, d.height));
            }
            break;
        }
        case UITableViewCellStyleValue2: {
            // A narrow right-aligned title column, the detail after it.
            const CGFloat column = std::min<CGFloat>(67, std::max<CGFloat>(0, width));
            if (text) {
                // makeCellLabel right-aligns just the Value1 detail, so this title gets its
                // alignment here.
                text->setTextAlignment(NSTextAlignmentRight);
                text->setFrame(CGRectMake(x, content.origin.y, column, h));
            }
            if (detail)
                detail->setFrame(
                    CGRectMake(x + column + 6, content.origin.y, std::max<CGFloat>(0, width - column - 6), h));
            break;
        }
    }
}

CGFloat styledContentHeight(UITableViewCellStyle style, CGFloat width, UIImageView* image, UILabel* text,
                            UILabel* detail) {
    // Returned before the minimum applies; otherwise an empty cell would report 44 instead of 0.
    if (!hasText(text) && !hasText(detail) && !(image && image->image())) return 0;
    const CGFloat x = textStart(image, {{0, 0}, {width, 0}});
    const CGFloat w = width - kRight - x;
    CGFloat textHeight = 0;
    if (style == UITableViewCellStyleSubtitle) {
        textHeight = labelSize(text, w).height + (hasText(detail) ? labelSize(detail, w).height : 0);
    } else {
        textHeight = std::max(labelSize(text, w).height, hasText(detail) ? labelSize(detail, w).height : 0);
    }
    const CGFloat imageHeight = image && image->image() ? image->sizeThatFits({0, 0}).height : 0;
    // Text 34 high needs 34 + 12 = 46; text 20 high gives 32 and is raised to 44. The image gets
    // no margin, so one 60 high gives 60.
    return std::max({kMinimumStyledHeight, textHeight + 2 * kSubtitleVerticalMargin, imageHeight});
}

void setLabelText(UILabel& label, const std::string& text) { label.setText(text); }

namespace {
// Covers the whole subtree, so labels and images nested inside other views change as well.
void highlightTree(UIView& view, bool on) {
    if (auto* label = dynamic_cast<UILabel*>(&view)) label->setHighlighted(on);
    if (auto* image = dynamic_cast<UIImageView*>(&view)) image->setHighlighted(on);
    for (const auto& sub : view.subviews()) highlightTree(*sub, on);
}
}  // namespace

void setCellContentHighlighted(UITableViewCell& cell, bool highlighted) {
    // Switches highlighting off rather than returning early, so a highlight set before the style
    // became None is cleared.
    if (cell.selectionStyle() == UITableViewCellSelectionStyleNone) highlighted = false;
    if (cell.contentView()) highlightTree(*cell.contentView(), highlighted);
}

UIViewRef makeTitleView(const std::string& title, const NSAttributedStringRef& attributed, const CGRect& frame) {
    auto label = alloc<UILabel>();
    label->initWithFrame(frame);
    label->setFont(UIFont::systemFontOfSize(21));
    label->setTextAlignment(NSTextAlignmentCenter);
    label->setBackgroundColor(UIColor::clearColor());
    if (attributed) {
        label->setAttributedText(attributed);
    } else {
        label->setText(title);
    }
    // Follows the text shown: when there is an attributed title, the plain one is ignored here
    // too.
    label->setAccessibilityLabel(attributed ? attributed->string() : title);
    return label;
}

UIViewRef makeDeleteConfirmationButton(const std::string& title) {
    auto button = alloc<DeleteConfirmationButton>();
    button->title = title;
    button->initWithFrame(CGRectMake(0, 0, 74, 44));
    button->setBackgroundColor(UIColor::colorWithRed(1, 59.0 / 255.0, 48.0 / 255.0, 1));
    button->setAccessibilityLabel(title);
    auto label = alloc<UILabel>();
    label->initWithFrame(CGRectZero);
    label->setText(title);
    label->setTextColor(UIColor::whiteColor());
    label->setTextAlignment(NSTextAlignmentCenter);
    // The label fills the button now and follows it when it is resized from its initial 74 by 44.
    label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    label->setFrame(button->bounds());
    button->addSubview(label);
    return button;
}

std::string deleteConfirmationTitle(const UIView& button) {
    // The title is read from the button itself, not its label; another kind of view gives an empty
    // string.
    auto* b = dynamic_cast<const DeleteConfirmationButton*>(&button);
    return b ? b->title : std::string();
}

namespace {
// Whether the content view's subviews are placed by constraints.
bool laidOutByConstraints(const UIView& contentView) {
    if (!contentView.constraints().empty()) return true;
    for (const auto& sub : contentView.subviews()) {
        // One direct subview that has opted out of the autoresizing mask is enough; deeper views
        // are not looked at.
        if (!sub->translatesAutoresizingMaskIntoConstraints()) return true;
    }
    return false;
}
}  // namespace

// Multi-line labels without a wrap width of their own.
static void collectUnboundLabels(UIView& view, std::vector<UILabel*>& out) {
    // Tests what lies below the view, not the view itself. A numberOfLines of 0, meaning no limit,
    // counts as multi-line.
    for (const auto& sub : view.subviews()) {
        if (auto* label = dynamic_cast<UILabel*>(sub.get());
            label && label->numberOfLines() != 1 && label->preferredMaxLayoutWidth() == 0) {
            out.push_back(label);
        }
        collectUnboundLabels(*sub, out);
    }
}

CGFloat fittingContentHeight(UITableViewCell& cell, CGFloat contentWidth) {
    const auto& content = cell.contentView();
    if (content && laidOutByConstraints(*content)) {
        // As on the phone, such labels wrap at the width the layout at this width gave them
        // (the cell was laid out at it just before).
        std::vector<UILabel*> unbound;
        collectUnboundLabels(*content, unbound);
        for (UILabel* label : unbound) label->setPreferredMaxLayoutWidth(label->bounds().size.width);
        // The width is required and the height has the fitting priority, so the constraints decide
        // the height rather than the 0 passed in.
        const CGFloat height =
            content
                ->systemLayoutSizeFittingSize({contentWidth, 0}, UILayoutPriorityRequired, UILayoutPriorityFittingSizeLevel)
                .height;
        // Back to 0 so that the next measurement collects these labels again; with a width left on
        // them they would be skipped and wrap at the old width.
        for (UILabel* label : unbound) label->setPreferredMaxLayoutWidth(0);
        return height;
    }
    // Measured at the cell's own width, not contentWidth. The separator is taken off because the
    // result is the height of the content alone.
    return cell.sizeThatFits({cell.bounds().size.width, 0}).height - cell.separatorHeight();
}

}  // namespace platform
