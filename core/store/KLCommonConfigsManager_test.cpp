/*
 * Drives the configuration manager against scripted server replies and checks what it asks for,
 * stores, announces and caches. Each test scripts a reply, calls update() with a server version,
 * and then compares the request log, the user defaults, the notifications or the image cache with
 * what is expected. The defaults and the shared manager are state that lasts through a test, so
 * the order of the steps matters: a copy stored early decides whether a later update fetches.
 */
#include "core/store/KLCommonConfigsManager.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "core/api/ApiTestFixture_test.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "core/store/CommonConfigsEntity.h"
#include "platform/foundation/storage/NSKeyedArchiver.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/UIImage.h"
#include "platform/services/webimage/ImageCache.h"
#include "platform/services/webimage/WebImageManager.h"
#include "tests/support/Fixtures.h"
#include "tests/support/NotificationRecorder.h"

namespace {

constexpr const char* kPath = "/V3/System/getCommonConfigs";

// The configuration replies come from the scripted transport, which logs each request as it
// starts, so "nothing was fetched" needs no waiting.
class KLCommonConfigsManagerTest : public kelotest::ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        scripted().install();
    }

    static std::shared_ptr<NSUserDefaults> defaults() { return NSUserDefaults::standardUserDefaults(); }
    // Writes the same two defaults entries as the manager does. Leaving out the archive gives the
    // half-stored state that must count as version 0.
    static void storeCopy(std::int32_t version, bool withArchive = true) {
        defaults()->setInteger(version, kCommonConfigVersionKey);
        if (withArchive) {
            ValueDictionary config{{"version", version}, {"pkg_enable", 1}};
            defaults()->setObject(Value(NSKeyedArchiver::archivedDataWithRootObject(Value(config))), kCommonConfigKey);
        }
    }
    void answer(const std::string& body) {
        scripted().on("POST", kPath).reply(200, body).header("Content-Type", "text/html");
    }
    void answerConfigs(const std::string& configs) { answer(R"({"code":0,"message":"ok","configs":)" + configs + "}"); }
    std::vector<platform::ScriptedRequest> fetches() {
        std::vector<platform::ScriptedRequest> out;
        for (auto& r : scripted().requestLog()) {
            // The log also holds photo downloads, so only requests for the configuration path are
            // counted.
            if (r.url.find(kPath) != std::string::npos) out.push_back(r);
        }
        return out;
    }
    // Asks with the server's version and lets the reply arrive; the form sent, or nullopt when
    // nothing was fetched.
    std::optional<ValueDictionary> update(std::int32_t serverVersion) {
        // The log keeps growing during a test, so only a rise in the count shows that this call
        // sent a request.
        const std::size_t before = fetches().size();
        KLCommonConfigsManager::sharedInstance()->updateConfigsIfNecessaryCompareToServerVersion(serverVersion);
        runUntilIdle();
        auto sent = fetches();
        if (sent.size() == before) return std::nullopt;
        return NSDictionary_URLEncoding::decodeString(sent.back().bodyString());
    }
};

TEST_F(KLCommonConfigsManagerTest, FetchesOnlyWhenTheServerVersionIsNewerOrZero) {
    struct Case {
        const char* name;
        std::optional<std::int32_t> stored;
        bool archive;
        std::int32_t server;
        std::optional<std::string> askedVersion;  // nullopt: nothing fetched
    };
    // The last two rows both ask with version 0: a lone version number counts for no more than
    // nothing stored. The row with server version 0 fetches although 5 is stored.
    const Case cases[] = {
        {"same version", 5, true, 5, std::nullopt},
        {"stored is newer", 6, true, 5, std::nullopt},
        {"server is newer", 4, true, 5, "4"},
        {"server says 0", 5, true, 0, "5"},
        {"version without the archive", 5, false, 3, "0"},
        {"nothing stored", std::nullopt, false, 1, "0"},
    };
    // The reply carries no "configs" object, so a row that fetches must leave its stored copy
    // alone.
    answer(R"({"code":1,"message":"no change"})");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both keys are cleared, or a row would start with the copy left by the row before it.
        defaults()->removeObjectForKey(kCommonConfigVersionKey);
        defaults()->removeObjectForKey(kCommonConfigKey);
        if (c.stored) storeCopy(*c.stored, c.archive);
        // Read before the update and from the manager's own parameters, because the client puts
        // another "version" into the signed request.
        const Value asked = KLCommonConfigsManager::requestParameters()["version"];
        EXPECT_EQ(update(c.server).has_value(), c.askedVersion.has_value());
        if (c.askedVersion) {
            EXPECT_EQ(asked, Value(*c.askedVersion));
        }
        // A failed fetch changes nothing.
        EXPECT_EQ(KLCommonConfigsManager::storedVersion(), c.archive ? c.stored.value_or(0) : 0);
    }
    // ...and shows nothing.
    EXPECT_TRUE(toasts().empty());
}

TEST_F(KLCommonConfigsManagerTest, SendsTheUserAndTokenOnlyWhenThereAreSome) {
    answer(R"({"code":1})");
    auto anonymous = update(0);
    ASSERT_TRUE(anonymous);
    EXPECT_FALSE(anonymous->contains("user_cid"));

    // This looks at what the manager hands to the client, not at the form that is finally sent.
    EXPECT_FALSE(KLCommonConfigsManager::requestParameters().contains("token"));

    auto user = alloc<UserInfoEntity>();
    user->cid = "1001";
    GlobalObj::setUserInfoEntity(user);
    // The cid comes from the user record and the token from the session, so both are set up before
    // the second request.
    KLAuth::saveSession("1001", "tok-1");
    EXPECT_EQ(KLCommonConfigsManager::requestParameters()["token"], Value("tok-1"));
    auto known = update(0);
    ASSERT_TRUE(known);
    EXPECT_EQ((*known)["user_cid"], Value("1001"));
    EXPECT_EQ((*known)["token"], Value("tok-1"));
}

TEST_F(KLCommonConfigsManagerTest, ASuccessfulFetchIsStoredAnnouncedAndReadBack) {
    auto manager = KLCommonConfigsManager::sharedInstance();
    // Nothing is stored yet, so both readers must report that there is no copy rather than give an
    // empty record.
    EXPECT_FALSE(manager->configs());
    EXPECT_FALSE(manager->configJson());

    // Numbers, text beyond ASCII, a nested object, an array, an empty string and a null are mixed
    // here, so the trip through the archive is tried with each of them.
    answerConfigs(R"({"version":7,"multi_ride_enable":1,"upload_sms_delay":12000,"pkg_enable":1,
        "car_photo_example_desc":"车辆照片","intercity_config_driver":{"name":"城际","description":"跨城","image_url":"http://x/i.png"},
        "home_page_config_p":[{"title":"上班"}],"refresh_foreground":"","odd":null})");
    // The recorder has to exist before the fetch, or the first notification would be missed.
    kelotest::NotificationRecorder updates(kCommonConfigDidUpdateNotification);
    ASSERT_TRUE(update(0));
    ASSERT_EQ(updates.count(), 1u);
    // The notification carries no object and no user info, so observers have to read the new copy
    // from the manager.
    EXPECT_FALSE(updates.last()->object());
    EXPECT_TRUE(updates.last()->userInfo().empty());

    EXPECT_EQ(KLCommonConfigsManager::storedVersion(), 7);
    auto entity = manager->configs();
    ASSERT_TRUE(entity);
    EXPECT_EQ(entity->version, 7);
    EXPECT_TRUE(entity->hasMultiRideEnabled());
    EXPECT_EQ(entity->upload_sms_delay, 12000);
    EXPECT_EQ(entity->car_photo_example_desc, "车辆照片");
    ASSERT_TRUE(entity->intercity_config_driver);
    EXPECT_EQ(entity->intercity_config_driver->config_name, "城际");
    EXPECT_EQ(entity->intercity_config_driver->config_description, "跨城");
    EXPECT_EQ(entity->intercity_config_driver->config_image_url, "http://x/i.png");
    // The reply configures only the driver's side, so the passenger's record stays null.
    EXPECT_FALSE(entity->intercity_config_passenger);
    // The raw dictionary keeps every key exactly as received, nulls included.
    auto json = manager->configJson();
    ASSERT_TRUE(json);
    EXPECT_TRUE((*json)["home_page_config_p"].array());
    EXPECT_TRUE((*json)["odd"].isNull());
    EXPECT_EQ((*json)["refresh_foreground"], Value(""));

    // The copy reached the defaults file and survives a relaunch.
    platform::resetUserDefaults();
    EXPECT_EQ(KLCommonConfigsManager::storedVersion(), 7);
    EXPECT_EQ(KLCommonConfigsManager::sharedInstance()->configs()->version, 7);

    // Now the same version is not fetched again; version 0 is, and replaces the copy whatever it says.
    EXPECT_FALSE(update(7));
    answerConfigs(R"({"version":3,"multi_ride_enable":2})");
    ASSERT_TRUE(update(0));
    // The count is two, from the first fetch and this one: the skipped update(7) in between posted
    // nothing.
    EXPECT_EQ(updates.count(), 2u);
    EXPECT_EQ(KLCommonConfigsManager::storedVersion(), 3);
    // A multi_ride_enable of 2 does not count as enabled, while the 1 of the first reply did.
    EXPECT_FALSE(manager->configs()->hasMultiRideEnabled());
}

TEST_F(KLCommonConfigsManagerTest, AReplyWithoutConfigsChangesNothing) {
    // A copy of version 2 is in place first, so a reply that wrongly overwrote it would show.
    storeCopy(2);
    kelotest::NotificationRecorder updates(kCommonConfigDidUpdateNotification);
    // The "configs" value is absent, then text, then null; each body must be turned down before
    // anything is stored.
    for (const char* body : {R"({"code":0})", R"({"code":0,"configs":"text"})", R"({"code":0,"configs":null})"}) {
        SCOPED_TRACE(body);
        answer(body);
        // The request must really go out, otherwise an unchanged copy would prove nothing about
        // the reply.
        ASSERT_TRUE(update(0));
        EXPECT_EQ(KLCommonConfigsManager::storedVersion(), 2);
        EXPECT_EQ(updates.count(), 0u);
    }
}

TEST_F(KLCommonConfigsManagerTest, ExamplePhotosAreCachedUnderTheirKeysNames) {
    // The picture is 3 by 2 at scale 1, so the width of 3 checked at the end shows that the
    // downloaded image is the one in the cache.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(3, 2), false, 1);
    auto png = UIImagePNGRepresentation(UIGraphicsGetImageFromCurrentImageContext());
    UIGraphicsEndImageContext();
    ASSERT_TRUE(png);
    const std::string photo = "http://photos.example/car.png";
    scripted().on("GET", photo).replyData(200, *png).header("Content-Type", "image/png");
    // One address is usable, one is empty and one is a number, so just the first should lead to a
    // download.
    answerConfigs(R"({"version":1,"car_photo_example_url":")" + photo +
                  R"(","driver_license_example_url":"","car_license_example_url":5})");
    // Nothing is stored, so the stored version counts as 0 and a server version of 1 is enough to
    // fetch.
    ASSERT_TRUE(update(1));

    auto cache = ImageCache::sharedImageCache();
    // The memory copy is waited for first, then the remaining work is run out before the disk copy
    // is checked.
    ASSERT_TRUE(waitFor([&] { return cache->imageFromMemoryCacheForKey("car_photo_example_url") != nullptr; }));
    runUntilIdle();
    EXPECT_TRUE(cache->diskImageExistsWithKey("car_photo_example_url"));
    EXPECT_EQ(cache->imageFromMemoryCacheForKey("car_photo_example_url")->size().width, 3);
    // An empty or non-text address is not asked for.
    EXPECT_EQ(scripted().requestLog().size(), 2u);
}

// A server (or a CDN behind it) that serves a hostile file as an example photo: each download
// fails as no image, nothing is cached under the setting's name, and the app goes on.
TEST_F(KLCommonConfigsManagerTest, ExamplePhotosThatAreNoImageFailCleanly) {
    const struct {
        const char* key;
        const char* fixture;
    } photos[] = {
        {"car_photo_example_url", "hostile/huge-header.png"},
        {"driver_license_example_url", "hostile/huge-header.jpg"},
        {"car_license_example_url", "hostile/truncated.jpg"},
    };
    // The reply is put together as text: each photo adds a setting whose address ends in its own
    // key, and the closing brace follows after the loop.
    std::string configs = R"({"version":1)";
    for (const auto& photo : photos) {
        const std::string url = std::string("http://photos.example/") + photo.key;
        // Every file comes with status 200 and an image type, so the failure has to be found in
        // the bytes themselves.
        scripted().on("GET", url).replyData(200, kelotest::fixtureData(photo.fixture)).header("Content-Type", "image/jpeg");
        configs += std::string(R"(,")") + photo.key + R"(":")" + url + "\"";
    }
    answerConfigs(configs + "}");
    ASSERT_TRUE(update(1));

    auto manager = WebImageManager::sharedManager();
    // The cache is looked at only after all three addresses are marked as failed. Without this
    // wait an empty cache could simply mean that the downloads had not finished.
    ASSERT_TRUE(waitFor([&] {
        for (const auto& photo : photos)
            if (!manager->isFailedURL(std::string("http://photos.example/") + photo.key)) return false;
        return true;
    })) << "every download ends as a failed image";
    runUntilIdle();
    auto cache = ImageCache::sharedImageCache();
    for (const auto& photo : photos) {
        // Memory and disk are checked separately, since the manager asks for both when it stores a
        // photo.
        EXPECT_FALSE(cache->imageFromMemoryCacheForKey(photo.key)) << photo.key;
        EXPECT_FALSE(cache->diskImageExistsWithKey(photo.key)) << photo.key;
    }
}

}  // namespace
