// The address search in a city and the intercity city picker, driven like a user: the city
// button opens the picker, typing "sh" finds 上海, choosing it changes the city the search bar
// searches in. Screenshots go to the test output.

#include "core/location/KLLocationService.h"
#include "map/KLDetailAdressController.h"
#include "map/KLInterCityAdressController.h"
#include "map/LocateSearchHistory.h"
#include "map/MapPartsTest_test.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UIBarButtonItem.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "tests/support/TestOutput.h"
#include "ui/KLBarButtonItem.h"

namespace {

namespace km = kelotest::map;

// Stands in for the screen that opened the search. It keeps the addresses in the order they
// arrive, so a test can check how many were handed over as well as which.
class AddressSearchRecorder : public KLDetailAdressControllerDelegate {
public:
    void detailAddressDidSelectInAddress(const std::shared_ptr<KLDetailAdressController>&, const KLLocationRef& address) override {
        chosen.push_back(address);
    }
    std::vector<KLLocationRef> chosen;
};

// The navigation stack and the recorder are members so that they outlive open() and the test can
// look at them afterwards.
class AddressSearchTest : public maptest::MapPartsTest {
protected:
    // Gives null, with a failure already recorded, when the storyboard starts with another kind of
    // controller, so callers assert on the result before using it. The nearby flag and the
    // delegate are set before the push, so the page has both when it comes on screen.
    std::shared_ptr<KLDetailAdressController> open(bool nearby) {
        nav = showNavigation();
        auto page = std::dynamic_pointer_cast<KLDetailAdressController>(
            UIStoryboard::storyboardWithName(kInterCityAdressStoryboard, nullptr)->instantiateInitialViewController());
        EXPECT_NE(page, nullptr);
        if (!page) return nullptr;
        page->setShowNearby(nearby);
        recorder = std::make_shared<AddressSearchRecorder>();
        page->setDelegate(recorder);
        push(nav, page);
        advance(1);
        ui.settle();
        return page;
    }
    void shot(const std::string& name) { check(ui.screenshot(kelotest::testOutputPath("map", name + ".png"))); }

    std::shared_ptr<UINavigationController> nav;
    std::shared_ptr<AddressSearchRecorder> recorder;
};

TEST_F(AddressSearchTest, ChangingTheCityThroughTheIntercityPickerMovesTheSearch) {
    loadCities();
    km::putDeviceAt("天安门广场");
    // The device is placed before the location service is asked for here, and the clock moves on
    // before the page opens, because the page is expected to start in the device's city.
    KLLocationService::defaultService();
    advance(1);
    auto page = open(false);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->cityName(), "北京");
    shot("address_search_open");

    // The city button opens the intercity picker.
    tap("北京");
    advance(1);
    ui.settle();
    // The cast doubles as the check that the tap really opened the picker: any other top
    // controller gives null.
    auto picker = std::dynamic_pointer_cast<KLInterCityAdressController>(nav->topViewController());
    ASSERT_NE(picker, nullptr);
    check(ui.tap(UIViewRef(picker->searchBar())));
    type("sh");
    advance(1);
    ui.settle();
    EXPECT_TRUE(shows("上海")) << screenTexts();
    shot("intercity_picker_search");
    tap(ViewQuery::text("上海"));
    advance(1);
    ui.settle();
    // Compares pointers: the picker has left the stack and the same page is back, not a new one.
    EXPECT_EQ(nav->topViewController(), page);
    EXPECT_EQ(page->cityName(), "上海");
    // The chosen city heads the picker's city history.
    ASSERT_FALSE(LocateSearchHistory::interCitySearchSharedData()->histories().empty());

    // Typing searches in the chosen city.
    check(ui.tap(UIViewRef(page->searchBar())));
    type("医院");
    advance(1);
    ui.settle();
    // The result is optional, so "no search yet" differs from "nothing found". Both are ruled out
    // first, because the loop below would pass on an empty list without checking anything.
    ASSERT_TRUE(page->result().has_value());
    ASSERT_FALSE(page->result()->empty());
    // Places carry the full name 上海市, while the search itself is sent with the picker's short name
    // 上海.
    for (const auto& place : *page->result()) EXPECT_EQ(place->city(), "上海市") << place->short_address();
    ASSERT_FALSE(km::searches().empty());
    EXPECT_EQ(km::searches().back().city, "上海");
    shot("address_search_shanghai");

    // Held before the tap, so the comparison keeps its address even if the page's result changes.
    const auto first = page->result()->front();
    check(ui.tap(ViewQuery::text(first->short_address())));
    ASSERT_EQ(recorder->chosen.size(), 1u);
    EXPECT_EQ(recorder->chosen[0]->short_address(), first->short_address());
    EXPECT_EQ(nav->topViewController(), page);  // the page never closes itself
}

TEST_F(AddressSearchTest, TheCityButtonFitsItsNameUpToEightyPoints) {
    auto page = open(false);
    ASSERT_NE(page, nullptr);
    ValueDictionary attributes;
    attributes.set(NSFontAttributeName, Value(UIFont::systemFontOfSize(15)));
    // Measures at 15 points, the size on which the limits in the table rest.
    const auto textWidth = [&](const std::string& name) { return NSStringDrawing::sizeWithAttributes(name, attributes).width; };
    struct Case {
        const char* name;
        CGFloat low, high;  // the name's width at 15 points
        bool capped;        // 80, else the width plus 20
    };
    // The limit is a text width of 60. There 60 + 20 gives 80, the same as the cap, so the
    // button's width does not jump when a name grows past it.
    const Case cases[] = {
        {"上海", 20, 40, false},
        {"石家庄1", 50, 60, false},  // just under 60
        {"乌鲁木齐", 60, 60, false},  // 60 is not past the limit
        {"乌鲁木齐1", 60.5, 70, true},  // just over
        {"克孜勒苏柯尔克孜", 100, 140, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CGFloat text = textWidth(c.name);
        // These bounds check the table itself: with other font metrics a name could land on the
        // wrong side of 60 and its row would test something else.
        ASSERT_GE(text, c.low);
        ASSERT_LE(text, c.high);
        // Calls the picker's callback directly, without a picker, so this test needs no city list.
        // The record holds just the name.
        page->cityDidSelectCity(nullptr, Json{{"city_name", c.name}});
        ui.settle();
        const CGFloat expected = c.capped ? 80 : text + 20;
        ASSERT_TRUE(page->cityItem() && page->cityItem()->customView());
        EXPECT_DOUBLE_EQ(page->cityItem()->customView()->frame().size.width, expected);
        // The bar starts 10 points after the button and ends at 325 of 375 whatever the button's
        // width. With the capped button of 80 it starts at 90 and is 235 wide.
        EXPECT_DOUBLE_EQ(page->searchBar()->frame().origin.x, expected + 10);
        EXPECT_DOUBLE_EQ(page->searchBar()->frame().size.width, 375 - (expected + 60));
    }
}

TEST_F(AddressSearchTest, WithoutACurrentLocationNoNearbyLookupStartsAndTheHistoryShows) {
    loadCities();
    auto old = KLLocation::initWithCoordinate({31.23, 121.47});
    old->setShort_address("外滩");
    old->setAddress("中山东一路");
    LocateSearchHistory::interCitySharedData()->addHistory(old);
    // Counted just before the page opens, so that a lookup started by opening it in nearby mode
    // would show as a difference.
    const auto before = km::searches().size();
    auto page = open(true);
    ASSERT_NE(page, nullptr);
    advance(2);
    ui.settle();
    EXPECT_EQ(km::searches().size(), before);
    EXPECT_TRUE(shows("外滩")) << screenTexts();
}

// An empty history greets nobody with "没有找到相关地点": the tip answers a search that found
// nothing, and goes when the text is emptied again.
TEST_F(AddressSearchTest, TheTipFollowsOnlyASearchThatFoundNothing) {
    loadCities();
    auto page = open(false);
    ASSERT_NE(page, nullptr);
    auto table = page->tableview();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->numberOfRowsInSection(0), 0);
    EXPECT_FALSE(shows("没有找到相关地点\n换个关键词试试")) << "nothing searched yet";

    // The empty answer is set up before typing, since the typed text is what starts the search.
    km::answerAll(km::answer(km::AnswerMode::Empty));
    check(ui.tap(UIViewRef(page->searchBar())));
    type("无此地");
    advance(1);
    ui.settle();
    ASSERT_TRUE(page->result());
    EXPECT_TRUE(page->result()->empty());
    EXPECT_TRUE(shows("没有找到相关地点\n换个关键词试试"));
    shot("address_search_nothing_found");
    // One deletion for each of the three characters typed, which leaves the field empty.
    check(ui.deleteBackward(3));
    advance(1);
    ui.settle();
    EXPECT_FALSE(shows("没有找到相关地点\n换个关键词试试")) << "back to the (empty) history";
}

TEST_F(AddressSearchTest, TheIntercityPickerSearchesTheListThatCameAfterItOpened) {
    failCityList();
    KLCityManagner::sharedManager();
    // Waits for the failure first, so that the picker certainly opens without a list.
    ASSERT_TRUE(runUntil([&] { return KLCityManagner::sharedManager()->failedAt().has_value(); }));
    nav = showNavigation();
    auto picker = alloc<KLInterCityAdressController>();
    picker->init();
    push(nav, picker);
    // No result and an empty result both come out as no names.
    auto resultNames = [&] {
        std::vector<std::string> out;
        if (const auto& found = picker->dataSource()->searchResultCitiesArr())
            for (const auto& c : *found) out.push_back(KLCityManagner::recordText(c, "city_name"));
        return out;
    };
    check(ui.tap(UIViewRef(picker->searchBar())));
    type("bj");
    advance(1);
    ui.settle();
    EXPECT_TRUE(resultNames().empty());

    // The list arrives (a minute later, the manager asks again) and is announced.
    resetCityAnswers(maptest::resourceCityList());
    // 61 seconds is just past the minute in which a failed request is not repeated. The new answer
    // has to be in place before sharedManager() is called below, as that call leads to the next
    // request.
    advance(61);
    auto manager = KLCityManagner::sharedManager();
    ASSERT_TRUE(runUntil([&] { return manager->originCityList() != nullptr; }));
    // Lets the announcement be handled before the picker is searched again.
    runUntilIdle();
    // Removing the "j" and typing it again ends with the same "bj", but the change of text makes
    // the picker search once more, now in the new list.
    check(ui.deleteBackward(1));
    type("j");
    advance(1);
    ui.settle();
    const auto found = resultNames();
    EXPECT_NE(std::find(found.begin(), found.end(), "北京"), found.end());
    EXPECT_TRUE(shows("北京")) << screenTexts();
}

}  // namespace
