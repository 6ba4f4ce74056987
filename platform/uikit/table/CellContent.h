#pragma once
// The content of styled cells in one place: the labels and image view a cell style has, where
// they go, how they show highlighting, the delete button, and how a cell's content is fitted
// to a width (self-sizing rows).

#include <memory>
#include <string>

#include "platform/graphics/text/NSAttributedString.h"
#include "platform/uikit/table/UITableViewCell.h"

namespace platform {

std::shared_ptr<UILabel> makeCellLabel(const UIViewRef& contentView, UITableViewCellStyle style, bool detail);
std::shared_ptr<UIImageView> makeCellImageView(const UIViewRef& contentView);
// Places the image at the left and the labels by style within the content rect.
void layoutCellContent(UITableViewCellStyle style, const CGRect& content, UIImageView* image, UILabel* text,
                       UILabel* detail);
// The height the styled content needs at this width (0 when the cell has none).
CGFloat styledContentHeight(UITableViewCellStyle style, CGFloat width, UIImageView* image, UILabel* text,
                            UILabel* detail);
void setLabelText(UILabel& label, const std::string& text);
// Labels and images of the cell show their highlighted look.
void setCellContentHighlighted(UITableViewCell& cell, bool highlighted);
// A centred one-line label showing the title (the attributed one when given).
UIViewRef makeTitleView(const std::string& title, const NSAttributedStringRef& attributed, const CGRect& frame);
UIViewRef makeDeleteConfirmationButton(const std::string& title);
// The title of a delete button made above (for tests and the driver).
std::string deleteConfirmationTitle(const UIView& button);

// The height a cell's content needs at the content width: what its constraints give the
// content view at that width when its content is laid out by constraints, else the cell's
// sizeThatFits.
CGFloat fittingContentHeight(UITableViewCell& cell, CGFloat contentWidth);

}  // namespace platform
