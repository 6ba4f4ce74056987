/*
 * Shows a list of titled options as a table and reports the tapped option's value together with
 * the tag given at creation. The initialiser builds the table and makes it the view, so loadView
 * has to return that same table. The row number is the only link between the table and options_,
 * so their order must stay in step. The check mark follows the cell's selected state, not the
 * option.
 */
#include "matching/KLOrderSortController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLOrderSortOption) {}
KELO_CLASS(KLOrderSortCell) {}
KELO_CLASS(KLOrderSortController) {}

std::shared_ptr<KLOrderSortOption> KLOrderSortOption::optionWithTitleAndValue(const std::string& title, std::int64_t value) {
    auto option = alloc<KLOrderSortOption>();
    option->title = title;
    option->value = value;
    return option;
}

// Cells are reused, so both branches set colour and accessory; otherwise a recycled cell could
// keep an old check mark.
void KLOrderSortCell::setSelected(bool selected, bool animated) {
    UITableViewCell::setSelected(selected, animated);
    textLabel()->setTextColor(selected ? KLPalette::accent() : KLPalette::rgb(102, 102, 102));
    setAccessoryType(selected ? UITableViewCellAccessoryCheckmark : UITableViewCellAccessoryNone);
}

void KLOrderSortController::initWithOptionsWithTagType(std::vector<KLOrderSortOptionRef> options, std::int32_t tagType) {
    init();
    options_ = std::move(options);
    tagType_ = tagType;
    optionTable_ = alloc<UITableView>();
    // The height is the row height times the option count, so every row fits without scrolling.
    optionTable_->initWithFrameStyle(
        CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, kRowHeight * static_cast<CGFloat>(options_.size())),
        UITableViewStylePlain);
    setView(optionTable_);
    optionTable_->setDelegate(std::dynamic_pointer_cast<UITableViewDelegate>(self<NSObject>()));
    optionTable_->setDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(self<NSObject>()));
    if (!options_.empty()) {
        // Selecting in code marks the first row but does not call the did-select method, so the
        // delegate hears only of taps.
        optionTable_->selectRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0), true, UITableViewScrollPositionTop);
    }
}

void KLOrderSortController::loadView() {
    if (optionTable_) {
        setView(optionTable_);
        return;
    }
    KLBaseController::loadView();
}

NSInteger KLOrderSortController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) {
    return static_cast<NSInteger>(options_.size());
}

UITableViewCellRef KLOrderSortController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                         const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<KLOrderSortCell>(tableView->dequeueReusableCellWithIdentifier("option"));
    if (!cell) {
        cell = alloc<KLOrderSortCell>();
        cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, "option");
        cell->setTintColor(KLPalette::accent());
        // Turns off the grey highlight only; setSelected still runs and draws the mark.
        cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    }
    const auto row = static_cast<std::size_t>(indexPath.row());
    cell->textLabel()->setText(row < options_.size() ? options_[row]->title : std::string());
    return cell;
}

std::optional<CGFloat> KLOrderSortController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath&) {
    return kRowHeight;
}

void KLOrderSortController::tableViewDidSelectRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row());
    // A negative row turns into a huge unsigned number, so this one test covers both ends.
    if (row >= options_.size()) return;
    if (auto delegate = delgate()) delegate->didSelectWithTagType(tagType_, static_cast<std::int32_t>(options_[row]->value));
}
