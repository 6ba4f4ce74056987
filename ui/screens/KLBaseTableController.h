#pragma once
// The base of table screens: KLBaseController's own bar and content view for a
// UITableViewController, whose content view is its table. It sets no background, makes no
// back arrow and keeps no items (setLeftItem / setRightItem only change the navigation item).

#include <memory>

#include "platform/uikit/controllers/UITableViewController.h"
#include "ui/screens/KLBaseScreenFrame.h"

class UINavigationBar;
class KLBarButtonItem;

class KLBaseTableController : public UITableViewController {
public:
    std::shared_ptr<UINavigationBar> navigationBar();
    // The table (loads the view).
    UIViewRef contentView() { return tableView(); }

    void setHideNavigationBar(bool hide);
    void setLeftItem(const std::shared_ptr<KLBarButtonItem>& item);
    void setRightItem(const std::shared_ptr<KLBarButtonItem>& item);
    virtual void goBack();

    void loadView() override;
    void viewWillLayoutSubviews() override;
    // Hides the navigation controller's bar (KLBaseScreens::hideStackBar).
    void viewWillAppear(bool animated) override;

private:
    KLBaseScreens::Frame frame_;
};
using KLBaseTableControllerRef = std::shared_ptr<KLBaseTableController>;
