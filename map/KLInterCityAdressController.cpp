/*
 * Lets the user pick a city by browsing or by typing. Tapping a row of the main list fills a side
 * panel with that row's cities, while typing starts a delayed search whose matches replace the
 * main list. The data source holds the search state (searching or not, and the matches, which may
 * be absent), so code that changes it calls reloadList afterwards to bring the rows and the footer
 * tip into line. Matching runs on a background queue, and a generation number decides whether its
 * answer still counts. Both ways end in choose, which records the city and tells the delegate.
 */
#include "map/KLInterCityAdressController.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

#include "core/location/KLCityManagner.h"
#include "map/KLAddressSearchTipView.h"
#include "map/KLBarSearchHolder.h"
#include "map/LocateSearchHistory.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/runloop/NSTimer.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controls/UIAppearance.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/NSString+Chinese.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLInterCityAdressController) {}

namespace {

// Works byte by byte. The cast to unsigned char is needed because toupper is undefined for
// negative values, which the bytes of Chinese text are where char is signed.
std::string interCityUpper(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Every character of the key in the text, in the key's order, not necessarily adjacent.
bool interCityInOrder(const std::string& key, const std::string& text) {
    // Example: "BJ" in "BEIJING" finds B at 0, then looks from 1 and finds J at 3, so it matches.
    // "JB" finds J at 3 and no B from 4 on, so it does not. An empty key matches any text.
    std::size_t from = 0;
    for (char c : key) {
        const auto at = text.find(c, from);
        if (at == std::string::npos) return false;
        // Going one past the hit means a repeated letter needs a second occurrence: "BB" does not
        // match "BEIJING".
        from = at + 1;
    }
    return true;
}

}  // namespace

KLInterCityAdressController::~KLInterCityAdressController() {
    if (listObserver_) NSNotificationCenter::defaultCenter()->removeObserver(listObserver_.get());
    if (typingTimer_) typingTimer_->invalidate();
}

void KLInterCityAdressController::viewDidLoad() {
    KLSidePanableMainPicker::viewDidLoad();
    auto me = self<KLInterCityAdressController>();
    fromScroll_ = false;
    setEdgesForExtendedLayout(UIRectEdgeNone);
    ZBNavigationController::setNavigationBarLeftItem(ZBNavigationController::LeftItemBack, me,
                                                     SEL("goBack", &KLInterCityAdressController::goBack));
    tableView()->registerClassForCellReuseIdentifier<KLSidePanablePickerCell>(kCityNormalCellIdentifier);
    tableView()->setSectionIndexColor(KLCityPickerParts::indexColour());
    dataSource_ = KLCityProvinceWithHistoryAndHotDataSource::dataSource();
    tableView()->setDataSource(dataSource_);
    tableView()->setDelegate(me);

    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    // The bar starts 30 points in, leaving room for the back button, and takes the rest: 345
    // points on a 375-point screen. The holder below is given the same two numbers.
    searchBar_ = alloc<UISearchBar>();
    searchBar_->initWithFrame(CGRectMake(30, 20, width - 30, KLBarSearchHolder::kSearchBarHeight));
    searchBar_->setSearchBarStyle(UISearchBarStyleMinimal);
    searchBar_->setBackgroundColor(UIColor::clearColor());
    searchBar_->setPlaceholder("城市中文名或拼音");
    searchBar_->setTintColor(UIColor::colorWithRed(1.0, 139 / 255.0, 15 / 255.0, 1));
    searchBar_->setCancelButtonTitle("取消");
    searchBar_->setDelegate(me);
    navigationItem()->setTitleView(KLBarSearchHolder::holderWithSearchBar(searchBar_, 30, width - 30));
    // Fields inside search bars keep the system blue caret, app-wide.
    UIAppearance<UITextField>::appearanceWhenContainedIn<UISearchBar>().set(
        "tintColor", &UIView::setTintColor, UIColor::colorWithRed(0, 122 / 255.0, 1.0, 1));

    // The callbacks below outlive this call, so they hold the page weakly; a strong reference in
    // the observer would keep the page alive and its destructor, which removes that observer,
    // would not run.
    std::weak_ptr<KLInterCityAdressController> weak = me;
    listObserver_ = NSNotificationCenter::defaultCenter()->addObserverForName(
        kProvinceCityListSuccessNotification, nullptr, nullptr, [weak](const std::shared_ptr<NSNotification>&) {
            auto picker = weak.lock();
            if (!picker) return;
            auto fresh = KLCityProvinceWithHistoryAndHotDataSource::dataSource();
            // The search state is carried over, so a list that arrives in the middle of a search
            // neither drops the matches on screen nor throws the user back to the provinces.
            fresh->setIsSearching(picker->dataSource_->isSearching());
            fresh->setSearchResultCitiesArr(picker->dataSource_->searchResultCitiesArr());
            // The member and the table must change together: the handlers here read sections from
            // the member while the table draws from its own data source, and a mismatch would give
            // a tapped row another meaning.
            picker->dataSource_ = fresh;
            picker->tableView()->setDataSource(fresh);
            // A search made before the list came found nothing: the next one sees the new list.
            picker->allCities_.reset();
            picker->reloadList();
        });
    auto panel = alloc<KLCitiesListViewController>();
    panel->init();
    setSubPicker(panel);

    // Open on the hot cities, once the list has drawn its row. The screen may not have had its
    // first layout by the next turn, so it is laid out here: that makes the row's cell.
    dispatch_async(dispatch_get_main_queue(), [weak] {
        auto picker = weak.lock();
        if (!picker) return;
        if (!picker->dataSource_->hotCityIndexPath()) {
            picker->view()->layoutIfNeeded();
            picker->tableView()->layoutIfNeeded();
        }
        // Still no hot row after the layout, for example when there are no hot cities: nothing is
        // opened.
        if (!picker->dataSource_->hotCityIndexPath()) return;
        const NSIndexPath hot = *picker->dataSource_->hotCityIndexPath();
        picker->tableView()->selectRowAtIndexPath(hot, false, UITableViewScrollPositionNone);
        // Selecting a row from code does not call the delegate in UIKit, so the handler that fills
        // the panel is called by hand.
        picker->tableViewDidSelectRowAtIndexPath(picker->tableView(), hot);
    });
}

void KLInterCityAdressController::goBack() {
    searchBar_->resignFirstResponder();
    KLSidePanableMainPicker::goBack();
}

// The delegate methods below can be called for the main list or the panel's list, where the same
// section number means different things, so they ask this first. The null check covers the time
// before viewDidLoad has set the panel.
bool KLInterCityAdressController::isPanel(const UITableViewRef& tableView) const {
    return subPicker() && tableView == subPicker()->tableView();
}

// The tip shows only while searching with no answer stored yet. A finished search with no matches
// stores an empty list, which is not the same as an absent one, and gets the plain footer.
void KLInterCityAdressController::reloadList() {
    tableView()->reloadData();
    if (dataSource_->isSearching() && !dataSource_->searchResultCitiesArr()) {
        tableView()->setTableFooterView(
            KLAddressSearchTipView::load(KLAddressSearchTipView::kCityTipNib, tableView()->bounds().size.width));
    } else {
        auto none = alloc<UIView>();
        none->init();
        tableView()->setTableFooterView(none);
    }
}

// ---- Lists ----

std::optional<CGFloat> KLInterCityAdressController::tableViewHeightForHeaderInSection(const UITableViewRef& tableView,
                                                                                      NSInteger section) {
    // The history and hot sections come before the first letter section and have no header. The
    // test must stay the same as in the view method below, or a header would get height without a
    // view, or the reverse.
    if (isPanel(tableView) || dataSource_->isSearching() || section < dataSource_->firstLetterSection()) return 0;
    return KLCityPickerParts::kLetterHeaderHeight;
}

std::optional<UIViewRef> KLInterCityAdressController::tableViewViewForHeaderInSection(const UITableViewRef& tableView,
                                                                                     NSInteger section) {
    if (isPanel(tableView) || dataSource_->isSearching() || section < dataSource_->firstLetterSection()) return UIViewRef();
    const auto keys = dataSource_->allProvinceKeys();
    // Letter sections count from zero here: if the first is section 2, section 3 takes the second
    // key. A section beyond the keys gets a blank header.
    const auto letter = static_cast<std::size_t>(section - dataSource_->firstLetterSection());
    return KLCityPickerParts::letterHeader(tableView->bounds().size.width, letter < keys.size() ? keys[letter] : "");
}

void KLInterCityAdressController::tableViewDidHighlightRowAtIndexPath(const UITableViewRef& tableView,
                                                                      const NSIndexPath& indexPath) {
    if (!isPanel(tableView)) KLCityPickerParts::highlightRow(tableView, indexPath, true);
}

void KLInterCityAdressController::tableViewDidUnhighlightRowAtIndexPath(const UITableViewRef& tableView,
                                                                        const NSIndexPath& indexPath) {
    if (!isPanel(tableView)) KLCityPickerParts::highlightRow(tableView, indexPath, false);
}

void KLInterCityAdressController::tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    if (isPanel(tableView)) {
        auto panel = std::dynamic_pointer_cast<KLCitiesListViewController>(subPicker());
        // The panel gives each city a section of its own, so the section, not the row, tells which
        // city was tapped.
        const Json* city = panel && panel->cityDataSource() ? panel->cityDataSource()->cityAtSection(indexPath.section()) : nullptr;
        // A copy is passed on, so the record stays valid even if recording the city or the
        // delegate's answer changes the list it came from.
        if (city) choose(Json(*city));
        return;
    }
    if (dataSource_->isSearching()) {
        const auto& result = dataSource_->searchResultCitiesArr();
        // Matches are also laid out one per section. The range check drops a tap that no longer
        // fits the current matches.
        if (result && indexPath.section() >= 0 && static_cast<std::size_t>(indexPath.section()) < result->size())
            choose(Json((*result)[static_cast<std::size_t>(indexPath.section())]));
        return;
    }
    showRowCities(indexPath);
}

// Turns a main list row into the panel's cities. Sections run history, hot cities, then letters,
// and the first two exist only when they have content: with both, hot is section 1; without
// history it is section 0.
void KLInterCityAdressController::showRowCities(const NSIndexPath& indexPath) {
    showSubPickerAnimated(true);
    Cities cities;
    NSInteger section = indexPath.section();
    const bool history = dataSource_->hasHistorySearchRecords();
    if (history && section == 0) {
        for (const auto& entry : LocateSearchHistory::interCitySearchSharedData()->recentRecordsWithMaxCount(kHistoryCities)) {
            // History entries are rebuilt as city records, so the panel and choose can treat them
            // like the others; they carry just the name and the id.
            Json record = Json::object();
            record["city_name"] = entry->city();
            record["id"] = entry->cityId();
            cities.push_back(std::move(record));
        }
    } else if (dataSource_->hasHotCities() && section == (history ? 1 : 0)) {
        cities = dataSource_->hotCitiesArr();
    } else {
        // The province lookup expects a section counted from the first letter: with two sections
        // ahead, section 3 becomes 1. If the city list has not come or lacks the province, the
        // panel is shown empty.
        section -= dataSource_->firstLetterSection();
        const std::string province = dataSource_->provinceNameAtIndexPath(NSIndexPath::indexPathForRowInSection(indexPath.row(), section));
        auto byProvince = KLCityManagner::sharedManager()->citiesSortedByProvince();
        if (byProvince) {
            if (auto it = byProvince->find(province); it != byProvince->end()) cities = it->second;
        }
    }
    // A record without a name cannot be shown or chosen: no blank row.
    std::erase_if(cities, [](const Json& c) { return KLCityManagner::recordText(c, "city_name").empty(); });
    if (auto panel = std::dynamic_pointer_cast<KLCitiesListViewController>(subPicker())) panel->showCities(std::move(cities));
}

// The city is recorded before the delegate is told, so it enters the history whatever the delegate
// then does with the page, and even when there is no delegate.
void KLInterCityAdressController::choose(const Json& city) {
    KLCityPickerParts::rememberCity(city);
    if (auto d = delegate()) d->cityDidSelectCity(self<KLInterCityAdressController>(), city);
}

void KLInterCityAdressController::scrollViewWillBeginDragging(const UIScrollViewRef& scrollView) {
    if (scrollView != tableView() || !searchBar_->isEditing()) return;
    // Must be set before the keyboard goes: resigning ends the editing, and
    // searchBarTextDidEndEditing reads this flag to keep the matches on screen. Drags of the
    // panel's list do not get this far.
    fromScroll_ = true;
    searchBar_->resignFirstResponder();
}

// ---- Searching ----

void KLInterCityAdressController::searchBarTextDidBeginEditing(const UISearchBarRef&) {
    dataSource_->setIsSearching(true);
    searchBar_->setShowsCancelButton(true, true);
    hideSubPickerAnimated(false);
    // After a scroll the user is returning to a search already on screen, so its matches stay.
    // Otherwise the search starts fresh, with the tip.
    if (!fromScroll_) {
        dataSource_->setSearchResultCitiesArr(std::nullopt);
        reloadList();
    }
}

void KLInterCityAdressController::searchBarTextDidEndEditing(const UISearchBarRef&) {
    // Editing ended by a scroll only hides the keyboard and the cancel button; search mode stays
    // on so the matches can be browsed. Any other end brings the provinces back.
    if (fromScroll_) {
        searchBar_->setShowsCancelButton(false, true);
        return;
    }
    dataSource_->setIsSearching(false);
    reloadList();
}

// Stops only a search that is still waiting for its delay. One already running is turned away by
// the generation check in search.
void KLInterCityAdressController::cancelPendingSearch() {
    if (typingTimer_) typingTimer_->invalidate();
    typingTimer_.reset();
}

void KLInterCityAdressController::searchBarTextDidChange(const UISearchBarRef&, const std::string& text) {
    cancelPendingSearch();
    if (text.empty()) {
        ++searchGeneration_;  // an answer on its way is for text that is gone
        dataSource_->setSearchResultCitiesArr(std::nullopt);
        reloadList();
        return;
    }
    std::weak_ptr<KLInterCityAdressController> weak = self<KLInterCityAdressController>();
    // Each change restarts the delay, so "bei" typed quickly leads to one search, kTypingDelay
    // seconds after the last letter.
    typingTimer_ = NSTimer::scheduledTimerWithTimeInterval(kTypingDelay, false, [weak](const std::shared_ptr<NSTimer>&) {
        if (auto me = weak.lock()) me->search();
    });
}

void KLInterCityAdressController::searchBarSearchButtonClicked(const UISearchBarRef&) {
    // Without this the waiting timer would run the same search a second time.
    cancelPendingSearch();
    if (!searchBar_->text().empty()) search();
}

void KLInterCityAdressController::searchBarCancelButtonClicked(const UISearchBarRef&) {
    // Cleared before resigning, so searchBarTextDidEndEditing takes the branch that leaves search
    // mode even if the matches were scrolled earlier.
    fromScroll_ = false;
    searchBar_->resignFirstResponder();
    searchBar_->setText("");
    searchBar_->setShowsCancelButton(false, true);
    reloadList();
}

// Call it on the main thread, since it fills the cache without a lock. The shared pointer lets a
// running search keep its own list when a new one replaces the cache.
std::shared_ptr<const KLInterCityAdressController::Cities> KLInterCityAdressController::citiesToSearch() {
    // Built when first needed, and again while empty (the list may have come since).
    if (!allCities_ || allCities_->empty()) {
        auto cities = std::make_shared<Cities>();
        if (auto byLetter = KLCityManagner::sharedManager()->citiesSortedByLetter()) {
            for (const auto& [letter, records] : *byLetter) cities->insert(cities->end(), records.begin(), records.end());
        }
        allCities_ = std::move(cities);
    }
    return allCities_;
}

KLInterCityAdressController::Cities KLInterCityAdressController::filterWithSearchContent(const std::string& text) {
    return filterCities(*citiesToSearch(), text);
}

// Uses no state of the page, which is why search can run it on a background queue. A city goes
// into one group only, by name first and otherwise by its letters, so no record is listed twice.
KLInterCityAdressController::Cities KLInterCityAdressController::filterCities(const Cities& cities, const std::string& text) {
    std::string key = interCityUpper(NSString_Chinese::convertToPinYin(text));
    // A space in the key would have to be found in the city's spelling too, so "BEI JING" would
    // miss "BEIJING".
    key.erase(std::remove(key.begin(), key.end(), ' '), key.end());
    Cities names, pinyins;
    for (const auto& city : cities) {
        const std::string name = KLCityManagner::recordText(city, "city_name");
        // Finding an empty string succeeds in any name, hence the check for empty text.
        if (!text.empty() && name.find(text) != std::string::npos) {
            names.push_back(city);
        } else if (interCityInOrder(key, interCityUpper(KLCityManagner::recordText(city, "city_ename")))) {
            pinyins.push_back(city);
        }
    }
    // Each name match went in at the front: the latest found comes first.
    Cities result(names.rbegin(), names.rend());
    // Letter matches follow the name matches and keep the list's order: names A, B and letter
    // matches C, D give B, A, C, D.
    result.insert(result.end(), pinyins.begin(), pinyins.end());
    return result;
}

void KLInterCityAdressController::search() {
    // The text and the list are taken here, on the main thread, so the background work does not
    // touch the search bar or the cache.
    const std::string text = searchBar_->text();
    auto cities = citiesToSearch();
    // Example: "b" runs as 4 and "be" as 5. If 4 finishes last, it no longer equals the counter
    // and its answer is dropped.
    const unsigned generation = ++searchGeneration_;
    std::weak_ptr<KLInterCityAdressController> weak = self<KLInterCityAdressController>();
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [weak, cities, text, generation] {
        auto found = filterCities(*cities, text);
        dispatch_async(dispatch_get_main_queue(), [weak, generation, found = std::move(found)]() mutable {
            auto me = weak.lock();
            // Only the newest search's answer is shown.
            if (!me || generation != me->searchGeneration_) return;
            me->dataSource_->setSearchResultCitiesArr(std::move(found));
            me->reloadList();
        });
    });
}
