// The rating and certification push handlers: dots and user reloads while the app runs, the
// reviews and certification landings of tapped notifications.

#include <gtest/gtest.h>

#include "certification/KLAuthenticationPhotoViewController.h"
#include "core/session/KLUser.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "ratings/KLAllJudgementsViewController.h"
#include "ratings/KLSendJudgeController.h"
#include "ratings/KLSendJudgeWrapController.h"
#include "app/push/KLCommentHandler.h"
#include "app/push/KLNotificationManager.h"
#include "app/push/KLVerifyHandler.h"
#include "shell/push/PushTest_test.h"
#include "shell/session/KLReddotInfo.h"

namespace {

// Feeds hand-built push payloads to the shared notification manager and checks the badge model,
// the navigation stack and the current user. receive() delivers a push to the running app, with
// the type under extras, while open() delivers a tapped one, with the type after "0;" in the "e"
// string. open() also settles the UI, so the stack can be read straight after it. The badge model
// is shared, so the dots are cleared before each push that is judged by them.
class CommentVerifyTest : public pushtest::PushTest {
protected:
    void receive(int type) {
        KLNotificationManager::defaultManager()->handleRemote(
            pushtest::payload(R"({"extras":{"pushInfoType":)" + std::to_string(type) + "}}"));
    }
    void open(int type) {
        KLNotificationManager::defaultManager()->opneRemote(pushtest::payload(R"({"e":"0;)" + std::to_string(type) + R"("})"));
        ui.settle();
    }
};

TEST_F(CommentVerifyTest, RatingDots) {
    struct Row {
        int type;
        bool passenger;
    };
    const Row rows[] = {{130, true}, {129, false}, {135, false}, {136, false}, {137, false}, {138, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        auto badges = KLReddotInfo::shareInfo();
        // The shared model would carry a dot over from the previous row. With both cleared, 130
        // must light the passenger dot alone and 129 the driver dot alone.
        badges->setDriverComments(false);
        badges->setPassengerComments(false);
        receive(row.type);
        EXPECT_EQ(badges->passengerComments(), row.passenger);
        EXPECT_EQ(badges->driverComments(), !row.passenger);
    }
}

TEST_F(CommentVerifyTest, RatingLandings) {
    struct Row {
        int type;
        const char* screen;
        // The selected tab for KLSendJudgeWrapController, the current role for
        // KLAllJudgementsViewController.
        long roleOrTab;
    };
    const Row rows[] = {{136, "KLSendJudgeWrapController", 1}, {137, "KLSendJudgeWrapController", 0},
                        {130, "KLAllJudgementsViewController", 2}, {129, "KLAllJudgementsViewController", 1},
                        {135, "KLAllJudgementsViewController", 1}, {138, "KLAllJudgementsViewController", 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        // Each row starts from the root, because a reviews screen left on top would keep the next
        // push from landing.
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
        open(row.type);
        EXPECT_EQ(stack(), (std::vector<std::string>{"KLBaseController", row.screen}));
        if (auto given = top<KLSendJudgeWrapController>()) {
            EXPECT_EQ(given->selectedIndex(), row.roleOrTab);
            EXPECT_EQ(given->controllers().size(), 2u);
            EXPECT_EQ(given->controllers()[0]->title(), "给车主");
            EXPECT_EQ(given->controllers()[1]->title(), "给乘客");
        }
        if (auto reviews = top<KLAllJudgementsViewController>()) {
            EXPECT_EQ(reviews->currentRole(), row.roleOrTab);
            EXPECT_EQ(reviews->userCid(), "1001");
            EXPECT_TRUE(reviews->isJudgingMe());
        }
    }
    // Reviews already on top stay as they are.
    open(137);
    // The last row, 138, left this screen on top, so 137 does not open its usual
    // KLSendJudgeWrapController.
    EXPECT_EQ(stack().back(), "KLAllJudgementsViewController");
    auto given = alloc<KLSendJudgeController>();
    given->init();
    nav->pushViewController(given, false);
    ui.settle();
    const auto before = stack();
    open(129);
    EXPECT_EQ(stack(), before);
    // The stack holds only class names, so the pointer shows that the same screen is still there
    // and not a new one of its class.
    EXPECT_EQ(nav->topViewController(), given);
}

TEST_F(CommentVerifyTest, Certification) {
    for (int type : {110, 112, 127}) {
        SCOPED_TRACE(type);
        open(type);
        EXPECT_EQ(stack().size(), 1u);
    }
    for (int type : {111, 113, 119}) {
        SCOPED_TRACE(type);
        nav->popToRootViewControllerAnimated(false);
        ui.settle();
        open(type);
        EXPECT_EQ(stack(), (std::vector<std::string>{"KLBaseController", "KLAuthenticationPhotoViewController"}));
    }
    // Every certification push reloads the current user.
    for (int type : {110, 111, 112, 113, 119, 127}) {
        SCOPED_TRACE(type);
        // A sync still running from an earlier push would make the check below pass without a new
        // reload.
        ASSERT_TRUE(runUntil([] { return !KLUser::currentUser()->isSyncing(); }));
        receive(type);
        // Read with no wait in between: the sync must have begun by the time the push call
        // returns.
        EXPECT_TRUE(KLUser::currentUser()->isSyncing());
    }
}

}  // namespace
