/*
 * Feeds the city pickers' tables from the city manager's collections and from the shared search
 * history. The base source gives one section per letter; the derived one puts the history and hot
 * rows in front, shifts section numbers by firstLetterSection() and asks the base for the rest.
 * While isSearching_ is set, the search result alone decides the rows. KLCityDataSource works
 * apart from both, with one city per section. The shared cell helper needs
 * kCityNormalCellIdentifier registered on the table before the first row is asked for.
 */
#include "map/KLCityProvinceDataSource.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "core/location/KLCityManagner.h"
#include "map/LocateSearchHistory.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableViewCell.h"

namespace {

UIColorRef cityListTextColour() { return UIColor::colorWithRed(102 / 255.0, 102 / 255.0, 102 / 255.0, 1); }

// Stops a negative number from wrapping to a huge index. Since -1 becomes 0, code that must refuse
// negatives tests the sign first.
std::size_t cityListIndex(NSInteger i) { return static_cast<std::size_t>(std::max<NSInteger>(0, i)); }

// A row of the lists: the text in grey 102 at 16 points, no selection look.
UITableViewCellRef cityListCell(const UITableViewRef& tableView, const NSIndexPath& indexPath, const std::string& text) {
    auto cell = tableView->dequeueReusableCellWithIdentifier(kCityNormalCellIdentifier, indexPath);
    cell->textLabel()->setText(text);
    cell->textLabel()->setFont(UIFont::systemFontOfSize(16));
    cell->textLabel()->setTextColor(cityListTextColour());
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    return cell;
}

}  // namespace

// ---- Provinces by letter ----

std::shared_ptr<KLCityProvinceDataSource> KLCityProvinceDataSource::dataSource() {
    auto source = alloc<KLCityProvinceDataSource>();
    source->init();
    return source;
}

void KLCityProvinceDataSource::init() {
    provinceByLetterDic_ = KLCityManagner::sharedManager()->provincesSortedByLetter();
}

std::vector<std::string> KLCityProvinceDataSource::allProvinceKeys() const {
    std::vector<std::string> keys;
    // A missing dictionary gives no letters and so no sections.
    if (!provinceByLetterDic_) return keys;
    for (const auto& [letter, provinces] : *provinceByLetterDic_) keys.push_back(letter);
    // Section n is the n-th key of this order; each lookup by section repeats the same sort.
    std::stable_sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
        return NSString::caseInsensitiveCompare(a, b) == NSOrderedAscending;
    });
    return keys;
}

std::string KLCityProvinceDataSource::provinceNameAtIndexPath(const NSIndexPath& indexPath) const {
    const auto keys = allProvinceKeys();
    if (indexPath.section() < 0 || cityListIndex(indexPath.section()) >= keys.size()) return {};
    // A key in range proves the dictionary is there, so no separate test is needed.
    const auto& provinces = provinceByLetterDic_->at(keys[cityListIndex(indexPath.section())]);
    if (indexPath.row() < 0 || cityListIndex(indexPath.row()) >= provinces.size()) return {};
    return provinces[cityListIndex(indexPath.row())];
}

std::optional<NSInteger> KLCityProvinceDataSource::numberOfSectionsInTableView(const UITableViewRef&) {
    return static_cast<NSInteger>(allProvinceKeys().size());
}

NSInteger KLCityProvinceDataSource::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger section) {
    const auto keys = allProvinceKeys();
    if (section < 0 || cityListIndex(section) >= keys.size()) return 0;
    return static_cast<NSInteger>(provinceByLetterDic_->at(keys[cityListIndex(section)]).size());
}

UITableViewCellRef KLCityProvinceDataSource::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                           const NSIndexPath& indexPath) {
    return cityListCell(tableView, indexPath, provinceNameAtIndexPath(indexPath));
}

std::optional<std::vector<std::string>> KLCityProvinceDataSource::sectionIndexTitlesForTableView(const UITableViewRef&) {
    return allProvinceKeys();
}

// ---- With the history and hot cities ----

std::shared_ptr<KLCityProvinceWithHistoryAndHotDataSource> KLCityProvinceWithHistoryAndHotDataSource::dataSource() {
    auto source = alloc<KLCityProvinceWithHistoryAndHotDataSource>();
    source->init();
    return source;
}

void KLCityProvinceWithHistoryAndHotDataSource::init() {
    KLCityProvinceDataSource::init();
    // A missing list counts as empty, which drops the hot section.
    hotCitiesArr_ = KLCityManagner::sharedManager()->hotCities().value_or(std::vector<Json>{});
}

bool KLCityProvinceWithHistoryAndHotDataSource::hasHistorySearchRecords() const {
    // Read afresh at each call, unlike the provinces and hot cities: once a first city enters the
    // history, the sections after it move down by one, so the table needs a reload to stay in
    // step.
    return !LocateSearchHistory::interCitySearchSharedData()->histories().empty();
}

NSInteger KLCityProvinceWithHistoryAndHotDataSource::firstLetterSection() const {
    // History and hot cities together give 2, either alone 1, neither 0.
    return (hasHistorySearchRecords() ? 1 : 0) + (hasHotCities() ? 1 : 0);
}

std::optional<NSInteger> KLCityProvinceWithHistoryAndHotDataSource::numberOfSectionsInTableView(const UITableViewRef& tableView) {
    // No result yet means one section, which holds no rows; an empty result means no sections;
    // three cities found mean three sections of one row.
    if (isSearching_) return searchResultCitiesArr_ ? static_cast<NSInteger>(searchResultCitiesArr_->size()) : 1;
    return firstLetterSection() + KLCityProvinceDataSource::numberOfSectionsInTableView(tableView).value_or(0);
}

NSInteger KLCityProvinceWithHistoryAndHotDataSource::tableViewNumberOfRowsInSection(const UITableViewRef& tableView,
                                                                                   NSInteger section) {
    if (isSearching_) return searchResultCitiesArr_ ? 1 : 0;
    const NSInteger first = firstLetterSection();
    // Sections before the first letter are the single history and hot rows.
    if (section < first) return 1;
    return KLCityProvinceDataSource::tableViewNumberOfRowsInSection(tableView, section - first);
}

UITableViewCellRef KLCityProvinceWithHistoryAndHotDataSource::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                                            const NSIndexPath& indexPath) {
    if (isSearching_) {
        std::string name;
        if (searchResultCitiesArr_ && cityListIndex(indexPath.section()) < searchResultCitiesArr_->size())
            name = KLCityManagner::recordText((*searchResultCitiesArr_)[cityListIndex(indexPath.section())], "city_name");
        return cityListCell(tableView, indexPath, name);
    }
    const bool history = hasHistorySearchRecords();
    if (history && indexPath.section() == 0) return cityListCell(tableView, indexPath, "历史搜索");
    // The hot row is section 1 behind a history row and section 0 without one.
    if (hasHotCities() && indexPath.section() == (history ? 1 : 0)) {
        // hotCityIndexPath() stays unset until this row is first built.
        hotCityIndexPath_ = indexPath;
        return cityListCell(tableView, indexPath, "热门城市");
    }
    // With both extra rows shown, section 3 becomes letter section 3 - 2 = 1. The shifted path is
    // for the name lookup; the cell is still dequeued at the table's own path.
    const NSIndexPath letterPath = NSIndexPath::indexPathForRowInSection(indexPath.row(), indexPath.section() - firstLetterSection());
    return cityListCell(tableView, indexPath, provinceNameAtIndexPath(letterPath));
}

std::optional<std::vector<std::string>> KLCityProvinceWithHistoryAndHotDataSource::sectionIndexTitlesForTableView(
    const UITableViewRef& tableView) {
    // Search results have no letters to jump to.
    if (isSearching_) return std::nullopt;
    std::vector<std::string> titles;
    // These tests match the order of the sections, so title n stands for section n.
    if (hasHistorySearchRecords()) titles.push_back("历");
    if (hasHotCities()) titles.push_back("热");
    for (auto& letter : KLCityProvinceDataSource::sectionIndexTitlesForTableView(tableView).value_or(std::vector<std::string>{}))
        titles.push_back(std::move(letter));
    return titles;
}

// ---- Cities of one row ----

std::shared_ptr<KLCityDataSource> KLCityDataSource::dataSource() {
    auto source = alloc<KLCityDataSource>();
    return source;
}

const Json* KLCityDataSource::cityAtSection(NSInteger section) const {
    if (section < 0 || cityListIndex(section) >= citiesArr_.size()) return nullptr;
    // Points into citiesArr_, so it must not be kept across setCitiesArr().
    return &citiesArr_[cityListIndex(section)];
}

std::optional<NSInteger> KLCityDataSource::numberOfSectionsInTableView(const UITableViewRef&) {
    return static_cast<NSInteger>(citiesArr_.size());
}

// The city is chosen by section, so the row number plays no part.
NSInteger KLCityDataSource::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) { return 1; }

UITableViewCellRef KLCityDataSource::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) {
    const Json* city = cityAtSection(indexPath.section());
    // A section without a city gives a blank row.
    return cityListCell(tableView, indexPath, city ? KLCityManagner::recordText(*city, "city_name") : std::string());
}
