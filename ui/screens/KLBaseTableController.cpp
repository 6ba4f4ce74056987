/*
 * Gives a table screen its own bar by routing the view's life cycle into a KLBaseScreens::Frame.
 * loadView wraps the table, the first layout pass settles its frame, and each appearance hides the
 * navigation controller's bar. Calls that need the bar load the view first.
 */
#include "ui/screens/KLBaseTableController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "ui/KLBarButtonItem.h"

KELO_CLASS(KLBaseTableController) {}

std::shared_ptr<UINavigationBar> KLBaseTableController::navigationBar() {
    // Loading the view is what builds the frame; without it the bar could still be null.
    view();
    return frame_.bar();
}

void KLBaseTableController::loadView() {
    UITableViewController::loadView();
    setEdgesForExtendedLayout(UIRectEdgeBottom);
    setExtendedLayoutIncludesOpaqueBars(false);
    setAutomaticallyAdjustsScrollViewInsets(true);
    if (frame_.installed()) return;
    UIViewRef table = tableView();
    // Done before install, which makes the root view the screen's view in the table's place.
    KLBaseScreens::reanchorGuideConstraints(*this, table, true);
    frame_.install(*this, table);
}

void KLBaseTableController::viewWillLayoutSubviews() {
    UITableViewController::viewWillLayoutSubviews();
    frame_.firstLayout();
}

void KLBaseTableController::viewWillAppear(bool animated) {
    UITableViewController::viewWillAppear(animated);
    KLBaseScreens::hideStackBar(*this, animated);
}

void KLBaseTableController::setHideNavigationBar(bool hide) {
    // setBarHidden returns at once without a root view, so the request would be lost on a screen
    // not loaded yet.
    view();
    frame_.setBarHidden(*this, hide);
}

void KLBaseTableController::setLeftItem(const std::shared_ptr<KLBarButtonItem>& item) {
    // A null item becomes an empty list, which clears the side, rather than a list holding a null.
    navigationItem()->setLeftBarButtonItems(item ? std::vector<std::shared_ptr<UIBarButtonItem>>{item}
                                                 : std::vector<std::shared_ptr<UIBarButtonItem>>{});
}

void KLBaseTableController::setRightItem(const std::shared_ptr<KLBarButtonItem>& item) {
    navigationItem()->setRightBarButtonItems(item ? std::vector<std::shared_ptr<UIBarButtonItem>>{item}
                                                  : std::vector<std::shared_ptr<UIBarButtonItem>>{});
}

void KLBaseTableController::goBack() { KLBaseScreens::goBack(*this); }
