/*
 * Checks how callback URLs from outside apps become typed responses, how share requests turn into
 * one-line records, and how a wallet result is split into its query items. Registration is state
 * behind static methods, so a test must register an id or key before its SDK claims a URL. A
 * recording delegate collects what arrives, and comparing its whole vectors catches an extra or
 * missing delivery as well as a wrong one.
 */
#include <gtest/gtest.h>

#include "platform/foundation/base/DriverHooks.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/services/outside/BestpaySDK.h"
#include "platform/services/outside/WXApi.h"
#include "platform/services/outside/WeiboSDK.h"
#include "platform/services/system/ServiceJournal.h"
#include "tests/support/UIKitTest.h"

namespace {

// Serves both SDKs with one object, so a single pair of vectors shows which of them answered and
// in what order. It doesn't override onReq, so a chat app request would leave no trace here.
class OutsideResponses : public WXApiDelegate, public WeiboSDKDelegate {
public:
    std::vector<int> codes;
    std::vector<std::string> kinds;
    void onResp(const std::shared_ptr<BaseResp>& response) override {
        codes.push_back(response->errCode);
        // The two casts test sibling types, so their order doesn't matter; "base" means that
        // neither matched.
        kinds.push_back(std::dynamic_pointer_cast<PayResp>(response)               ? "pay"
                        : std::dynamic_pointer_cast<SendMessageToWXResp>(response) ? "message"
                                                                                   : "base");
    }
    // A request has no status code, so it adds a kind but no code, and the two vectors may differ
    // in length.
    void didReceiveWeiboRequest(const std::shared_ptr<WBBaseRequest>&) override { kinds.push_back("weibo request"); }
    void didReceiveWeiboResponse(const std::shared_ptr<WBBaseResponse>& response) override {
        codes.push_back(response->statusCode);
        if (auto authorize = std::dynamic_pointer_cast<WBAuthorizeResponse>(response)) {
            // Token and user id go into the kind string so that one comparison also covers the
            // values parsed from the query.
            kinds.push_back("weibo authorize " + authorize->accessToken + " " + authorize->userID);
        } else {
            kinds.push_back(std::dynamic_pointer_cast<WBSendMessageToWeiboResponse>(response) ? "weibo send" : "weibo base");
        }
    }
};

class OutsideSDKsTest : public kelotest::UIKitTest {};

TEST_F(OutsideSDKsTest, CallbackURLsReachOnlyTheirOwnSDK) {
    OutsideResponses responses;
    // Without a registered id no scheme can match. This expectation also needs a start with no
    // registration left over from another test.
    EXPECT_FALSE(WXApi::handleOpenURL(NSURL::URLWithString("wx1234://pay/?errCode=0"), &responses)) << "not registered";
    WXApi::registerApp("wx1234");
    WXApi::registerApp("wx1234");
    WeiboSDK::registerApp("5678");
    // The same id given twice counts as two: the counter follows the calls, not the distinct ids.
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
        // No delegate is passed, so the URL is claimed but its response is not recorded.
        EXPECT_EQ(WeiboSDK::handleOpenURL(url), c.weibo);
    }
    // Just the two claimed chat URLs leave codes: -2 from the query, then 0 because
    // "platformId=wechat" carries no errCode. The 0 of wx9999 never arrives, since its scheme
    // isn't the registered id.
    EXPECT_EQ(responses.codes, (std::vector<int>{-2, 0}));
}

TEST_F(OutsideSDKsTest, CallbackURLsBecomeTheirKindOfResponse) {
    WXApi::registerApp("wx1234", "可洛拼车");
    WeiboSDK::registerApp("5678");
    EXPECT_EQ(WXApi::registeredDescription(), "可洛拼车");
    struct Case {
        const char* url;
        int code;
        const char* kind;
    };
    // A missing errCode reads as 0, but one that is no number ("x") reads as -1, so garbage isn't
    // taken for success. An unknown host still delivers its code, in a plain BaseResp. The "%2B"
    // in the token must arrive decoded as "+".
    const Case cases[] = {
        {"wx1234://pay/?errCode=-1", -1, "pay"},
        {"wx1234://share/?errCode=0", 0, "message"},
        {"wx1234://share/?errCode=-2", -2, "message"},
        {"wx1234://share/?errCode=x", -1, "message"},
        {"wx1234://share/", 0, "message"},
        {"wx1234://other/?errCode=3", 3, "base"},
        {"wb5678://response?kind=send&statusCode=0", 0, "weibo send"},
        {"wb5678://response?kind=send&statusCode=-1", -1, "weibo send"},
        {"wb5678://response?kind=authorize&statusCode=0&accessToken=2.00a%2Bb&userID=42", 0, "weibo authorize 2.00a+b 42"},
        {"wb5678://response?statusCode=-3", -3, "weibo base"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        OutsideResponses responses;
        auto url = NSURL::URLWithString(c.url);
        // The || asks the micro-blog SDK only when the chat SDK has declined the URL.
        EXPECT_TRUE(WXApi::handleOpenURL(url, &responses) || WeiboSDK::handleOpenURL(url, &responses));
        // The braces make a vector of one element holding the code; parentheses would take the
        // code as a length.
        EXPECT_EQ(responses.codes, std::vector<int>{c.code});
        EXPECT_EQ(responses.kinds, std::vector<std::string>{c.kind});
    }
    OutsideResponses responses;
    EXPECT_TRUE(WeiboSDK::handleOpenURL(NSURL::URLWithString("wb5678://request"), &responses));
    EXPECT_EQ(responses.kinds, std::vector<std::string>{"weibo request"});
}

TEST_F(OutsideSDKsTest, RequestsDescribeWhatTheyCarry) {
    auto message = std::make_shared<WXMediaMessage>();
    message->title = "标题 \"引\"";
    message->description = "一行\n二行";
    message->thumbData = NSData::fromString("1234");
    auto page = std::make_shared<WXWebpageObject>();
    page->webpageUrl = "http://m.kelo.example/a?x=1";
    message->mediaObject = page;
    auto request = std::make_shared<SendMessageToWXReq>();
    request->message = message;
    request->scene = WXSceneTimeline;
    // The quotes and the line break come out as backslash escapes, which keeps the record on one
    // line. The thumbnail shows as its byte count, 4 for "1234".
    EXPECT_EQ(request->describe(),
              "scene=1 title=\"标题 \\\"引\\\"\" description=\"一行\\n二行\" thumb=4 bytes webpage=http://m.kelo.example/a?x=1");

    auto image = std::make_shared<WXImageObject>();
    message->mediaObject = image;
    message->thumbData.reset();
    message->title = "t";
    message->description.clear();
    request->scene = WXSceneSession;
    // The same request is described again after its message was changed, so describe must read the
    // current fields rather than text kept from before.
    EXPECT_EQ(request->describe(), "scene=0 title=\"t\" description=\"\" thumb=none image=none");
    image->imageUrl = "https://img.example/a.png";
    EXPECT_EQ(request->describe(), "scene=0 title=\"t\" description=\"\" thumb=none image=https://img.example/a.png");
    image->imageData = NSData::fromString("abc");
    // The address is still set here, so this shows that image bytes win over it.
    EXPECT_EQ(request->describe(), "scene=0 title=\"t\" description=\"\" thumb=none image=3 bytes");

    auto post = std::make_shared<WBMessageObject>();
    post->text = "t d http://s.example/1";
    auto weibo = WBSendMessageToWeiboRequest::requestWithMessage(post);
    EXPECT_EQ(weibo->describe(), "text=\"t d http://s.example/1\" image=none");
    post->imageObject = std::make_shared<WBImageObject>();
    EXPECT_EQ(weibo->describe(), "text=\"t d http://s.example/1\" image=none") << "an image object without data";
    post->imageObject->imageData = NSData::fromString("12");
    // The image was attached after the request was built, so the request must share the message
    // object instead of copying it.
    EXPECT_EQ(weibo->describe(), "text=\"t d http://s.example/1\" image=2 bytes");
}

TEST_F(OutsideSDKsTest, TheWalletResultCarriesTheQueryItems) {
    ValueDictionary got;
    // The second item has two equals signs: the split is at the first, giving "sign" and "a=b".
    // The callback must run before the call returns, because got is read right after it.
    BestpaySDK::processOrderWithPaymentResult(NSURL::URLWithString("ezfkelo://pay?resultStatus=00&sign=a=b"),
                                              [&](const ValueDictionary& result) { got = result; });
    // The value stays text, so the leading zero of "00" survives.
    EXPECT_EQ(got["resultStatus"].stringValue(), std::optional<std::string>("00"));
    EXPECT_EQ(got["sign"].stringValue(), std::optional<std::string>("a=b"));
    EXPECT_EQ(BestpaySDK::processedCount(), 1);
    EXPECT_EQ(platform::ServiceJournal::shared()->names(), (std::vector<std::string>{"bestpay.processOrderWithPaymentResult"}));
    EXPECT_TRUE(platform::runDriverCommand("outside.return", {"no scheme"}).error);
}

}  // namespace
