#pragma once
// The private notices (storyboard "SystemMessage", scene "KLPrivateSysMessag", title "通知"):
// the stored KLRealmMessage records, newest first, 20 a page, as cards. Each appearance and
// each refresh start again from the newest; load-more appends the next page and stays on
// while a page brings 20. Every load empties the badge model's private notices; while shown,
// the badge model's "update" with private notices pending reloads from the newest. Logged
// out: the login prompt covers the list; an empty store: "暂无通知". A tapped notice with a
// link leaves through KLLinkOpener.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/screens/KLRefreshTableController.h"

class KLLoginView;
class KLRealmMessage;

class KLPrivateSysMessageController : public KLRefreshTableController {
public:
    static constexpr std::int64_t kPageSize = 20;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    const std::vector<std::shared_ptr<KLRealmMessage>>& messages() const { return messages_; }
    std::int64_t maxID() const { return maxID_; }
    const UIViewRef& emptyView() const { return emptyView_; }

    void loadData();
    void newMessage();
    void clearPrivateReddotMessage();
    void startRefreshing() override;
    void startLoading() override;

    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewEstimatedHeightForRowAtIndexPath(const UITableViewRef& tableView,
                                                                     const NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

private:
    std::vector<std::shared_ptr<KLRealmMessage>> messages_;
    std::int64_t maxID_ = 0;
    UIViewRef emptyView_;
    bool observing_ = false;
};
