/*
 * Offers the two genders as a single-choice table and reports the tapped one. viewDidLoad() builds
 * the table by hand and makes this controller its data source and delegate. gender_ holds the
 * choice as row number plus one, which both the tick and the tap handler rely on. setGender() does
 * not redraw, so the caller sets the gender before the screen is shown. A tap stores the value,
 * moves the tick, tells the delegate and closes, in that order.
 */
#include "profile/editor/KLPersonGenderController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/table/UITableViewCell.h"
#include "ui/KLPalette.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLPersonGenderController) {
    cls.property("gender", &Self::gender, &Self::setGender);
}

namespace {

// Adds the scene during static initialisation, so the editor can create this screen by name
// without building it itself.
[[maybe_unused]] const bool kPersonGenderSceneRegistered = [] {
    platform::registerStoryboard(kMyMaterialStoryboard).scene(KLPersonGenderController::kScene, [] {
        return alloc<KLPersonGenderController>();
    });
    return true;
}();

}  // namespace

void KLPersonGenderController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setAutomaticallyAdjustsScrollViewInsets(false);
    setTitle("性别");
    auto content = contentView();
    content->setBackgroundColor(KLPalette::pageBackground());
    auto table = alloc<UITableView>();
    table->initWithFrameStyle(content->bounds(), UITableViewStyleGrouped);
    table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    table->setBackgroundColor(KLPalette::pageBackground());
    table->setDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(self<UIViewController>()));
    table->setDelegate(std::dynamic_pointer_cast<UITableViewDelegate>(self<UIViewController>()));
    content->addSubview(table);
    // tabelView_ is weak: the content view owns the table, and this member only gives access to
    // it.
    tabelView_ = table;
    ZBNavigationController::setNavigationBarLeftItemWithTitle("取消", self<UIViewController>(),
                                                              SEL("cancel", &KLPersonGenderController::cancel));
}

void KLPersonGenderController::cancel() { ProfileFieldScreens::dismiss(self<UIViewController>()); }

NSInteger KLPersonGenderController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) {
    return static_cast<NSInteger>(genderAry_.size());
}

UITableViewCellRef KLPersonGenderController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                            const NSIndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row());
    // A row past the list gives an empty title instead of reading out of bounds. For gender_ 2 the
    // tick lands on row 1, since 1 + 1 == 2; for 0 no row matches.
    return ProfileFieldScreens::choiceCell(tableView, "gerderCell", row < genderAry_.size() ? genderAry_[row] : "",
                                           static_cast<std::int64_t>(row) + 1 == gender_);
}

std::optional<CGFloat> KLPersonGenderController::tableViewHeightForHeaderInSection(const UITableViewRef&, NSInteger) {
    return 10;
}

void KLPersonGenderController::tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView,
                                                                const NSIndexPath& indexPath) {
    const std::int64_t row = indexPath.row();
    // Checked as a signed number before anything is stored, so a bad index neither changes gender_
    // nor closes the screen.
    if (row < 0 || row >= static_cast<std::int64_t>(genderAry_.size())) return;
    gender_ = row + 1;
    tableView->reloadData();
    // The delegate is held weakly: if it is gone, the screen still closes, without a result. Row 0
    // is reported as "1".
    if (auto d = delegate()) d->comitBtnClickWithGender(std::to_string(row + 1));
    ProfileFieldScreens::dismiss(self<UIViewController>());
}
