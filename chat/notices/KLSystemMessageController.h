#pragma once
// The broadcast list (storyboard "SystemMessage", scene "KLSystemMessage"): the operator's
// system notices ("/User/getSystemMessages", sys_type 1), 20 a page, newest first, in the
// private notice card. Every appearance and every pull-down starts again from page 1; a
// pull-up asks for the next page, and the list moves on to it only when a reply brought it
// (a failed load-more asks for the same page again). Each load empties the broadcast count.
// Logged out: the log-in prompt and no request.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/foundation/values/Value.h"
#include "ui/screens/KLRefreshTableController.h"

class KLSystemMessageController : public KLRefreshTableController {
public:
    static constexpr std::int64_t kPageSize = 20;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    std::int64_t currentPage() const { return currentPage_; }
    const std::vector<ValueDictionary>& messages() const { return messages_; }
    const UIViewRef& emptyView() const { return emptyView_; }

    void loadMessages();
    void clearSystemReddotMessage();
    void startRefreshing() override;
    void startLoading() override;

    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewEstimatedHeightForRowAtIndexPath(const UITableViewRef& tableView,
                                                                     const NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

private:
    // Asks for the page; the list takes it (and moves to it) only when the reply brings it.
    void loadPage(std::int64_t page);
    void showLoginPrompt();

    std::int64_t currentPage_ = 1;
    std::vector<ValueDictionary> messages_;
    UIViewRef emptyView_;
};
