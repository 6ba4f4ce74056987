/*
 * Shows a given list of city records in a side panel and supplies the helpers for letter headers,
 * row highlighting and city history. Loading the view creates an empty KLCityDataSource;
 * showCities() then moves records into it and reloads the table. The helpers keep no state of
 * their own: rememberCity() writes to the shared history that the list with a history row reads
 * back.
 */
#include "map/KLCitiesListViewController.h"

#include <nlohmann/json.hpp>

#include "core/location/KLCityManagner.h"
#include "map/LocateSearchHistory.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableViewCell.h"

KELO_CLASS(KLCitiesListViewController) {}

void KLCitiesListViewController::viewDidLoad() {
    KLSidePanableSubPicker::viewDidLoad();
    tableView()->registerClassForCellReuseIdentifier<UITableViewCell>(kCityNormalCellIdentifier);
    auto source = KLCityDataSource::dataSource();
    // The same object goes to the panel, where cityDataSource() looks for it, and to the table;
    // were they to differ, showCities() would fill a list the table does not show.
    setDataSource(source);
    tableView()->setDataSource(source);
}

std::shared_ptr<KLCityDataSource> KLCitiesListViewController::cityDataSource() const {
    return std::dynamic_pointer_cast<KLCityDataSource>(dataSource());
}

void KLCitiesListViewController::showCities(std::vector<Json> cities) {
    view();  // the data source comes with the view
    if (auto source = cityDataSource()) source->setCitiesArr(std::move(cities));
    tableView()->reloadData();
}

namespace KLCityPickerParts {

UIViewRef letterHeader(CGFloat width, const std::string& letter) {
    auto label = alloc<UILabel>();
    label->initWithFrame(CGRectMake(0, 0, width, kLetterHeaderHeight));
    label->setUserInteractionEnabled(false);
    label->setFont(UIFont::systemFontOfSize(16));
    label->setTextColor(UIColor::colorWithRed(51 / 255.0, 51 / 255.0, 51 / 255.0, 1));
    label->setBackgroundColor(UIColor::colorWithRed(245 / 255.0, 245 / 255.0, 245 / 255.0, 1));
    label->setText("    " + letter);
    return label;
}

void highlightRow(const UITableViewRef& tableView, const NSIndexPath& indexPath, bool highlighted) {
    auto cell = tableView->cellForRowAtIndexPath(indexPath);
    // A row that is out of sight has no cell to colour.
    if (!cell) return;
    cell->setBackgroundColor(highlighted ? UIColor::colorWithRed(231 / 255.0, 231 / 255.0, 231 / 255.0, 1)
                                         : UIColor::whiteColor());
}

void rememberCity(const Json& city) {
    auto location = alloc<KLLocation>();
    location->setCity(KLCityManagner::recordText(city, "city_name"));
    // The id is narrowed to 32 bits.
    location->setCityId(static_cast<std::int32_t>(KLCityManagner::recordInteger(city, "id")));
    LocateSearchHistory::interCitySearchSharedData()->addHistory(location);
}

UIColorRef indexColour() { return UIColor::colorWithRed(97 / 255.0, 178 / 255.0, 235 / 255.0, 1); }

}  // namespace KLCityPickerParts
