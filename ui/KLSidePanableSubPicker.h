#pragma once
// The base of the side-panel lists of the two-level pickers: a screen whose content is one
// plain table filling its content view, with no separators below the last row. The main
// picker that shows the panel (set before the view loads) is the table's delegate, so a choice
// in the panel reaches it directly; a derived class registers its cells and gives the table
// its data source (kept in dataSource) in its own viewDidLoad, after this one.

#include <memory>

#include "platform/uikit/table/UITableView.h"
#include "ui/screens/KLBaseController.h"

class KLSidePanableSubPicker : public KLBaseController {
public:
    void viewDidLoad() override;

    const UITableViewRef& tableView() const { return tableView_; }
    void setTableView(const UITableViewRef& tableView) { tableView_ = tableView; }
    std::shared_ptr<UITableViewDelegate> mainPicker() const { return mainPicker_.lock(); }
    void setMainPicker(const std::shared_ptr<UITableViewDelegate>& mainPicker) { mainPicker_ = mainPicker; }
    const std::shared_ptr<UITableViewDataSource>& dataSource() const { return dataSource_; }
    void setDataSource(const std::shared_ptr<UITableViewDataSource>& dataSource) { dataSource_ = dataSource; }

private:
    UITableViewRef tableView_;
    std::weak_ptr<UITableViewDelegate> mainPicker_;
    std::shared_ptr<UITableViewDataSource> dataSource_;
};
