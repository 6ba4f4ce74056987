// The publish form: the submit item follows the model's check (topic, destination text
// including "还没想好", a text that is not blank, a photo), the address rows' texts, the topic
// frame, the own position preset, a submit that closes the form and leaves the post cached, and
// a post the database refuses, which leaves the form with its text.

#include <gtest/gtest.h>

#include "core/api/KLHttpClient.h"
#include "core/location/KLLocation.h"
#include "core/location/KLLocationService.h"
#include "core/session/KLAuth.h"
#include "core/store/KLRealmService.h"
#include "map/KLDetailAdressController.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/foundation/sqlite/SQLiteDatabase.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UILabel.h"
#include "social/publish/KLPostPublishController.h"
#include "social/publish/KLPostPublishModel.h"
#include "social/publish/KLPostUtil.h"
#include "tests/support/ExpectProblem.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/TestImages.h"
#include "tests/support/UIDriverTest.h"
#include "ui/KLBarButtonItem.h"
#include "ui/KLCommonSelectView.h"

namespace {

class PublishFormTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        platform::resetURLLoading();
        KLAuth::saveSession("C21", "tk-21");
        KLHttpClient::setHostRecord(peer.hostAndPort(), platform::Clock::wallTime() + 1e8);
        navigation = alloc<UINavigationController>();
        auto root = alloc<UIViewController>();
        root->init();
        navigation->initWithRootViewController(root);
        window->setRootViewController(navigation);
        form = alloc<KLPostPublishController>();
        form->init();
        navigation->pushViewController(form, false);
        ui.settle();
    }
    void TearDown() override {
        navigation.reset();
        form.reset();
        platform::resetURLLoading();
        UIDriverTest::TearDown();
    }
    bool enabled() const { return form->rightItem() && form->rightItem()->isEnabled(); }
    void choose(const std::string& special, const KLLocationRef& address) {
        auto page = alloc<KLDetailAdressController>();
        page->init();
        page->setSpecialChooseText(special);
        form->detailAddressDidSelectInAddress(page, address);
    }
    void type(const std::string& text) {
        form->textField()->setText(text);
        form->multiTextFieldDidChanged(form->textField());
    }
    void photos(int n) {
        std::vector<UIImageRef> images;
        for (int i = 0; i < n; ++i) images.push_back(kelotest::filledImage(CGSizeMake(30, 30), UIColor::blueColor()));
        form->photoGrid()->setSelectedImages(images);
        form->imagesChanged();
    }

    kelotest::ScriptedPeer peer;
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<KLPostPublishController> form;
};

TEST_F(PublishFormTest, SubmitFollowsTheCheck) {
    EXPECT_TRUE(shows("发布结伴"));
    EXPECT_EQ(form->submitText(), "提交");
    EXPECT_FALSE(enabled());
    EXPECT_EQ(form->topicRow()->text(), "选择结伴主题");
    EXPECT_EQ(form->destinationRow()->text(), "选择想去的地方");
    form->setCategoryChangable(1, "周末出游", true);
    EXPECT_EQ(form->topicRow()->text(), "# 周末出游 #");
    choose(KLPostPublishController::kUndecidedDestination, nullptr);
    EXPECT_EQ(form->destinationRow()->text(), "还没想好");
    type(" \n ");
    photos(1);
    EXPECT_FALSE(enabled()) << "blanks and line breaks are no text";
    type("好");
    EXPECT_TRUE(enabled());
    const CGFloat oneRow = form->photoGrid()->view()->frame().size.height;
    photos(0);
    EXPECT_FALSE(enabled()) << "the last photo removed";
    EXPECT_LE(form->photoGrid()->view()->frame().size.height, oneRow);
    // A place: "city • place"; the own position hidden.
    auto station = KLLocation::initWithCoordinate(CLLocationCoordinate2DMake(39.8947, 116.3221));
    station->setShort_address("北京西站");
    station->setKeloCityName("北京");
    choose(KLPostPublishController::kUndecidedDestination, station);
    EXPECT_EQ(form->destinationRow()->text(), "北京 • 北京西站");
    choose(KLPostPublishController::kHiddenPosition, nullptr);
    EXPECT_EQ(form->positionRow()->text(), "不显示位置");
    EXPECT_FALSE(form->model()->currentLocation);
    // The form always scrolls a little.
    EXPECT_GT(form->scrollView()->contentSize().height, form->scrollView()->bounds().size.height);
}

TEST_F(PublishFormTest, SubmitClosesTheFormAndCachesThePost) {
    form->setCategoryChangable(2, "上下班拼车", false);
    choose(KLPostPublishController::kUndecidedDestination, nullptr);
    type("每天国贸上班");
    photos(2);
    ASSERT_TRUE(enabled());
    form->submit();
    EXPECT_FALSE(form->rightItem()) << "cannot be tapped twice";
    EXPECT_TRUE(UIApplication::sharedApplication()->isNetworkActivityIndicatorVisible());
    ASSERT_EQ(KLPostUtil::cachedPosts().size(), 1u) << "cached before any reply";
    ui.settle();
    EXPECT_NE(navigation->topViewController(), form);
    // The peer gives the photos no ids: three failed attempts, then the indicator goes off.
    ASSERT_TRUE(runUntil([] { return !UIApplication::sharedApplication()->isNetworkActivityIndicatorVisible(); }));
    EXPECT_TRUE(KLPostUtil::cachedPosts().empty());
    EXPECT_EQ(peer.requestsTo("/V3/System/uploadPhoto").size(), 6u);
}

// The object database refuses the post (a full disk): the publish fails with its notification,
// and the form stays with everything the user wrote and chose, "提交" back for another try.
TEST_F(PublishFormTest, APostTheDatabaseRefusesLeavesTheFormWithItsText) {
    kelotest::ExpectProblem refused("", kelotest::ExpectProblem::kAnyNumber);
    form->setCategoryChangable(2, "上下班拼车", false);
    // The address page the choice comes from (its choice pops it).
    auto page = alloc<UIViewController>();
    page->init();
    navigation->pushViewController(page, false);
    choose(KLPostPublishController::kUndecidedDestination, nullptr);
    ASSERT_EQ(navigation->topViewController(), form);
    type("每天国贸上班，求拼车");
    photos(2);
    ASSERT_TRUE(enabled());
    // The user's database is open (the app opened it at launch); then the disk fills up.
    ASSERT_TRUE(KLRealmService::userService()->realm());
    platform::setSQLiteDiskFullForTesting(true);
    form->submit();
    platform::setSQLiteDiskFullForTesting(false);
    ui.settle();
    EXPECT_EQ(navigation->topViewController(), form) << "the form stays";
    EXPECT_EQ(form->textField()->text(), "每天国贸上班，求拼车");
    EXPECT_EQ(form->model()->selectedImages.size(), 2u);
    ASSERT_TRUE(form->rightItem());
    EXPECT_TRUE(enabled());
    EXPECT_EQ(form->submitText(), "提交");
    EXPECT_FALSE(UIApplication::sharedApplication()->isNetworkActivityIndicatorVisible());
    const auto delivered = UIApplication::sharedApplication()->deliveredLocalNotifications();
    ASSERT_FALSE(delivered.empty());
    EXPECT_EQ(delivered.back()->alertBody(), KLPostUtil::kFailedText);
    EXPECT_TRUE(KLPostUtil::cachedPosts().empty());
    EXPECT_TRUE(peer.requestsTo("/V3/System/uploadPhoto").empty());

    // With room again the same form publishes.
    form->submit();
    EXPECT_EQ(KLPostUtil::cachedPosts().size(), 1u);
    ui.settle();
    EXPECT_NE(navigation->topViewController(), form);
}

}  // namespace
