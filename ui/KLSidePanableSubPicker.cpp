/*
 * Fills the side panel with one plain table and connects it to the main picker as its delegate.
 */
#include "ui/KLSidePanableSubPicker.h"

#include "platform/uikit/layout/ConstraintBuilder.h"

void KLSidePanableSubPicker::viewDidLoad() {
    KLBaseController::viewDidLoad();
    auto content = contentView();
    tableView_ = alloc<UITableView>();
    tableView_->initWithFrameStyle(content->bounds(), UITableViewStylePlain);
    // Read once, at load: a later setMainPicker() changes the stored reference but not this
    // table's delegate.
    tableView_->setDelegate(mainPicker());
    auto footer = alloc<UIView>();
    footer->init();
    tableView_->setTableFooterView(footer);
    content->addSubview(tableView_);
    cb::make(tableView_, [&](cb::Maker& m) { m.leading().trailing().top().bottom().equalTo(content); });
}
