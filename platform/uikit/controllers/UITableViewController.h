#pragma once
// A controller whose view is a table, and which is the table's data source and delegate.
//
// View loading: a storyboard scene or a nib gives the view as for any controller; when that
// view is a table it is the controller's table, otherwise a table of the controller's style
// fills that view. Without a scene or nib the view is a table of the style, the size of the
// screen. The table's data source and delegate become the controller unless the scene or nib
// connected others.
//
// Appearing: the first viewWillAppear: reloads the table, and every viewWillAppear: takes the
// selection off its rows (animated as the appearance is) while clearsSelectionOnViewWillAppear
// is on (the default). setEditing:animated: reaches the table. Subclasses that override these
// call the base.
//
// The keyboard: while the table is on screen, the part of it that the keyboard covers is
// added to its bottom content and indicator insets, and the row holding the first responder
// scrolls into the part left visible; when the keyboard goes, the inset goes too (the offset
// comes back within the content).

#include <memory>
#include <vector>

#include "platform/uikit/controllers/UIViewController.h"
#include "platform/uikit/table/UITableView.h"

class UITableViewController : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
public:
    UITableViewController();
    ~UITableViewController() override;

    void init() override { initWithStyle(UITableViewStylePlain); }
    virtual void initWithStyle(UITableViewStyle style);
    UITableViewStyle style() const { return style_; }

    // Loads the view on first use.
    UITableViewRef tableView();
    // Makes the table the controller's view.
    void setTableView(const UITableViewRef& tableView);

    bool clearsSelectionOnViewWillAppear() const { return clearsSelectionOnViewWillAppear_; }
    void setClearsSelectionOnViewWillAppear(bool on) { clearsSelectionOnViewWillAppear_ = on; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    using UIViewController::setEditing;
    void setEditing(bool editing, bool animated) override;

    // Data source: no rows until a subclass says otherwise.
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                      const NSIndexPath& indexPath) override;

private:
    UITableViewRef makeTable(const CGRect& frame);
    void observeKeyboard();
    void keyboardWillChange(const CGRect& keyboardFrame, bool hiding);

    UITableViewRef table_;
    UITableViewStyle style_ = UITableViewStylePlain;
    bool clearsSelectionOnViewWillAppear_ = true;
    bool appearedBefore_ = false;
    std::vector<std::shared_ptr<NSObject>> keyboardObservers_;
    CGFloat keyboardInset_ = 0;  // what the keyboard added to the table's bottom inset
};
using UITableViewControllerRef = std::shared_ptr<UITableViewController>;
