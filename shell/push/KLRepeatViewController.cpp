/*
 * Keeps a set of weekdays as bits of one integer and lets the user switch them one at a time in a
 * seven-row table. The caller sets repeatDays before the rows are built; cells take their check
 * marks from the bits, and a tap changes the bit and the mark together. Nothing is reported while
 * the user taps: willGoBack hands the delegate this controller, whose repeatDays() then gives the
 * finished set. The static text methods need no instance, so a list can describe a set without
 * opening this screen.
 */
#include "shell/push/KLRepeatViewController.h"

#include "core/util/ApplicationUtils.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIColor.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableViewCell.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLRepeatViewController) {
    cls.property("repeatDays", &Self::repeatDays, &Self::setRepeatDays);
}

namespace {

constexpr const char* kRepeatWeekdayNames[] = {"每周一", "每周二", "每周三", "每周四", "每周五", "每周六", "每周日"};
constexpr const char* kRepeatCellIdentifier = "select";

// The bool exists only so that its initializer runs during static initialization and registers the
// scene; the factory makes a new controller on each call.
[[maybe_unused]] const bool kKLRepeatSceneRegistered = [] {
    platform::registerStoryboard(kKLNotificationSetStoryboard).scene("KLRepeat", [] {
        return alloc<KLRepeatViewController>();
    });
    return true;
}();

// Bit 0 is never read: row 0 tests the value 2 and row 6 tests 128, so days = 10 (2 + 8) checks
// rows 0 and 2.
bool repeatHasDay(std::int64_t days, int row) { return (days >> (row + 1)) & 1; }

}  // namespace

// A row outside 0 to 6 gives an empty string, not a null pointer.
const char* KLRepeatViewController::weekdayName(int row) {
    return row >= 0 && row < 7 ? kRepeatWeekdayNames[row] : "";
}

std::string KLRepeatViewController::genaralStringOfWeekDays(std::int64_t days) {
    // 62 is 2 + 4 + 8 + 16 + 32, rows 0 to 4; 254 adds 64 and 128 for rows 5 and 6. Both tests
    // need the exact value: 63, with the unread bit 0 set, is spelled out as five day names. An
    // empty set gives an empty string.
    if (days == 62) return "工作日";
    if (days == 254) return "每天";
    std::string text;
    for (int row = 0; row < 7; ++row) {
        if (!repeatHasDay(days, row)) continue;
        if (!text.empty()) text += " ";
        // The name without its first character ("每").
        text += std::string(kRepeatWeekdayNames[row]).substr(std::string("每").size());
    }
    return text;
}

void KLRepeatViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("重复");
    auto content = contentView();
    content->setBackgroundColor(UIColor::colorWithRed(245 / 255.0, 245 / 255.0, 245 / 255.0, 1));
    auto table = alloc<UITableView>();
    table->initWithFrameStyle(content->bounds(), UITableViewStyleGrouped);
    table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    table->setBackgroundColor(UIColor::colorWithRed(245 / 255.0, 245 / 255.0, 245 / 255.0, 1));
    table->setDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(self<UIViewController>()));
    table->setDelegate(std::dynamic_pointer_cast<UITableViewDelegate>(self<UIViewController>()));
    content->addSubview(table);
    // The member is weak because the content view owns the table. It must be set before loaddata()
    // runs, which otherwise returns without adding the top line.
    tableview_ = table;
    ZBNavigationController::setNavigationBarLeftItem(0, self<UIViewController>(),
                                                     SEL("back", &KLRepeatViewController::back));
    loaddata();
    setAutomaticallyAdjustsScrollViewInsets(false);
}

void KLRepeatViewController::loaddata() {
    auto table = tableview();
    if (!table) return;
    table->addSubview(ApplicationUtils::getDividingLineWithRect(
        CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, 0.5),
        UIColor::colorWithRed(236 / 255.0, 236 / 255.0, 236 / 255.0, 1)));
}

NSInteger KLRepeatViewController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) { return 7; }

UITableViewCellRef KLRepeatViewController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                          const NSIndexPath& indexPath) {
    auto cell = tableView->dequeueReusableCellWithIdentifier(kRepeatCellIdentifier);
    if (!cell) {
        cell = alloc<UITableViewCell>();
        cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, kRepeatCellIdentifier);
    }
    const int row = static_cast<int>(indexPath.row());
    // The text and the mark are set on every call, because a reused cell may still carry those of
    // another day.
    cell->setTintColor(UIColor::colorWithRed(255 / 255.0, 139 / 255.0, 15 / 255.0, 1));
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    cell->textLabel()->setText(weekdayName(row));
    cell->setAccessoryType(repeatHasDay(repeatDays_, row) ? UITableViewCellAccessoryCheckmark
                                                           : UITableViewCellAccessoryNone);
    return cell;
}

std::optional<CGFloat> KLRepeatViewController::tableViewHeightForHeaderInSection(const UITableViewRef&, NSInteger) {
    return 10;
}

// The cells have no selection style, so the pressed look is painted here and taken back in the
// unhighlight method.
void KLRepeatViewController::tableViewDidHighlightRowAtIndexPath(const UITableViewRef& tableView,
                                                                 const NSIndexPath& indexPath) {
    if (auto cell = tableView->cellForRowAtIndexPath(indexPath))
        cell->setBackgroundColor(UIColor::colorWithRed(231 / 255.0, 231 / 255.0, 231 / 255.0, 1));
}

void KLRepeatViewController::tableViewDidUnhighlightRowAtIndexPath(const UITableViewRef& tableView,
                                                                   const NSIndexPath& indexPath) {
    if (auto cell = tableView->cellForRowAtIndexPath(indexPath)) cell->setBackgroundColor(UIColor::whiteColor());
}

void KLRepeatViewController::tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView,
                                                              const NSIndexPath& indexPath) {
    const int row = static_cast<int>(indexPath.row());
    if (row < 0 || row > 6) return;
    const std::int64_t bit = std::int64_t{1} << (row + 1);
    auto cell = tableView->cellForRowAtIndexPath(indexPath);
    // The mark on screen decides the direction of the toggle, and the bit does so only when the
    // row has no cell. setRepeatDays() doesn't reload the table, so the two agree only if the set
    // is given before the rows are built.
    const bool checked = cell ? cell->accessoryType() == UITableViewCellAccessoryCheckmark : (repeatDays_ & bit) != 0;
    if (checked) {
        // From 62, a tap on row 5 (value 64) gives 126, and a second tap brings back 62.
        repeatDays_ &= ~bit;
    } else {
        repeatDays_ |= bit;
    }
    if (cell) cell->setAccessoryType(checked ? UITableViewCellAccessoryNone : UITableViewCellAccessoryCheckmark);
}

void KLRepeatViewController::back() {
    // The user's way back: the set is reported on the way out (willGoBack), however one leaves.
    if (auto navigation = navigationController()) navigation->goBackAnimated(true);
}

// The call is made even when no day was changed, and is skipped when there is no delegate.
void KLRepeatViewController::willGoBack() {
    if (repeatDelegate_) repeatDelegate_->repeatValueChanged(std::static_pointer_cast<KLRepeatViewController>(self<UIViewController>()));
}
