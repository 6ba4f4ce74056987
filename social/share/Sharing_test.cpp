// Sharing to the chat app and the micro-blog: the message each channel gets from a payload
// (address or not, image as data, by address or none, the byte and size thresholds), the
// shortener's request and which answers are used, the image fetch's refusals and its time
// bound, the sheet's buttons, its wait for the image and its hand-over, and the channels'
// answers coming back through the app's URL.

#include <gtest/gtest.h>

#include "platform/foundation/base/PlatformSettings.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/services/outside/OutsideApps.h"
#include "platform/services/outside/WXApi.h"
#include "platform/services/outside/WeiboSDK.h"
#include "platform/services/system/ServiceJournal.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIVisualEffectView.h"
#include "platform/uikit/view/UIScreen.h"
#include "shell/share/KLShareActionController.h"
#include "shell/share/SNSShareObject.h"
#include "shell/share/TarvelSNS.h"
#include "social/feed/SocialFeedTest_test.h"
#include "ui/UIView+Loading.h"
#include "ui/UIViewController+ModalPresent.h"

namespace socialtest {
namespace {

using platform::OutsideApp;
using platform::OutsideApps;

// Shared by the tests that serve, refuse or hold back an image, so a rule made for it applies to
// payloads built with it.
constexpr const char* kImageAddress = "http://img.test/share.png";

// A PNG of the size at scale 1: red in its left `redWidth` points, blue to the right.
NSData sharePicture(CGFloat width, CGFloat height, CGFloat redWidth) {
    // Scale 1 makes one pixel of each point, so the sizes in the tests are pixel sizes too. Blue
    // fills the whole picture first and red is laid over its left part; a redWidth equal to the
    // width leaves no blue at all.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(width, height), true, 1);
    UIColor::blueColor()->setFill();
    UIRectFill(CGRectMake(0, 0, width, height));
    UIColor::redColor()->setFill();
    UIRectFill(CGRectMake(0, 0, redWidth, height));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return *UIImagePNGRepresentation(image);
}

// The picture with bytes after its end, to exactly `length` bytes; still a picture.
NSData sharePictureOfLength(std::size_t length) {
    // The padding is zero bytes. The encoded picture must be shorter than the wanted length, since
    // resize would otherwise cut its end off; the shortest length used is 32000.
    std::string bytes = sharePicture(120, 80, 60).string();
    bytes.resize(length, '\0');
    return NSData::fromString(bytes);
}

// JPEG data begins with FF D8, while the test pictures are PNG. A true result therefore proves
// that the image was encoded again and not passed through. Missing data gives false.
bool isJpeg(const std::optional<NSData>& data) {
    return data && data->length() > 2 && data->bytes()[0] == 0xFF && data->bytes()[1] == 0xD8;
}

class SharingTest : public SocialFeedTest {
protected:
    void SetUp() override {
        SocialFeedTest::SetUp();
        // The last entry of the overrides, which the shortener's test changes through back(). The
        // host is given with http while the rule below listens on https, so an answer arrives only
        // if the scheme was raised.
        platform::settings().infoOverrides.emplace_back("KeloServers.simulator.ShortUrlHost", "http://short.test");
        shortener = &net().on("POST", "https://short.test/create.php").replyJson(200, Json{{"tinyurl", "http://s.test/Ab1"}});
        TarvelSNS::startup();
    }

    // The payload; `url` empty for an image share.
    std::shared_ptr<SNSShareObject> payload(const std::string& url, std::optional<NSData> data = std::nullopt,
                                            std::optional<std::string> image = std::nullopt) {
        // Nothing is called here but setters, and yet tests later wait for the short address:
        // filling in the payload is enough to start the shortener's request. A test that wants the
        // text with the full address has to read it before the run loop turns.
        auto object = alloc<SNSShareObject>();
        object->setTitle("拼车去");
        object->setDes("顺路同行");
        object->setUrl(url);
        object->setImgData(std::move(data));
        object->setImgUrl(std::move(image));
        return object;
    }
    // Fetches what the channel needs, waiting on the run loop.
    static void fetchFor(const std::shared_ptr<SNSShareObject>& object, SNSShareChannel channel) {
        // Returns at once when the channel needs no fetch, so one call fits table rows with and
        // without an address.
        if (!object->needsImageFetch(channel)) return;
        bool done = false;
        // The flag is captured by reference, which works because the wait below keeps this
        // function on the stack until the callback has run. A fetch that did not call back would
        // fail the wait.
        object->fetchImage([&done] { done = true; });
        ASSERT_TRUE(runUntil([&done] { return done; }));
    }
    // Counts GET requests to whatever address since the log was last cleared. The shortener is
    // asked by POST, so its requests do not disturb the count.
    static std::size_t imageRequests() {
        std::size_t count = 0;
        for (const auto& request : net().requestLog()) count += request.method == "GET";
        return count;
    }

    // The sheet over a screen, its buttons as the apps' flags make them.
    std::shared_ptr<KLShareActionController> presentSheet(const std::shared_ptr<SNSShareObject>& object) {
        // Kept in the fixture because sheetShown asks by the presenting screen, not by the sheet.
        presenter = showNavigation()->topViewController();
        auto board = UIStoryboard::storyboardWithName("ShareAction", nullptr);
        auto sheet = std::dynamic_pointer_cast<KLShareActionController>(board->instantiateInitialViewController());
        sheet->setShareObject(object);
        UIViewController_ModalPresent::presentModalController(presenter, sheet);
        // Gives the presentation its time on the test clock, so that a following tap meets the
        // sheet in its final place.
        advance(0.3);
        ui.settle();
        return sheet;
    }
    bool sheetShown() const { return UIViewController_ModalPresent::modalPresentedController(presenter) != nullptr; }

    // Borrowed from the network script, which owns the rule; used to read how often the shortener
    // was asked.
    platform::ScriptedRule* shortener = nullptr;
    UIViewControllerRef presenter;
};

// ---- The chat app's message ----

TEST_F(SharingTest, TheChatAppsMessageTable) {
    // The sizes lie on both sides of the thumbnail rule for image shares: 150 x 100 gets none, 300
    // x 200 does. The two padded pictures differ by one byte around the 32000-byte limit.
    const NSData small = sharePicture(150, 100, 150);
    const NSData large = sharePicture(300, 200, 200);
    const NSData fetched = sharePicture(40, 40, 20);
    const NSData exact = sharePictureOfLength(32000);
    const NSData over = sharePictureOfLength(32001);
    ASSERT_TRUE(UIImage::imageWithData(over)) << "bytes after the picture's end keep it a picture";
    struct Case {
        const char* name;
        bool url;
        std::optional<NSData> data;
        std::optional<NSData> atAddress;  // what the image address serves; nullopt: no address
        bool addressFails;
        // Same compares the bytes with thumbOf. Reduced asks only for a JPEG, since the exact
        // bytes depend on the encoder. Square also checks the size and which part of the picture
        // was cut.
        enum { Same, None, Reduced, Square } thumb;
        std::optional<NSData> thumbOf;  // for Same
        enum { Page, ImageData, ImageAddress, ImageEmpty } media;
    };
    // The byte limit counts for a fetched image alone: 32001 bytes given as data are kept as they
    // are, the same bytes fetched from the address are reduced, and 32000 fetched bytes still pass
    // unchanged. A failed fetch ends like a share without an image.
    const Case cases[] = {
        {"page, data", true, small, std::nullopt, false, Case::Same, small, Case::Page},
        {"page, data over 32000 bytes kept", true, over, std::nullopt, false, Case::Same, over, Case::Page},
        {"page, fetched", true, std::nullopt, fetched, false, Case::Same, fetched, Case::Page},
        {"page, fetched 32000 bytes", true, std::nullopt, exact, false, Case::Same, exact, Case::Page},
        {"page, fetched 32001 bytes", true, std::nullopt, over, false, Case::Reduced, std::nullopt, Case::Page},
        {"page, fetch brings nothing", true, std::nullopt, fetched, true, Case::None, std::nullopt, Case::Page},
        {"page, no image", true, std::nullopt, std::nullopt, false, Case::None, std::nullopt, Case::Page},
        {"image 150 x 100", false, small, std::nullopt, false, Case::None, std::nullopt, Case::ImageData},
        {"image 300 x 200", false, large, std::nullopt, false, Case::Square, std::nullopt, Case::ImageData},
        {"image by address", false, std::nullopt, fetched, false, Case::None, std::nullopt, Case::ImageAddress},
        {"no image", false, std::nullopt, std::nullopt, false, Case::None, std::nullopt, Case::ImageEmpty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Page cases before this one have fetched from the same address; without the clearing
        // their GET requests would be counted against the image share by address.
        net().clearLog();
        if (c.atAddress) {
            // Set again for each case with an address, so the answer of the latest case has to win
            // over the earlier ones.
            auto& rule = net().on("GET", kImageAddress);
            if (c.addressFails) {
                rule.reply(404);
            } else {
                rule.replyData(200, *c.atAddress);
            }
        }
        // The empty address is what turns the payload from a page share into an image share.
        auto object = payload(c.url ? "http://m.kelo.example/app/discovery/" : "", c.data,
                              c.atAddress ? std::optional<std::string>(kImageAddress) : std::nullopt);
        // Has to come before the message is built, because the message takes whatever image is
        // there at that moment and does not wait for one.
        fetchFor(object, SNSShareChannel::WechatSession);
        const auto message = object->wechatMessage();
        EXPECT_EQ(message->title, "拼车去");
        EXPECT_EQ(message->description, "顺路同行");
        switch (c.thumb) {
            case Case::Same: EXPECT_EQ(message->thumbData, c.thumbOf); break;
            case Case::None: EXPECT_FALSE(message->thumbData); break;
            case Case::Reduced:
                EXPECT_TRUE(isJpeg(message->thumbData)) << "scaled and encoded again";
                break;
            case Case::Square: {
                ASSERT_TRUE(isJpeg(message->thumbData));
                // Read at the screen's scale, so the size below is in points; the pixel width is
                // larger on a screen with a scale above 1.
                auto thumb = UIImage::imageWithData(*message->thumbData, UIScreen::mainScreen()->scale());
                ASSERT_TRUE(thumb);
                EXPECT_EQ(thumb->size(), CGSizeMake(100, 100)) << "the top-left square of the image scaled to 150 x 100";
                const auto pixels = thumb->CGImage()->width();
                // Red reaches the square's right edge: it is cut from the left, not the middle.
                const auto corner = platform::pixelAt(thumb->CGImage(), pixels - 3, 2);
                // The source is red in 200 of its 300 points, hence in 100 of 150 after scaling. A
                // square cut from the left spans 0 to 100 and is red up to its right edge; one cut
                // from the middle would span 25 to 125 and end in blue. The bounds are loose
                // because JPEG does not keep colours exactly.
                EXPECT_GT(corner.r, 200);
                EXPECT_LT(corner.b, 60);
                break;
            }
        }
        // The media object is of one kind, so at most one of these casts succeeds; the ASSERT in
        // the chosen branch also proves which kind it is.
        auto page = std::dynamic_pointer_cast<WXWebpageObject>(message->mediaObject);
        auto image = std::dynamic_pointer_cast<WXImageObject>(message->mediaObject);
        switch (c.media) {
            case Case::Page:
                ASSERT_TRUE(page);
                EXPECT_EQ(page->webpageUrl, "http://m.kelo.example/app/discovery/") << "the full address, not the short one";
                break;
            case Case::ImageData:
                ASSERT_TRUE(image);
                EXPECT_EQ(image->imageData, c.data);
                break;
            case Case::ImageAddress:
                ASSERT_TRUE(image);
                EXPECT_EQ(image->imageUrl, kImageAddress);
                EXPECT_FALSE(image->imageData);
                EXPECT_EQ(imageRequests(), 0u) << "an image share by address fetches nothing";
                break;
            case Case::ImageEmpty:
                ASSERT_TRUE(image);
                EXPECT_FALSE(image->imageData);
                EXPECT_TRUE(image->imageUrl.empty());
                break;
        }
    }
}

// ---- The micro-blog's message ----

TEST_F(SharingTest, TheMicroblogsTextTakesTheShortAddressOnceItCame) {
    struct Case {
        const char* name;
        const char* title;
        const char* des;
        const char* url;
        bool shortened;
        const char* text;
    };
    const Case cases[] = {
        {"all, shortened", "拼车去", "顺路同行", "http://m.kelo.example/a", true, "拼车去 顺路同行 http://s.test/Ab1"},
        {"no title", "", "顺路同行", "http://m.kelo.example/a", true, " 顺路同行 http://s.test/Ab1"},
        {"before the answer", "拼车去", "顺路同行", "http://m.kelo.example/a", false, "拼车去 顺路同行 http://m.kelo.example/a"},
        {"no description", "拼车去", "", "http://m.kelo.example/a", true, "拼车去 http://s.test/Ab1"},
        {"title alone", "评价分享", "", "", false, "评价分享"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto object = alloc<SNSShareObject>();
        object->setTitle(c.title);
        object->setDes(c.des);
        object->setUrl(c.url);
        if (c.shortened) {
            // Only the shortened cases turn the run loop here. In the case named "before the
            // answer" the text is read straight after the setters, when the reply has had no
            // chance to land, and so it holds the full address.
            ASSERT_TRUE(runUntil([&] { return object->shortUrl().has_value(); }));
        }
        EXPECT_EQ(object->weiboObject()->text, c.text);
    }
}

TEST_F(SharingTest, TheMicroblogsImage) {
    const NSData data = sharePicture(300, 200, 200);
    // This pair stands one byte apart at the micro-blog's limit for a fetched image, 200000 bytes,
    // which is far above the chat app's 32000 for a thumbnail.
    const NSData kept = sharePictureOfLength(200000);
    const NSData over = sharePictureOfLength(200001);
    struct Case {
        const char* name;
        std::optional<NSData> data;
        std::optional<NSData> atAddress;
        bool addressFails;
        bool imageObject;
        enum { Same, Reduced, Empty } bytes;
        std::optional<NSData> sameAs;
    };
    // Having an image address is enough for an image object: if the fetch brings nothing, the
    // object is there without bytes. With neither data nor address there is no object at all.
    // These are two different outcomes, so imageObject is checked apart from the bytes.
    const Case cases[] = {
        {"data", data, std::nullopt, false, true, Case::Same, data},
        {"fetched 200000 bytes", std::nullopt, kept, false, true, Case::Same, kept},
        {"fetched 200001 bytes", std::nullopt, over, false, true, Case::Reduced, std::nullopt},
        {"fetch brings nothing", std::nullopt, kept, true, true, Case::Empty, std::nullopt},
        {"no image", std::nullopt, std::nullopt, false, false, Case::Empty, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.atAddress) {
            auto& rule = net().on("GET", kImageAddress);
            if (c.addressFails) {
                // The load itself fails here, where the chat app's table answered with a 404; both
                // have to end as no image.
                rule.fail(-1004);
            } else {
                rule.replyData(200, *c.atAddress);
            }
        }
        // An image share fetches for the micro-blog too.
        auto object = payload("", c.data, c.atAddress ? std::optional<std::string>(kImageAddress) : std::nullopt);
        // The same kind of payload, an image share by address, needed no fetch for the chat app,
        // which takes the address itself. The micro-blog's message carries bytes, so the need
        // depends on the channel.
        fetchFor(object, SNSShareChannel::Weibo);
        const auto message = object->weiboObject();
        EXPECT_EQ(message->text, "拼车去 顺路同行");
        ASSERT_EQ(message->imageObject != nullptr, c.imageObject);
        // Without an image object there are no bytes to compare, and the switch below would read
        // through a null pointer.
        if (!c.imageObject) continue;
        switch (c.bytes) {
            case Case::Same: EXPECT_EQ(message->imageObject->imageData, c.sameAs); break;
            case Case::Reduced: EXPECT_TRUE(isJpeg(message->imageObject->imageData)); break;
            case Case::Empty: EXPECT_FALSE(message->imageObject->imageData); break;
        }
    }
}

// ---- The shortener ----

TEST_F(SharingTest, TheShortenerIsAskedOverHttpsWithTheAddressWithoutTheUsersSignature) {
    auto object = payload("http://m.kelo.example/app/jifen?cid=1001&from=app&key_sign=1c5cd1#top");
    ASSERT_TRUE(runUntil([&] { return object->shortUrl().has_value(); }));
    EXPECT_EQ(*object->shortUrl(), "http://s.test/Ab1");
    ASSERT_EQ(shortener->hitCount(), 1);
    const auto forms = sent("https://short.test/create.php");
    ASSERT_EQ(forms.size(), 1u);
    // From "?cid=1001&from=app&key_sign=1c5cd1#top" the cid and key_sign parameters are gone; the
    // remaining one and the part after # stay in place.
    EXPECT_EQ(text(forms[0]["url"]), "http://m.kelo.example/app/jifen?from=app#top");
    EXPECT_EQ(object->url(), "http://m.kelo.example/app/jifen?cid=1001&from=app&key_sign=1c5cd1#top") << "kept as given";

    struct Host {
        const char* setting;
        const char* endpoint;
    };
    // A plain http host is raised to https, whatever the case of its scheme, and a trailing slash
    // does not double the one before create.php. The two loopback hosts keep http and their port,
    // so a local server without TLS can be used.
    const Host hosts[] = {
        {"http://short.test", "https://short.test/create.php"},
        {"HTTP://short.test/", "https://short.test/create.php"},
        {"https://short.test", "https://short.test/create.php"},
        {"http://127.0.0.1:9022", "http://127.0.0.1:9022/create.php"},
        {"http://localhost:9022", "http://localhost:9022/create.php"},
    };
    for (const Host& h : hosts) {
        // Changes the entry that SetUp appended. The address is worked out from the setting on
        // each call, so no new object or restart is needed between the rows.
        platform::settings().infoOverrides.back().second = h.setting;
        EXPECT_EQ(SNSShareObject::shortenerAddress(), h.endpoint) << h.setting;
    }
}

TEST_F(SharingTest, OnlyAWebAddressFromTheShortenerIsUsed) {
    struct Case {
        const char* answer;
        std::optional<std::string> used;
    };
    // Accepted addresses come back unchanged, even with the scheme in capitals. Refused are other
    // schemes, a missing scheme or host, a value that is not a string, a missing key, an array at
    // the top and text that is not JSON. One row uses R"J( because its text contains the two
    // characters that would end a plain raw string.
    const Case cases[] = {
        {R"({"tinyurl": "http://s.test/Ab1"})", "http://s.test/Ab1"},
        {R"({"tinyurl": "HTTPS://s.test/Ab1"})", "HTTPS://s.test/Ab1"},
        {R"({"tinyurl": "file:///etc/passwd"})", std::nullopt},
        {R"({"tinyurl": "data:text/html,<b>x</b>"})", std::nullopt},
        {R"({"tinyurl": "s.test/Ab1"})", std::nullopt},
        {R"J({"tinyurl": "javascript:alert(1)"})J", std::nullopt},
        {R"({"tinyurl": "http://"})", std::nullopt},
        {R"({"tinyurl": 7})", std::nullopt},
        {R"({"tinyurl": null})", std::nullopt},
        {R"({"err_msg": "busy"})", std::nullopt},
        {R"(["http://s.test/Ab1"])", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SNSShareObject::shortUrlFromAnswer(NSData::fromString(c.answer)), c.used) << c.answer;
    }
    // Covers a load that ended without a body, which must give no address, just like an answer
    // that cannot be read.
    EXPECT_EQ(SNSShareObject::shortUrlFromAnswer(std::nullopt), std::nullopt);

    // Through the object: a refused answer leaves the full address in the text.
    net().on("POST", "https://short.test/create.php").replyJson(200, Json{{"tinyurl", "file:///etc/passwd"}});
    auto object = payload("http://m.kelo.example/a");
    // Waits first for the request and then for its reply. Checked earlier, the missing short
    // address would prove nothing, since the answer might simply still be under way.
    ASSERT_TRUE(runUntil([&] { return !sent("https://short.test/create.php").empty(); }));
    ASSERT_TRUE(kelotest::runUntilLoadsLanded());
    EXPECT_FALSE(object->shortUrl());
    EXPECT_EQ(object->weiboObject()->text, "拼车去 顺路同行 http://m.kelo.example/a");
}

// ---- The image fetch ----

TEST_F(SharingTest, AnImageAddressThatIsNotHttpFetchesNothing) {
    // Three addresses with other schemes and one with no scheme; the last would reach the image
    // host if http were silently put in front.
    for (const char* address : {"file:///etc/hosts", "data:image/png;base64,iVBORw0KGgo=", "img.test/share.png", "ftp://img.test/a.png"}) {
        SCOPED_TRACE(address);
        net().clearLog();
        auto object = payload("http://m.kelo.example/a", std::nullopt, std::string(address));
        // The object still says it needs a fetch: the refusal happens inside fetchImage, which has
        // to call back all the same, or a sheet waiting for it would stay open.
        ASSERT_TRUE(object->needsImageFetch(SNSShareChannel::WechatSession));
        fetchFor(object, SNSShareChannel::WechatSession);
        fetchFor(object, SNSShareChannel::Weibo);
        EXPECT_EQ(imageRequests(), 0u);
        EXPECT_FALSE(object->wechatMessage()->thumbData) << "built as when the fetch brings nothing";
        // As with a failed load, the image object exists because an address was given, but it has
        // no bytes.
        ASSERT_TRUE(object->weiboObject()->imageObject);
        EXPECT_FALSE(object->weiboObject()->imageObject->imageData);
    }
}

TEST_F(SharingTest, AnImageThatDoesNotComeIsGivenUpAfterItsTime) {
    // The answer is ready but held back until release, which lets the test move the clock past the
    // limit with the request still open.
    auto& slow = net().on("GET", kImageAddress).replyData(200, sharePicture(40, 40, 20)).hold();
    auto object = payload("http://m.kelo.example/a", std::nullopt, std::string(kImageAddress));
    int calls = 0;
    // Two waiters on one object share a single request: the hit count stays 1 while both callbacks
    // are run.
    object->fetchImage([&calls] { ++calls; });
    object->fetchImage([&calls] { ++calls; });
    // The clock is moved by hand only once the request has reached the peer, so the limit is met
    // during a running load.
    ASSERT_TRUE(runUntil([&] { return slow.hitCount() == 1; }));
    // The two steps bracket the limit: the first stops 0.1 s before it, the second ends 0.1 s
    // after it.
    advance(SNSShareObject::kImageWaitSeconds - 0.1);
    EXPECT_EQ(calls, 0) << "still waiting";
    advance(0.2);
    EXPECT_EQ(calls, 2) << "both waiters told once";
    // The late answer must change nothing: no callback runs a second time, and the image is not
    // stored, so a message built afterwards matches the one built when the time ran out.
    slow.release();
    ASSERT_TRUE(kelotest::runUntilLoadsLanded());
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(object->fetchedImage());
    EXPECT_FALSE(object->wechatMessage()->thumbData);
    EXPECT_EQ(slow.hitCount(), 1) << "fetched once";
}

// ---- The sheet ----

TEST_F(SharingTest, ButtonsFollowTheAppsThatCanTakeTheShare) {
    struct Case {
        bool chatInstalled;
        bool chatApi;
        bool microblogInstalled;
        bool chat;
        bool microblog;
    };
    // The chat buttons need both the installed app and its support for the interface; one false
    // flag disables the pair. The micro-blog depends on its own flag alone, as the second and
    // fourth rows show.
    const Case cases[] = {
        {true, true, true, true, true},
        {false, true, true, false, true},
        {true, false, true, false, true},
        {true, true, false, true, false},
        {false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.chatInstalled) + std::to_string(c.chatApi) + std::to_string(c.microblogInstalled));
        // The flags are in place before the sheet is built, as its buttons are read once it is on
        // the screen.
        OutsideApps::setInstalled(OutsideApp::Chat, c.chatInstalled);
        OutsideApps::setSupportsApi(OutsideApp::Chat, c.chatApi);
        OutsideApps::setInstalled(OutsideApp::Microblog, c.microblogInstalled);
        auto sheet = presentSheet(payload("http://m.kelo.example/a"));
        EXPECT_EQ(sheet->wechatFriendBtn()->isEnabled(), c.chat);
        EXPECT_EQ(sheet->wechatTimelineBtn()->isEnabled(), c.chat);
        EXPECT_EQ(sheet->sinaWeiboBtn()->isEnabled(), c.microblog);
        // A disabled button takes no tap.
        if (!c.microblog) {
            ui.tap(ViewQuery::text("新浪微博"));
            ui.settle();
            EXPECT_TRUE(sheetShown());
            EXPECT_TRUE(OutsideApps::shares().empty());
        }
        // Closes the sheet so that the next case presents a new one, and shows that cancelling
        // works with the share buttons disabled too.
        tap("取消");
        advance(0.3);
        ui.settle();
        EXPECT_FALSE(sheetShown());
    }
    EXPECT_TRUE(OutsideApps::shares().empty());
}

TEST_F(SharingTest, EachButtonHandsItsMessageOverAndCloses) {
    WeiboSDK::registerApp("2817364950");
    struct Case {
        const char* button;
        const char* channel;
        const char* request;
    };
    // The chat app's two buttons differ only in the scene, 0 for a friend and 1 for the timeline,
    // and send the full address. The micro-blog sends one text with the short address in it.
    const Case cases[] = {
        {"微信好友", "wechat", "scene=0 title=\"拼车去\" description=\"顺路同行\" thumb=none webpage=http://m.kelo.example/a"},
        {"微信朋友圈", "wechat", "scene=1 title=\"拼车去\" description=\"顺路同行\" thumb=none webpage=http://m.kelo.example/a"},
        {"新浪微博", "weibo", "text=\"拼车去 顺路同行 http://s.test/Ab1\" image=none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // A hand-over leaves the app in the background, as the end of the loop body checks, so the
        // app must be brought back before the next sheet.
        UIApplication::sharedApplication()->enterForeground();
        auto object = payload("http://m.kelo.example/a");
        // The micro-blog's expected text contains the short address; a tap before the answer came
        // would send the full one.
        ASSERT_TRUE(runUntil([&] { return object->shortUrl().has_value(); }));
        presentSheet(object);
        tap(c.button);
        advance(0.3);
        ui.settle();
        EXPECT_FALSE(sheetShown());
        ASSERT_FALSE(OutsideApps::shares().empty());
        EXPECT_EQ(OutsideApps::shares().back().channel, c.channel);
        EXPECT_EQ(OutsideApps::shares().back().request, c.request);
        EXPECT_TRUE(OutsideApps::shares().back().leftApp);
        EXPECT_EQ(UIApplication::sharedApplication()->applicationState(), UIApplicationStateBackground);
    }
    // Without a payload a button only closes.
    UIApplication::sharedApplication()->enterForeground();
    presentSheet(nullptr);
    tap("微信好友");
    advance(0.3);
    ui.settle();
    EXPECT_FALSE(sheetShown());
    // Still the three shares of the loop, so the tap without a payload added none.
    EXPECT_EQ(OutsideApps::shares().size(), 3u);
}

TEST_F(SharingTest, TheSheetWaitsForTheImageWithoutHoldingTheMainThread) {
    // Holding the image back keeps the sheet in its waiting state for as long as the checks need.
    auto& image = net().on("GET", kImageAddress).replyData(200, sharePicture(40, 40, 20)).hold();
    auto object = payload("http://m.kelo.example/a", std::nullopt, std::string(kImageAddress));
    auto sheet = presentSheet(object);
    tap("微信好友");
    ASSERT_TRUE(runUntil([&] { return image.hitCount() == 1; }));
    // The tap returned; the sheet shows its loading box and has handed nothing over.
    EXPECT_TRUE(sheet->isSharing());
    EXPECT_TRUE(UIView_Loading::loadingView(sheet->view()));
    EXPECT_TRUE(sheetShown());
    EXPECT_TRUE(OutsideApps::shares().empty());
    // Calls the action directly, as a second tap during the wait would. It must be dropped and not
    // queued: one share exists after the release, and its scene is 0, that of the first button.
    sheet->shareTimeline(nullptr);
    EXPECT_TRUE(OutsideApps::shares().empty()) << "one share at a time";

    image.release();
    // The share follows from the image's arrival; no further tap is made.
    ASSERT_TRUE(runUntil([] { return !OutsideApps::shares().empty(); }));
    EXPECT_EQ(OutsideApps::shares().size(), 1u);
    const std::string request = OutsideApps::shares().back().request;
    // A search for the prefix from position 0 backwards can match only at the start, so this means
    // "begins with scene=0".
    EXPECT_EQ(request.rfind("scene=0 ", 0), 0u) << request;
    // Drawing the same picture again gives its expected length. At 40 x 40 it is well below 32000
    // bytes, so the thumbnail is the fetched data itself.
    EXPECT_NE(request.find("thumb=" + std::to_string(sharePicture(40, 40, 20).length()) + " bytes"), std::string::npos) << request;
    EXPECT_FALSE(UIView_Loading::loadingView(sheet->view()));
    advance(0.3);
    ui.settle();
    EXPECT_FALSE(sheetShown());
}

TEST_F(SharingTest, TheBlurSitsBehindThePanelOnNewerSystems) {
    // Two neighbouring versions, sorted by the sheet's own constant below; a version equal to the
    // constant still counts as one without the blur.
    for (double version : {1047.25, 1047.26}) {
        SCOPED_TRACE(version);
        platform::settings().foundationVersionNumber = version;
        auto sheet = presentSheet(nullptr);
        // The first subview is the rearmost one, so finding the blur there shows that it lies
        // behind the panel. On the older system the cast gives null, because another view is
        // first.
        auto blur = std::dynamic_pointer_cast<UIVisualEffectView>(sheet->view()->subviews().front());
        if (version <= KLShareActionController::kBlurFoundationVersion) {
            EXPECT_FALSE(blur);
        } else {
            ASSERT_TRUE(blur);
            auto effect = std::dynamic_pointer_cast<UIBlurEffect>(blur->effect());
            ASSERT_TRUE(effect);
            EXPECT_EQ(effect->style(), UIBlurEffectStyleLight);
            // The blur covers the lowest 100 points of the sheet across the full width of the
            // screen.
            EXPECT_EQ(blur->frame(), CGRectMake(0, sheet->view()->bounds().size.height - 100,
                                                UIScreen::mainScreen()->bounds().size.width, 100));
        }
        tap("取消");
        advance(0.3);
        ui.settle();
    }
}

// ---- The answers ----

TEST_F(SharingTest, OnlyASentShareSaysSoWhenTheAppComesBack) {
    // The URL schemes are built from the ids the SDKs report as registered, so the table follows
    // the registration. For the micro-blog the scheme is the key with "wb" in front.
    const std::string chat = WXApi::registeredAppId();
    const std::string microblog = "wb" + WeiboSDK::registeredAppKey();
    ASSERT_FALSE(chat.empty());
    EXPECT_EQ(WXApi::registeredDescription(), "可洛拼车");
    ASSERT_EQ(microblog, "wb2817364950");
    struct Case {
        std::string url;
        bool taken;
        bool toast;
        const char* sdk;  // the last SDK asked
    };
    // Being taken and being announced are separate. The toast needs a share answer with code 0:
    // for the chat app the host "share", for the micro-blog kind=send. Cancelled, failed, payment
    // and unknown answers are taken silently, and the last two URLs belong to neither channel.
    const Case cases[] = {
        {chat + "://share/?errCode=0", true, true, "wechat"},
        {chat + "://share/?errCode=-2", true, false, "wechat"},
        {chat + "://share/?errCode=-1", true, false, "wechat"},
        {chat + "://pay/?errCode=0", true, false, "wechat"},
        {chat + "://other/?errCode=0", true, false, "wechat"},
        {microblog + "://response?kind=send&statusCode=0", true, true, "weibo"},
        {microblog + "://response?kind=send&statusCode=-1", true, false, "weibo"},
        {microblog + "://response?kind=send&statusCode=-3", true, false, "weibo"},
        {microblog + "://response?statusCode=0", true, false, "weibo"},
        {microblog + "://request", true, false, "weibo"},
        {"wx0000000000000000://share/?errCode=0", false, false, "weibo"},
        {"kelorusomi://home", false, false, "weibo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Cleared for each URL, so an entry found below was written by this call and not by an
        // earlier one.
        platform::ServiceJournal::shared()->clear();
        const std::size_t toastsBefore = toasts().size();
        EXPECT_EQ(TarvelSNS::handleOpenURL(NSURL::URLWithString(c.url)), c.taken);
        // An ASSERT, because the next check reads the last toast, which would be missing or belong
        // to an earlier URL if none was added.
        ASSERT_EQ(toasts().size(), toastsBefore + (c.toast ? 1 : 0));
        if (c.toast) {
            EXPECT_EQ(toasts().back(), "分享成功");
        }
        const auto names = platform::ServiceJournal::shared()->names();
        const bool weiboAsked = std::find(names.begin(), names.end(), "weibo.handleOpenURL") != names.end();
        // For the two URLs that nobody takes, `taken` is false, so no micro-blog entry is expected
        // although their row names "weibo".
        EXPECT_EQ(weiboAsked, c.taken && std::string(c.sdk) == "weibo") << "the micro-blog only after the chat app declined";
    }
    // None of the URLs in the table left a token behind, not even the successful shares; the
    // authorize answer below is the one that stores its accessToken.
    EXPECT_TRUE(TarvelSNS::sharedInstance()->wbtoken().empty());
    EXPECT_TRUE(TarvelSNS::handleOpenURL(
        NSURL::URLWithString(microblog + "://response?kind=authorize&statusCode=0&accessToken=2.00tok&userID=42")));
    EXPECT_EQ(TarvelSNS::sharedInstance()->wbtoken(), "2.00tok");
}

}  // namespace
}  // namespace socialtest
