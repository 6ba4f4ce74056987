/*
 * Runs a place picker in which rows() works out the list afresh from result_, the starting place,
 * the profile and the history, and the table callbacks read it from there. Map drags and typed
 * text each start a search whose handler fills result_ and calls reloadList. A row tap stores
 * selectedLocation_ and enables the confirm button; a drag or new editing undoes both together, so
 * the button and the choice stay in step. The map object is shared with other code, so its
 * delegate is taken when the screen appears.
 */
#include "map/KLLocateSearchController.h"

#include "core/location/KLLocationService.h"
#include "core/session/KLUser.h"
#include "map/KLAddressSearchTipView.h"
#include "map/KLBarSearchHolder.h"
#include "map/LocateSearchHistory.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSTimer.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UIBarButtonItem.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "platform/uikit/view/UIScreen.h"
#include "platform/uikit/view/UIWindow.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLLocateSearchController) {}
KELO_CLASS(KLSelectableCell) {}

namespace {

constexpr const char* kLocatePlaceCell = "KLSelectableCell";
constexpr const char* kLocateClearCell = "KLLocateClearCell";

UIColorRef locateOrange() { return UIColor::colorWithRed(1.0, 139 / 255.0, 15 / 255.0, 1); }

// A home or work point of the profile as a place; nullptr when it has no position.
KLLocationRef locateProfilePoint(const Value& point) {
    // Latitude and longitude may each be a number or a non-empty string, so 39.9 and "39.9" give
    // the same value. If either is absent there is no location, and the caller still gets to show
    // the row's texts.
    const ValueDictionary* p = point.dictionary();
    if (!p) return nullptr;
    auto number = [&](const char* key) -> std::optional<double> {
        const Value& v = (*p)[key];
        if (v.isNumber()) return v.doubleValue();
        if (auto text = v.stringValue(); text && !text->empty()) return NSString::doubleValue(*text);
        return std::nullopt;
    };
    auto lat = number("latitude"), lon = number("longitude");
    if (!lat || !lon) return nullptr;
    auto location = KLLocation::initWithCoordinate({*lat, *lon});
    location->setShort_address((*p)["short_address"].stringValue().value_or(""));
    location->setAddress((*p)["long_address"].stringValue().value_or(""));
    return location;
}

}  // namespace

// The accessory is set for both states, so deselecting a cell also takes away an earlier check
// mark.
void KLSelectableCell::setSelected(bool selected, bool animated) {
    UITableViewCell::setSelected(selected, animated);
    setAccessoryType(selected ? UITableViewCellAccessoryCheckmark : UITableViewCellAccessoryNone);
}

void KLLocateSearchController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    auto me = self<KLLocateSearchController>();
    auto content = contentView();
    navigationItem()->setHidesBackButton(true, false);
    // The system back button is hidden above because this item takes its place and leads to
    // goBack.
    ZBNavigationController::setNavigationBarLeftItem(ZBNavigationController::LeftItemBack, me,
                                                     SEL("goBack", &KLBaseController::goBack));

    mapContainer_ = alloc<UIView>();
    mapContainer_->initWithFrame(CGRectZero);
    content->addSubview(mapContainer_);
    mapPage_ = alloc<KLMapController>();
    mapPage_->init();
    mapPage_->setShowLocate(true);
    // The child is added before its view goes in and told of the move afterwards, the order UIKit
    // asks of a container.
    addChildViewController(mapPage_);
    mapContainer_->addSubview(mapPage_->view());
    mapPage_->didMoveToParentViewController(me);

    pin_ = alloc<UIImageView>();
    pin_->initWithImage(UIImage::imageNamed("icon_position_green"));
    // Touches on the pin pass to the map below, so a drag can begin on it.
    pin_->setUserInteractionEnabled(false);
    content->addSubview(pin_);

    // The mask is added after the map and pin, so while shown it lies over both and catches their
    // touches. It stays hidden until the search bar is edited.
    mask_ = alloc<UIView>();
    mask_->initWithFrame(CGRectZero);
    mask_->setBackgroundColor(UIColor::colorWithRed(1 / 255.0, 1 / 255.0, 1 / 255.0, 0.3));
    mask_->setHidden(true);
    auto tap = alloc<UITapGestureRecognizer>();
    // The screen owns the views that hold these handlers, so they capture it weakly; a strong
    // capture would form a cycle and keep the screen alive.
    std::weak_ptr<KLLocateSearchController> weak = me;
    tap->addAction([weak](const UIGestureRecognizerRef&) {
        if (auto m = weak.lock()) m->closeKeyboard();
    });
    mask_->addGestureRecognizer(tap);
    content->addSubview(mask_);

    tableView_ = alloc<UITableView>();
    tableView_->initWithFrameStyle(CGRectZero, UITableViewStylePlain);
    tableView_->setRowHeight(kRowHeight);
    // Only the clear row's cell is registered. Place cells need the subtitle style, which
    // registration by class can't pass, so they are built by hand when none can be reused.
    tableView_->registerClassForCellReuseIdentifier<UITableViewCell>(kLocateClearCell);
    tableView_->setDataSource(me);
    tableView_->setDelegate(me);
    content->addSubview(tableView_);

    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    searchBar_ = alloc<UISearchBar>();
    // The bar starts at 40 and leaves 55 at the right, the confirm button's width: 40 + 55 = 95.
    // On a screen 375 wide it is 280 wide and ends at 320.
    searchBar_->initWithFrame(CGRectMake(40, 20, width - 95, 45));
    searchBar_->setSearchBarStyle(UISearchBarStyleMinimal);
    searchBar_->setBackgroundColor(UIColor::clearColor());
    searchBar_->setPlaceholder("搜索");
    searchBar_->setDelegate(me);
    navigationItem()->setTitleView(KLBarSearchHolder::holderWithSearchBar(searchBar_, 40, width - 95));

    confirmButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    confirmButton_->setFrame(CGRectMake(0, 0, 55, 30));
    confirmButton_->setTitle("确定", UIControlStateNormal);
    confirmButton_->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    confirmButton_->setTitleColor(locateOrange(), UIControlStateNormal);
    confirmButton_->setTitleColor(UIColor::colorWithRed(216 / 255.0, 216 / 255.0, 216 / 255.0, 1), UIControlStateDisabled);
    confirmButton_->addAction(
        [weak](const std::shared_ptr<UIControl>&, const UIEventRef&) {
            if (auto m = weak.lock()) m->confirm();
        },
        UIControlEventTouchUpInside);
    // Nothing is chosen yet, so confirming is off until a row is tapped.
    setConfirmEnabled(false);
    auto item = alloc<UIBarButtonItem>();
    item->initWithCustomView(confirmButton_);
    navigationItem()->setRightBarButtonItem(item);
    layoutParts();
}

// Places everything from the content's bounds and may run many times. For a height of 600 the map
// gets 450 and the list 150; a pin 40 high then has its top at 225 - 40 = 185 and its bottom at
// 225, the map's centre.
void KLLocateSearchController::layoutParts() {
    const CGRect b = contentView()->bounds();
    const CGFloat mapHeight = b.size.height * 0.75;
    mapContainer_->setFrame(CGRectMake(0, 0, b.size.width, mapHeight));
    mapPage_->view()->setFrame(mapContainer_->bounds());
    tableView_->setFrame(CGRectMake(0, mapHeight, b.size.width, b.size.height - mapHeight));
    // The tip is built for one list height, so it is rebuilt only when that height no longer fits.
    // The table's frame must be set before this, as both the test and showTipWhenEmpty read its
    // bounds.
    if (auto tip = tableView_->tableFooterView();
        tip && tip->frame().size.height != std::min(KLAddressSearchTipView::kHeight, tableView_->bounds().size.height)) {
        showTipWhenEmpty();
    }
    mask_->setFrame(mapContainer_->frame());
    const CGSize pin = pin_->frame().size;
    // The pin's point (its bottom) at the map's centre.
    pin_->setFrame(CGRectMake((b.size.width - pin.width) / 2, mapHeight / 2 - pin.height, pin.width, pin.height));
}

void KLLocateSearchController::viewWillLayoutSubviews() {
    KLBaseController::viewWillLayoutSubviews();
    layoutParts();
}

void KLLocateSearchController::viewWillAppear(bool animated) {
    KLBaseController::viewWillAppear(animated);
    layoutParts();
    // A list with no rows (no place to start from, no history) shows the tip from the start.
    showTipWhenEmpty();
    KLMapObject::shareInstance()->resumeDefaultZoomLevel();
}

void KLLocateSearchController::viewDidAppear(bool animated) {
    KLBaseController::viewDidAppear(animated);
    auto map = KLMapObject::shareInstance();
    // The delegate is set before centring. The centring below is animated, so
    // mapRegionChangedAnimated ignores it and the list keeps its starting rows instead of turning
    // into search results.
    map->setMapobjectDelegate(self<KLLocateSearchController>());
    auto at = defaultLocation_ ? defaultLocation_ : KLLocationService::defaultService()->currentLocation();
    if (at) map->mapView()->setCenterCoordinate(at->coordinate(), true);
}

void KLLocateSearchController::setConfirmEnabled(bool enabled) { confirmButton_->setEnabled(enabled); }

// The delegate hears of the choice before the pop, while the picker is still on the stack. Through
// the button the location is not null, since the button is enabled only with a choice; a direct
// call before any choice passes null. A delegate that is gone is skipped and the picker still
// pops.
void KLLocateSearchController::confirm() {
    if (auto d = searchDelegate()) d->searchDidFinished(self<KLLocateSearchController>(), selectedLocation_);
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

// ---- Rows ----

std::vector<KLLocateSearchController::Row> KLLocateSearchController::rows() const {
    std::vector<Row> out;
    // Once a search has answered, its places are the whole list: starting place, home, work and
    // history no longer appear, even when the answer was empty.
    if (result_) {
        for (const auto& l : *result_) out.push_back({Row::Place, l, l->short_address(), l->address()});
        return out;
    }
    // Without a starting place the first row is left out.
    if (auto start = defaultLocation_ ? defaultLocation_ : KLLocationService::defaultService()->currentLocation())
        out.push_back({Row::Place, start, start->short_address(), start->address()});
    auto user = KLUser::currentUser();
    if (user->addressInfoCompleted()) {
        // The profile is kept in a local because info and point refer into it; they would dangle
        // if it were a temporary.
        const Value profile = user->valueForProperty("user_profile_info");
        const ValueDictionary* info = profile.dictionary();
        // Home comes before work. A short address "A" gives the title "家庭住址 - A", with the long
        // address below it. A point without a position still gets a row, but its location is null
        // and a tap on it does nothing.
        for (const auto& [kind, key, label] :
             {std::tuple{Row::Home, "living_point", "家庭住址"}, std::tuple{Row::Work, "working_point", "工作地址"}}) {
            const Value& point = (*info)[key];
            const std::string name = point["short_address"].stringValue().value_or("");
            out.push_back({kind, locateProfilePoint(point), std::string(label) + " - " + name,
                           point["long_address"].stringValue().value_or("")});
        }
    }
    auto history = LocateSearchHistory::sharedData()->histories();
    for (const auto& l : history) out.push_back({Row::Place, l, l->short_address(), l->address()});
    // The clear row exists only with a history to clear. With a starting place, a completed
    // profile and two remembered places the list has 1 + 2 + 2 + 1 = 6 rows.
    if (!history.empty()) out.push_back({Row::Clear, nullptr, "清除历史", {}});
    return out;
}

// The rows and the tip both follow from rows(), so they are refreshed together. Call this after
// changing result_ or clearing the history; otherwise the table keeps its old count while rows()
// already gives another.
void KLLocateSearchController::reloadList() {
    tableView_->reloadData();
    showTipWhenEmpty();
}

void KLLocateSearchController::showTipWhenEmpty() {
    // An empty list shows the tip under it, fitted to the list the map leaves.
    const CGSize list = tableView_->bounds().size;
    // With rows present the footer is set to null, which takes away a tip shown earlier.
    tableView_->setTableFooterView(
        rows().empty() ? KLAddressSearchTipView::load(KLAddressSearchTipView::kPoiTipNib, list.width, list.height) : nullptr);
}

NSInteger KLLocateSearchController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) {
    return static_cast<NSInteger>(rows().size());
}

std::optional<CGFloat> KLLocateSearchController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath&) {
    return kRowHeight;
}

UITableViewCellRef KLLocateSearchController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                           const NSIndexPath& indexPath) {
    const auto list = rows();
    const Row& row = list.at(static_cast<std::size_t>(indexPath.row()));
    if (row.kind == Row::Clear) {
        auto cell = tableView->dequeueReusableCellWithIdentifier(kLocateClearCell);
        cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
        // A reused cell still holds its old button, so it is emptied first to keep buttons from
        // piling up. The loop runs over a copy because removing a view changes the subviews being
        // walked.
        for (const auto& v : std::vector<UIViewRef>(cell->contentView()->subviews())) v->removeFromSuperview();
        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->setFrame(cell->contentView()->bounds());
        // The cell may get its final size later, so the button stretches with the content view and
        // the whole row stays tappable.
        button->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        button->setTitle("清除历史", UIControlStateNormal);
        button->titleLabel()->setFont(UIFont::systemFontOfSize(12));
        button->setTitleColor(locateOrange(), UIControlStateNormal);
        std::weak_ptr<KLLocateSearchController> weak = self<KLLocateSearchController>();
        button->addAction(
            [weak](const std::shared_ptr<UIControl>&, const UIEventRef&) {
                auto me = weak.lock();
                if (!me) return;
                // The history is emptied before the reload, so rows() drops the remembered places
                // and this row too. If nothing else is left, the tip appears.
                LocateSearchHistory::sharedData()->clearHistory();
                me->reloadList();
            },
            UIControlEventTouchUpInside);
        cell->contentView()->addSubview(button);
        return cell;
    }
    auto cell = tableView->dequeueReusableCellWithIdentifier(kLocatePlaceCell);
    // This identifier isn't registered, so the table returns null when it has no cell to reuse.
    if (!cell) {
        cell = alloc<KLSelectableCell>();
        cell->initWithStyleReuseIdentifier(UITableViewCellStyleSubtitle, kLocatePlaceCell);
    }
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    cell->setTintColor(locateOrange());
    // Texts, fonts and colours are set on new and reused cells alike, so nothing of the previous
    // row remains.
    cell->textLabel()->setText(row.title);
    cell->textLabel()->setFont(UIFont::systemFontOfSize(14));
    cell->textLabel()->setTextColor(UIColor::colorWithRed(22 / 255.0, 22 / 255.0, 22 / 255.0, 1));
    cell->detailTextLabel()->setText(row.subtitle);
    cell->detailTextLabel()->setFont(UIFont::systemFontOfSize(10));
    cell->detailTextLabel()->setTextColor(UIColor::colorWithRed(102 / 255.0, 102 / 255.0, 102 / 255.0, 1));
    return cell;
}

void KLLocateSearchController::tableViewDidSelectRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) {
    const auto list = rows();
    if (static_cast<std::size_t>(indexPath.row()) >= list.size()) return;
    const Row& row = list[static_cast<std::size_t>(indexPath.row())];
    // The clear row acts through its own button, and a home or work point without a position has
    // nowhere to centre on. Both leave the present choice as it was.
    if (row.kind == Row::Clear || !row.location) return;
    closeKeyboard();
    setConfirmEnabled(true);
    selectedLocation_ = row.location;
    // Centring must be animated: a move reported as not animated counts as a drag, which would
    // drop the choice just made and start a search.
    KLMapObject::shareInstance()->mapView()->setCenterCoordinate(row.location->coordinate(), true);
    // A place found by a search is remembered; one from the history keeps its place there.
    if (result_) LocateSearchHistory::sharedData()->addHistory(row.location);
}

void KLLocateSearchController::scrollViewWillBeginDragging(const UIScrollViewRef&) {
    if (searchBar_->isEditing()) closeKeyboard();
}

// ---- Searching ----

void KLLocateSearchController::mapRegionChangedAnimated(const std::shared_ptr<KLMapObject>&, bool animated) {
    // Only a drag of the user's searches; the picker's own centring does not.
    if (animated) return;
    // The pin has left the chosen place, so the choice is dropped before the places at the new
    // centre are looked up.
    setConfirmEnabled(false);
    selectedLocation_.reset();
    searchAtMapCentre();
}

// Keeps the running operation in search_, which holds one at a time; a new one takes the place of
// the last.
void KLLocateSearchController::start(KLLocationSearchOperationRef operation) { search_ = std::move(operation); }

void KLLocateSearchController::searchAtMapCentre() {
    UIApplication::sharedApplication()->setNetworkActivityIndicatorVisible(true);
    search_.reset();
    // The search is the screen's: its handler must not hold the screen in turn.
    std::weak_ptr<KLLocateSearchController> weak = self<KLLocateSearchController>();
    std::weak_ptr<UITableView> table = tableView_;
    start(KLLocationSearchOperation::initWithCoordinate(
        KLMapObject::shareInstance()->mapView()->centerCoordinate(), [weak, table](const std::vector<KLLocationRef>& found) {
            auto me = weak.lock();
            if (!me) return;
            // An empty answer is stored too, so the list then shows the tip and not the starting
            // rows.
            me->result_ = found;
            me->reloadList();
            // The reload has to come first, and an empty list has no row 0 to scroll to.
            if (auto t = table.lock(); t && !found.empty()) t->scrollToRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0), UITableViewScrollPositionTop, false);
            UIApplication::sharedApplication()->setNetworkActivityIndicatorVisible(false);
        }));
}

// Works as the map search does, but by name. The text is read from the bar when the search starts,
// so a delayed search uses what stands there at that moment.
void KLLocateSearchController::searchText() {
    UIApplication::sharedApplication()->setNetworkActivityIndicatorVisible(true);
    search_.reset();
    std::weak_ptr<KLLocateSearchController> weak = self<KLLocateSearchController>();
    std::weak_ptr<UITableView> table = tableView_;
    start(KLLocationSearchOperation::initWithAddress(searchBar_->text(), [weak, table](const std::vector<KLLocationRef>& found) {
        auto me = weak.lock();
        if (!me) return;
        me->result_ = found;
        me->reloadList();
        if (auto t = table.lock(); t && !found.empty()) t->scrollToRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0), UITableViewScrollPositionTop, false);
        UIApplication::sharedApplication()->setNetworkActivityIndicatorVisible(false);
    }));
}

// May be called with no timer waiting.
void KLLocateSearchController::cancelPendingSearch() {
    if (typingTimer_) typingTimer_->invalidate();
    typingTimer_.reset();
}

// Each change restarts the wait. Keys at 0, 0.1 and 0.15 s lead to one search, at 0.35 s.
void KLLocateSearchController::searchBarTextDidChange(const UISearchBarRef&, const std::string&) {
    cancelPendingSearch();
    std::weak_ptr<KLLocateSearchController> weak = self<KLLocateSearchController>();
    typingTimer_ = NSTimer::scheduledTimerWithTimeInterval(kTypingDelay, false, [weak](const std::shared_ptr<NSTimer>&) {
        if (auto me = weak.lock()) me->searchText();
    });
}

void KLLocateSearchController::searchBarSearchButtonClicked(const UISearchBarRef&) {
    if (auto window = UIWindow::keyWindow()) window->endEditing(true);
    // The waiting timer is dropped because the search starts at once; it would otherwise search
    // the same text again.
    cancelPendingSearch();
    searchText();
}

// While the user types, the map is locked and masked, so a touch there closes the keyboard and
// can't drag the map. An earlier choice is dropped, and confirming needs a new tap on a row.
void KLLocateSearchController::searchBarTextDidBeginEditing(const UISearchBarRef&) {
    if (auto map = KLMapObject::shareInstance()->existingMapView()) map->setUserInteractionEnabled(false);
    mask_->setHidden(false);
    setConfirmEnabled(false);
    selectedLocation_.reset();
}

// Undoes the lock and the mask only. The confirm button stays as it is, since closing the keyboard
// chooses nothing.
void KLLocateSearchController::searchBarTextDidEndEditing(const UISearchBarRef&) {
    if (auto map = KLMapObject::shareInstance()->existingMapView()) map->setUserInteractionEnabled(true);
    mask_->setHidden(true);
}

// Giving up first responder ends the editing, and searchBarTextDidEndEditing then frees the map
// and hides the mask.
void KLLocateSearchController::closeKeyboard() { searchBar_->resignFirstResponder(); }
