#pragma once
// Table rows. A cell has a content view (where subviews go), optional background and selected
// background views, an accessory (a standard one by type, or a view of the app's), and a
// separator line at its bottom that the table styles. Subviews added to the cell itself work
// too.
//
// Layout (all in layoutSubviews): the accessory sits at the right edge, kCellAccessoryMargin
// from it, and the content view fills the rest of the width and the height above the
// separator. Styled cells place their image view and labels inside the content view by style.
//
// States: highlighted (a finger on the row) and selected show the selected background unless
// the selection style is None; setSelected / setHighlighted are the points subclasses
// override. prepareForReuse runs when the table hands the cell out again.

#include <memory>
#include <string>

#include "platform/graphics/UIColor.h"
#include "platform/uikit/view/UIView.h"

class UILabel;
class UIImageView;
class UITableViewCell;
using UITableViewCellRef = std::shared_ptr<UITableViewCell>;

enum UITableViewCellStyle {
    UITableViewCellStyleDefault,
    UITableViewCellStyleValue1,
    UITableViewCellStyleValue2,
    UITableViewCellStyleSubtitle,
};

enum UITableViewCellSelectionStyle {
    UITableViewCellSelectionStyleNone,
    UITableViewCellSelectionStyleBlue,
    UITableViewCellSelectionStyleGray,
    UITableViewCellSelectionStyleDefault,
};

enum UITableViewCellAccessoryType {
    UITableViewCellAccessoryNone,
    UITableViewCellAccessoryDisclosureIndicator,
    UITableViewCellAccessoryDetailDisclosureButton,
    UITableViewCellAccessoryCheckmark,
    UITableViewCellAccessoryDetailButton,
};

enum UITableViewCellEditingStyle {
    UITableViewCellEditingStyleNone,
    UITableViewCellEditingStyleDelete,
    UITableViewCellEditingStyleInsert,
};

enum UITableViewCellSeparatorStyle {
    UITableViewCellSeparatorStyleNone,
    UITableViewCellSeparatorStyleSingleLine,
    UITableViewCellSeparatorStyleSingleLineEtched,
};

namespace platform {
// Space between a standard accessory and the cell's right edge, and the widths of the
// standard accessories.
inline constexpr CGFloat kCellAccessoryMargin = 15;
CGSize standardAccessorySize(UITableViewCellAccessoryType type);
// The default left inset of separators and of a cell's content.
inline constexpr CGFloat kCellLeftMargin = 15;
}  // namespace platform

class UITableViewCell : public UIView {
public:
    UITableViewCell();
    ~UITableViewCell() override;
    virtual void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier);
    // The default style, no reuse identifier.
    void initWithFrame(const CGRect& frame) override;
    void initFromNib(const CGRect& frame) override;

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    UITableViewCellStyle style() const { return style_; }

    // ---- Content ----
    const UIViewRef& contentView() const { return contentView_; }
    // Made on first use.
    std::shared_ptr<UILabel> textLabel();
    // nullptr in the default style.
    std::shared_ptr<UILabel> detailTextLabel();
    std::shared_ptr<UIImageView> imageView();

    UIViewRef backgroundView() const { return backgroundView_; }
    void setBackgroundView(const UIViewRef& view);
    // A grey view unless set (nullptr removes it).
    UIViewRef selectedBackgroundView();
    void setSelectedBackgroundView(const UIViewRef& view);

    UITableViewCellAccessoryType accessoryType() const { return accessoryType_; }
    void setAccessoryType(UITableViewCellAccessoryType type);
    // Replaces the standard accessory while set.
    UIViewRef accessoryView() const { return accessoryView_; }
    void setAccessoryView(const UIViewRef& view);
    UITableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(UITableViewCellSelectionStyle style);
    UIEdgeInsets separatorInset() const { return separatorInset_; }
    void setSeparatorInset(const UIEdgeInsets& insets);

    // ---- States ----
    bool isSelected() const { return selected_; }
    void setSelected(bool selected) { setSelected(selected, false); }
    virtual void setSelected(bool selected, bool animated);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { setHighlighted(highlighted, false); }
    virtual void setHighlighted(bool highlighted, bool animated);
    bool isEditing() const { return editing_; }
    void setEditing(bool editing) { setEditing(editing, false); }
    virtual void setEditing(bool editing, bool animated);
    bool showingDeleteConfirmation() const { return showingDeleteConfirmation_; }

    virtual void prepareForReuse() {}
    void layoutSubviews() override;
    // The styled content's height at the content view's width (at least 44 points when there
    // is any), else the current height; plus the separator.
    CGSize sizeThatFits(CGSize size) const override;
    // The height that fits the content at this width: the content view's fitting height (its
    // constraints, or sizeThatFits of the cell) plus the separator.
    virtual CGFloat fittingHeightForWidth(CGFloat width);

    // ---- For the table ----
    void setReuseIdentifier(const std::string& identifier) { reuseIdentifier_ = identifier; }
    void applySeparator(UITableViewCellSeparatorStyle style, const UIColorRef& color, CGFloat leftInset);
    void setShowingDeleteConfirmation(bool on, const std::string& buttonTitle);
    // The delete button while shown (a test aid: tap its frame), else nullptr.
    UIViewRef deleteConfirmationButton() const { return deleteButton_; }
    CGFloat separatorHeight() const;

private:
    void makeContent();
    void showSelectionBackground();
    void layoutStyledContent(const CGRect& content);
    UIViewRef standardAccessory();

    std::string reuseIdentifier_;
    UITableViewCellStyle style_ = UITableViewCellStyleDefault;
    UIViewRef contentView_;
    std::shared_ptr<UILabel> textLabel_;
    std::shared_ptr<UILabel> detailTextLabel_;
    std::shared_ptr<UIImageView> imageView_;
    UIViewRef backgroundView_;
    UIViewRef selectedBackgroundView_;
    bool selectedBackgroundSet_ = false;
    UIViewRef accessoryView_;
    UIViewRef standardAccessory_;
    UIViewRef separator_;
    UIViewRef deleteButton_;
    UITableViewCellAccessoryType accessoryType_ = UITableViewCellAccessoryNone;
    UITableViewCellSelectionStyle selectionStyle_ = UITableViewCellSelectionStyleDefault;
    UIEdgeInsets separatorInset_{0, platform::kCellLeftMargin, 0, 0};
    bool separatorInsetSet_ = false;
    bool selected_ = false;
    bool highlighted_ = false;
    bool editing_ = false;
    bool showingDeleteConfirmation_ = false;
};

// Section headers and footers that are reused like cells.
class UITableViewHeaderFooterView : public UIView {
public:
    virtual void initWithReuseIdentifier(const std::string& reuseIdentifier);
    void initWithFrame(const CGRect& frame) override;
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    void setReuseIdentifier(const std::string& identifier) { reuseIdentifier_ = identifier; }
    const UIViewRef& contentView() const { return contentView_; }
    std::shared_ptr<UILabel> textLabel();
    virtual void prepareForReuse() {}
    void layoutSubviews() override;

private:
    std::string reuseIdentifier_;
    UIViewRef contentView_;
    std::shared_ptr<UILabel> textLabel_;
};
