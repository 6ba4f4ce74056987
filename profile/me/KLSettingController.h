#pragma once
// "设置" (storyboard "Setting", its first scene): the addresses ("地址设置") and the phone
// number ("更换手机号") presented in navigation controllers of their own, the password
// ("设置密码") and "关于我们" pushed; "屏蔽名单" and "隐私设置" pushed; "退出登录" asks
// "确定要退出么?" and, confirmed, logs out (locally), returns the stack to its root and presents
// the login screen over the app's root screen.

#include "platform/uikit/table/UITableView.h"
#include "ui/KLAlertView.h"
#include "ui/screens/KLBaseTableController.h"

class KLSettingController : public KLBaseTableController, public KLAlertDelegate {
public:
    static constexpr const char* kStoryboardName = "Setting";
    static constexpr CGFloat kRowHeight = 44;

    // The row's text, "" for the exit row and rows that do not exist.
    static std::string rowTitle(NSInteger section, NSInteger row);

    void viewDidLoad() override;
    void backButtonClick(std::shared_ptr<NSObject> sender);
    void alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) override;

    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

private:
    void presentWrapped(const UIViewControllerRef& screen);
};
