#pragma once
// A storyboard segue that shows its destination as a modal layer (ViewZoom) instead of a
// system presentation, for two identifiers:
//   "searchpoisegue": a navigation controller destination whose top screen declares the key
//     "sourceViewController" gets the segue's source there; any destination is then shown;
//   "carinfo": the destination is shown.
// Any other identifier does nothing. Storyboards name it as a custom segue class:
// .customSegue(scene, "carinfo", destination, "UserDefinedSegue").
//
// KLListSelectionController is the empty list-choosing screen of the storyboard
// "ListSelection" (scene "KLListSelectionController"): a base screen whose scene gives it one
// plain table, connected to its tableView outlet; what the table lists is its users' affair.

#include <memory>

#include "platform/uikit/controllers/UIStoryboardSegue.h"
#include "platform/uikit/table/UITableView.h"
#include "ui/screens/KLBaseController.h"

class UserDefinedSegue : public UIStoryboardSegue {
public:
    static constexpr const char* kSearchPoiSegue = "searchpoisegue";
    static constexpr const char* kCarInfoSegue = "carinfo";

    void perform() override;
};

class KLListSelectionController : public KLBaseController {
public:
    static constexpr const char* kStoryboardName = "ListSelection";

    UITableViewRef tableView() const { return tableView_.lock(); }
    void setTableView(const UITableViewRef& tableView) { tableView_ = tableView; }

private:
    std::weak_ptr<UITableView> tableView_;
};
