#pragma once
// The customer-service entry ("联系客服"), pushed plainly by whoever offers it: it asks
// "请选择问题发生的场景" and lists the scenes the server gives ("V3/User/getFeedbackTypeList",
// each scene's "name", in server order). A refusal toasts the server's message, a failure the
// error's description; the loading overlay goes in every case.

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/values/Json.h"
#include "platform/uikit/table/UITableView.h"
#include "shell/screens/KLBaseController.h"

class UILabel;

class KLServerChooseViewController : public KLBaseController, public UITableViewDataSource, public UITableViewDelegate {
public:
    static constexpr const char* kSceneListPath = "V3/User/getFeedbackTypeList";

    const std::shared_ptr<UITableView>& mainTableView() const { return mainTableView_; }
    const std::vector<Json>& dataArray() const { return dataArray_; }
    const std::shared_ptr<UILabel>& promptLabel() const { return promptLabel_; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

private:
    void loadScenes();

    std::shared_ptr<UITableView> mainTableView_;
    std::shared_ptr<UILabel> promptLabel_;
    std::vector<Json> dataArray_;
};
