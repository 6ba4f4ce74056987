#include "platform/uikit/controllers/UITableViewController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/logging/Log.h"
#include "platform/uikit/view/UIScreen.h"

KELO_CLASS(UITableViewController) {
    cls.property("clearsSelectionOnViewWillAppear", &Self::clearsSelectionOnViewWillAppear,
                 &Self::setClearsSelectionOnViewWillAppear);
}

UITableViewController::UITableViewController() = default;
UITableViewController::~UITableViewController() = default;

void UITableViewController::initWithStyle(UITableViewStyle style) {
    style_ = style;
    UIViewController::init();
}

UITableViewRef UITableViewController::makeTable(const CGRect& frame) {
    auto table = alloc<UITableView>();
    table->initWithFrameStyle(frame, style_);
    return table;
}

void UITableViewController::loadView() {
    UIViewController::loadView();
    auto loaded = viewIfLoaded();
    if (auto table = std::dynamic_pointer_cast<UITableView>(loaded)) {
        table_ = table;
    } else if (loaded) {
        // A scene or nib without a table at its root: the table fills what was loaded.
        platform::log::warn("{} loaded a {} as its view, not a table; a table fills it", className(),
                            loaded->className());
        table_ = makeTable(loaded->bounds());
        table_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        loaded->addSubview(table_);
    } else {
        table_ = makeTable(UIScreen::mainScreen()->bounds());
        setView(table_);
    }
    if (!table_->dataSource()) {
        table_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self<UITableViewController>()));
    }
    if (!table_->delegate()) {
        table_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self<UITableViewController>()));
    }
}

UITableViewRef UITableViewController::tableView() {
    view();
    return table_;
}

void UITableViewController::setTableView(const UITableViewRef& tableView) {
    table_ = tableView;
    setView(tableView);
}

void UITableViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    if (!table_) return;
    if (!appearedBefore_) {
        appearedBefore_ = true;
        table_->reloadData();
    }
    if (clearsSelectionOnViewWillAppear_) {
        for (const auto& indexPath : table_->indexPathsForSelectedRows()) table_->deselectRowAtIndexPath(indexPath, animated);
    }
}

void UITableViewController::setEditing(bool editing, bool animated) {
    UIViewController::setEditing(editing, animated);
    if (table_) table_->setEditing(editing, animated);
}

NSInteger UITableViewController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) { return 0; }

UITableViewCellRef UITableViewController::tableViewCellForRowAtIndexPath(const UITableViewRef&, const NSIndexPath&) {
    return nullptr;
}
