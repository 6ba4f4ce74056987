// The channel-message request: posted to the data-control layer only with a user.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "chat/MessageGetControl.h"
#include "core/store/DataControlCenter.h"
#include "core/store/DataControlRender.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "shell/session/KLAuth.h"
#include "tests/support/ExpectProblem.h"
#include "tests/support/PlatformTest.h"

namespace {

class MessageGetControlTest : public kelotest::PlatformTest {};

TEST_F(MessageGetControlTest, ASignedInUserAsksTheServerOnly) {
    std::vector<std::shared_ptr<DataControlRender>> sent;
    auto token = NSNotificationCenter::defaultCenter()->addObserverForName(
        DATA_CONTROL_SEN_NOTIFICATION, nullptr, nullptr, [&](const std::shared_ptr<NSNotification>& note) {
            if (auto render = std::dynamic_pointer_cast<DataControlRender>(note->object())) sent.push_back(render);
        });
    MessageGetControl::channelMsgGetRequest();
    EXPECT_TRUE(sent.empty()) << "nobody logged in";

    KLAuth::saveSession("1001", "tok-1001");
    // No dispatcher runs in this test: the request is only posted.
    kelotest::ExpectProblem unanswered("with no data-control layer started");
    MessageGetControl::channelMsgGetRequest();
    ASSERT_EQ(sent.size(), 1u);
    const auto& render = sent[0];
    EXPECT_NE(render->requestName().find("V3/Channel/channelMsgGet"), std::string::npos);
    EXPECT_EQ(render->viewRequestModal(), DataControlRender::RequestServerOnly);
    EXPECT_FALSE(render->saveCache());
    EXPECT_EQ(render->notificationName(), std::string(kMessageGetControlNotification));
    ASSERT_TRUE(render->requestParameters());
    EXPECT_EQ((*render->requestParameters())["cid"], Value("1001"));
    EXPECT_EQ((*render->requestParameters())["token"], Value("tok-1001"));
    NSNotificationCenter::defaultCenter()->removeObserver(token.get());
}

TEST_F(MessageGetControlTest, TheHomeFrameByRole) {
    std::vector<std::shared_ptr<DataControlRender>> sent;
    auto token = NSNotificationCenter::defaultCenter()->addObserverForName(
        DATA_CONTROL_SEN_NOTIFICATION, nullptr, nullptr, [&](const std::shared_ptr<NSNotification>& note) {
            if (auto render = std::dynamic_pointer_cast<DataControlRender>(note->object())) sent.push_back(render);
        });
    MessageGetControl::HomeFrameInfoGetRequest(1);
    EXPECT_TRUE(sent.empty()) << "nobody logged in";

    KLAuth::saveSession("1001", "tok-1001");
    kelotest::ExpectProblem unanswered("with no data-control layer started");
    struct Row {
        long role;
        const char* path;
        const char* notification;
        const char* model;
    };
    const Row rows[] = {{1, "V3/PassengerTrip/passengerHome", "passengerHome", "PassengerHome"},
                        {2, "V3/DriverTrip/driverHome", "driverHome", "DriverHome"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.role);
        sent.clear();
        MessageGetControl::HomeFrameInfoGetRequest(row.role);
        ASSERT_EQ(sent.size(), 1u);
        const auto& render = sent[0];
        EXPECT_NE(render->requestName().find(row.path), std::string::npos);
        EXPECT_EQ(render->viewRequestModal(), DataControlRender::RequestCacheFirst);
        EXPECT_TRUE(render->saveCache());
        EXPECT_FLOAT_EQ(render->cacheValidTime(), 5);
        EXPECT_EQ(render->notificationName(), std::string(row.notification));
        EXPECT_EQ(render->modelClass().name(), row.model);
        EXPECT_EQ((*render->requestParameters())["cid"], Value("1001"));
        ASSERT_TRUE(render->requestURLType());
        // The driver's cache key carries the cid alone; the passenger's every parameter.
        const bool cidAlone = render->requestURLType()->ends_with("?cid=1001");
        EXPECT_EQ(cidAlone, row.role == 2) << *render->requestURLType();
    }
    sent.clear();
    MessageGetControl::HomeFrameInfoGetRequest(3);
    EXPECT_TRUE(sent.empty());
    NSNotificationCenter::defaultCenter()->removeObserver(token.get());
}

}  // namespace
