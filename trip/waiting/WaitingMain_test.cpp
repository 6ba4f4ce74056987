// The same-city waiting content: the map over the actions panel at the height the order calls
// for, the thanks-fee strip only while no fee was added, and what the floating panel is given.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/uikit/controls/UILabel.h"
#include "trip/waiting/KLWaitingActionController.h"
#include "trip/waiting/KLWaitingMainController.h"
#include "trip/waiting/KLWaitingMapController.h"
#include "ui/overlays/KLFloatingAdsController.h"
#include "ui/screens/TripTest_test.h"

namespace {

using triptest::detail;
using triptest::ride;

// Each test opens the content on the navigation stack with the network already answered, then
// reads the child controllers that the content made for itself.
class WaitingMainTest : public triptest::TripTest {
protected:
    // The drivers request gets its answer before the controller exists, so a request made while
    // loading finds it. The order information is set before the push, because the layout checked
    // afterwards depends on it.
    std::shared_ptr<KLWaitingMainController> open(const Json& infos) {
        answer("BookingPassenger/getRideDrivers", Json{{"code", 0}, {"drivers", Json::array()}});
        auto content = alloc<KLWaitingMainController>();
        content->init();
        content->setOrderInfos(infos);
        push(content);
        settle();
        return content;
    }
    // Reads the label that is the first subview of the strip. No strip, an empty strip or another
    // kind of view all give an empty string, so a wrong strip fails the comparison instead of
    // crashing the test.
    static std::string stripText(const std::shared_ptr<KLWaitingMainController>& c) {
        if (!c->tipMask() || c->tipMask()->subviews().empty()) return {};
        auto label = std::dynamic_pointer_cast<UILabel>(c->tipMask()->subviews().front());
        return label ? label->text() : std::string();
    }
};

TEST_F(WaitingMainTest, TheMapTakesWhatThePanelLeavesAndTheStripShowsOnlyWithoutAFee) {
    struct Row {
        const char* label;
        Json infos;
        bool strip;
        double panel;
    };
    // The price rows compare the two amounts: 30 against 30 shows the strip, 35 against 30 means 5
    // was added and hides it, and NaN hides it too. The person and goods rows leave the prices to
    // ride() and expect the strip. Without order information or a ride the panel is 200 high and
    // there is no strip.
    const std::vector<Row> rows = {
        {"no fee yet", detail(ride({{"price", 30}, {"suggest_price", 30}})), true, 200},
        {"a fee added", detail(ride({{"price", 35}, {"suggest_price", 30}})), false, 200},
        {"prices that are no amount", detail(ride({{"price", "NaN"}, {"suggest_price", "NaN"}})), false, 200},
        {"four persons", detail(ride({{"person_num", 4}})), true, 150},
        {"goods", detail(ride({{"pkg_info", {{"pkg_desc", "文件"}}}})), true, 70},
        {"no order information", Json(), false, 200},
        {"no ride", Json{{"code", 0}}, false, 200},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        auto content = open(row.infos);
        ASSERT_TRUE(content->routeController() && content->actionController());
        EXPECT_EQ(content->actionController()->panelHeight(), row.panel);
        const CGRect bounds = content->contentView()->bounds();
        // The map and the panel share the height without a gap or an overlap: with a panel of 150,
        // the map ends and the panel begins 150 above the bottom edge.
        const CGRect map = content->routeController()->view()->frame();
        EXPECT_EQ(map.origin.y, 0);
        EXPECT_EQ(map.size.height, bounds.size.height - row.panel);
        EXPECT_EQ(content->actionController()->view()->frame().origin.y, bounds.size.height - row.panel);
        EXPECT_EQ(content->tipMask() != nullptr, row.strip);
        if (row.strip) {
            EXPECT_EQ(stripText(content), kThanksFeeInvitation);
            EXPECT_EQ(content->routeController()->bottomView(), content->tipMask());
            EXPECT_EQ(content->tipMask()->frame().size.height, 40);
        }
        // Back to the root before the next row, so that each content is pushed onto the same
        // stack.
        nav->popToRootViewControllerAnimated(false);
        settle();
    }
}

TEST_F(WaitingMainTest, TheFloatingPanelGetsTheAdAndAGoodsDeliverysMessage) {
    const Json ad = {{"image_url", "http://img.kelo.test/ad.png"}, {"url", "https://kelo.test/a"}};
    struct Row {
        const char* label;
        Json infos;
        bool ad;
        const char* message;  // "" none
    };
    // The message needs both a package and a comment. The second row has only the comment, the
    // third only the package, and both expect no message.
    const std::vector<Row> rows = {
        {"goods with a comment", detail(ride({{"pkg_info", {{"pkg_desc", "文件"}}}, {"initiator_comment", "放门卫"}}), {{"ad_entity", ad}}), true,
         "放门卫"},
        {"same city with a comment", detail(ride({{"initiator_comment", "带了行李"}})), false, ""},
        {"goods without a comment", detail(ride({{"pkg_info", {{"pkg_desc", "文件"}}}})), false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        auto content = open(row.infos);
        ASSERT_TRUE(content->adsController());
        // Null JSON and an empty object both count as no ad.
        EXPECT_EQ(content->adsController()->ads().is_object() && !content->adsController()->ads().empty(), row.ad);
        if (row.ad) {
            EXPECT_EQ(content->adsController()->ads(), ad);
        }
        // value() throws on JSON that is not an object, so the type is checked first.
        const Json& message = content->adsController()->message();
        EXPECT_EQ(message.is_object() ? message.value("content", std::string()) : std::string(), row.message);
        // The panel lies over the map and the actions.
        EXPECT_EQ(content->contentView()->subviews().back(), content->adsController()->view());
        nav->popToRootViewControllerAnimated(false);
        settle();
    }
}

TEST_F(WaitingMainTest, AppearingShowsTheLocateButtonNotTheNavigation) {
    auto content = open(detail(ride()));
    // Passes for a button that does not exist as well as for a hidden one.
    EXPECT_FALSE(content->routeController()->navigationButton() && !content->routeController()->navigationButton()->isHidden());
    ASSERT_TRUE(content->routeController()->locateButton());
    EXPECT_FALSE(content->routeController()->locateButton()->isHidden());
    // A new panel from the same snapshot keeps the layout.
    auto before = content->actionController();
    // The old controller is still held in `before`, so the new one cannot reuse its address, and
    // its removal from the parent can be checked after the reload.
    content->reloadControllers();
    EXPECT_NE(content->actionController(), before);
    EXPECT_EQ(content->actionController()->view()->superview(), content->contentView());
    EXPECT_FALSE(before->parentViewController());
    // The new actions view has to go in below the floating panel, not on top of it.
    EXPECT_EQ(content->contentView()->subviews().back(), content->adsController()->view());
}

}  // namespace
