// The location picker driven like a user: open at a place of the synthetic city, drag the map
// and see the places at the pin, type "医院" and see the city's hospitals, choose one and hand
// it back with "确定". Screenshots of each step go to the test output.

#include "core/location/KLLocationService.h"
#include "map/KLLocateSearchController.h"
#include "map/KLMapObject.h"
#include "map/LocateSearchHistory.h"
#include "map/MapPartsTest_test.h"
#include "platform/services/map/BMKMapView.h"
#include "platform/services/map/MapGeometry.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "tests/support/TestOutput.h"

namespace {

namespace km = kelotest::map;

class LocatePickerRecorder : public LocateSearchDelegate {
public:
    void searchDidFinished(const std::shared_ptr<KLLocateSearchController>&, const KLLocationRef& location) override {
        ++calls;
        chosen = location;
    }
    int calls = 0;
    KLLocationRef chosen;
};

class LocatePickerTest : public maptest::MapPartsTest {
protected:
    void SetUp() override {
        MapPartsTest::SetUp();
        cities = loadCities();
        km::putDeviceAt("天安门广场");
        KLLocationService::defaultService();
        advance(1);
    }
    std::shared_ptr<KLLocateSearchController> openPicker(const KLLocationRef& at) {
        nav = showNavigation();
        auto picker = alloc<KLLocateSearchController>();
        picker->init();
        picker->setDefaultLocation(at);
        recorder = std::make_shared<LocatePickerRecorder>();
        picker->setSearchDelegate(recorder);
        push(nav, picker);
        advance(1);
        ui.settle();
        return picker;
    }
    static std::vector<std::string> rowTitles(const std::shared_ptr<KLLocateSearchController>& picker) {
        std::vector<std::string> out;
        auto table = picker->tableView();
        const auto n = table->dataSource()->tableViewNumberOfRowsInSection(table, 0);
        for (NSInteger i = 0; i < n; ++i) {
            auto cell = table->dataSource()->tableViewCellForRowAtIndexPath(table, NSIndexPath::indexPathForRowInSection(i, 0));
            std::string title = cell->textLabel() ? cell->textLabel()->text() : std::string();
            for (const auto& v : cell->contentView()->subviews())
                if (auto button = std::dynamic_pointer_cast<UIButton>(v)) title = button->titleForState(UIControlStateNormal);
            out.push_back(title);
        }
        return out;
    }
    static CLLocationCoordinate2D coordinateOf(const std::string& name) {
        const auto at = km::placeAt(name);
        return {at.lat, at.lon};
    }
    void shot(const std::string& name) { check(ui.screenshot(kelotest::testOutputPath("map", name + ".png"))); }
    static double metres(CLLocationCoordinate2D a, CLLocationCoordinate2D b) {
        return platform::map::groundDistance({a.latitude, a.longitude}, {b.latitude, b.longitude});
    }

    std::shared_ptr<KLCityManagner> cities;
    std::shared_ptr<UINavigationController> nav;
    std::shared_ptr<LocatePickerRecorder> recorder;
};

TEST_F(LocatePickerTest, DragTypeChooseAndConfirmHandsBackThePlace) {
    auto start = KLLocationService::defaultService()->currentLocation();
    ASSERT_NE(start, nullptr);
    auto picker = openPicker(start);
    auto map = KLMapObject::shareInstance()->mapView();
    // The map lies under the pin at the starting place; nothing searched yet.
    EXPECT_LT(metres(map->centerCoordinate(), start->coordinate()), 5);
    EXPECT_FALSE(picker->showsResults());
    ASSERT_FALSE(rowTitles(picker).empty());
    EXPECT_EQ(rowTitles(picker)[0], "天安门广场");
    EXPECT_FALSE(picker->confirmButton()->isEnabled());
    EXPECT_TRUE(map->isDescendantOfView(picker->mapContainer()));
    shot("locate_picker_open");

    // A drag lists the places around the pin.
    check(ui.drag(UIViewRef(map), CGPointMake(-80, -60), 0.3));
    advance(2);
    ui.settle();
    EXPECT_TRUE(picker->showsResults());
    auto around = rowTitles(picker);
    ASSERT_GE(around.size(), 3u);
    EXPECT_GT(metres(map->centerCoordinate(), start->coordinate()), 50);
    shot("locate_picker_dragged");

    // Typing searches the city's places by name.
    check(ui.tap(UIViewRef(picker->searchBar())));
    type("医院");
    advance(1);
    ui.settle();
    auto hospitals = rowTitles(picker);
    ASSERT_FALSE(hospitals.empty());
    for (const auto& name : hospitals) EXPECT_NE(name.find("医院"), std::string::npos) << name;
    EXPECT_NE(std::find(hospitals.begin(), hospitals.end(), "北京协和医院"), hospitals.end());
    EXPECT_FALSE(picker->mask()->isHidden());
    shot("locate_picker_hospitals");

    // A tap on the mask closes the keyboard over the list.
    check(ui.tap(picker->mask()));
    ui.settle();
    EXPECT_TRUE(picker->mask()->isHidden());
    const auto row = std::find(hospitals.begin(), hospitals.end(), "北京协和医院") - hospitals.begin();
    check(ui.scrollToRow(picker->tableView(), NSIndexPath::indexPathForRowInSection(row, 0)));
    tap(ViewQuery::text("北京协和医院"));
    ui.settle();
    EXPECT_TRUE(picker->mask()->isHidden());
    EXPECT_TRUE(picker->confirmButton()->isEnabled());
    ASSERT_NE(picker->selectedLocation(), nullptr);
    advance(1);
    EXPECT_LT(metres(map->centerCoordinate(), coordinateOf("北京协和医院")), 5);
    shot("locate_picker_chosen");

    tap(ViewQuery::text("确定"));
    advance(1);
    ui.settle();
    ASSERT_EQ(recorder->calls, 1);
    auto chosen = recorder->chosen;
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->short_address(), "北京协和医院");
    EXPECT_FALSE(chosen->address().empty());
    EXPECT_EQ(chosen->city(), "北京市");
    EXPECT_EQ(chosen->baiduCityId(), cities->findBaiduCityIdByCity("北京市"));
    EXPECT_NE(chosen->baiduCityId(), 0);
    EXPECT_EQ(chosen->keloCityName(), "北京");
    EXPECT_EQ(nav->viewControllers().size(), 1u);  // popped itself
    // A place of the search results heads the history.
    auto history = LocateSearchHistory::sharedData()->histories();
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.front()->short_address(), "北京协和医院");
}

// The pin's point (the middle of its bottom edge) is the map's centre on screen: the shared map
// view fills its container, so the place under the pin is the place the map is centred on.
void expectPinOnTheMapsCentre(const std::shared_ptr<KLLocateSearchController>& picker, CLLocationCoordinate2D place) {
    auto map = KLMapObject::shareInstance()->mapView();
    ASSERT_TRUE(map->isDescendantOfView(picker->mapContainer()));
    const UIView* screen = nullptr;
    const CGRect container = picker->mapContainer()->convertRectToView(picker->mapContainer()->bounds(), screen);
    // The map view fills its container (to the pixel: frames land on half points).
    const CGRect shown = map->convertRectToView(map->bounds(), screen);
    EXPECT_NEAR(shown.origin.y, container.origin.y, 0.5);
    EXPECT_NEAR(shown.size.width, container.size.width, 0.5);
    EXPECT_NEAR(shown.size.height, container.size.height, 0.5);
    const CGRect pin = picker->pin()->frame();
    const CGPoint tip = picker->pin()->superview()->convertPointToView(CGPointMake(CGRectGetMidX(pin), CGRectGetMaxY(pin)), map);
    const CLLocationCoordinate2D under = map->convertPointToCoordinateFromView(tip, map);
    EXPECT_LT(platform::map::groundDistance({under.latitude, under.longitude}, {place.latitude, place.longitude}), 1);
    EXPECT_LT(platform::map::groundDistance({map->centerCoordinate().latitude, map->centerCoordinate().longitude},
                                            {place.latitude, place.longitude}),
              1);
}

// On both phone sizes the pin marks the place the picker opened at, and then the place chosen.
class LocatePickerSizesTest : public LocatePickerTest, public ::testing::WithParamInterface<CGSize> {
protected:
    void SetUp() override {
        LocatePickerTest::SetUp();
        usePhoneScreen(GetParam());
    }
};

TEST_P(LocatePickerSizesTest, ThePinMarksThePlaceTheMapShows) {
    auto start = KLLocationService::defaultService()->currentLocation();
    ASSERT_NE(start, nullptr);
    auto picker = openPicker(start);
    advance(1);
    ui.settle();
    expectPinOnTheMapsCentre(picker, start->coordinate());
    check(ui.tap(UIViewRef(picker->searchBar())));
    type("医院");
    advance(1);
    ui.settle();
    check(ui.tap(picker->mask()));
    ui.settle();
    const auto hospitals = rowTitles(picker);
    const auto row = std::find(hospitals.begin(), hospitals.end(), "北京协和医院") - hospitals.begin();
    ASSERT_LT(static_cast<std::size_t>(row), hospitals.size());
    check(ui.scrollToRow(picker->tableView(), NSIndexPath::indexPathForRowInSection(row, 0)));
    tap(ViewQuery::text("北京协和医院"));
    advance(1);
    ui.settle();
    expectPinOnTheMapsCentre(picker, coordinateOf("北京协和医院"));
    shot("locate_picker_pin_" + std::to_string(static_cast<int>(GetParam().width)));
}

INSTANTIATE_TEST_SUITE_P(PhoneSizes, LocatePickerSizesTest, ::testing::Values(CGSizeMake(375, 667), CGSizeMake(320, 568)));

// The tip under an empty list fits the list the map leaves: the picture and both lines inside.
void expectTipFits(const std::shared_ptr<KLLocateSearchController>& picker) {
    auto tip = picker->tableView()->tableFooterView();
    ASSERT_NE(tip, nullptr);
    const CGFloat list = picker->tableView()->bounds().size.height;
    EXPECT_EQ(tip->frame().size.height, std::min<CGFloat>(list, 256));
    ASSERT_EQ(tip->subviews().size(), 2u);
    for (const auto& part : tip->subviews()) {
        EXPECT_GE(part->frame().origin.y, 0);
        EXPECT_LE(CGRectGetMaxY(part->frame()), tip->frame().size.height);
    }
    auto label = std::dynamic_pointer_cast<UILabel>(tip->subviews()[1]);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "没有找到相关地点\n换个关键词试试");
}

TEST_F(LocatePickerTest, QuickTypingSearchesOnceAfterTheLastKey) {
    auto picker = openPicker(nullptr);
    check(ui.tap(UIViewRef(picker->searchBar())));
    const auto before = km::searches().size();
    for (const char* key : {"医", "院", "东"}) {
        type(key);
        advance(0.1);
    }
    EXPECT_EQ(km::searches().size(), before);
    advance(0.15);
    ASSERT_EQ(km::searches().size(), before + 1);
    EXPECT_EQ(km::searches().back().keyword, "医院东");
}

// The picker owns its search: closed while one is still out, it is freed with it.
TEST_F(LocatePickerTest, APickerClosedWhileItsSearchIsOutIsFreed) {
    km::answerAll(km::answer(platform::map::AnswerMode::Never));
    auto picker = openPicker(nullptr);
    check(ui.tap(UIViewRef(picker->searchBar())));
    type("医院");
    const auto before = km::searches().size();
    advance(1);
    ASSERT_GT(km::searches().size(), before) << "a search went out";
    std::weak_ptr<KLLocateSearchController> released = picker;
    nav->popViewControllerAnimated(false);
    ui.settle();
    picker.reset();
    EXPECT_TRUE(released.expired());
}

TEST_F(LocatePickerTest, ADragAfterAChoiceClearsItAndAnEmptySearchShowsTheTip) {
    auto picker = openPicker(nullptr);
    // Row 0 is the current location when there is no default.
    ASSERT_FALSE(rowTitles(picker).empty());
    EXPECT_EQ(rowTitles(picker)[0], "天安门广场");
    tap(ViewQuery::text("天安门广场"));
    EXPECT_TRUE(picker->confirmButton()->isEnabled());
    auto map = KLMapObject::shareInstance()->mapView();
    check(ui.drag(UIViewRef(map), CGPointMake(60, 0), 0.3));
    advance(1);
    EXPECT_FALSE(picker->confirmButton()->isEnabled());
    EXPECT_EQ(picker->selectedLocation(), nullptr);

    km::answerAll(km::answer(km::AnswerMode::Empty));
    check(ui.tap(UIViewRef(picker->searchBar())));
    type("无此地");
    check(ui.pressReturn());
    advance(1);
    EXPECT_TRUE(rowTitles(picker).empty());
    expectTipFits(picker);
    shot("locate_picker_no_result");
    // Leaving by the back item hands nothing back.
    ui.back();
    advance(1);
    EXPECT_EQ(recorder->calls, 0);
}

TEST_F(LocatePickerTest, HistoryRowsAndTheClearRow) {
    auto history = LocateSearchHistory::sharedData();
    for (const char* name : {"外滩", "国贸大厦"}) {
        auto l = KLLocation::initWithCoordinate(coordinateOf(name));
        l->setShort_address(name);
        history->addHistory(l);
    }
    auto picker = openPicker(nullptr);
    EXPECT_EQ(rowTitles(picker), (std::vector<std::string>{"天安门广场", "国贸大厦", "外滩", "清除历史"}));
    // Choosing a history row does not reorder the history.
    tap(ViewQuery::text("外滩"));
    EXPECT_EQ(history->histories().front()->short_address(), "国贸大厦");
    check(ui.scrollToRow(picker->tableView(), NSIndexPath::indexPathForRowInSection(3, 0)));
    tap(ViewQuery::text("清除历史"));
    ui.settle();
    EXPECT_EQ(rowTitles(picker), (std::vector<std::string>{"天安门广场"}));
}

// With the location off and no history the list has no row at all: the tip shows from the start.
class LocatePickerWithoutLocationTest : public maptest::MapPartsTest {};

TEST_F(LocatePickerWithoutLocationTest, AnEmptyListShowsTheTipFromTheStart) {
    loadCities();
    km::allowLocation(kCLAuthorizationStatusDenied);
    KLLocationService::defaultService();
    advance(1);
    ASSERT_EQ(KLLocationService::defaultService()->currentLocation(), nullptr);
    auto nav = showNavigation();
    auto picker = alloc<KLLocateSearchController>();
    picker->init();
    push(nav, picker);
    ui.settle();
    EXPECT_EQ(picker->tableView()->numberOfRowsInSection(0), 0);
    expectTipFits(picker);
    EXPECT_TRUE(shows("没有找到相关地点\n换个关键词试试") || shows("没有找到相关地点"));
    check(ui.screenshot(kelotest::testOutputPath("map", "locate_picker_empty_tip.png")));
}

}  // namespace
