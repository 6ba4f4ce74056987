#include <gtest/gtest.h>

#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/services/outside/BestpaySDK.h"
#include "platform/services/outside/WXApi.h"
#include "platform/services/outside/WeiboSDK.h"
#include "platform/services/system/ServiceJournal.h"
#include "tests/support/UIKitTest.h"

namespace {

class OutsideResponses : public WXApiDelegate {
public:
    std::vector<int> codes;
    void onResp(int errCode) override { codes.push_back(errCode); }
};

class OutsideSDKsTest : public kelotest::UIKitTest {};

TEST_F(OutsideSDKsTest, CallbackURLsReachOnlyTheirOwnSDK) {
    OutsideResponses responses;
    EXPECT_FALSE(WXApi::handleOpenURL(NSURL::URLWithString("wx1234://pay/?errCode=0"), &responses)) << "not registered";
    WXApi::registerApp("wx1234");
    WXApi::registerApp("wx1234");
    WeiboSDK::registerApp("5678");
    EXPECT_EQ(WXApi::registrationCount(), 2);

    struct Case {
        const char* url;
        bool wechat;
        bool weibo;
    };
    const Case cases[] = {
        {"wx1234://pay/?errCode=-2", true, false},
        {"wx1234://platformId=wechat", true, false},
        {"wx9999://pay/?errCode=0", false, false},
        {"wb5678://response?id=1", false, true},
        {"wb0000://response", false, false},
        {"kelorusomi://home", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto url = NSURL::URLWithString(c.url);
        EXPECT_EQ(WXApi::handleOpenURL(url, &responses), c.wechat);
        EXPECT_EQ(WeiboSDK::handleOpenURL(url), c.weibo);
    }
    EXPECT_EQ(responses.codes, (std::vector<int>{-2, 0}));
}

TEST_F(OutsideSDKsTest, TheWalletResultCarriesTheQueryItems) {
    ValueDictionary got;
    BestpaySDK::processOrderWithPaymentResult(NSURL::URLWithString("ezfkelo://pay?resultStatus=00&sign=a=b"),
                                              [&](const ValueDictionary& result) { got = result; });
    EXPECT_EQ(got["resultStatus"].stringValue(), std::optional<std::string>("00"));
    EXPECT_EQ(got["sign"].stringValue(), std::optional<std::string>("a=b"));
    EXPECT_EQ(BestpaySDK::processedCount(), 1);
    EXPECT_EQ(platform::ServiceJournal::shared()->names(), (std::vector<std::string>{"bestpay.processOrderWithPaymentResult"}));
    EXPECT_TRUE(platform::runDriverCommand("outside.return", {"no scheme"}).error);
}

}  // namespace
