#pragma once
// The car information page (the first scene of "CarInfo"): the plate, the brand and model and
// the colour from the current user's "driverinfo", and the certification state, which leads to
// the certification screens by the fast form's opening rule. An uncertified driver changes one
// value at a time and it is saved at once, with the other two as stored; a certified car's
// values are read-only. The page holds nothing between saves: it reads the stored values each
// time it appears and after each save.

#include <memory>
#include <optional>
#include <string>

#include "certification/KLCarBrandListController.h"
#include "certification/KLCarNoEditController.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/text/UITextField.h"
#include "ui/screens/KLBaseController.h"

class KLColorPicker;
class UIButton;

class KLCarInfoController : public KLBaseController,
                            public UITableViewDataSource,
                            public UITableViewDelegate,
                            public KLCarBrandListControllerDelegate,
                            public CarnoEditDelegate {
public:
    static constexpr CGFloat kRowHeight = 45;
    static constexpr CGFloat kRuleButtonHeight = 45;
    static constexpr const char* kCertifiedNote =
        "您已是认证车主，部分信息不能修改。如需更换车辆，请到[侧栏-联系客服]提交换车反馈。";

    // The certification row's word for a state: 3 "已认证", 2 "未通过", 1 "审核中", else "未认证".
    static std::string certifyStateText(std::int32_t state);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    const UITableViewRef& infoTable() const { return infoTable_; }
    bool verified() const { return verified_; }
    const std::shared_ptr<UIButton>& ruleButton() const { return ruleButton_; }
    // Made on first use.
    const std::shared_ptr<KLColorPicker>& colorPicker();
    const UITextFieldRef& colorField();

    void back();
    void goToAuthCommonProblemWeb();
    // The colour picker's choice: saved at once.
    void confirmColor();
    void cartypeSelected(const ValueDictionary& model) override;
    void CarnoEditFinished(const std::shared_ptr<KLCarNoEditController>& editor, const std::string& plate) override;

    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    std::optional<CGFloat> tableViewHeightForFooterInSection(const UITableViewRef& tableView, NSInteger section) override;
    std::optional<UIViewRef> tableViewViewForFooterInSection(const UITableViewRef& tableView, NSInteger section) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

private:
    // Sends the three car values with "cid" and "gender"; reloads when the answer comes.
    void saveCarInfo(const Value& carno, const Value& cartype, const Value& carcolor);
    void chooseColor();

    UITableViewRef infoTable_;
    bool verified_ = false;
    std::shared_ptr<UIButton> ruleButton_;
    std::shared_ptr<KLColorPicker> colorPicker_;
    UITextFieldRef colorField_;
};
using KLCarInfoControllerRef = std::shared_ptr<KLCarInfoController>;
