#pragma once
// The car screen of a certified driver ("KLPersonalHomePage" / "CarInfoCertify"), "车辆信息": the
// certified car's card, one row into certification (to replace photos, by the fast form's
// opening rule), a note that some data can no longer be changed with the operator's
// customer-service account, and the certification questions page.

#include <memory>
#include <string>

#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/table/UITableViewCell.h"
#include "ui/screens/KLBaseController.h"

class UILabel;

inline constexpr long kCarCertifyTopLineTag = 76801;

// The certification row (nib "KLCarCertifyCell"): both hairlines, grey 236, 0.5 high.
class KLCarCertifyCell : public UITableViewCell {
public:
    static constexpr const char* kNibName = "KLCarCertifyCell";

    const std::shared_ptr<UILabel>& certifyLab() const { return certifyLab_; }
    void setCertifyLab(const std::shared_ptr<UILabel>& label) { certifyLab_ = label; }
    // Kind 1 adds the top line once (a label tagged kCarCertifyTopLineTag); others do nothing.
    void setType(std::int32_t type);
    // The bottom line, made on first use and placed at the cell's bottom on every call.
    UIViewRef lines();
    void layoutSubviews() override;

private:
    std::shared_ptr<UILabel> certifyLab_;
    UIViewRef lines_;
};

class KLCarInfoCertifyController : public KLBaseController, public UITableViewDataSource, public UITableViewDelegate {
public:
    static constexpr const char* kDriverInfoCellIdentifier = "driverInfoCell";
    static constexpr const char* kCertifyCellIdentifier = "CarCertify";

    // "您已是认证车主，部分信息不能修改\n如需修改，请联系微信号" + the account + "客服".
    static std::string footerNote();

    void viewDidLoad() override;

    const UITableViewRef& tableView() const { return tableView_; }
    void back();
    void clickAuthCommonProblen();
    void goToAuthCommonProblemWeb();

    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    std::optional<CGFloat> tableViewHeightForFooterInSection(const UITableViewRef& tableView, NSInteger section) override;
    std::optional<UIViewRef> tableViewViewForFooterInSection(const UITableViewRef& tableView, NSInteger section) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

private:
    UITableViewRef tableView_;
    std::shared_ptr<class KLUserDriverInfoCell> sizingCell_;
};
