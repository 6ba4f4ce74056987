/*
 * Runs the address search page: a city button and a search bar in the navigation bar over one
 * list. Typed text, the search key and the start around the user's place lead to a search whose
 * answer lands in result_ and is shown by reloadList(). rows() turns the state (special text,
 * result_, nearby_, the shared history) into the list, and the table methods work from a fresh
 * copy of it at each call. The city picker reports back through cityDidSelectCity(), and a chosen
 * address goes to the delegate.
 */
#include "map/KLDetailAdressController.h"

#include <nlohmann/json.hpp>

#include "core/location/KLCityManagner.h"
#include "core/location/KLLocationService.h"
#include "map/KLAddressSearchTipView.h"
#include "map/KLBarSearchHolder.h"
#include "map/KLInterCityAdressController.h"
#include "map/LocateSearchHistory.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/runloop/NSTimer.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLBarButtonItem.h"
#include "ui/KLCustomView.h"

KELO_CLASS(KLDetailAdressController) {}
KELO_CLASS(KLNormalAdressCell) {}
KELO_CLASS(KLSpecialAdressCell) {}
KELO_CLASS(KLDeleteHistoryCell) {}

namespace {

constexpr const char* kDetailAdressScene = "KLDetailAdressController";
constexpr CGFloat kDetailAdressPlaceRowHeight = 55;
constexpr CGFloat kDetailAdressShortRowHeight = 44;

UIColorRef detailAdressGrey(int level) { return UIColor::colorWithRed(level / 255.0, level / 255.0, level / 255.0, 1); }

std::shared_ptr<UILabel> detailAdressLabel(const CGRect& frame, CGFloat size, int grey) {
    auto label = alloc<UILabel>();
    label->initWithFrame(frame);
    label->setFont(UIFont::systemFontOfSize(size));
    label->setTextColor(detailAdressGrey(grey));
    label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    return label;
}

// The storyboard's scene: the list over the whole page, with the three row prototypes.
UIViewRef detailAdressScene(UIViewController& owner) {
    const CGRect screen = UIScreen::mainScreen()->bounds();
    auto root = alloc<UIView>();
    root->initFromNib(screen);
    root->setBackgroundColor(UIColor::whiteColor());
    auto table = alloc<UITableView>();
    table->initFromNib(root->bounds());
    table->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // UITableView draws separators for empty rows below a short list; an empty footer stops them.
    auto none = alloc<UIView>();
    none->init();
    table->setTableFooterView(none);
    root->addSubview(table);
    if (auto page = dynamic_cast<KLDetailAdressController*>(&owner)) page->setTableview(table);
    return root;
}

// The constant exists for its initialiser, which hands the registration to the boot hooks. The
// cell names must equal the identifiers that tableViewCellForRowAtIndexPath() dequeues.
[[maybe_unused]] const bool kDetailAdressStoryboardRegistered = platform::registerBootHook("KLInterCityAdress.storyboard", 0, [] {
    platform::registerStoryboard(kInterCityAdressStoryboard)
        .scene(kDetailAdressScene, [] { return alloc<KLDetailAdressController>(); })
        .sceneView(kDetailAdressScene, detailAdressScene)
        .prototypeCell(kDetailAdressScene, "KLNormalAdressCell", "KLNormalAdressCell")
        .prototypeCell(kDetailAdressScene, "KLSpecialAdressCell", "KLSpecialAdressCell")
        .prototypeCell(kDetailAdressScene, "KLDeleteHistoryCell", "KLDeleteHistoryCell")
        .initialScene(kDetailAdressScene);
});

}  // namespace

// ---- Cells ----

void KLNormalAdressCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    KLTableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    const CGFloat width = contentView()->bounds().size.width;
    // In a 55-point row the upper line fills 9 to 29 and the lower one 31 to 47; both keep 15
    // points at each side.
    shortAdressLabel_ = detailAdressLabel(CGRectMake(15, 9, width - 30, 20), 15, 51);
    longAdressLabel_ = detailAdressLabel(CGRectMake(15, 31, width - 30, 16), 12, 153);
    contentView()->addSubview(shortAdressLabel_);
    contentView()->addSubview(longAdressLabel_);
}

void KLNormalAdressCell::cofigWithLocation(const KLLocationRef& location) {
    // Cells are reused, so a null location clears both texts instead of leaving the last ones.
    shortAdressLabel_->setText(location ? location->short_address() : std::string());
    longAdressLabel_->setText(location ? location->address() : std::string());
}

void KLSpecialAdressCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    KLTableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    const CGRect b = contentView()->bounds();
    // Centred by height: in 44 points the label starts at (44 - 20) / 2 = 12, and the flexible
    // margins keep it centred when the row's height changes.
    shortAdressLabel_ = detailAdressLabel(CGRectMake(15, (b.size.height - 20) / 2, b.size.width - 30, 20), 15, 51);
    shortAdressLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin |
                                           UIViewAutoresizingFlexibleBottomMargin);
    contentView()->addSubview(shortAdressLabel_);
}

void KLSpecialAdressCell::cofigWithLocation(const KLLocationRef& location) {
    shortAdressLabel_->setText(location ? location->short_address() : std::string());
}

void KLDeleteHistoryCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    KLTableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    setSelectionStyle(UITableViewCellSelectionStyleNone);
    // The button covers the whole cell, so the row itself needs no selection; its target is set by
    // the page when the row is built.
    clearBtn_ = UIButton::buttonWithType(UIButtonTypeCustom);
    clearBtn_->setFrame(contentView()->bounds());
    clearBtn_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    clearBtn_->setTitle("清除历史记录", UIControlStateNormal);
    clearBtn_->titleLabel()->setFont(UIFont::systemFontOfSize(13));
    clearBtn_->setTitleColor(UIColor::colorWithRed(1.0, 139 / 255.0, 15 / 255.0, 1), UIControlStateNormal);
    contentView()->addSubview(clearBtn_);
}

// ---- The page ----

KLDetailAdressController::~KLDetailAdressController() {
    // The timer's block holds the page weakly, so the page can go while a search is still waiting;
    // this stops the timer then.
    if (typingTimer_) typingTimer_->invalidate();
}

CGFloat KLDetailAdressController::cityButtonWidth(const std::string& cityName) {
    ValueDictionary attributes;
    attributes.set(NSFontAttributeName, Value(UIFont::systemFontOfSize(15)));
    const CGFloat text = NSStringDrawing::sizeWithAttributes(cityName, attributes).width;
    // Text 40 points wide gives a 60-point button and 60 gives 80; anything wider gets the fixed
    // maximum, which keeps a long name from squeezing the search bar.
    return text > 60 ? kCityButtonMaxWidth : text + 20;
}

std::shared_ptr<KLBarButtonItem> KLDetailAdressController::cityItem() {
    return std::dynamic_pointer_cast<KLBarButtonItem>(navigationItem()->leftBarButtonItem());
}

void KLDetailAdressController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    auto me = self<KLDetailAdressController>();
    // Stays when there is no current location or it names no city; otherwise the manager looks up
    // the name to use for the located city.
    cityName_ = "北京";
    auto here = KLLocationService::defaultService()->currentLocation();
    if (here && !here->city().empty()) cityName_ = KLCityManagner::sharedManager()->findKeloCityNameByBaiduCity(here->city());
    navigationItem()->setHidesBackButton(true, false);
    // cityName_ must be settled by now: it sets the width of the button and with it the place of
    // the search bar.
    buildCityItem();

    auto cancel = alloc<KLBarButtonItem>();
    cancel->initWithTitle("取消", 0, me, SEL("goBack", &KLBaseController::goBack));
    navigationItem()->setRightBarButtonItem(cancel);

    const CGFloat w = cityButtonWidth(cityName_);
    const CGFloat width = view()->bounds().size.width;
    searchBar_ = alloc<UISearchBar>();
    searchBar_->initWithFrame(CGRectMake(w + 10, 20, width - (w + 60), KLBarSearchHolder::kSearchBarHeight));
    searchBar_->setSearchBarStyle(UISearchBarStyleMinimal);
    searchBar_->setBackgroundColor(UIColor::clearColor());
    searchBar_->setPlaceholder("搜索");
    searchBar_->setDelegate(me);
    // On a 375-point page with a 60-point button the search bar starts at 70 and is 255 wide,
    // which leaves 50 points on the right for the cancel item.
    searchHolder_ = KLBarSearchHolder::holderWithSearchBar(searchBar_, w + 10, width - (w + 60));
    navigationItem()->setTitleView(searchHolder_);

    if (auto table = tableview()) {
        table->setDataSource(me);
        table->setDelegate(me);
    }
    // Places around the user only when there is a user's place to look around.
    nearby_ = showNearby_ && here;
    // nearby_ is already set, so rows() leaves the history out while the answer is awaited and the
    // list starts without places.
    if (nearby_) searchNearby();
    reloadList();
}

void KLDetailAdressController::viewDidAppear(bool animated) {
    KLBaseController::viewDidAppear(animated);
    // Just the first appearance opens the keyboard; coming back from the city picker does not.
    if (appeared_) return;
    appeared_ = true;
    searchBar_->becomeFirstResponder();
}

void KLDetailAdressController::buildCityItem() {
    const CGFloat w = cityButtonWidth(cityName_);
    auto custom = alloc<KLCustomView>();
    custom->initWithFrame(CGRectMake(0, 0, w, 40));
    custom->titleContentLab()->setText(cityName_);
    custom->iconImg()->setImage(UIImage::imageNamed("icon_package_tab_organge"));
    auto item = alloc<KLBarButtonItem>();
    item->initWithCustomView(custom, 0, self<KLDetailAdressController>(),
                             SEL("openCityPicker", &KLDetailAdressController::openCityPicker));
    navigationItem()->setLeftBarButtonItem(item);
}

void KLDetailAdressController::openCityPicker() {
    auto picker = alloc<KLInterCityAdressController>();
    picker->init();
    picker->setDelegate(self<KLDetailAdressController>());
    if (auto nav = navigationController()) nav->pushViewController(picker, true);
}

void KLDetailAdressController::cityDidSelectCity(const std::shared_ptr<UIViewController>& picker, const Json& city) {
    // The picker does not close itself. Testing that it is still on top keeps a late or repeated
    // call from popping another page.
    if (auto nav = navigationController(); nav && picker && nav->topViewController() == picker) nav->popViewControllerAnimated(true);
    const std::string name = KLCityManagner::recordText(city, "city_name");
    if (name.empty()) return;
    cityName_ = name;
    buildCityItem();
    const CGFloat w = cityButtonWidth(cityName_);
    // The search bar moves with the new button width. Results on show stay until the next search,
    // which uses the new city.
    searchHolder_->placeSearchBar(w + 10, view()->bounds().size.width - (w + 60));
}

// ---- List ----

std::vector<KLDetailAdressController::Row> KLDetailAdressController::rows() const {
    // A special text with three history entries gives 1 + 3 + 1 = 5 rows, the last one for
    // clearing. Once result_ is set, even empty, it replaces the history; with nearby_ set and no
    // answer yet, neither is listed.
    std::vector<Row> out;
    if (!specialChooseText_.empty()) out.push_back({Row::Special, nullptr});
    if (result_) {
        for (const auto& place : *result_) out.push_back({Row::Place, place});
    } else if (!nearby_) {
        const auto& history = LocateSearchHistory::interCitySharedData()->histories();
        for (const auto& place : history) out.push_back({Row::Place, place});
        if (!history.empty()) out.push_back({Row::Delete, nullptr});
    }
    return out;
}

void KLDetailAdressController::reloadList() {
    auto table = tableview();
    if (!table) return;
    table->reloadData();
    // The tip answers a search that found nothing; an empty history before any is left blank.
    if (rows().empty() && result_) {
        table->setTableFooterView(KLAddressSearchTipView::load(KLAddressSearchTipView::kPoiTipNib, table->bounds().size.width));
    } else {
        // Also takes away a tip left by an earlier search.
        auto none = alloc<UIView>();
        none->init();
        table->setTableFooterView(none);
    }
}

NSInteger KLDetailAdressController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) {
    return static_cast<NSInteger>(rows().size());
}

std::optional<CGFloat> KLDetailAdressController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) {
    const auto list = rows();
    // A negative row becomes a huge index and, like one past the end, gets the short height.
    const auto i = static_cast<std::size_t>(indexPath.row());
    return i < list.size() && list[i].kind == Row::Place ? kDetailAdressPlaceRowHeight : kDetailAdressShortRowHeight;
}

UITableViewCellRef KLDetailAdressController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                           const NSIndexPath& indexPath) {
    const auto list = rows();
    const Row row = list.at(static_cast<std::size_t>(indexPath.row()));
    switch (row.kind) {
        case Row::Special: {
            auto cell = std::dynamic_pointer_cast<KLSpecialAdressCell>(
                tableView->dequeueReusableCellWithIdentifier("KLSpecialAdressCell", indexPath));
            auto extra = alloc<KLLocation>();
            extra->setShort_address(specialChooseText_);
            if (cell) cell->cofigWithLocation(extra);
            return cell;
        }
        case Row::Delete: {
            auto cell = std::dynamic_pointer_cast<KLDeleteHistoryCell>(
                tableView->dequeueReusableCellWithIdentifier("KLDeleteHistoryCell", indexPath));
            if (!cell) return cell;
            // A reused cell may still carry a target from its last use; clearing first leaves
            // exactly one.
            cell->clearBtn()->removeTarget(nullptr, SEL(), UIControlEventAllEvents);
            cell->clearBtn()->addTarget(self<KLDetailAdressController>(),
                                        SEL("clearHistory", &KLDetailAdressController::clearHistory),
                                        UIControlEventTouchUpInside);
            return cell;
        }
        case Row::Place: break;
    }
    auto cell = std::dynamic_pointer_cast<KLNormalAdressCell>(tableView->dequeueReusableCellWithIdentifier("KLNormalAdressCell", indexPath));
    if (cell) cell->cofigWithLocation(row.location);
    return cell;
}

void KLDetailAdressController::clearHistory() {
    LocateSearchHistory::interCitySharedData()->clearHistory();
    reloadList();
}

void KLDetailAdressController::tableViewDidSelectRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) {
    const auto list = rows();
    const auto i = static_cast<std::size_t>(indexPath.row());
    if (i >= list.size()) return;
    const Row row = list[i];
    // Keeps the page alive during the delegate call, which may take it off the screen.
    auto me = self<KLDetailAdressController>();
    if (row.kind == Row::Special) {
        // A null location tells the delegate that the special row was chosen; nothing goes into
        // the history.
        if (auto d = delegate()) d->detailAddressDidSelectInAddress(me, nullptr);
        return;
    }
    if (row.kind != Row::Place || !row.location) return;
    auto cities = KLCityManagner::sharedManager();
    // Both city fields are filled in before the delegate sees the location. The list and the
    // delegate share this object, so the change shows wherever it is held.
    row.location->setBaiduCityId(cities->findBaiduCityIdByCity(row.location->city()));
    row.location->setKeloCityName(cities->findKeloCityNameByBaiduCity(row.location->city()));
    if (auto d = delegate()) d->detailAddressDidSelectInAddress(me, row.location);
    LocateSearchHistory::interCitySharedData()->addHistory(row.location);
}

void KLDetailAdressController::scrollViewWillBeginDragging(const UIScrollViewRef&) { searchBar_->resignFirstResponder(); }

// ---- Searching ----

void KLDetailAdressController::cancelPendingSearch() {
    if (typingTimer_) typingTimer_->invalidate();
    typingTimer_.reset();
}

void KLDetailAdressController::searchBarTextDidChange(const UISearchBarRef&, const std::string&) {
    // Each change restarts the wait: three letters typed with gaps shorter than kTypingDelay lead
    // to one search. The text itself is read from the bar when the timer fires.
    cancelPendingSearch();
    std::weak_ptr<KLDetailAdressController> weak = self<KLDetailAdressController>();
    typingTimer_ = NSTimer::scheduledTimerWithTimeInterval(kTypingDelay, false, [weak](const std::shared_ptr<NSTimer>&) {
        if (auto me = weak.lock()) me->search();
    });
}

void KLDetailAdressController::searchBarSearchButtonClicked(const UISearchBarRef&) {
    // The waiting timer would otherwise run the same search a second time.
    cancelPendingSearch();
    search();
}

void KLDetailAdressController::search() {
    auto app = UIApplication::sharedApplication();
    // Each way out below switches the indicator off again: at once for empty text, in the callback
    // otherwise.
    app->setNetworkActivityIndicatorVisible(true);
    search_.reset();
    const std::string text = searchBar_->text();
    if (text.empty()) {
        // Empty text asks for no search and goes back to what searchNearby() stored.
        result_ = nearbyPlaces_;
        reloadList();
        app->setNetworkActivityIndicatorVisible(false);
        return;
    }
    auto me = self<KLDetailAdressController>();
    search_ = KLLocationSearchOperation::initWithCityAndAddress(cityName_, text, [me](const std::vector<KLLocationRef>& found) {
        // An empty answer still sets result_, which is how reloadList() tells a search without
        // finds from no search at all.
        me->result_ = found;
        me->reloadList();
        UIApplication::sharedApplication()->setNetworkActivityIndicatorVisible(false);
    });
}

void KLDetailAdressController::searchNearby() {
    auto here = KLLocationService::defaultService()->currentLocation();
    // Returns before the indicator is switched on, as no callback would come to switch it off.
    if (!here) return;
    UIApplication::sharedApplication()->setNetworkActivityIndicatorVisible(true);
    auto me = self<KLDetailAdressController>();
    search_ = KLLocationSearchOperation::initWithCoordinate(here->coordinate(), [me](const std::vector<KLLocationRef>& found) {
        me->result_ = found;
        // Kept apart from result_, which later text searches overwrite, so that clearing the text
        // can bring these places back.
        me->nearbyPlaces_ = found;
        me->reloadList();
        UIApplication::sharedApplication()->setNetworkActivityIndicatorVisible(false);
    });
}
