#pragma once
// "可能感兴趣的人": the people the server recommends, 20 a page ("/User/getRecommendedFriends"),
// each with the day of the last ride the two shared ("最近拼车:3月5日") and "加好友", which opens
// the friend-request form; the row then shows "已添加" (friends already) or "待验证" (sent).
// A tapped row opens the person's profile page. The result of a form belongs to the person it
// was opened for: when a refresh has replaced the list and the person is no longer in it, the
// result changes nothing. A failed page is asked for again next time. Each reply lands as the
// page it asked for: a pull drops the replies asked before it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/api/PagedReplies.h"
#include "platform/foundation/values/Json.h"
#include "shell/session/KLFriendManger.h"
#include "ui/CustomTableViewController.h"
#include "ui/screens/KLBaseController.h"

class KLBookOrderWatermarkView;

class KLRecommendedFriendsListController : public KLBaseController,
                                           public KLAddFriendOperationDelegate,
                                           public CustomTableViewControllerDelegate {
public:
    static constexpr std::int64_t kPageSize = 20;
    static constexpr CGFloat kRowHeight = 70;

    void viewDidLoad() override;
    void goBack();

    // YES: the first page again; NO: the next one.
    void sendRequset(bool isFirstPage) override;
    void reloadKLRecommendedFriendsList();

    void clickRequestFriendBtn(const id& sender);
    void addFriendResult(long result) override;

    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    CGFloat tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

    // "最近拼车:%@" of a "yyyyMMddHHmmss" time as "M月d日"; empty without a time.
    static std::string lastRideText(const std::string& lastRideTime);

    const Json& list() const { return list_; }
    std::int64_t page() const { return page_; }
    const std::shared_ptr<CustomTableViewController>& listTable() const { return listTable_; }
    const std::shared_ptr<KLBookOrderWatermarkView>& footer() const { return footer_; }

private:
    void showEmptyFooter(bool empty);

    Json list_ = Json::array();
    std::int64_t page_ = 1;
    PagedReplies pages_;
    std::shared_ptr<CustomTableViewController> listTable_;
    std::shared_ptr<KLFriendManger> friendManger_;
    std::optional<std::string> openCid_;
    std::shared_ptr<KLBookOrderWatermarkView> footer_;
};
