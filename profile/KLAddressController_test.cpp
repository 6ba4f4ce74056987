// The home and work editor: it starts from the profile, saves the four place values and the
// times through "/User/updateUserInfo", tells its delegate only when the server took them,
// refuses a missing address, and asks before dropping a change.

#include "booking/BookingTest_test.h"
#include "map/KLLocation.h"
#include "profile/KLAddressController.h"
#include "shell/session/KLUser.h"
#include "ui/KLBarButtonItem.h"

namespace bookingtest {
namespace {

class SaveRecorder : public NSObject, public KLAddressControllerDelegate {
public:
    void addressAndTimeSetSuccess() override { ++saved; }
    int saved = 0;
};

class AddressEditorTest : public BookingStackTest {
protected:
    void SetUp() override {
        BookingStackTest::SetUp();
        logIn();
        recorder = alloc<SaveRecorder>();
    }
    static void profile(bool withHome) {
        ValueDictionary info{{"onwork_time", "08:30"}, {"offwork_time", "18:00"},
                             {"working_point", ValueDictionary{{"latitude", "39.917261"}, {"longitude", "116.440307"},
                                                               {"short_address", "国贸大厦"}, {"long_address", "北京市国贸大厦"}}}};
        if (withHome) {
            info.set("living_point", ValueDictionary{{"latitude", "39.98"}, {"longitude", "116.31"}, {"short_address", "中关村广场"},
                                                     {"long_address", "北京市中关村广场"}});
        }
        KLUser::currentUser()->refreshWithEntities(ValueDictionary{{"cid", "cid-1001"}, {"user_profile_info", info}});
    }
    std::shared_ptr<KLAddressController> open() {
        auto editor = alloc<KLAddressController>();
        editor->init();
        editor->setDelegate(recorder);
        root->pushViewController(editor, false);
        ui.settle();
        return editor;
    }
    static KLLocationRef place(double lat, double lon, const std::string& name) {
        auto location = KLLocation::initWithCoordinate({lat, lon});
        location->setShort_address(name);
        location->setAddress("北京市" + name);
        return location;
    }

    std::shared_ptr<SaveRecorder> recorder;
};

// A new home: "提交" comes alive, the save sends both points and the times; a refusal keeps the
// screen and tells nobody; the server's yes tells the delegate once and closes.
TEST_F(AddressEditorTest, ASavedHomeGoesOutWithWorkAndTheTimes) {
    profile(true);
    auto editor = open();
    EXPECT_EQ(editor->homeAddress(), "中关村广场");
    EXPECT_EQ(editor->workAddress(), "国贸大厦");
    EXPECT_EQ(editor->onworkTime(), "08:30");
    EXPECT_FALSE(editor->saveItem()->enable()) << "nothing changed yet";

    editor->pickAddress(0);
    ui.settle();
    editor->searchDidFinished(nullptr, place(39.99, 116.30, "颐和园"));
    // The picker closes itself on a choice.
    if (root->topViewController() != editor) root->popViewControllerAnimated(false);
    ui.settle();
    EXPECT_EQ(editor->homeAddress(), "颐和园");
    EXPECT_TRUE(editor->saveItem()->enable());

    answer("/User/updateUserInfo", {{"code", 215}, {"message", "地址信息不正确"}}).times(1);
    editor->save();
    land();
    ui.settle();
    EXPECT_EQ(recorder->saved, 0) << "a refusal is no success";
    EXPECT_TRUE(shows("地址信息不正确"));
    EXPECT_EQ(root->topViewController(), editor);

    answer("/User/updateUserInfo", {{"userinfo", {{"cid", "cid-1001"}}}});
    editor->save();
    land();
    ui.settle();
    EXPECT_EQ(recorder->saved, 1);
    EXPECT_NE(root->topViewController(), editor) << "saved, the editor closes";
    const auto saves = sent("/User/updateUserInfo");
    ASSERT_EQ(saves.size(), 2u);
    const FormFields& sentKeys = saves.back();
    EXPECT_EQ(sentKeys.at("living_short_address"), "颐和园");
    EXPECT_EQ(sentKeys.at("living_long_address"), "北京市颐和园");
    EXPECT_EQ(std::stod(sentKeys.at("living_lat")), 39.99);
    EXPECT_EQ(std::stod(sentKeys.at("living_lon")), 116.30);
    EXPECT_EQ(sentKeys.at("working_short_address"), "国贸大厦");
    EXPECT_EQ(sentKeys.at("working_lat"), "39.917261");
    EXPECT_EQ(sentKeys.at("onwork_time"), "08:30");
    EXPECT_EQ(sentKeys.at("offwork_time"), "18:00");
}

// Without a home the save says so and sends nothing; leaving after a change asks first.
TEST_F(AddressEditorTest, AMissingHomeIsRefusedAndAChangeIsNotDroppedSilently) {
    profile(false);
    auto editor = open();
    EXPECT_EQ(editor->homeAddress(), "");
    editor->save();
    ui.settle();
    EXPECT_TRUE(shows("地址没填全哦"));
    EXPECT_TRUE(sent("/User/updateUserInfo").empty());

    editor->pickAddress(1);
    ui.settle();
    editor->searchDidFinished(nullptr, place(39.909574, 116.366521, "北京西站"));
    ui.settle();
    editor->back();
    ui.settle();
    EXPECT_TRUE(shows("确定放弃此次编辑？"));
    EXPECT_EQ(recorder->saved, 0);
}

// Only a session's profile is read: logged out, the editor starts empty whatever is stored.
TEST_F(AddressEditorTest, LoggedOutItStartsEmpty) {
    profile(true);
    KLAuth::logoutCompletion([](auto) {});
    auto editor = open();
    EXPECT_EQ(editor->homeAddress(), "");
    EXPECT_EQ(editor->workAddress(), "");
    EXPECT_EQ(editor->onworkTime(), "");
    EXPECT_EQ(editor->offworkTime(), "");
}

}  // namespace
}  // namespace bookingtest
