/*
 * Builds the wallet's filter table from a list of options and keeps one row checked.
 * initWithOptions has to run before viewDidLoad, because the view's height is computed there from
 * the option list. A tap stores the row in selected_, reloads the table so that the check mark
 * moves, and then asks the delegate to dismiss. The options' value is not read here; the owner
 * learns the choice from selected().
 */
#include "payment/wallet/KLWalletDetailController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLWalletDetailController) {}
KELO_CLASS(KLWalletDetailCell) {}

namespace {

// The bool exists to run the registration during static initialisation, before initCell asks for
// the nib by name.
[[maybe_unused]] const bool kWalletDetailCellNibRegistered = [] {
    platform::registerNib("KLWalletDetailCell", [](const id&, const ValueDictionary&) {
        auto cell = alloc<KLWalletDetailCell>();
        cell->initFromNib(CGRectMake(0, 0, 375, KLWalletDetailController::kRowHeight));
        auto image = alloc<UIImageView>();
        image->initFromNib(CGRectMake(20, 15, 20, 20));
        auto label = alloc<UILabel>();
        label->initFromNib(CGRectMake(52, 0, 250, KLWalletDetailController::kRowHeight));
        label->setFont(UIFont::systemFontOfSize(15));
        label->setTextColor(UIColor::colorWithWhite(0.4, 1));
        // The cell's icon and title are weak pointers, so adding the views to contentView is what
        // keeps them alive once these locals are gone.
        cell->contentView()->addSubview(image);
        cell->contentView()->addSubview(label);
        cell->icon = image;
        cell->title = label;
        return std::vector<id>{cell};
    });
    return true;
}();

}  // namespace

std::shared_ptr<KLWalletSortOption> KLWalletSortOption::optionWithTitleAndIconAndValue(const std::string& title, const std::string& icon,
                                                                                  std::int64_t value) {
    auto option = alloc<KLWalletSortOption>();
    option->title = title;
    option->icon = icon;
    option->value = value;
    return option;
}

std::shared_ptr<KLWalletDetailCell> KLWalletDetailCell::initCell() { return loadLastNibObject<KLWalletDetailCell>("KLWalletDetailCell"); }

void KLWalletDetailController::initWithOptions(std::vector<std::shared_ptr<KLWalletSortOption>> options) {
    KLBaseController::init();
    options_ = std::move(options);
}

void KLWalletDetailController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setHideNavigationBar(true);
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    // This equals the sum of the row heights, so the table needs no scrolling: three options give
    // 3 × 50 + 2 × 10 = 170 points.
    const CGFloat height = kRowHeight * static_cast<CGFloat>(options_.size()) + 2 * kSpacerHeight;
    view()->setFrame(CGRectMake(0, 0, width, height));
    tableView_ = alloc<UITableView>();
    tableView_->initWithFrameStyle(CGRectMake(0, 0, width, height), UITableViewStylePlain);
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    tableView_->setScrollEnabled(false);
    tableView_->setDataSource(self<KLWalletDetailController>());
    tableView_->setDelegate(self<KLWalletDetailController>());
    contentView()->addSubview(tableView_);
}

// The row counts the top spacer, so the first option is 1. Before viewDidLoad there is no table
// and the row is only stored; the first load then shows it. A row outside the options leaves no
// option checked.
void KLWalletDetailController::setSelectRow(std::int32_t row) {
    selected_ = row;
    if (tableView_) tableView_->reloadData();
}

NSInteger KLWalletDetailController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) {
    return static_cast<NSInteger>(options_.size()) + 2;
}

UITableViewCellRef KLWalletDetailController::tableViewCellForRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) {
    if (!isOptionRow(indexPath.row())) {
        auto spacer = alloc<UITableViewCell>();
        spacer->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, "spacer");
        spacer->setSelectionStyle(UITableViewCellSelectionStyleNone);
        return spacer;
    }
    auto cell = KLWalletDetailCell::initCell();
    if (!cell) return alloc<UITableViewCell>();
    // Row 1 reads options_[0], since row 0 is the spacer; the isOptionRow test above keeps the
    // index in range.
    const auto& option = options_[static_cast<std::size_t>(indexPath.row() - 1)];
    cell->setTintColor(KLPalette::accent());
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    if (auto label = cell->title.lock()) label->setText(option->title);
    if (auto image = cell->icon.lock()) image->setImage(UIImage::imageNamed(option->icon));
    if (cell->textLabel()) cell->textLabel()->setTextColor(UIColor::colorWithWhite(0.4, 1));
    cell->setAccessoryType(indexPath.row() == selected_ ? UITableViewCellAccessoryCheckmark : UITableViewCellAccessoryNone);
    return cell;
}

std::optional<CGFloat> KLWalletDetailController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) {
    return isOptionRow(indexPath.row()) ? kRowHeight : kSpacerHeight;
}

// Taps on a spacer leave the drop-down open. The selection is stored before the delegate is
// called, so a delegate that reads selected() while dismissing gets the new row. Tapping the row
// that is already checked dismisses as well.
void KLWalletDetailController::tableViewDidSelectRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) {
    if (!isOptionRow(indexPath.row())) return;
    setSelectRow(static_cast<std::int32_t>(indexPath.row()));
    if (auto d = delegate_.lock()) d->dismissWalletDetailController();
}
