#pragma once
// The table data sources of the city pickers, each reading the city manager's collections once,
// when made (a picker makes a new one when the list arrives):
// - KLCityProvinceDataSource: one section per initial letter (sorted), one row per province;
// - KLCityProvinceWithHistoryAndHotDataSource: the same after a "历史搜索" row (the cities chosen
//   before, when there are any) and a "热门城市" row (when there are hot cities); while
//   searching, one section per city found;
// - KLCityDataSource: one section per city of a list (the side panel).
// Every list dequeues "__city_normal_cell".

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Its lists hold JSON values by value, which needs the complete type.
#include <nlohmann/json.hpp>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/values/Json.h"
#include "platform/uikit/table/UITableView.h"

inline constexpr const char* kCityNormalCellIdentifier = "__city_normal_cell";

class KLCityProvinceDataSource : public NSObject, public UITableViewDataSource {
public:
    using ProvincesByLetter = std::map<std::string, std::vector<std::string>>;

    static std::shared_ptr<KLCityProvinceDataSource> dataSource();
    // Takes the manager's provinces by letter.
    virtual void init();

    const std::optional<ProvincesByLetter>& provinceByLetterDic() const { return provinceByLetterDic_; }
    void setProvinceByLetterDic(std::optional<ProvincesByLetter> provinces) { provinceByLetterDic_ = std::move(provinces); }
    // The letters, sorted ascending without regard to case.
    std::vector<std::string> allProvinceKeys() const;
    // "" for a place that has no province.
    std::string provinceNameAtIndexPath(const NSIndexPath& indexPath) const;

    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<std::vector<std::string>> sectionIndexTitlesForTableView(const UITableViewRef& tableView) override;

private:
    std::optional<ProvincesByLetter> provinceByLetterDic_;
};

class KLCityProvinceWithHistoryAndHotDataSource : public KLCityProvinceDataSource {
public:
    static std::shared_ptr<KLCityProvinceWithHistoryAndHotDataSource> dataSource();
    // Also takes the manager's hot cities.
    void init() override;

    bool isSearching() const { return isSearching_; }
    void setIsSearching(bool searching) { isSearching_ = searching; }
    const std::optional<std::vector<Json>>& searchResultCitiesArr() const { return searchResultCitiesArr_; }
    void setSearchResultCitiesArr(std::optional<std::vector<Json>> result) { searchResultCitiesArr_ = std::move(result); }
    const std::vector<Json>& hotCitiesArr() const { return hotCitiesArr_; }
    void setHotCitiesArr(std::vector<Json> hot) { hotCitiesArr_ = std::move(hot); }
    const std::optional<NSIndexPath>& hotCityIndexPath() const { return hotCityIndexPath_; }

    bool hasHistorySearchRecords() const;
    bool hasHotCities() const { return !hotCitiesArr_.empty(); }
    // The first letter section (after the history and hot sections that are there).
    NSInteger firstLetterSection() const;

    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;
    std::optional<std::vector<std::string>> sectionIndexTitlesForTableView(const UITableViewRef& tableView) override;

private:
    bool isSearching_ = false;
    std::optional<std::vector<Json>> searchResultCitiesArr_;
    std::vector<Json> hotCitiesArr_;
    std::optional<NSIndexPath> hotCityIndexPath_;
};

class KLCityDataSource : public NSObject, public UITableViewDataSource {
public:
    static std::shared_ptr<KLCityDataSource> dataSource();

    const std::vector<Json>& citiesArr() const { return citiesArr_; }
    void setCitiesArr(std::vector<Json> cities) { citiesArr_ = std::move(cities); }
    // The city of a section; nullptr past the end.
    const Json* cityAtSection(NSInteger section) const;

    std::optional<NSInteger> numberOfSectionsInTableView(const UITableViewRef& tableView) override;
    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& tableView, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& tableView, const NSIndexPath& indexPath) override;

private:
    std::vector<Json> citiesArr_;
};
