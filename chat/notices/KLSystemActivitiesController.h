#pragma once
// The lists of one server notice type laid out with the notice cells (KLSystemMsgBaseController),
// and the activity list built on it (sys_type 2, "暂无活动"). Each appearance and each
// pull-down asks for page 1 ("V3/User/getSystemMessages", 20 a page) and empties the activity
// count. A reply without notices leaves what is listed under the empty overlay; one with
// notices replaces the list. Links leave through KLLinkOpener. Logged out: the log-in prompt.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chat/notices/KLSystemImageMessageCell.h"
#include "chat/notices/KLSystemTextMessageCell.h"
#include "chat/notices/SysBMsgEntity.h"
#include "platform/foundation/model/JSONModel.h"
#include "ui/screens/KLRefreshTableController.h"

class SysbMessagesListEntity : public JSONModel {
public:
    std::vector<SysBMsgEntityRef> sysbMessages;
    KL_MODEL_DECLARE(SysbMessagesListEntity)
};

class KLSystemMsgBaseController : public KLRefreshTableController,
                                  public KLSystemTextMessageCellDelegate,
                                  public KLSystemImageMessageCellDelegate {
public:
    static constexpr std::int32_t kPageSize = 20;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    std::int32_t sys_type() const { return sysType_; }
    void setSys_type(std::int32_t type) { sysType_ = type; }
    const std::string& emptyTips() const { return emptyTips_; }
    void setEmptyTips(std::string tips) { emptyTips_ = std::move(tips); }
    std::int32_t currentPage() const { return currentPage_; }
    const std::vector<SysBMsgFrameRef>& sysMessages() const { return sysMessages_; }
    const UIViewRef& waterImage() const { return waterImage_; }

    void refresh();
    void sendRequset(bool fromFirstPage);
    void getSystermMessages();
    void reloadTableViewWithAry(const std::vector<SysBMsgEntityRef>& records);
    static std::vector<SysBMsgFrameRef> transformModel(const std::vector<SysBMsgEntityRef>& records);
    void clickedUrl(const std::string& url);
    void startRefreshing() override;

    void clickedDetailBtnWithUrl(const std::string& url) override;
    void systemImgMsgCellDidClickWithUrlstr(const std::string& url) override;

    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

private:
    void clearActivityCount();
    void showLoginPrompt();

    std::vector<SysBMsgFrameRef> sysMessages_;
    std::int32_t sysType_ = 0;
    std::string emptyTips_;
    std::int32_t currentPage_ = 1;
    UIViewRef waterImage_;
};

class KLSystemActivitiesController : public KLSystemMsgBaseController {
public:
    void viewDidLoad() override;
};
