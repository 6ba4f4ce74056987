#pragma once
// The car colours: the fixed table of the eleven colours the server knows by code (name, code,
// swatch), the name of a code for every screen that shows a car's colour, and a one-column
// list of swatches in which one colour can be chosen. The car screens put the list under a
// hidden text field and read the chosen code back.
//
// A choice by tap calls the target's action once; a choice by program (setColor) never does.
// The target is held weakly: the car screens own the picker, and a strong hold back would
// keep both alive together.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/base/Selector.h"
#include "platform/foundation/values/Value.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/table/UITableViewCell.h"

class CALayer;
class UIImageView;
class UILabel;

class KLColorPicker : public NSObject, public UITableViewDataSource, public UITableViewDelegate {
public:
    static constexpr const char* kCellIdentifier = "color";

    // The eleven rows {"name", "value", "color"}, in the list's order; one table per process.
    static const ValueArray& systemColors();
    // The name of the first row whose code is the text; none for any other value, a number
    // included.
    static std::optional<std::string> colorName(const Value& code);

    // The list: the key window's width, 200 high, one choice at a time.
    void init();
    const UITableViewRef& view() const { return colorTable_; }
    const UITableViewRef& colorTable() const { return colorTable_; }

    // Chooses the row whose code, or else name, is the text; none (or no match) leaves no row
    // chosen. No target is called.
    void setColor(const std::optional<std::string>& color);
    // The chosen row's code, or none.
    std::optional<std::string> color() const;

    void setTagertForValueChanged(const std::shared_ptr<NSObject>& target, const SEL& action);
    std::shared_ptr<NSObject> target() const { return target_.lock(); }

    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    void tableViewDidDeselectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

private:
    UITableViewRef colorTable_;
    std::weak_ptr<NSObject> target_;
    SEL action_;
};
using KLColorPickerRef = std::shared_ptr<KLColorPicker>;

// One row of the colour list: the swatch in its frame, the name, and a tick while chosen.
class UIColorTableViewCell : public UITableViewCell {
public:
    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;
    // Shows the row's name and paints its swatch.
    void setColor(const ValueDictionary& row);
    void setSelected(bool selected, bool animated) override;
    void prepareForReuse() override;

    const std::shared_ptr<UIImageView>& colorView() const { return colorView_; }
    const std::shared_ptr<CALayer>& colorMaskLayer() const { return colorMaskLayer_; }
    const std::shared_ptr<UILabel>& colorLabel() const { return colorLabel_; }
    std::shared_ptr<UIImageView> tick() const;

private:
    std::shared_ptr<UIImageView> colorView_;
    std::shared_ptr<CALayer> colorMaskLayer_;
    std::shared_ptr<UILabel> colorLabel_;
};
