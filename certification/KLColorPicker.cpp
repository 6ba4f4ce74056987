/*
 * Keeps a fixed table of car colours and shows it as a list in which one row can be chosen. The
 * table view's own selection is the record of the choice: color reads the code from the selected
 * row and setColor moves the selection. The picker serves as the table's data source and delegate,
 * so rows, taps and the marks on the cells pass through it, and a tap ends in the registered
 * action. init has to run before the list is shown; until then color gives nothing and setColor
 * does nothing.
 */
#include "certification/KLColorPicker.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "platform/uikit/view/UIWindow.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLColorPicker) {}
KELO_CLASS(UIColorTableViewCell) {}

namespace {

ValueDictionary colourPickerRow(const char* name, const char* value, UIColorRef colour) {
    return ValueDictionary{{"name", name}, {"value", value}, {"color", Value(std::move(colour))}};
}

// The pointer leads into the static table, so it stays valid after the call; a row outside 0 to 10
// gives null, which the callers test for.
const ValueDictionary* colourPickerRowAt(NSInteger row) {
    const ValueArray& rows = KLColorPicker::systemColors();
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return nullptr;
    return rows[static_cast<std::size_t>(row)].dictionary();
}

}  // namespace

const ValueArray& KLColorPicker::systemColors() {
    // The codes are not row numbers: 红色 sits in row 3 with code "2". Reordering the rows changes
    // the list on screen, whereas changing a code changes what color returns and what colorName
    // understands.
    static const ValueArray rows = {
        Value(colourPickerRow("白色", "1", UIColor::whiteColor())),
        Value(colourPickerRow("黑色", "3", KLPalette::rgb(37, 37, 37))),
        Value(colourPickerRow("银灰色", "4", KLPalette::rgb(204, 204, 204))),
        Value(colourPickerRow("红色", "2", KLPalette::rgb(255, 92, 76))),
        Value(colourPickerRow("金色", "9", KLPalette::rgb(241, 190, 36))),
        Value(colourPickerRow("黄色", "7", KLPalette::rgb(255, 229, 9))),
        Value(colourPickerRow("棕色", "10", KLPalette::rgb(123, 92, 68))),
        Value(colourPickerRow("橙色", "11", KLPalette::rgb(255, 139, 15))),
        Value(colourPickerRow("蓝色", "6", KLPalette::rgb(43, 163, 255))),
        Value(colourPickerRow("绿色", "8", KLPalette::rgb(78, 154, 72))),
        Value(colourPickerRow("其他", "5", UIColor::clearColor())),
    };
    return rows;
}

std::optional<std::string> KLColorPicker::colorName(const Value& code) {
    const std::string* text = code.string();
    if (!text) return std::nullopt;
    for (const Value& row : systemColors()) {
        if (row["value"].string() && *row["value"].string() == *text) return row["name"].stringValue();
    }
    return std::nullopt;
}

void KLColorPicker::init() {
    auto window = UIApplication::sharedApplication()->keyWindow();
    const CGFloat width = window ? window->bounds().size.width : 0;
    colorTable_ = alloc<UITableView>();
    colorTable_->initWithFrameStyle(CGRectMake(0, 0, width, 200), UITableViewStylePlain);
    colorTable_->setAllowsMultipleSelection(false);
    colorTable_->setSeparatorInset(UIEdgeInsetsZero);
    colorTable_->setDataSource(self<KLColorPicker>());
    colorTable_->setDelegate(self<KLColorPicker>());
}

void KLColorPicker::setTagertForValueChanged(const std::shared_ptr<NSObject>& target, const SEL& action) {
    target_ = target;
    action_ = action;
}

std::optional<std::string> KLColorPicker::color() const {
    if (!colorTable_) return std::nullopt;
    // With row 3 selected the result is "2"; without a selection there is no index path and the
    // result is none.
    auto chosen = colorTable_->indexPathForSelectedRow();
    const ValueDictionary* row = chosen ? colourPickerRowAt(chosen->row()) : nullptr;
    return row ? (*row)["value"].stringValue() : std::nullopt;
}

void KLColorPicker::setColor(const std::optional<std::string>& color) {
    if (!colorTable_) return;
    if (!color) {
        if (auto chosen = colorTable_->indexPathForSelectedRow()) {
            colorTable_->deselectRowAtIndexPath(*chosen, false);
            if (auto cell = colorTable_->cellForRowAtIndexPath(*chosen)) cell->setSelected(false);
        }
        return;
    }
    // Goes through the whole table, so the match is selected and the other rows are cleared in one
    // pass; "6" and "蓝色" both end at row 8. Unknown text therefore clears the old choice. Codes
    // and names do not overlap, so at most one row matches.
    const ValueArray& rows = systemColors();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const NSIndexPath path = NSIndexPath::indexPathForRowInSection(static_cast<NSInteger>(i), 0);
        const bool match = rows[i]["value"].stringValue() == color || rows[i]["name"].stringValue() == color;
        // A row scrolled out of sight has no cell, so the table's selection is changed regardless
        // and the cell is marked just when there is one.
        auto cell = colorTable_->cellForRowAtIndexPath(path);
        if (match) {
            colorTable_->selectRowAtIndexPath(path, false, UITableViewScrollPositionMiddle);
            if (cell) cell->setSelected(true);
        } else {
            colorTable_->deselectRowAtIndexPath(path, false);
            if (cell) cell->setSelected(false);
        }
    }
}

NSInteger KLColorPicker::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) {
    return static_cast<NSInteger>(systemColors().size());
}

UITableViewCellRef KLColorPicker::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<UIColorTableViewCell>(tableView->dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        cell = alloc<UIColorTableViewCell>();
        cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, kCellIdentifier);
    }
    if (const ValueDictionary* row = colourPickerRowAt(indexPath.row())) cell->setColor(*row);
    return cell;
}

void KLColorPicker::tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    if (auto cell = tableView->cellForRowAtIndexPath(indexPath)) cell->setSelected(true);
    // Locking keeps the target alive during the call; if it is already gone, the row is still
    // marked and nothing is called. The action is not handed the colour, which the target can read
    // with color().
    auto target = target_.lock();
    if (target && action_) action_.invoke(*target);
}

void KLColorPicker::tableViewDidDeselectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    if (auto cell = tableView->cellForRowAtIndexPath(indexPath)) cell->setSelected(false);
}

// ---- UIColorTableViewCell -------------------------------------------------------------------

void UIColorTableViewCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    UITableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    setSelectionStyle(UITableViewCellSelectionStyleNone);
    setSeparatorInset(UIEdgeInsetsZero);
    colorView_ = alloc<UIImageView>();
    colorView_->initWithImage(UIImage::imageNamed("icon_carcolor_other"));
    colorView_->setFrame(CGRectMake(20, 8, 25, 25));
    colorView_->layer()->setCornerRadius(13);
    colorMaskLayer_ = CALayer::layer();
    // The 25 by 25 bounds shrink by 0.5 on each side to 24 by 24, so a radius of 12 makes the
    // layer a full circle lying over the image.
    colorMaskLayer_->setFrame(CGRectInset(colorView_->bounds(), 0.5, 0.5));
    colorMaskLayer_->setCornerRadius(12);
    colorMaskLayer_->setShadowRadius(1);
    colorMaskLayer_->setShadowOpacity(0.9f);
    colorMaskLayer_->setShadowOffset(CGSizeZero);
    colorView_->layer()->addSublayer(colorMaskLayer_);
    contentView()->addSubview(colorView_);
    colorLabel_ = alloc<UILabel>();
    colorLabel_->initWithFrame(CGRectMake(60, 8, 80, 25));
    contentView()->addSubview(colorLabel_);
    auto tick = alloc<UIImageView>();
    tick->initWithImage(UIImage::imageNamed("icon_attest"));
    tick->setHidden(true);
    setAccessoryView(tick);
    // Comes last because setSelected works on the label, the mask layer and the tick made above;
    // it gives a new cell its unchosen look.
    setSelected(false, false);
}

std::shared_ptr<UIImageView> UIColorTableViewCell::tick() const { return std::dynamic_pointer_cast<UIImageView>(accessoryView()); }

void UIColorTableViewCell::setColor(const ValueDictionary& row) {
    colorLabel_->setText(row["name"].stringValue().value_or(""));
    auto colour = row["color"].object<UIColor>();
    // A missing colour is painted clear, like the 其他 row, and the image under the layer shows
    // through.
    colorMaskLayer_->setBackgroundColor(colour ? colour->CGColor() : UIColor::clearColor()->CGColor());
}

// Wipes what the last row left, because a recycled cell is filled again just when its new row is
// found in the table.
void UIColorTableViewCell::prepareForReuse() {
    UITableViewCell::prepareForReuse();
    colorLabel_->setText("");
    colorMaskLayer_->setBackgroundColor(UIColor::clearColor()->CGColor());
}

void UIColorTableViewCell::setSelected(bool selected, bool animated) {
    UITableViewCell::setSelected(selected, animated);
    // A call that comes before the subviews exist stops here. The label is made after the mask
    // layer, so testing it covers both; the tick has its own test.
    if (!colorLabel_) return;
    if (auto mark = tick()) mark->setHidden(!selected);
    colorLabel_->setTextColor(selected ? KLPalette::accent() : UIColor::darkGrayColor());
    colorMaskLayer_->setShadowColor(selected ? KLPalette::accent()->CGColor() : UIColor::lightGrayColor()->CGColor());
}
