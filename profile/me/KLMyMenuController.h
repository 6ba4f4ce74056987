#pragma once
// "我的", the fifth root tab (storyboard "MyMenu", its first scene): the head row (avatar, name,
// gender, certified mark, signature), the statistics row, and eight menu rows in two groups.
// Logged out, every row but the statistics row, and "联系客服", present the login screen. The
// table reloads on every "update" of the badge model (which follows the current user), reading
// the user, the stored record and the dots afresh each time. The certification row's "未认证"
// is worked out on the main thread while the row is filled, so a reused cell never keeps a
// label meant for another row.

#include <memory>
#include <string>

#include "platform/uikit/table/UITableView.h"
#include "ui/screens/KLBaseController.h"

class DriverEntity;

class KLMyMenuController : public KLBaseController, public UITableViewDataSource, public UITableViewDelegate {
public:
    static constexpr const char* kStoryboardName = "MyMenu";
    static constexpr const char* kStatisticsIdentifier = "PersonalHomePageInfo";
    static constexpr CGFloat kHeadRowHeight = 80;
    static constexpr CGFloat kStatisticsRowHeight = 60;
    static constexpr CGFloat kMenuRowHeight = 45;
    static constexpr CGFloat kSectionGap = 10;

    // One menu entry of sections 1 and 2.
    struct MenuRow {
        const char* title;
        const char* icon;
        const char* accessory;  // nullptr: none (the certification row decides its own)
    };
    static const MenuRow* menuRow(NSInteger section, NSInteger row);

    // "未认证" for a driver (role 2) whose certification state is 0; nothing otherwise.
    static std::string certificationLabel(long role, long verifiedState);
    // No car type name, no colour (missing, empty or "0") and no plate.
    static bool carInfoIsEmpty(const DriverEntity* driver);
    // The reviews screen's role: the integer of "role_type", 1 while the key is absent.
    static long reviewsRole();

    // Sets the tab's item.
    void awakeFromNib() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const UIViewControllerRef& carInfoVC() const { return carInfoVC_; }

    void redotUpdate();
    void rigthItemClick();
    void goLogin();
    bool carInfoIsEmpty() const;
    void loadCarInfoView();
    // The wallet row's action (kept by name for the screens that lead here).
    void openWallet();

    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    std::optional<UIViewRef> tableViewViewForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

private:
    void setNavgation();
    void push(const UIViewControllerRef& screen);
    void openReviews();
    void openCertification();
    void openWebPage(const std::string& address);

    std::shared_ptr<UITableView> tableView_;
    UIViewControllerRef carInfoVC_;
};
