#pragma once
// The content of styled cells in one place: the labels and image view a cell style has, where
// they go, how they show highlighting, the delete button, and how a cell's content is fitted
// to a width (self-sizing rows).

#include <functional>
#include <memory>
#include <optional>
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

// How self-sizing measures a cell's content view at a width: constraint-based layout plugs
// in here; nullopt from the provider falls back to the cell's sizeThatFits.
using CellFittingProvider = std::function<std::optional<CGFloat>(UIView& contentView, CGFloat width)>;
void setCellFittingProvider(CellFittingProvider provider);
CGFloat fittingContentHeight(UITableViewCell& cell, CGFloat contentWidth);

}  // namespace platform
