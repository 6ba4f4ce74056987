/*
 * Offers the relationship statuses as a single-choice table and reports the tapped one. The
 * grouped table comes from the base class, so init() must run before the view loads.
 * marriedStatus_ is the row number itself, with no offset, and setting it does not redraw, so
 * callers set it before showing the screen. The order of marriedStatusArr_ therefore defines the
 * stored values, and the editor's own list of texts has to keep the same order.
 */
#include "profile/editor/KLPersonMarriedStatusController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/table/UITableViewCell.h"
#include "ui/KLPalette.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLPersonMarriedStatusController) {
    cls.property("marriedStatus", &Self::marriedStatus, &Self::setMarriedStatus);
}

void KLPersonMarriedStatusController::viewDidLoad() {
    KLBaseTableController::viewDidLoad();
    setAutomaticallyAdjustsScrollViewInsets(false);
    setTitle("情感状态");
    tableView()->setBackgroundColor(KLPalette::pageBackground());
    ZBNavigationController::setNavigationBarLeftItemWithTitle("取消", self<UIViewController>(),
                                                              SEL("cancel", &KLPersonMarriedStatusController::cancel));
}

void KLPersonMarriedStatusController::cancel() { ProfileFieldScreens::dismiss(self<UIViewController>()); }

NSInteger KLPersonMarriedStatusController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) {
    return static_cast<NSInteger>(marriedStatusArr_.size());
}

UITableViewCellRef KLPersonMarriedStatusController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                                   const NSIndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row());
    // Status 0 ticks the first row, "保密", so a user who never chose sees that one ticked. A stored
    // value outside the list ticks nothing.
    return ProfileFieldScreens::choiceCell(tableView, "marriedStatusCell",
                                           row < marriedStatusArr_.size() ? marriedStatusArr_[row] : "",
                                           static_cast<std::int64_t>(row) == marriedStatus_);
}

std::optional<CGFloat> KLPersonMarriedStatusController::tableViewHeightForHeaderInSection(const UITableViewRef&,
                                                                                          NSInteger) {
    return 10;
}

void KLPersonMarriedStatusController::tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView,
                                                                       const NSIndexPath& indexPath) {
    const std::int64_t row = indexPath.row();
    // Rejects a bad index before the status is stored or the screen closed.
    if (row < 0 || row >= static_cast<std::int64_t>(marriedStatusArr_.size())) return;
    marriedStatus_ = row;
    tableView->reloadData();
    // The result is handed over before closing, and as a number, unlike the gender chooser's text.
    // An expired delegate is skipped.
    if (auto d = delegate()) d->comitBtnClickWithMarriedStatus(row);
    ProfileFieldScreens::dismiss(self<UIViewController>());
}
