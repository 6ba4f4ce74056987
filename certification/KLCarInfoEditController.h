#pragma once
// The first-time car editor (storyboard "CarInfo", scene "carInfoEdit"; route "car"): the plate
// (prefix from the picker, a five-character tail), the brand and model from the brand list and
// the colour, saved together. Saving checks in order: a short tail ("请输入完整的车牌号", the
// tail focused), a bad tail ("车牌号格式不正确"), no model (the brand list opens), no colour (the
// colour picker opens). After a good save it shows `next` in its place (so `next`'s way back
// leads below the editor) or, without one, just closes. Leaving with the back item drops the
// choices.

#include <memory>
#include <string>

#include "certification/KLCarBrandListController.h"
#include "platform/foundation/values/Value.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/table/UITableViewCell.h"
#include "platform/uikit/text/UITextField.h"
#include "ui/screens/KLBaseController.h"

class KLCarNoPicker;
class KLColorPicker;
class UIButton;

// The editor's plate row ("carNo").
class KLCarNoCell : public UITableViewCell {
public:
    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;
    const std::shared_ptr<UIButton>& prefixBtn() const { return prefixBtn_; }
    const UITextFieldRef& carnoField() const { return carnoField_; }

private:
    std::shared_ptr<UIButton> prefixBtn_;
    UITextFieldRef carnoField_;
};

class KLCarInfoEditController : public KLBaseController,
                                public UITableViewDataSource,
                                public UITableViewDelegate,
                                public KLCarBrandListControllerDelegate {
public:
    static constexpr CGFloat kRowHeight = 50;

    void viewDidLoad() override;

    // The screen pushed after the car information is saved.
    const UIViewControllerRef& next() const { return next_; }
    void setNext(const UIViewControllerRef& next) { next_ = next; }
    const UITableViewRef& infoTable() const { return infoTable_; }
    // "cartype": the chosen model record; "color": the chosen colour code.
    const ValueDictionary& carinfo() const { return carinfo_; }
    const std::shared_ptr<KLCarNoCell>& carNoCell() const { return carNoCell_; }
    const std::shared_ptr<UIButton>& saveButton() const { return saveButton_; }
    // Made on first use.
    const std::shared_ptr<KLCarNoPicker>& carNoPicker();
    const UITextFieldRef& carNoField();
    const std::shared_ptr<KLColorPicker>& colorPicker();
    const UITextFieldRef& colorField();

    void back();
    void save();
    void tailChanged();
    void choosePrefix();
    void cancelPrefix();
    void confirmPrefix();
    void chooseBrand();
    void chooseColor();
    void confirmColor();
    void cartypeSelected(const ValueDictionary& model) override;

    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

private:
    void saved();

    UIViewControllerRef next_;
    UITableViewRef infoTable_;
    ValueDictionary carinfo_;
    std::shared_ptr<KLCarNoCell> carNoCell_;
    std::shared_ptr<UIButton> saveButton_;
    std::shared_ptr<KLCarNoPicker> carNoPicker_;
    UITextFieldRef carNoField_;
    std::shared_ptr<KLColorPicker> colorPicker_;
    UITextFieldRef colorField_;
};
