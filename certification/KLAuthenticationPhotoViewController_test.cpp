// The certification screen: each slot's state, lock and placeholder derived from the stored
// driver record, the header, "申请认证" and the banner; the way back; the invite code rules; the
// popup by shown state; the request chosen per slot and status; the upload quality.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "certification/CertificationForm.h"
#include "certification/KLAuthenticationPhotoViewController.h"
#include "core/model/DriverEntity.h"
#include "core/model/ReplacePhotoEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/api/KLHttpClient.h"
#include "core/model/UserProfileEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "core/session/KLUser.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "tests/support/HeldReplies.h"
#include "tests/support/PlainNavigation.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/TestImages.h"
#include "tests/support/UIDriverTest.h"

namespace {

// Checks the certification screen from outside: each screen test stores a driver record, pushes
// the screen on a plain navigation stack and reads back its views, alerts and popups. A Record is
// the short form of that stored record; userWith expands it, and open stores it before the push
// because the screen derives what it shows from the store. The upload tests add a scripted peer
// that answers the requests, then compare the toast, the slot and the record stored afterwards.
// Rows fill Record by position, so moving a field or adding one in the middle changes the meaning
// of the existing rows.
struct Record {
    std::int32_t a = 0;
    const char* v = "0";
    const char* d = "0";
    const char* c = "0";
    // One switch for all three photo addresses. With every state at "0", true stands for a full
    // set of uploaded photos and enables "申请认证", while false is the empty form with the button
    // disabled.
    bool urls = true;
    std::int32_t repEnable = 0;
    std::int32_t carReplacementState = -1;  // -1: no replacement record
    std::int32_t infoState = 0;
};

// Builds a new user and driver for each call, so nothing an upload stored in one row leaks into
// the next. The cid "1001" is the one the scripted replies and the saved session use too. Invite
// code and addresses are left unset; tests that need a code set it on the result.
std::shared_ptr<UserInfoEntity> userWith(const Record& r) {
    auto user = alloc<UserInfoEntity>();
    user->cid = "1001";
    auto driver = alloc<DriverEntity>();
    driver->allVerified = r.a;
    driver->haveLicensePhoto = r.v;
    driver->haveDriveLicensePhoto = r.d;
    driver->havaCarPhoto = r.c;
    if (r.urls) {
        driver->licensePhotoUrl = "http://127.0.0.1:1/v.jpg";
        driver->driveLicensePhotoUrl = "http://127.0.0.1:1/d.jpg";
        driver->carPhotoUrl = "http://127.0.0.1:1/c.jpg";
    }
    driver->carPhotoInfo = "照片模糊";
    driver->rep_driver_lic_enable = r.repEnable;
    driver->driver_info_state = r.infoState;
    // 0 would be a state of its own, so a negative value is what leaves the list empty. The
    // element's photo_id 4 matters as well: the replacement upload is expected to send it back,
    // and to send 0 when the list is empty.
    if (r.carReplacementState >= 0) {
        driver->carPhotoInfos.push_back(Value(ValueDictionary{{"photo_id", 4},
                                                              {"carPhotoUrl", "http://127.0.0.1:1/r.jpg"},
                                                              {"carPhotoState", r.carReplacementState}}));
    }
    user->driverInfo = driver;
    return user;
}

class CertificationScreenTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        // The screen asks the current user to sync; made first, it finds the record set here.
        KLUser::currentUser();
        navigation = kelotest::makePlainNavigation();
        window->setRootViewController(navigation);
        ui.settle();
    }
    // Replaces the stored user first, then pushes. A test that wants to see what an earlier step
    // left in the store must call pushScreen instead, since this would overwrite it.
    std::shared_ptr<KLAuthenticationPhotoViewController> open(const Record& r) {
        GlobalObj::setUserInfoEntity(userWith(r));
        return pushScreen();
    }
    // The screen over the stored record as it is.
    std::shared_ptr<KLAuthenticationPhotoViewController> pushScreen() {
        auto screen = alloc<KLAuthenticationPhotoViewController>();
        screen->init();
        navigation->pushViewController(screen, false);
        ui.settle();
        return screen;
    }

    std::shared_ptr<KLBaseNavigationController> navigation;
};

TEST_F(CertificationScreenTest, SlotsHeaderAndButtonFromTheRecord) {
    // The header text, the three shown slot states, the locks of the two licence slots, then the
    // visibility of the button, banner and invite row. The shown state can differ from the stored
    // one, which is why the slots have their own columns. carReplace only adds a check of the car
    // slot's text when it is true.
    struct Row {
        const char* what;
        Record record;
        const char* header;
        std::int32_t vehicle, driver, car;
        bool vehicleLocked, driverLocked;
        bool submitShown, submitEnabled, banner, inviteRow;
        bool carReplace;
    };
    // Some rows worth tracing: a certified driver licence "3" with repEnable 1 is shown as 4 and
    // unlocked, so it can be replaced. A certified car with a replacement in state 1 is shown as
    // 1, but with a replacement in state 2 it falls back to 3. A stored car state "1" without an
    // address, under overall state 2, is shown as 2. Stored overall states 7 and -1 give exactly
    // the row of state 0 with all photos uploaded.
    const Row rows[] = {
        {"nothing yet", {0, "0", "0", "0", false}, "未认证", 0, 0, 0, false, false, true, false, true, true, false},
        {"all uploaded", {0}, "未认证", 0, 0, 0, false, false, true, true, true, true, false},
        {"under review locks both licences", {1, "1", "2", "1"}, "审核中", 1, 2, 1, true, true, true, false, true, true, false},
        // Only the overall state differs between these two: under review it alone locks both
        // licence slots, though neither photo is certified or waiting.
        {"under review alone locks", {1, "0", "2", "0"}, "审核中", 0, 2, 0, true, true, true, false, true, true, false},
        {"rejected leaves them open", {2, "0", "2", "0"}, "未通过", 0, 2, 0, false, false, true, false, true, true, false},
        {"rejected car", {2, "3", "3", "2"}, "未通过", 3, 3, 2, true, true, true, false, true, true, false},
        {"reviewing car without URL shows A", {2, "0", "0", "1", false}, "未通过", 0, 0, 2, false, false, true, false, true, true, false},
        {"certified", {3, "3", "3", "3"}, "已认证", 3, 3, 3, true, true, false, false, false, false, false},
        {"licence due", {3, "3", "3", "3", true, 1}, "已认证", 3, 4, 3, true, false, false, false, false, false, false},
        {"car replacement under review", {3, "3", "3", "3", true, 0, 1}, "已认证", 3, 3, 1, true, true, false, false, false, false, true},
        {"rejected replacement shows the certified photo", {3, "3", "3", "3", true, 0, 2}, "已认证", 3, 3, 3, true, true, false, false, false, false, false},
        {"state 7 reads 0", {7}, "未认证", 0, 0, 0, false, false, true, true, true, true, false},
        {"negative state reads 0", {-1}, "未认证", 0, 0, 0, false, false, true, true, true, true, false},
        {"fast review sent", {0, "0", "0", "0", true, 0, -1, 1}, "未认证", 0, 0, 0, false, false, true, true, false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto screen = open(row.record);
        EXPECT_EQ(screen->statusLab()->text(), row.header);
        EXPECT_EQ(screen->drivingLicenseView()->status(), row.vehicle);
        EXPECT_EQ(screen->driverLicenseView()->status(), row.driver);
        EXPECT_EQ(screen->carPhotoView()->status(), row.car);
        EXPECT_EQ(!screen->drivingLicenseView()->isUserInteractionEnabled(), row.vehicleLocked);
        EXPECT_EQ(!screen->driverLicenseView()->isUserInteractionEnabled(), row.driverLocked);
        // The car photo has no lock column because its slot takes touches in every row, even while
        // a replacement is under review; the popup then simply offers no action.
        EXPECT_TRUE(screen->carPhotoView()->isUserInteractionEnabled());
        EXPECT_EQ(!screen->rightNavBtn()->isHidden(), row.submitShown);
        EXPECT_EQ(screen->rightNavBtn()->isEnabled(), row.submitEnabled);
        EXPECT_EQ(!screen->priorityBtn()->isHidden(), row.banner);
        EXPECT_EQ(screen->inviteCodeView() != nullptr, row.inviteRow);
        // The header icon sits lower under the banner.
        EXPECT_EQ(screen->statusImage()->frame().origin.y, row.banner ? 60 : 15);
        // A locked vehicle licence shows this fixed picture instead of the photo, even in the row
        // where its own state is 0 and only the overall state locks it.
        if (row.vehicleLocked) {
            EXPECT_EQ(screen->drivingLicenseView()->mainImageView()->image(), UIImage::imageNamed("bj_photo_driving license"));
        }
        if (row.carReplace) {
            EXPECT_EQ(screen->carPhotoView()->statusLab()->text(), "替换审核中");
        }
        // Back to the root before the next record is stored, so each row looks at one screen and
        // the stack does not grow from row to row.
        navigation->popToRootViewControllerAnimated(false);
        ui.settle();
    }
}

TEST_F(CertificationScreenTest, ARefreshedRecordIsShownOnlyWhileVisible) {
    auto screen = open({1, "1", "1", "1"});
    EXPECT_EQ(screen->statusLab()->text(), "审核中");
    // The event is emitted by hand after the store is replaced: the screen re-reads the record on
    // the event, and the record itself is not passed along.
    GlobalObj::setUserInfoEntity(userWith({3, "3", "3", "3"}));
    KLUser::currentUser()->emit(kUserUpdateEvent);
    EXPECT_EQ(screen->statusLab()->text(), "已认证");
    // Hidden under another screen it does not follow.
    auto above = alloc<KLBaseController>();
    above->init();
    navigation->pushViewController(above, false);
    ui.settle();
    // The store now holds state 2, whose header would be "未通过". The old header staying in place
    // shows that the covered screen ignored the event.
    GlobalObj::setUserInfoEntity(userWith({2, "3", "3", "2"}));
    KLUser::currentUser()->emit(kUserUpdateEvent);
    EXPECT_EQ(screen->statusLab()->text(), "已认证");
}

TEST_F(CertificationScreenTest, LeavingTheScreen) {
    // With "申请认证" enabled the way back asks first.
    auto ready = open({0});
    ready->back();
    ui.settle();
    EXPECT_TRUE(shows(KLAuthenticationPhotoViewController::kReadyText));
    EXPECT_TRUE(shows("下次再说"));
    ui.tap(ViewQuery::text("下次再说"));
    ui.settle();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);

    // Behind the fast review form it leaves both, and nothing on too short a stack.
    auto below = open({0, "0", "0", "0", false});
    below->setBackBeforeTwo(true);
    // popBackView is called directly, which skips the question that back() may ask. The stack is
    // the root and this screen, and dropping two would take the root as well, so both must still
    // be there.
    below->popBackView();
    ui.settle();
    EXPECT_EQ(navigation->viewControllers().size(), 2u) << "two screens: nothing happens";
    // A plain controller takes the place of the form between the two certification screens. The
    // stack is then root, below, form and screen: four controllers, of which two go, leaving below
    // on top.
    auto form = alloc<KLBaseController>();
    form->init();
    navigation->pushViewController(form, false);
    auto screen = alloc<KLAuthenticationPhotoViewController>();
    screen->init();
    screen->setBackBeforeTwo(true);
    navigation->pushViewController(screen, false);
    ui.settle();
    screen->popBackView();
    ui.settle();
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_EQ(navigation->topViewController(), below);
}

TEST_F(CertificationScreenTest, InviteCodeRules) {
    struct Row {
        const char* typed;
        bool valid;
        const char* sent;
    };
    // The code is optional, so empty and blank input is valid and sends nothing. "AB12" is too
    // short, and "AB-12" has five characters but one that is neither letter nor digit. "AB1234" is
    // valid because only its first five characters count, and "AB123" is what gets sent.
    const Row rows[] = {{"", true, ""},          {"   ", true, ""},       {"AB12", false, ""},
                        {"AB123", true, "AB123"}, {"AB1234", true, "AB123"}, {"AB-12", false, ""}};
    auto screen = open({0});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        screen->inviteCodeTF()->setText(row.typed);
        EXPECT_EQ(screen->isInvitedCodeValid(), row.valid);
        EXPECT_EQ(screen->inviteCode(), row.sent);
    }
    // The draft comes back when the record holds no code.
    screen->didInviteCodeSubmitBtn("CD456");
    navigation->popToRootViewControllerAnimated(false);
    ui.settle();
    auto again = open({0});
    EXPECT_EQ(again->inviteCodeTF()->text(), "CD456");
    EXPECT_TRUE(again->canInputInviteCode());
    navigation->popToRootViewControllerAnimated(false);
    ui.settle();
    // Under review, or with a stored code, the field takes no touches.
    auto reviewing = open({1, "1", "1", "1"});
    EXPECT_FALSE(reviewing->canInputInviteCode());
    EXPECT_FALSE(reviewing->inviteCodeTF()->isUserInteractionEnabled());
    EXPECT_EQ(reviewing->inviteCodeTF()->attributedPlaceholder()->string(), "未输入");
}

TEST_F(CertificationScreenTest, AddressesComeBeforeTheSubmission) {
    // The photos are complete, so the button's own condition is met, but userWith sets no
    // addresses. The tap must therefore end in the address alert and not in a request.
    auto screen = open({0});
    screen->clickToVerified();
    ui.settle();
    EXPECT_TRUE(shows(KLAuthenticationPhotoViewController::kAddressText));
    EXPECT_TRUE(shows("马上完善"));
}

TEST_F(CertificationScreenTest, PopupByShownState) {
    struct Row {
        const char* what;
        Record record;
        bool car;  // else the vehicle licence slot
        std::vector<std::string> buttons;
        const char* cancel;
    };
    // The buttons follow the state the slot shows, not just the stored one. The last two rows
    // store the same certified car "3" and differ only in the replacement: with one in state 1 the
    // replace button disappears and just "关闭" is left.
    const std::vector<Row> rows = {
        {"not uploaded", {0, "0", "0", "0", false}, false, {"拍照", "选择图片"}, "取消"},
        {"failed", {2, "0", "0", "2"}, true, {"重新上传"}, "取消"},
        {"certified car of a certified driver", {3, "3", "3", "3"}, true, {"替换车辆照片"}, "关闭"},
        {"replacement under review", {3, "3", "3", "3", true, 0, 1}, true, {}, "关闭"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto screen = open(row.record);
        auto slot = row.car ? screen->carPhotoView() : screen->drivingLicenseView();
        screen->imageViewDidClick(slot);
        ui.settle();
        auto popup = screen->popup();
        // Must be an ASSERT, since the lines below dereference the popup. The titles are then
        // compared as a list, so their order counts too.
        ASSERT_TRUE(popup);
        std::vector<std::string> titles;
        for (const auto& b : popup->actionButtons()) titles.push_back(b->titleForState(UIControlStateNormal));
        EXPECT_EQ(titles, row.buttons);
        EXPECT_EQ(popup->cancelButton()->titleForState(UIControlStateNormal), row.cancel);
        // Reports the cancel button to the screen as the popup would, so that the popup is
        // finished before its screen is popped.
        screen->licenceEditeClickedButtonWithTitle(popup, row.cancel);
        ui.settle();
        navigation->popToRootViewControllerAnimated(false);
        ui.settle();
    }
}


// The uploads against a scripted operator: each answer's toast, slot and stored record.
class CertificationUploadTest : public CertificationScreenTest {
protected:
    void SetUp() override {
        CertificationScreenTest::SetUp();
        platform::settings().infoOverrides.emplace_back("com.kelorusomi.Env", "simulator");
    }
    // Picks a photo for the slot as the picker hands it over, and waits for the answer.
    void pick(const std::shared_ptr<KLAuthenticationPhotoViewController>& screen, const KLAuthenticationPhotoViewRef& slot) {
        // The tap decides where the picture goes: imagePickerFinished is given no slot, and the
        // screen uses the one tapped last. The popup is dismissed by its cancel title and the
        // picker's callback is then made directly, without a picker.
        screen->imageViewDidClick(slot);
        ui.settle();
        screen->licenceEditeClickedButtonWithTitle(screen->popup(), "取消");
        ui.settle();
        screen->imagePickerFinished(nullptr, kelotest::filledImage(CGSizeMake(375, 281), UIColor::blueColor()));
        // The spinner has to run before the wait starts. If it did not, the wait below would end
        // at once and the checks after it would run before an answer had come.
        EXPECT_TRUE(slot->isLoading());
        EXPECT_TRUE(runUntil([&] { return !slot->isLoading(); }));
        ui.settle();
    }

    // Belongs to the fixture, so each test starts with a peer of its own. Within one test the peer
    // keeps all requests, so rows that share a path have to count from what is already there.
    kelotest::ScriptedPeer peer;
};

TEST_F(CertificationUploadTest, LicenceUploadAnswers) {
    struct Row {
        const char* what;
        std::string body;
        const char* toast;
        bool uploaded;
        const char* storedUrl;
        const char* storedCode;
    };
    // All rows are answered with HTTP 200, so the outcome hangs on the body alone. A refusal shows
    // the server's own message, and a body that is not JSON gets the fixed "上传失败". The first reply
    // carries the code ZZ999 on purpose: its photo address is stored, but AB123 must survive.
    // Success without a record still marks the slot uploaded and leaves the stored address empty.
    const Row rows[] = {
        {"accepted", R"({"code":0,"userinfo":{"cid":"1001","driverinfo":{"licensephotourl":"http://127.0.0.1:1/new.jpg","havelicensephoto":"0","invite_code":"ZZ999"}}})",
         "上传成功", true, "http://127.0.0.1:1/new.jpg", "AB123"},
        {"accepted without a record", R"({"code":0})", "上传成功", true, "", "AB123"},
        {"refused", R"({"code":215,"message":"图片需为5MB以内的JPEG"})", "图片需为5MB以内的JPEG", false, "", "AB123"},
        {"205 as any refusal", R"({"code":205,"message":"登录已失效，请重新登录"})", "登录已失效，请重新登录", false, "", "AB123"},
        {"unreadable", "<html>oops</html>", "上传失败", false, "", "AB123"},
    };
    pointServersAt(peer.baseURL());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        peer.answer("/V3/User/v3CarVerify", 200, row.body);
        auto user = userWith({0, "0", "0", "0", false});
        user->driverInfo->invite_code = "AB123";
        GlobalObj::setUserInfoEntity(user);
        auto screen = alloc<KLAuthenticationPhotoViewController>();
        screen->init();
        navigation->pushViewController(screen, false);
        ui.settle();
        pick(screen, screen->drivingLicenseView());
        EXPECT_TRUE(shows(row.toast)) << screenTexts();
        EXPECT_EQ(screen->drivingLicenseView()->isUploaded(), row.uploaded);
        // After a failure the slot must show the default picture again, not the photo that was
        // just chosen but never accepted.
        if (!row.uploaded) {
            EXPECT_EQ(screen->drivingLicenseView()->mainImageView()->image(), UIImage::imageNamed("bj_photo_default"));
        }
        // Read from the store again after the answer, because the upload may have replaced the
        // user object that was set at the start of the row.
        const auto stored = GlobalObj::userInfoEntity()->driverInfo;
        EXPECT_EQ(stored->licensePhotoUrl, row.storedUrl);
        EXPECT_EQ(stored->invite_code, row.storedCode) << "a licence upload keeps the code stored before it";
        ui.advance(3);  // the toast goes
        navigation->popToRootViewControllerAnimated(false);
        ui.settle();
    }
    // The form as the operator reads it: its own fields, the photo as "img", no signature.
    const auto sent = peer.requestsTo("/V3/User/v3CarVerify");
    ASSERT_FALSE(sent.empty());
    // The last request belongs to the "unreadable" row, which is as good as any other: the answer
    // has no influence on the form that was sent before it. The reference points into sent, which
    // has to outlive it.
    const auto& last = sent.back();
    auto find = [&last](const char* name) { return last.part(name); };
    ASSERT_TRUE(find("img"));
    EXPECT_EQ(find("img")->filename, "img.jpg");
    EXPECT_EQ(find("img")->contentType, "image/jpeg");
    ASSERT_TRUE(find("type"));
    EXPECT_EQ(find("type")->content, "1");
    EXPECT_EQ(find("sig"), nullptr);
    EXPECT_TRUE(find("vkey"));
    EXPECT_TRUE(last.header("klcinfo").has_value());
}

// Which path a picked photo goes to, with which fields: an uncertified slot to the upload, a
// certified car photo to the car replacement (the last replacement's id, 0 without one), an
// expiring driver licence to the licence replacement. A car replacement answer without its
// record is a failed upload: the earlier image back, no list element.
TEST_F(CertificationUploadTest, PathsByStatusAndReplacementAnswers) {
    pointServersAt(peer.baseURL());
    const std::string newCar = R"({"code":0,"carPhoto":{"photo_id":9,"carPhotoUrl":"http://127.0.0.1:1/n.jpg","carPhotoState":1}})";
    peer.answer("/V3/User/v3CarVerify", 200, R"({"code":0})");
    peer.answer("/V3/User/replacePhoto", 200, R"({"code":0,"photo_info":{"photo_url":"http://127.0.0.1:1/l.jpg","photo_state":1}})");
    struct Row {
        const char* what;
        Record record;
        bool car;  // else the driver licence
        const char* path;
        const char* field;
        const char* value;
        std::string answer;  // of the car replacement
        const char* toast;
    };
    // For the car replacement, photo_id is 4 when userWith put a replacement in the list and 0
    // when the list is empty. Rows with an empty answer use the replies scripted above; the others
    // script the car replacement's reply themselves.
    const Row rows[] = {
        {"new car photo", {0, "0", "0", "0", false}, true, "/V3/User/v3CarVerify", "type", "3", "", "上传成功"},
        {"new driver licence", {0, "0", "0", "0", false}, false, "/V3/User/v3CarVerify", "type", "2", "", "上传成功"},
        {"certified car, no replacement yet", {3, "3", "3", "3"}, true, "/V3/BookingDriver/replaceCarPhoto", "photo_id", "0", newCar,
         "上传成功"},
        {"certified car after a passed replacement", {3, "3", "3", "3", true, 0, 3}, true, "/V3/BookingDriver/replaceCarPhoto",
         "photo_id", "4", newCar, "上传成功"},
        {"car replacement answered without its record", {3, "3", "3", "3"}, true, "/V3/BookingDriver/replaceCarPhoto", "photo_id",
         "0", R"({"code":0})", "上传失败"},
        {"expiring driver licence", {3, "3", "3", "3", true, 1}, false, "/V3/User/replacePhoto", "photo_type", "1", "", "上传成功"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (!row.answer.empty()) peer.answer("/V3/BookingDriver/replaceCarPhoto", 200, row.answer);
        // The path may have been used by an earlier row. The driver licence row, for example,
        // finds one v3CarVerify request from the car row before it and expects two afterwards.
        const std::size_t before = peer.requestsTo(row.path).size();
        auto screen = open(row.record);
        auto slot = row.car ? screen->carPhotoView() : screen->driverLicenseView();
        // Kept before the upload as the image that a failed one must put back. The list's size is
        // taken as a number, since the list itself may change when the answer is stored.
        const UIImageRef earlier = slot->mainImageView()->image();
        const std::size_t listBefore = GlobalObj::userInfoEntity()->driverInfo->carPhotoInfos.size();
        pick(screen, slot);
        const auto sent = peer.requestsTo(row.path);
        ASSERT_EQ(sent.size(), before + 1);
        ASSERT_TRUE(sent.back().part(row.field));
        EXPECT_EQ(sent.back().part(row.field)->content, row.value);
        EXPECT_TRUE(shows(row.toast)) << screenTexts();
        const auto& list = GlobalObj::userInfoEntity()->driverInfo->carPhotoInfos;
        // Converted to std::string because comparing two char pointers would compare addresses. On
        // failure nothing may have changed; on success the new element must be last, where
        // carPhotoInfos() looks for the current replacement.
        if (std::string(row.toast) == "上传失败") {
            EXPECT_EQ(slot->mainImageView()->image(), earlier);
            EXPECT_FALSE(slot->isUploaded());
            EXPECT_EQ(list.size(), listBefore);
        } else if (!row.answer.empty()) {
            ASSERT_FALSE(list.empty());
            EXPECT_EQ(list.back()["carPhotoUrl"].stringValue(), "http://127.0.0.1:1/n.jpg");
        }
        ui.advance(3);  // the toast goes
        navigation->popToRootViewControllerAnimated(false);
        ui.settle();
    }
}

// Two slots sent one after the other, the second usually before the first answer: each answer
// lands on its own slot and stops its own spinner.
TEST_F(CertificationUploadTest, TwoUploadsAtOnce) {
    pointServersAt(peer.baseURL());
    peer.answer("/V3/User/v3CarVerify", 200, R"({"code":0})");
    auto screen = open({0, "0", "0", "0", false});
    // Unlike pick, this returns without waiting for the answer, which is what lets the second
    // upload start while the first may still be running.
    const auto send = [&](const KLAuthenticationPhotoViewRef& slot, const UIColorRef& colour) {
        screen->imageViewDidClick(slot);
        ui.settle();
        screen->licenceEditeClickedButtonWithTitle(screen->popup(), "取消");
        ui.settle();
        screen->imagePickerFinished(nullptr, kelotest::filledImage(CGSizeMake(375, 281), colour));
    };
    auto licence = screen->drivingLicenseView();
    auto car = screen->carPhotoView();
    send(licence, UIColor::blueColor());
    EXPECT_TRUE(licence->isLoading());
    send(car, UIColor::greenColor());
    EXPECT_TRUE(car->isLoading());
    EXPECT_TRUE(runUntil([&] { return !licence->isLoading() && !car->isLoading(); }));
    ui.settle();
    EXPECT_TRUE(licence->isUploaded());
    EXPECT_TRUE(car->isUploaded());
    // The slot that was never tapped must stay untouched by both answers.
    EXPECT_FALSE(screen->driverLicenseView()->isUploaded());
    const auto sent = peer.requestsTo("/V3/User/v3CarVerify");
    ASSERT_EQ(sent.size(), 2u);
    std::set<std::string> types;
    for (const auto& request : sent) types.insert(request.part("type")->content);
    EXPECT_EQ(types, (std::set<std::string>{"1", "3"})) << "the two requests may arrive in either order";
}

// The screen's own reload of the user read the server before the application was accepted and
// lands after it: the accepted state stands ("审核中", both licences locked, "申请认证" off), and
// a second tap sends nothing. The reload asked after the acceptance brings the server's state.
TEST_F(CertificationUploadTest, AReloadSentBeforeTheSubmissionNeverUndoesIt) {
    pointServersAt(peer.baseURL());
    KLHttpClient::setHostRecord(peer.hostAndPort(), platform::Clock::wallTime() + 1e8);
    // Turns a Record into a reply of the user request, through the same expansion the store uses,
    // so that the server's and the stored state can be written in one notation.
    const auto recordOf = [](const Record& r) {
        return nlohmann::json{{"code", 0}, {"userinfo", userWith(r)->toDictionary()}}.dump();
    };
    peer.answer("/V3/User/userInfoGet", 200, recordOf({0}));
    KLAuth::saveSession("1001", "t");
    // The login starts a sync of its own. It has to be over before the next reply is held, or the
    // held one could go to the login and not to the screen's reload.
    ASSERT_TRUE(runUntil([] { return !KLUser::currentUser()->isSyncing(); }));
    ASSERT_EQ(GlobalObj::userInfoEntity()->driverInfo->allVerified, 0);

    kelotest::HeldReplies held(peer.baseURL());
    // The held reply is the old state 0 and waits until release is called. The peer's script is
    // changed to state 1 straight after, so a reload asked later gets the newer record.
    auto& before = held.hold("/V3/User/userInfoGet", recordOf({0}));
    peer.answer("/V3/User/userInfoGet", 200, recordOf({1, "1", "1", "1"}));
    peer.answer("/V3/User/submitVerifyRequest", 200,
                R"({"code":0,"driverInfo":{"driverinfo":{"allVerified":"1","havecarphoto":"1","havedriverlicensephoto":"1","havelicensephoto":"1"}}})");
    auto screen = alloc<KLAuthenticationPhotoViewController>();
    screen->init();
    navigation->pushViewController(screen, false);
    ui.settle();
    ASSERT_EQ(screen->statusLab()->text(), "未认证");
    ASSERT_TRUE(screen->rightNavBtn()->isEnabled());
    // Makes sure the screen's reload is really outstanding. Without it there would be no late
    // answer and the test would prove nothing.
    ASSERT_TRUE(KLUser::currentUser()->isSyncing());

    // With the button enabled, the way back shows the ready alert, and its "提交" sends the
    // application.
    screen->back();
    ui.settle();
    ui.tap(ViewQuery::text("提交"));
    ASSERT_TRUE(runUntil([&] { return shows("提交成功"); }));
    ui.settle();
    EXPECT_EQ(screen->statusLab()->text(), "审核中");
    // Only now does the old answer with state 0 arrive, after the acceptance has been stored and
    // shown.
    before.release();
    ASSERT_TRUE(held.land());
    ui.settle();

    // The held reload is not among the peer's requests, so the two are the login's and a fresh one
    // made after the acceptance.
    EXPECT_EQ(peer.requestsTo("/V3/User/userInfoGet").size(), 2u) << "the login's, and the one after the acceptance";
    EXPECT_EQ(GlobalObj::userInfoEntity()->driverInfo->allVerified, 1);
    EXPECT_EQ(screen->statusLab()->text(), "审核中");
    EXPECT_FALSE(screen->drivingLicenseView()->isUserInteractionEnabled());
    EXPECT_FALSE(screen->driverLicenseView()->isUserInteractionEnabled());
    EXPECT_FALSE(screen->rightNavBtn()->isEnabled());
    // Tapped through the interface and not by calling the method, so that the disabled button
    // itself is tested. The count below confirms that the application went out once.
    ui.tap(screen->rightNavBtn());
    ui.settle();
    EXPECT_FALSE(shows(KLAuthenticationPhotoViewController::kReadyText));
    EXPECT_EQ(peer.requestsTo("/V3/User/submitVerifyRequest").size(), 1u);
}

// The accepted application's reply says which invite code the operator took: that one is
// stored (not the one typed), the field takes no more touches and shows it from then on.
TEST_F(CertificationUploadTest, TheSubmissionReplyStoresTheInviteCode) {
    pointServersAt(peer.baseURL());
    peer.answer("/V3/User/submitVerifyRequest", 200,
                R"({"code":0,"driverInfo":{"driverinfo":{"allVerified":"1","invite_code":"XY789","havecarphoto":"1",)"
                R"("havedriverlicensephoto":"1","havelicensephoto":"1"}}})");
    // The photos are under review, but the overall state is still 0, and that is what keeps the
    // invite code open for input.
    auto screen = open({0, "1", "1", "1"});
    ASSERT_TRUE(screen->canInputInviteCode());
    screen->didInviteCodeSubmitBtn("AB123");
    screen->back();
    ui.settle();
    ui.tap(ViewQuery::text("提交"));
    ASSERT_TRUE(runUntil([&] { return shows("提交成功"); }));
    ui.settle();
    const auto sent = peer.requestsTo("/V3/User/submitVerifyRequest");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].body.find("invite_code=AB123"), std::string::npos) << sent[0].body;
    EXPECT_EQ(GlobalObj::userInfoEntity()->driverInfo->invite_code, "XY789");
    EXPECT_FALSE(screen->canInputInviteCode());
    EXPECT_FALSE(screen->inviteCodeTF()->isUserInteractionEnabled());
    // The screen opened again shows the stored code.
    navigation->popToRootViewControllerAnimated(false);
    ui.settle();
    // pushScreen and not open, because open would store a new record without a code. The field
    // must show the operator's XY789, not the AB123 handed in before.
    auto again = pushScreen();
    EXPECT_EQ(again->inviteCodeTF()->text(), "XY789");
    EXPECT_FALSE(again->inviteCodeTF()->isUserInteractionEnabled());
}

TEST_F(CertificationUploadTest, NoHostReadsAsAWeakNetwork) {
    // No server answers at this address, so the upload fails without any reply. The spinner must
    // stop all the same, which pick waits for, and the toast is the network text instead of
    // "上传失败".
    kelotest::ClosedPort closed;
    pointServersAt(closed.url(""));
    auto screen = open({0, "0", "0", "0", false});
    pick(screen, screen->carPhotoView());
    EXPECT_TRUE(shows("网络不给力哦")) << screenTexts();
    EXPECT_FALSE(screen->carPhotoView()->isUploaded());
    EXPECT_EQ(GlobalObj::userInfoEntity()->driverInfo->carPhotoUrl, "");
}

// A photo from the library carrying a location (an EXIF block with a GPS directory) goes up as
// pixels only: nothing written in the GPS directory reaches the upload.
TEST_F(CertificationScreenTest, ALocatedPhotoUploadsNoLocation) {
    auto plain = UIImageJPEGRepresentation(kelotest::filledImage(CGSizeMake(40, 30), UIColor::redColor()), 0.9);
    ASSERT_TRUE(plain);
    // The text's length goes into a single byte of the block as 8 + 13 = 21, the 8 being the
    // prefix in front of it. A longer mark still fits up to 247 characters; the offsets 26 and 44
    // do not depend on it.
    const std::string mark = "KELO-GPS-MARK";
    std::vector<std::uint8_t> tiff = {'M', 'M', 0, 42, 0, 0, 0, 8,
                                      // IFD0: one entry, the GPS directory at 26.
                                      0, 1, 0x88, 0x25, 0, 4, 0, 0, 0, 1, 0, 0, 0, 26, 0, 0, 0, 0,
                                      // GPS directory: the processing method, its text at 44.
                                      0, 1, 0, 0x1B, 0, 7, 0, 0, 0, static_cast<std::uint8_t>(8 + mark.size()), 0, 0, 0, 44,
                                      0, 0, 0, 0, 'A', 'S', 'C', 'I', 'I', 0, 0, 0};
    tiff.insert(tiff.end(), mark.begin(), mark.end());
    std::vector<std::uint8_t> app1 = {'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    // The segment length counts its own two bytes but not the marker before them. Here that is 6 +
    // 44 + 21 = 71 bytes of content, so 73, written high byte first.
    const std::size_t segment = app1.size() + 2;
    std::vector<std::uint8_t> located(plain->bytes(), plain->bytes() + 2);  // SOI
    located.insert(located.end(), {0xFF, 0xE1, static_cast<std::uint8_t>(segment >> 8), static_cast<std::uint8_t>(segment & 0xFF)});
    located.insert(located.end(), app1.begin(), app1.end());
    // The rest of the JPEG follows unchanged from its third byte, as the first two were already
    // copied in front of the new segment.
    located.insert(located.end(), plain->bytes() + 2, plain->bytes() + plain->length());
    const auto contains = [](const NSData& data, std::string_view what) {
        const std::string_view bytes(reinterpret_cast<const char*>(data.bytes()), data.length());
        return bytes.find(what) != std::string_view::npos;
    };
    const NSData input(located);
    // Proves that the mark is in the input and that the search finds it; otherwise its absence
    // from the upload would mean nothing.
    ASSERT_TRUE(contains(input, mark));
    auto photo = UIImage::imageWithData(input);
    ASSERT_TRUE(photo) << "the located photo reads";
    auto sent = CertificationForm::encodeForUpload(photo);
    ASSERT_TRUE(sent);
    EXPECT_FALSE(contains(*sent, mark));
    // An empty or broken result would not contain the mark either, so the upload must also still
    // read as an image.
    EXPECT_TRUE(UIImage::imageWithData(*sent));
}

// The expected values fit 2 divided by the megabytes, capped at 0.5: 8 gives 0.25 and 10 gives
// 0.2, while 4 lands exactly on the cap and 1 is held down to it. It is a plain TEST because the
// calculation needs no screen.
TEST(CertificationUpload, QualityBySize) {
    struct Row {
        double megabytes, quality;
    };
    for (const Row& row : {Row{1, 0.5}, Row{4, 0.5}, Row{8, 0.25}, Row{10, 0.2}}) {
        EXPECT_DOUBLE_EQ(CertificationForm::uploadQuality(row.megabytes), row.quality) << row.megabytes;
    }
}

}  // namespace
