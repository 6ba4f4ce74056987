#pragma once
// "我的好友": the friends of the friend store, newest record first, under a header row that
// opens the add-friend screen and shows how many friend requests wait. Made with init and
// pushed by the messages tab.
//
// Each appearance syncs the list with the server and shows the store at once; a new list saved
// by the store ("localFriendListChange") refreshes it while the screen shows. With no friend
// the table has no rows and a footer links to the recommended people; with friends a 10-point
// spacer row comes first. Logged out, a log-in prompt covers the list and nothing is loaded.
// A row opens that user's profile page; the header empties the request count before it opens
// the add-friend screen.

#include <memory>

#include "shell/session/KLFriendManger.h"
#include "ui/screens/KLRefreshTableController.h"

class KLBookOrderWatermarkView;
class KLFriendsHeaderView;
class KLLoginView;
class NSNotification;

class KLFriendsListTableController : public KLRefreshTableController {
public:
    static constexpr CGFloat kSpacerHeight = 10;
    static constexpr CGFloat kFriendRowHeight = 70;
    static constexpr const char* kPageName = "FriendList";

    void init() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void startRefreshing() override;
    void reloadFriendsDataList();
    void setFriendAddCount();
    void clickHeaderView();
    void waterBtnClick();

    const KLFriendManger::Records& friendList() const { return friendList_; }
    const std::shared_ptr<KLFriendsHeaderView>& headerView() const { return headerView_; }
    const std::shared_ptr<KLLoginView>& loginView() const { return loginView_; }
    const std::shared_ptr<KLBookOrderWatermarkView>& watermarkView() const { return watermarkView_; }

    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    std::optional<UIViewRef> tableViewViewForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

private:
    void friendListChanged(std::shared_ptr<NSNotification> notification);
    void showWatermark();

    KLFriendManger::Records friendList_;
    std::shared_ptr<KLFriendsHeaderView> headerView_;
    std::shared_ptr<KLLoginView> loginView_;
    std::shared_ptr<KLBookOrderWatermarkView> watermarkView_;
};
