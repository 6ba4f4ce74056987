// The tourism scene list: rows three to a row, paging by "total_count", replies of superseded
// requests dropped, banners kept while unchanged, the role's task for a tapped or searched
// scene, and the row cell's slots.

#include <algorithm>

#include "booking/BookingTest_test.h"
#include "booking/KLProxyChooseController.h"
#include "booking/KLSceneInfosCell.h"
#include "booking/KLSceneMessageView.h"
#include "booking/KLSceneTableController.h"
#include "core/location/KLLocation.h"
#include "core/model/SceneEntity.h"
#include "map/KLDetailAdressController.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIImage.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/table/UITableView.h"
#include "shell/links/KLScreenNames.h"
#include "tests/support/StandIns.h"
#include "ui/controls/KLBookOrderWatermarkView.h"
#include "ui/screens/KLBaseController.h"
#include "ui/screens/KLBaseNavigationController.h"

namespace bookingtest {
namespace {

// The driver's tourism route form is the home screen's: known here by its name and property.
// This program does not link home, so a stand-in of that name fills the storyboard scene the
// list asks for and keeps the scene it is given by key (home's own tests set the real form's).
class TourismFormStandIn : public KLBaseController {
public:
    std::shared_ptr<SceneEntity> sceneEntity;
};

void registerTourismFormStandIn() {
    const bool registered = kelotest::registerStandIn<TourismFormStandIn>(KLScreenNames::kTourismRouteForm.className, [](auto& cls) {
        cls.property("sceneEntity", &TourismFormStandIn::sceneEntity);
    });
    if (!registered) return;
    platform::registerStoryboard(KLScreenNames::kTourismRouteForm.storyboard).scene(KLScreenNames::kTourismRouteForm.identifier, [] {
        return alloc<TourismFormStandIn>();
    });
}

bool isTourismForm(const UIViewControllerRef& screen) {
    return screen && screen->className() == KLScreenNames::kTourismRouteForm.className;
}
std::shared_ptr<SceneEntity> tourismFormScene(const UIViewControllerRef& screen) {
    return isTourismForm(screen) ? screen->valueForKey("sceneEntity").object<SceneEntity>() : nullptr;
}

constexpr const char* kSceneListPath = "/Menu/getSceneList";
constexpr const char* kEventListPath = "/Menu/getSysEventList";

nlohmann::json sceneRecords(int from, int count) {
    auto list = nlohmann::json::array();
    for (int i = from; i < from + count; ++i) {
        list.push_back({{"id", 500 + i},
                        {"lat", 39.9 + i * 0.001},
                        {"lon", 116.4 + i * 0.001},
                        {"name", "景点" + std::to_string(i)},
                        {"address", "地址" + std::to_string(i)},
                        {"long_address", "北京市地址" + std::to_string(i)},
                        {"image_url", ""},
                        {"url", ""},
                        {"desc", "说明" + std::to_string(i)}});
    }
    return list;
}

class SceneListTest : public BookingStackTest {
protected:
    void SetUp() override {
        BookingStackTest::SetUp();
        registerTourismFormStandIn();
    }
    std::shared_ptr<KLSceneTableController> openList(std::int64_t role = 1) {
        auto list = alloc<KLSceneTableController>();
        list->setRole(role);
        list->init();
        root->pushViewController(list, false);
        ui.settle();
        kelotest::runUntilLoadsLanded();
        runUntilIdle();
        ui.settle();
        return list;
    }
    static NSInteger rows(const std::shared_ptr<KLSceneTableController>& list) {
        return list->tableViewNumberOfRowsInSection(list->tableView(), 0);
    }
    static std::shared_ptr<KLSceneInfosCell> row(const std::shared_ptr<KLSceneTableController>& list, NSInteger r) {
        return std::dynamic_pointer_cast<KLSceneInfosCell>(
            list->tableViewCellForRowAtIndexPath(list->tableView(), NSIndexPath::indexPathForRowInSection(r, 0)));
    }

};

// Rows: 1 + ceil(n / 3); the last row holds what remains; no scenes shows the empty view.
TEST_F(SceneListTest, RowsHoldThreeScenesAndAnEmptyListShowsTheTip) {
    const struct {
        int scenes;
        NSInteger rows;
        int lastRowTiles;
    } cases[] = {{0, 1, 0}, {6, 3, 3}, {7, 4, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenes);
        answer(kSceneListPath, {{"list", sceneRecords(0, c.scenes)}, {"total_count", c.scenes}});
        auto list = openList();
        EXPECT_EQ(rows(list), c.rows);
        auto head = list->tableViewCellForRowAtIndexPath(list->tableView(), NSIndexPath::indexPathForRowInSection(0, 0));
        ASSERT_TRUE(head);
        EXPECT_EQ(head->textLabel()->text(), "热门景点");
        EXPECT_EQ(list->tableViewHeightForRowAtIndexPath(list->tableView(), NSIndexPath::indexPathForRowInSection(0, 0)), 30);
        if (c.scenes == 0) {
            ASSERT_TRUE(list->emptyView());
            EXPECT_EQ(list->tableView()->tableFooterView(), list->emptyView());
            EXPECT_EQ(list->emptyView()->tipLabel()->text(), "暂时还没发现任何景点哦");
            EXPECT_TRUE(list->emptyView()->linkBtn()->isHidden());
        } else {
            EXPECT_FALSE(list->emptyView());
            auto last = row(list, c.rows - 1);
            ASSERT_TRUE(last);
            for (long slot = 1; slot <= 3; ++slot) EXPECT_EQ(last->tileInSlot(slot) != nullptr, slot <= c.lastRowTiles) << slot;
            auto tile = row(list, 1)->tileInSlot(1);
            ASSERT_TRUE(tile);
            EXPECT_EQ(tile->titleLabel->text(), "景点0");
            EXPECT_EQ(tile->descLabel->text(), "说明0");
        }
        root->popToRootViewControllerAnimated(false);
        ui.settle();
    }
}

// A first page of 21 with a total of 21 ends load-more; with 30 the second page appends 9.
// Each request names its page, the role and 21 a page; the user only when logged in.
TEST_F(SceneListTest, PagesFollowTheTotalCount) {
    answer(kSceneListPath, {{"list", sceneRecords(0, 21)}, {"total_count", 21}}).times(1);
    auto alone = openList();
    EXPECT_FALSE(alone->canLoadMore());
    EXPECT_FALSE(sent(kSceneListPath).back().contains("user_cid"));
    root->popToRootViewControllerAnimated(false);
    ui.settle();

    logIn();
    net().clearLog();
    answer(kSceneListPath, {{"list", sceneRecords(0, 21)}, {"total_count", 30}});
    answer(kSceneListPath, {{"list", sceneRecords(21, 9)}, {"total_count", 30}, {"message", "已是全部景点"}}).whenBodyContains("page=2");
    auto list = openList(2);
    EXPECT_TRUE(list->canLoadMore());
    EXPECT_EQ(rows(list), 8);
    list->startLoading();
    land();
    EXPECT_EQ(list->scenes().size(), 30u);
    EXPECT_FALSE(list->canLoadMore());
    EXPECT_EQ(rows(list), 11);
    ui.settle();
    EXPECT_TRUE(shows("已是全部景点")) << "a reply's message is toasted";
    EXPECT_EQ(row(list, 10)->tileInSlot(3)->titleLabel->text(), "景点29");
    const auto requests = sent(kSceneListPath);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].at("page"), "1");
    EXPECT_EQ(requests[1].at("page"), "2");
    for (const auto& r : requests) {
        EXPECT_EQ(r.at("page_size"), "21");
        EXPECT_EQ(r.at("role"), "2");
        EXPECT_EQ(r.at("user_cid"), "cid-1001");
    }
    EXPECT_EQ(sent(kEventListPath).back().at("ad_type"), "zby_banner");
}

// A load-more overtaken by a refresh: the held page-2 reply lands after the refresh's page 1
// and is dropped, so the list is page 1 once, not page 1 with a stale page 2 behind it.
TEST_F(SceneListTest, ARepliesOfSupersededRequestsAreDropped) {
    answer(kSceneListPath, {{"list", sceneRecords(0, 21)}, {"total_count", 30}});
    auto list = openList();
    auto& held = answer(kSceneListPath, {{"list", sceneRecords(21, 9)}, {"total_count", 30}}).whenBodyContains("page=2").hold();
    list->startLoading();
    ASSERT_TRUE(runUntil([&] { return held.hitCount() == 1; }));
    answer(kSceneListPath, {{"list", sceneRecords(100, 21)}, {"total_count", 30}}).times(1);
    list->startRefreshing();
    land();
    ASSERT_EQ(list->scenes().size(), 21u);
    held.release();
    land();
    EXPECT_EQ(list->scenes().size(), 21u) << "the overtaken page 2 is not appended";
    EXPECT_EQ(list->scenes()[0]["name"].stringValue(), "景点100");
    EXPECT_TRUE(list->canLoadMore());

    // A failure keeps the list, shows the message and ends load-more.
    answer(kSceneListPath, {{"code", 1}, {"message", "景点加载失败"}}).times(1);
    list->startLoading();
    land();
    ui.settle();
    EXPECT_EQ(list->scenes().size(), 21u);
    EXPECT_FALSE(list->canLoadMore());
    EXPECT_TRUE(shows("景点加载失败"));
}

// Banners: the carousel heads the table while there are some; the same list again leaves the
// carousel running as it is; an empty list takes the head away; a tap follows only server
// links of the allowed schemes.
TEST_F(SceneListTest, BannersReloadOnlyWhenTheyChange) {
    const nlohmann::json banners = nlohmann::json::array(
        {{{"image_url", ""}, {"url", "kelorusomi://booking?type=21"}}, {{"image_url", ""}, {"url", "javascript:alert(1)"}}});
    answer(kSceneListPath, {{"list", sceneRecords(0, 3)}, {"total_count", 3}});
    answer(kEventListPath, {{"list", banners}});
    auto list = openList();
    EXPECT_EQ(list->tableView()->tableHeaderView(), list->carousel());
    EXPECT_EQ(list->numberOfPage(list->carousel()), 2);
    EXPECT_EQ(list->carousel()->frame().size.height, list->tableView()->bounds().size.width * 200 / 640);
    const auto timer = list->carousel()->turningTimer();
    ASSERT_TRUE(timer);
    list->startRefreshing();
    land();
    EXPECT_EQ(list->carousel()->turningTimer(), timer) << "an unchanged list does not reload the carousel";

    platform::resetSystemOpenedURLs();
    list->caroselDidSelect(list->carousel(), 0);
    list->caroselDidSelect(list->carousel(), 1);
    list->caroselDidSelect(list->carousel(), 2);
    EXPECT_EQ(platform::systemOpenedURLs(), std::vector<std::string>{"kelorusomi://booking?type=21"})
        << "another scheme and an index outside the banners open nothing";

    // The link table: only the app's scheme and the web's go out.
    const struct {
        const char* url;
        bool opened;
    } links[] = {{"https://127.0.0.1:1/zby", true}, {"http://127.0.0.1:1/zby", true}, {"KELORUSOMI://booking?type=21", true},
                 {"tel:10086", false}, {"weixin://dl/business", false}, {"", false}};
    auto table = nlohmann::json::array();
    for (const auto& l : links) table.push_back({{"image_url", ""}, {"url", l.url}});
    answer(kEventListPath, {{"list", table}});
    list->startRefreshing();
    land();
    ASSERT_EQ(list->numberOfPage(list->carousel()), 6);
    for (long i = 0; i < 6; ++i) {
        SCOPED_TRACE(links[i].url);
        platform::resetSystemOpenedURLs();
        list->caroselDidSelect(list->carousel(), i);
        EXPECT_EQ(platform::systemOpenedURLs().size(), links[i].opened ? 1u : 0u);
    }

    answer(kEventListPath, {{"list", nlohmann::json::array()}});
    list->startRefreshing();
    land();
    EXPECT_FALSE(list->tableView()->tableHeaderView());
    EXPECT_EQ(list->numberOfPage(list->carousel()), 0);
}

// The role decides the task and the page view; a searched place (id 0) replaces the search
// page, a listed scene stays above the list.
TEST_F(SceneListTest, ATappedOrSearchedSceneOpensTheRolesForm) {
    answer(kSceneListPath, {{"list", sceneRecords(0, 2)}, {"total_count", 2}});
    for (std::int64_t role : {1, 2}) {
        SCOPED_TRACE(role);
        auto list = openList(role);
        const auto reports = UsageAnalytics::primary()->reports();
        const UsageAnalytics::Report page{UsageAnalytics::Kind::PageBegin, role == 1 ? "PassengerSceneHome" : "DriverSceneHome", {}, {}};
        EXPECT_NE(std::find(reports.begin(), reports.end(), page), reports.end());
        auto cell = row(list, 1);
        ASSERT_TRUE(cell);
        auto tile = cell->tileInSlot(2);
        ASSERT_TRUE(tile);
        tile->sceneButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
        ui.settle();
        ASSERT_EQ(root->viewControllers().size(), 3u);
        EXPECT_EQ(root->viewControllers()[1], list) << "the list stays under the form";
        std::shared_ptr<SceneEntity> opened;
        if (role == 1) {
            auto host = std::dynamic_pointer_cast<KLProxyChooseController>(root->viewControllers()[2]);
            ASSERT_TRUE(host);
            EXPECT_EQ(host->type(), 21);
            opened = host->sceneEntity();
        } else {
            ASSERT_TRUE(isTourismForm(root->viewControllers()[2]));
            opened = tourismFormScene(root->viewControllers()[2]);
        }
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->_id, 501);
        EXPECT_EQ(opened->name, "景点1");

        // The search: its page leaves the stack when a place is chosen.
        root->popViewControllerAnimated(false);
        ui.settle();
        list->clickSearchOtherSceneBtn();
        ui.settle();
        auto search = std::dynamic_pointer_cast<KLDetailAdressController>(root->topViewController());
        ASSERT_TRUE(search);
        auto place = KLLocation::initWithCoordinate({39.99, 116.30});
        place->setShort_address("颐和园");
        place->setAddress("北京市海淀区新建宫门路19号");
        search->delegate()->detailAddressDidSelectInAddress(search, place);
        ui.settle();
        ASSERT_EQ(root->viewControllers().size(), 3u);
        EXPECT_EQ(root->viewControllers()[1], list);
        auto top = root->viewControllers()[2];
        EXPECT_FALSE(std::dynamic_pointer_cast<KLDetailAdressController>(top));
        auto host = std::dynamic_pointer_cast<KLProxyChooseController>(top);
        ASSERT_TRUE(role == 1 ? host != nullptr : isTourismForm(top));
        auto scene = role == 1 ? host->sceneEntity() : tourismFormScene(top);
        ASSERT_TRUE(scene);
        EXPECT_EQ(scene->_id, 0);
        EXPECT_EQ(scene->name, "颐和园");
        EXPECT_EQ(scene->address, "颐和园");
        EXPECT_EQ(scene->long_address, "北京市海淀区新建宫门路19号");
        EXPECT_FLOAT_EQ(scene->lat, 39.99f);
        EXPECT_FLOAT_EQ(scene->lon, 116.30f);
        root->popToRootViewControllerAnimated(false);
        ui.settle();
    }
}

class SceneTapRecorder : public NSObject, public KLSceneInfosCellDelegate {
public:
    void clickSceneInfoView(const std::shared_ptr<SceneEntity>& scene) override { names.push_back(scene->name); }
    std::vector<std::string> names;
};

// The row cell: two scenes fill slots 1 and 2; a reused cell given one scene empties the rest;
// a tap reports its own scene, and a delegate that is not a scene delegate gets nothing.
TEST_F(SceneListTest, ARowCellFillsItsSlotsAndReportsTheTappedScene) {
    auto objects = loadNibNamed(nullptr, KLSceneInfosCell::kNibName, nullptr);
    ASSERT_EQ(objects.size(), 1u);
    auto cell = std::dynamic_pointer_cast<KLSceneInfosCell>(objects.front());
    ASSERT_TRUE(cell);
    auto recorder = alloc<SceneTapRecorder>();
    cell->setDelegate(recorder);
    const Value three = Value::fromJson(sceneRecords(0, 3));
    cell->setSceneInfoViewsWithArrayDefaultNum(*three.array(), 3);
    const Value two = Value::fromJson(sceneRecords(10, 2));
    cell->setSceneInfoViewsWithArrayDefaultNum(*two.array(), 3);
    ASSERT_TRUE(cell->tileInSlot(1) && cell->tileInSlot(2));
    EXPECT_FALSE(cell->tileInSlot(3));
    EXPECT_EQ(cell->slotView(1)->subviews().size(), 1u) << "the earlier row's tile is gone";
    EXPECT_EQ(cell->tileInSlot(2)->sceneButton->tag(), 2);
    EXPECT_EQ(cell->tileInSlot(2)->tag(), 102);
    cell->tileInSlot(2)->sceneButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(recorder->names, std::vector<std::string>{"景点11"});

    const Value one = Value::fromJson(sceneRecords(20, 1));
    cell->setSceneInfoViewsWithArrayDefaultNum(*one.array(), 3);
    EXPECT_TRUE(cell->tileInSlot(1));
    EXPECT_FALSE(cell->tileInSlot(2));
    EXPECT_FALSE(cell->tileInSlot(3));

    auto stranger = alloc<NSObject>();
    cell->setDelegate(stranger);
    cell->tileInSlot(1)->sceneButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(recorder->names.size(), 1u);

    // A tile without a picture shows the placeholder.
    EXPECT_EQ(cell->tileInSlot(1)->sceneImageView->image(), UIImage::imageNamed("bg_attractions_default"));
}

// The scene banner: arrow and picture only with a page; a tap opens the page.
TEST_F(SceneListTest, TheSceneBannerShowsItsLinkOnlyWithAPage) {
    auto banner = KLSceneMessageView::initViewWithNibNamed(KLSceneMessageView::kNibName);
    ASSERT_TRUE(banner);
    for (const std::string url : {"", "https://example.com/scene"}) {
        SCOPED_TRACE(url);
        auto scene = alloc<SceneEntity>();
        scene->name = "八达岭长城";
        scene->url = url;
        banner->setSceneInfo(scene);
        EXPECT_EQ(banner->sceneNameLable->text(), "八达岭长城");
        EXPECT_EQ(banner->arrowImageView->isHidden(), url.empty());
        EXPECT_EQ(banner->sceneImageView->isHidden(), url.empty());
        platform::resetSystemOpenedURLs();
        banner->sceneMessageBtn->sendActionsForControlEvents(UIControlEventTouchUpInside);
        EXPECT_EQ(platform::systemOpenedURLs().size(), url.empty() ? 0u : 1u);
    }
}

}  // namespace
}  // namespace bookingtest
