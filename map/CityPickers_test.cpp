// The city pickers' lists: the main list's sections (history, hot cities, provinces by letter),
// the side panel with the cities of the chosen row, search results, and the intercity picker
// rebuilt when a list it already shows is replaced by the server's.

#include <sys/time.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "map/KLCitiesListViewController.h"
#include "map/KLCityProvinceDataSource.h"
#include "map/KLInterCityAdressController.h"
#include "map/LocateSearchHistory.h"
#include "map/MapPartsTest_test.h"
#include "platform/host/DriverHooks.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/foundation/values/NSDate.h"
#include "tests/support/TestOutput.h"

namespace {

using CityPickerLayout = std::vector<std::vector<std::string>>;

class CityPickersTest : public maptest::MapPartsTest {
protected:
    // Every row's text, section by section, as the data source gives them to the table.
    static CityPickerLayout layoutOf(const UITableViewRef& table, const std::shared_ptr<UITableViewDataSource>& source) {
        CityPickerLayout out;
        const NSInteger sections = source->numberOfSectionsInTableView(table).value_or(1);
        for (NSInteger s = 0; s < sections; ++s) {
            out.emplace_back();
            for (NSInteger r = 0; r < source->tableViewNumberOfRowsInSection(table, s); ++r)
                out.back().push_back(source->tableViewCellForRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(r, s))
                                         ->textLabel()
                                         ->text());
        }
        return out;
    }
    static std::vector<std::string> cityNames(const std::vector<Json>& cities) {
        std::vector<std::string> out;
        for (const auto& c : cities) out.push_back(KLCityManagner::recordText(c, "city_name"));
        return out;
    }
    std::shared_ptr<KLInterCityAdressController> openPicker() {
        nav = showNavigation();
        auto picker = alloc<KLInterCityAdressController>();
        picker->init();
        push(nav, picker);
        return picker;
    }
    static std::shared_ptr<KLCitiesListViewController> panelOf(const std::shared_ptr<KLInterCityAdressController>& picker) {
        return std::dynamic_pointer_cast<KLCitiesListViewController>(picker->subPicker());
    }
    std::vector<std::string> searchFor(const std::shared_ptr<KLInterCityAdressController>& picker, const std::string& text) {
        check(ui.tap(UIViewRef(picker->searchBar())));
        if (const auto length = picker->searchBar()->text().size()) check(ui.deleteBackward(static_cast<int>(length)));
        type(text);
        advance(1);
        ui.settle();
        const auto& found = picker->dataSource()->searchResultCitiesArr();
        return found ? cityNames(*found) : std::vector<std::string>{};
    }
    void shot(const std::string& name) { check(ui.screenshot(kelotest::testOutputPath("map", name + ".png"))); }
    std::shared_ptr<UINavigationController> nav;
};

TEST_F(CityPickersTest, TheMainListHoldsHistoryHotAndProvincesByLetterAndThePanelTheRowsCities) {
    loadCities(maptest::kSmallCityList);
    auto picker = openPicker();
    const auto table = picker->tableView();
    // No history yet: the hot row, then one section per letter with its provinces.
    EXPECT_EQ(layoutOf(table, picker->dataSource()), (CityPickerLayout{{"热门城市"}, {"北京"}, {"广东"}}));
    EXPECT_EQ(picker->dataSource()->sectionIndexTitlesForTableView(table), (std::vector<std::string>{"热", "B", "G"}));
    EXPECT_EQ(picker->dataSource()->firstLetterSection(), 1);

    // The hot row shows the hot cities; a province row its cities (named ones only).
    auto panel = panelOf(picker);
    ASSERT_TRUE(panel && panel->cityDataSource());
    picker->tableViewDidSelectRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(0, 0));
    ui.settle();
    EXPECT_EQ(cityNames(panel->cityDataSource()->citiesArr()), (std::vector<std::string>{"北京", "深圳"}));
    picker->tableViewDidSelectRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(0, 2));
    ui.settle();
    EXPECT_EQ(layoutOf(panel->tableView(), panel->cityDataSource()), (CityPickerLayout{{"广州"}, {"深圳"}}));
    EXPECT_EQ(panel->cityDataSource()->cityAtSection(2), nullptr);

    // A chosen city makes a history row before the hot one in a list made afterwards.
    KLCityPickerParts::rememberCity(Json::parse(R"({"id": 22, "city_name": "深圳"})"));
    auto withHistory = KLCityProvinceWithHistoryAndHotDataSource::dataSource();
    EXPECT_EQ(layoutOf(table, withHistory), (CityPickerLayout{{"历史搜索"}, {"热门城市"}, {"北京"}, {"广东"}}));
    EXPECT_EQ(withHistory->sectionIndexTitlesForTableView(table), (std::vector<std::string>{"历", "热", "B", "G"}));

    // While searching: one section per city found (an empty one before any result), no index.
    withHistory->setIsSearching(true);
    EXPECT_EQ(layoutOf(table, withHistory), (CityPickerLayout{{}}));
    withHistory->setSearchResultCitiesArr(std::vector<Json>{});
    EXPECT_EQ(layoutOf(table, withHistory), (CityPickerLayout{}));
    withHistory->setSearchResultCitiesArr(*KLCityManagner::sharedManager()->hotCities());
    EXPECT_EQ(layoutOf(table, withHistory), (CityPickerLayout{{"北京"}, {"深圳"}}));
    EXPECT_FALSE(withHistory->sectionIndexTitlesForTableView(table).has_value());
}

TEST_F(CityPickersTest, ThePickerOpensOnTheHotCitiesByItself) {
    loadCities(maptest::kSmallCityList);
    auto picker = openPicker();
    ui.settle();
    // Nothing here asks the list for its cells: the picker's own first turn must find the hot row.
    auto panel = panelOf(picker);
    ASSERT_TRUE(panel && panel->cityDataSource());
    ASSERT_TRUE(picker->dataSource()->hotCityIndexPath());
    EXPECT_EQ(picker->tableView()->indexPathForSelectedRow(), picker->dataSource()->hotCityIndexPath());
    EXPECT_EQ(cityNames(panel->cityDataSource()->citiesArr()), (std::vector<std::string>{"北京", "深圳"}));
}

// The picker opens on the hot cities (their row selected); the search results that replace the
// list start with no row selected, whatever the search.
TEST_F(CityPickersTest, SearchResultsStartUnselected) {
    loadCities();
    auto picker = openPicker();
    ui.settle();
    ASSERT_TRUE(picker->tableView()->indexPathForSelectedRow());
    for (const char* key : {"sh", "京", "bj"}) {
        SCOPED_TRACE(key);
        const auto found = searchFor(picker, key);
        ASSERT_FALSE(found.empty());
        EXPECT_FALSE(picker->tableView()->indexPathForSelectedRow());
        auto first = picker->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0));
        ASSERT_TRUE(first);
        EXPECT_FALSE(first->isSelected()) << first->textLabel()->text();
        if (std::string(key) == "sh") shot("intercity_picker_search_sh");
    }
}

// The script step opens the picker as the address search does: pushed on the stack on show, its
// list right under its own bar, and its back arrow takes it off again.
TEST_F(CityPickersTest, TheScriptStepPushesThePickerLikeTheAddressSearch) {
    loadCities(maptest::kSmallCityList);
    nav = showNavigation();
    auto result = platform::runDriverCommand("city.picker", {});
    ASSERT_FALSE(result.error) << result.error->localizedDescription();
    ui.settle();
    auto picker = std::dynamic_pointer_cast<KLInterCityAdressController>(nav->topViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    const UIView* screen = nullptr;
    const CGRect list = picker->tableView()->convertRectToView(picker->tableView()->bounds(), screen);
    EXPECT_EQ(list.origin.y, KLBaseController::kNavigationBarHeight) << "no band between the bar and the list";
    shot("intercity_picker_by_script");
    tap(ViewQuery::label("返回"));
    ui.settle();
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(CityPickersTest, AReplacedListRebuildsTheOpenPickerWithoutStaleRows) {
    // A stored list a day old serves at once; the server cannot be reached for now.
    {
        const std::string path = KLCityManagner::cityFilePath();
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        { std::ofstream(path) << maptest::kSmallCityList; }
        const double when = NSDate::date().timeIntervalSince1970() - 86400 * 2;
        timeval times[2];
        times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(when);
        times[0].tv_usec = times[1].tv_usec = 0;
        ASSERT_EQ(::utimes(path.c_str(), times), 0);
    }
    failCityList();
    auto manager = KLCityManagner::sharedManager();
    ASSERT_TRUE(runUntil([&] { return manager->failedAt().has_value(); }));
    ASSERT_TRUE(manager->originCityList());
    auto picker = openPicker();
    EXPECT_EQ(searchFor(picker, "bj"), (std::vector<std::string>{"北京"}));
    ASSERT_TRUE(picker->allCities());
    EXPECT_EQ(picker->allCities()->size(), 3u);

    // A minute later the server answers with the whole list, which replaces the shown one.
    resetCityAnswers(maptest::resourceCityList());
    advance(61);
    manager = KLCityManagner::sharedManager();
    ASSERT_TRUE(runUntil([&] { return manager->originCityList() && manager->originCityList()->size() == 149; }));
    runUntilIdle();
    ui.settle();
    const auto found = searchFor(picker, "bj");
    EXPECT_NE(std::find(found.begin(), found.end(), "宝鸡"), found.end());
    EXPECT_GT(picker->allCities()->size(), 100u);
    check(ui.tap(UIViewRef(picker->searchBar())));
    picker->searchBarCancelButtonClicked(picker->searchBar());
    ui.settle();
    // The main list is the new list's: no row of the old one is left over or in a wrong place.
    const auto layout = layoutOf(picker->tableView(), picker->dataSource());
    const auto byLetter = manager->provincesSortedByLetter();
    ASSERT_TRUE(byLetter.has_value());
    CityPickerLayout expected{{"热门城市"}};
    for (const auto& [letter, provinces] : *byLetter) expected.push_back(provinces);
    EXPECT_EQ(layout, expected);
    EXPECT_EQ(picker->tableView()->numberOfSections(), static_cast<NSInteger>(expected.size()));
}

}  // namespace
