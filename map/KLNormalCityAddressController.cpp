/*
 * Runs a two-level picker in which one delegate serves two tables: the province list and the city
 * panel that slides over it. viewDidLoad sets up the province table, the observer that refreshes
 * it and the panel. The table callbacks then ask isPanel which list is calling. A province tap
 * fills the panel from KLCityManagner's grouping, and a city tap stores the choice and passes it
 * to the delegate.
 */
#include "map/KLNormalCityAddressController.h"

#include <nlohmann/json.hpp>

#include "core/location/KLCityManagner.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLNormalCityAddressController) {}

KLNormalCityAddressController::~KLNormalCityAddressController() {
    // The token exists only once viewDidLoad has run, so a picker whose view never loaded has
    // nothing to remove.
    if (listObserver_) NSNotificationCenter::defaultCenter()->removeObserver(listObserver_.get());
}

void KLNormalCityAddressController::viewDidLoad() {
    KLSidePanableMainPicker::viewDidLoad();
    auto me = self<KLNormalCityAddressController>();
    setTitle("家乡");
    ZBNavigationController::setNavigationBarLeftItem(ZBNavigationController::LeftItemBack, me,
                                                     SEL("backAction", &KLNormalCityAddressController::backAction));
    setEdgesForExtendedLayout(UIRectEdgeNone);
    tableView()->registerClassForCellReuseIdentifier<KLSidePanablePickerCell>(kCityNormalCellIdentifier);
    tableView()->setSectionIndexColor(KLCityPickerParts::indexColour());
    // Kept as a member because the header and tap callbacks read the same source as the table. The
    // two must be replaced together, or letters and provinces would no longer match the rows.
    dataSource_ = KLCityProvinceDataSource::dataSource();
    tableView()->setDataSource(dataSource_);
    tableView()->setDelegate(me);
    std::weak_ptr<KLNormalCityAddressController> weak = me;
    // When the province list arrives, a new source is fetched, set on the table and only then
    // reloaded. The weak capture keeps the notification centre from holding the picker, whose
    // destructor removes this observer.
    listObserver_ = NSNotificationCenter::defaultCenter()->addObserverForName(
        kProvinceCityListSuccessNotification, nullptr, nullptr, [weak](const std::shared_ptr<NSNotification>&) {
            auto picker = weak.lock();
            if (!picker) return;
            picker->dataSource_ = KLCityProvinceDataSource::dataSource();
            picker->tableView()->setDataSource(picker->dataSource_);
            picker->tableView()->reloadData();
        });
    auto panel = alloc<KLCitiesListViewController>();
    panel->init();
    setSubPicker(panel);
}

void KLNormalCityAddressController::backAction() {
    // Without a navigation controller nothing happens.
    auto nav = navigationController();
    if (nav && nav->viewControllers().size() == 1) {
        nav->dismissViewControllerAnimated(true, nullptr);
    } else if (nav) {
        nav->popViewControllerAnimated(true);
    }
}

void KLNormalCityAddressController::addressDidSelectWithCity(const Json& city) {
    // The delegate is held weakly; if it is gone, the choice goes no further.
    if (auto d = delegate()) d->cityDidSelectCity(self<KLNormalCityAddressController>(), city);
}

bool KLNormalCityAddressController::isPanel(const UITableViewRef& tableView) const {
    // Without a sub picker this is false, so a table is then treated as the province list.
    return subPicker() && tableView == subPicker()->tableView();
}

std::optional<CGFloat> KLNormalCityAddressController::tableViewHeightForHeaderInSection(const UITableViewRef& tableView,
                                                                                        NSInteger) {
    return isPanel(tableView) ? 0 : KLCityPickerParts::kLetterHeaderHeight;
}

std::optional<UIViewRef> KLNormalCityAddressController::tableViewViewForHeaderInSection(const UITableViewRef& tableView,
                                                                                       NSInteger section) {
    if (isPanel(tableView)) return UIViewRef();
    const auto keys = dataSource_->allProvinceKeys();
    // The sign is tested before the cast, since a negative section would turn into a huge index. A
    // section past the keys gets an empty letter.
    const std::string letter = section >= 0 && static_cast<std::size_t>(section) < keys.size() ? keys[static_cast<std::size_t>(section)] : "";
    return KLCityPickerParts::letterHeader(tableView->bounds().size.width, letter);
}

void KLNormalCityAddressController::tableViewDidSelectRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    if (isPanel(tableView)) {
        auto panel = std::dynamic_pointer_cast<KLCitiesListViewController>(subPicker());
        // The panel's city is found by section alone; the row is not used. A missing panel, source
        // or city ends the tap without a choice.
        const Json* city = panel && panel->cityDataSource() ? panel->cityDataSource()->cityAtSection(indexPath.section()) : nullptr;
        if (!city) return;
        // Copied because the pointer leads into the panel's source, and the delegate's reaction
        // may change or free that source while the city is still in use.
        const Json chosen = *city;
        KLCityPickerParts::rememberCity(chosen);
        addressDidSelectWithCity(chosen);
        return;
    }
    showSubPickerAnimated(true);
    const std::string province = dataSource_->provinceNameAtIndexPath(indexPath);
    auto byProvince = KLCityManagner::sharedManager()->citiesSortedByProvince();
    std::vector<Json> cities;
    // A missing grouping or an unknown province leaves the list empty, and the panel is still
    // given it, so this tap doesn't leave it with the cities of an earlier province.
    if (byProvince) {
        if (auto it = byProvince->find(province); it != byProvince->end()) cities = it->second;
    }
    if (auto panel = std::dynamic_pointer_cast<KLCitiesListViewController>(subPicker())) panel->showCities(std::move(cities));
}
