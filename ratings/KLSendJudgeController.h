#pragma once
// One tab of "发出的评价" (storyboard "SendJudge"): the reviews the current user gave, to
// drivers (userRole 1, "/User/getToDriverReviewList") or to passengers (userRole 2,
// "/User/getToPassengerReviewList"), 20 a page. The tab loads when it first appears and keeps
// its list; a page of 20 allows one more. A refused or failed page changes nothing and shows
// no message; an empty list shows "你还没有评价过别人". A reply asked before the latest refresh
// is dropped, whenever it lands.

#include <map>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "core/api/PagedReplies.h"
#include "platform/foundation/values/Json.h"
#include "ui/screens/KLRefreshTableController.h"

class KLSendJudgeCell;

class KLSendJudgeController : public KLRefreshTableController {
public:
    static constexpr std::int64_t kPageSize = 20;

    long userRole() const { return userRole_; }
    void setUserRole(long value) { userRole_ = value; }
    void initWithRole(long role) {
        init();
        userRole_ = role;
    }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void startRefreshing() override;
    void startLoading() override;

    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    std::optional<UIViewRef> tableViewViewForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;

    // nullopt until the first page arrived.
    const std::optional<Json>& reviews() const { return reviews_; }
    std::int64_t page() const { return page_; }
    const UIViewRef& waterView() const { return waterView_; }

private:
    void request(std::int64_t page);

    long userRole_ = 1;
    std::optional<Json> reviews_;
    std::int64_t page_ = 1;
    PagedReplies pages_;
    UIViewRef waterView_;
    std::shared_ptr<KLSendJudgeCell> measuringCell_;
    std::map<NSIndexPath, CGFloat> heights_;
};
