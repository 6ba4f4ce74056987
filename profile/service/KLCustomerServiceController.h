#pragma once
// "我的问题": the user's feedback history ("V3/Common/getFeedbackHistory", pages of 20), laid
// out like a conversation. Each appearance loads page 1 and opens at the bottom; pulling down
// asks for `page` again: after a full page that is the next one, inserted above the items
// shown; after a short page it is the same page, which is not used twice. An empty first page
// shows "暂无反馈记录". The strip at the top offers the operator's hotline, which dials. A load
// of page 1 drops the replies asked before it, whichever lands first.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/api/PagedReplies.h"
#include "ui/CustomTableViewController.h"
#include "ui/screens/KLBaseController.h"

class FeedBackFrameModel;
class FeedBackV3Entity;
class NSNotification;
class UIButton;
class UILabel;

class KLCustomerServiceController : public KLBaseController, public CustomTableViewControllerDelegate {
public:
    static constexpr const char* kHistoryPath = "V3/Common/getFeedbackHistory";
    static constexpr const char* kReloadNotification = "SERVER_CENTER_GET";
    static constexpr std::int32_t kPageSize = 20;
    static constexpr CGFloat kTopHeight = 66;

    ~KLCustomerServiceController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    std::vector<std::shared_ptr<FeedBackFrameModel>>& message() { return message_; }
    std::int32_t page() const { return page_; }
    std::int32_t firstLoad() const { return firstLoad_; }
    const std::shared_ptr<CustomTableViewController>& customTableVC() const { return customTableVC_; }
    const UIViewRef& waterImage() const { return waterImage_; }
    const UIViewRef& topView() const { return topView_; }
    const std::shared_ptr<UILabel>& topTitle() const { return topTitle_; }
    const std::shared_ptr<UIButton>& phoneNumBtn() const { return phoneNumBtn_; }

    // The hotline as the strip writes it: groups of 3, 3 and 4 digits joined by "-".
    static std::string hotlineText(const std::string& digits);

    void getFeedbackMsg();
    void reloadTableViewWithAry(const std::vector<std::shared_ptr<FeedBackV3Entity>>& page);
    std::vector<std::shared_ptr<FeedBackFrameModel>> transformModel(const std::vector<std::shared_ptr<FeedBackV3Entity>>& page);
    void tableViewEndLoading();
    void callHotline();
    void serverCenterGet(std::shared_ptr<NSNotification> notification);

    // The paging list's questions.
    void sendRequset(bool isFirstPage) override;
    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    CGFloat tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    std::optional<CGFloat> tableViewHeightForFooterInSection(const UITableViewRef& tableView, NSInteger section) override;
    std::optional<UIViewRef> tableViewViewForHeaderInSection(const UITableViewRef& tableView, NSInteger section) override;
    std::optional<UIViewRef> tableViewViewForFooterInSection(const UITableViewRef& tableView, NSInteger section) override;

private:
    void setupSubViews();
    void setupSubViewsFrame();

    std::vector<std::shared_ptr<FeedBackFrameModel>> message_;
    std::int32_t page_ = 1;
    PagedReplies pages_;
    std::int32_t firstLoad_ = 1;
    std::shared_ptr<CustomTableViewController> customTableVC_;
    UIViewRef waterImage_;
    UIViewRef topView_;
    std::shared_ptr<UILabel> topTitle_;
    std::shared_ptr<UIButton> phoneNumBtn_;
    UIViewRef line_;
};
