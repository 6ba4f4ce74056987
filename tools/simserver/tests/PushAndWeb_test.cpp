// Pushes over the long poll, the web host's pages and hot-patch bundles, and the control
// interface's switch.

#include <gtest/gtest.h>
#include <httplib.h>
#include <unzip.h>
#include <zlib.h>

#include <chrono>
#include <fstream>
#include <future>

#include "platform/foundation/crypto/Crypto.h"
#include "platform/foundation/text/Base64.h"
#include "tools/simserver/hotpatch/HotPatchBundle.h"
#include "tools/simserver/tests/SimFixture.h"

namespace simtest {
namespace {

// Drives the simulation server over HTTP as the apps and the control interface do: pushes are
// injected with /__sim/push and read back with /push/poll, then the web host's pages, shortener
// and hot-patch bundles are fetched and checked. The push tests register devices through
// withDevice() and follow the sequence numbers a poll returns, where each later poll also
// acknowledges what came before. The web tests sign page addresses from the session's token, and
// check bundles against the client's own public key and password. Server, ports and data folder
// come from SimFixture.
class PushTest : public SimFixture {
protected:
    // A logged-in client whose device registered its push token.
    OperatorClient withDevice(const std::string& phone, const std::string& deviceToken) {
        OperatorClient c = logIn(phone, "abc123");
        c.deviceToken = deviceToken;
        // The device is registered under two names, the token itself and the token with "reg-" in
        // front, so later polls can use either one.
        auto reply = c.post("/System/updateDeviceInfo", {{"device_type", "1"},
                                                         {"trigger_source", "app_launch"},
                                                         {"ios_push_devicetoken", deviceToken},
                                                         {"jpush_push_devicetoken", "reg-" + deviceToken}});
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which does not
        // compile in a function that returns a client.
        EXPECT_EQ(reply["code"], 0) << reply.dump();
        return c;
    }
};

// Two users with one device each are needed here: the push to the first must leave the second
// one's queue empty.
TEST_F(PushTest, APushReachesOnlyTheUsersDevices) {
    withDevice("13800000001", "passenger-device");
    withDevice("13800000002", "driver-device");
    // The payload mixes text, a number and a nested object, so comparing it whole below shows that
    // it passes through the server unchanged.
    const nlohmann::json payload = {{"content", "车主已接单"}, {"extras", {{"pushInfoType", 102}, {"pushId", "8812"}}}};
    // No "kind" is given here, and the poll below reports "message", which is therefore the
    // default.
    auto sent = postJson(apiPort(), "/__sim/push", {{"phone", "13800000001"}, {"payload", payload}});
    ASSERT_EQ(sent["devices"], 1);

    // wait=0 makes the poll answer at once instead of parking when there is nothing to hand over.
    auto mine = getJson(apiPort(), "/push/poll?device_token=passenger-device&after=0&wait=0");
    ASSERT_EQ(mine["messages"].size(), 1u);
    EXPECT_EQ(mine["messages"][0]["kind"], "message");
    EXPECT_EQ(mine["messages"][0]["payload"], payload);
    // The registration id names the same device.
    EXPECT_EQ(getJson(apiPort(), "/push/poll?device_token=reg-passenger-device&wait=0")["messages"].size(), 1u);
    EXPECT_EQ(getJson(apiPort(), "/push/poll?device_token=driver-device&after=0&wait=0")["messages"].size(), 0u);
    // What was fetched is not fetched again after its sequence number.
    const auto last = mine["last"].get<long long>();
    // This poll has to follow the two passenger polls above: asking after the last number also
    // drops the pushes up to it.
    EXPECT_EQ(getJson(apiPort(), "/push/poll?device_token=passenger-device&wait=0&after=" + std::to_string(last))["messages"].size(), 0u);

    // Bad polls get a defined answer.
    EXPECT_EQ(getJson(apiPort(), "/push/poll?wait=0")["code"], 201);
    EXPECT_EQ(getJson(apiPort(), "/push/poll?device_token=x&after=-3")["code"], 215);
    // A payload has to be a JSON object. Plain text is refused with 215, while the unknown phone
    // on the next line gets 214.
    EXPECT_EQ(postJson(apiPort(), "/__sim/push", {{"phone", "13800000001"}, {"payload", "text"}})["code"], 215);
    EXPECT_EQ(postJson(apiPort(), "/__sim/push", {{"phone", "13999999999"}, {"payload", payload}})["code"], 214);
}

// A push is handed once: a poll after SEQ drops the device's pushes up to SEQ (a relaunch that
// asks from 0 again gets nothing old), other devices keep theirs, and the numbers go on.
TEST_F(PushTest, APollAcknowledgesWhatItHadAndTheNumbersGoOn) {
    withDevice("13800000001", "passenger-device");
    withDevice("13800000002", "driver-device");
    // Keeps wait at 0, so each call shows the state of the queue at that moment.
    auto poll = [this](const std::string& device, long long after) {
        return getJson(apiPort(), "/push/poll?device_token=" + device + "&wait=0&after=" + std::to_string(after));
    };
    // Two pushes go to the passenger and one to the driver. All three take their numbers from one
    // counter: 1 and 2, then 3.
    for (const char* phone : {"13800000001", "13800000001", "13800000002"}) {
        ASSERT_EQ(postJson(apiPort(), "/__sim/push", {{"phone", phone}, {"payload", {{"content", "x"}}}})["devices"], 1);
    }
    const nlohmann::json first = poll("passenger-device", 0);
    ASSERT_EQ(first["messages"].size(), 2u);
    // The number is taken from the reply, as an app would do, and not worked out from the pushes
    // sent.
    const long long last = first["last"];
    // This call does two things: it finds nothing newer, and it acknowledges both pushes. The
    // checks after it depend on the second.
    EXPECT_EQ(poll("passenger-device", last)["messages"].size(), 0u);
    // Acknowledged: asking from the start again brings nothing old.
    EXPECT_EQ(poll("passenger-device", 0)["messages"].size(), 0u);
    // Both names lead to one queue, so an acknowledgement made under the token also holds for the
    // registration id.
    EXPECT_EQ(poll("reg-passenger-device", 0)["messages"].size(), 0u);
    // The driver's device acknowledged nothing.
    EXPECT_EQ(poll("driver-device", 0)["messages"].size(), 1u);
    // Numbers are never given twice, though the pushes holding them are gone.
    const long long newest = getJson(apiPort(), "/__sim/status")["last_push"];
    // Three pushes were sent in this test, so the shared counter stands at 3 even though two of
    // them were already dropped.
    EXPECT_EQ(newest, 3);
    postJson(apiPort(), "/__sim/push", {{"phone", "13800000001"}, {"payload", {{"content", "y"}}}});
    const nlohmann::json next = poll("passenger-device", last);
    ASSERT_EQ(next["messages"].size(), 1u);
    // The new push gets 4. If numbers were derived from the pushes still held, one could repeat
    // and a device asking after its last number would miss it.
    EXPECT_EQ(next["messages"][0]["seq"], newest + 1);
    EXPECT_EQ(next["messages"][0]["payload"]["content"], "y");
}

// A device that comes back to a world that was reset asks after numbers the world never gave:
// it is told the newest number and then gets what comes after it.
TEST_F(PushTest, ADeviceAheadOfAResetWorldStartsOverFromItsNewestNumber) {
    withDevice("13800000001", "passenger-device");
    postJson(apiPort(), "/__sim/push", {{"phone", "13800000001"}, {"payload", {{"content", "x"}}}});
    // The single push so far has number 1, so 500 stands for a number kept from an earlier world.
    const nlohmann::json ahead = getJson(apiPort(), "/push/poll?device_token=passenger-device&wait=0&after=500");
    EXPECT_EQ(ahead["code"], 0);
    EXPECT_EQ(ahead["messages"].size(), 0u);
    // The answer moves the device back from 500 to 1. With 500 kept, the next push, number 2,
    // would lie below what the device asks after.
    EXPECT_EQ(ahead["last"], 1);
    postJson(apiPort(), "/__sim/push", {{"phone", "13800000001"}, {"payload", {{"content", "y"}}}});
    // Continues from the number just returned, so the push with number 2 is the one found.
    const nlohmann::json next = getJson(apiPort(), "/push/poll?device_token=passenger-device&wait=0&after=1");
    ASSERT_EQ(next["messages"].size(), 1u);
    EXPECT_EQ(next["messages"][0]["payload"]["content"], "y");
}

TEST_F(PushTest, AWaitingPollWakesWhenAPushArrives) {
    withDevice("13800000002", "driver-device");
    const auto started = std::chrono::steady_clock::now();
    // std::launch::async forces a thread of its own. A deferred task would not start until get(),
    // and wait_for() would report deferred instead of timeout. The port is captured by value, so
    // the thread does not touch the fixture.
    auto poll = std::async(std::launch::async, [port = apiPort()] {
        return getJson(port, "/push/poll?device_token=driver-device&after=0&wait=20");
    });
    // The poll is parked; a notification push then wakes it long before its 20 s run out.
    ASSERT_EQ(poll.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    postJson(apiPort(), "/__sim/push", {{"phone", "13800000002"}, {"kind", "notification"}, {"payload", {{"e", "8812;2"}}}});
    auto reply = poll.get();
    // Ten seconds is half of the poll's wait: loose enough for a slow machine, yet too short for a
    // reply that came from the timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    ASSERT_EQ(reply["messages"].size(), 1u);
    EXPECT_EQ(reply["messages"][0]["kind"], "notification");
}

TEST_F(PushTest, ControlInterfaceIsOffWithoutTheOption) {
    // Starts the server with other options than the remaining tests use; the requests below go to
    // this one.
    startServer(true, false);
    int status = 0;
    auto reply = getJson(apiPort(), "/__sim/outbox", &status);
    EXPECT_EQ(status, 403);
    // The refusal is given twice, as the HTTP status and as the code in the JSON body, so a caller
    // may look at either.
    EXPECT_EQ(reply["code"], 403);
    // A call that would change state is refused in the same way as the read above.
    EXPECT_EQ(postJson(apiPort(), "/__sim/revoke", {{"phone", "13800000001"}}, &status)["code"], 403);
}

// Adds nothing to SimFixture; it gives the web host's tests a suite name of their own.
class WebTest : public SimFixture {};

// Reads one entry of a traditionally encrypted zip, decrypting and inflating here: the test
// side's own reader (Debian's minizip reads no encrypted entries). Empty on any failure.
std::string readZipEntry(const std::string& zipPath, const char* name, const std::string& password) {
    unzFile uf = unzOpen64(zipPath.c_str());
    if (!uf) return {};
    std::string raw;
    unz_file_info64 info{};
    int method = 0, level = 0;
    // Each step runs only if the one before it succeeded. Opening raw hands out the entry's bytes
    // as stored, still encrypted and compressed, with the 12-byte encryption header in front.
    if (unzLocateFile(uf, name, 0) == UNZ_OK && unzGetCurrentFileInfo64(uf, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK &&
        unzOpenCurrentFile2(uf, &method, &level, /*raw=*/1) == UNZ_OK) {
        char buffer[4096];
        int n = 0;
        while ((n = unzReadCurrentFile(uf, buffer, sizeof buffer)) > 0) raw.append(buffer, n);
        unzCloseCurrentFile(uf);
    }
    // Closed before any check below can return, so no path leaks the handle. The entry's flag,
    // sizes and CRC were copied into info and remain usable.
    unzClose(uf);
    // Bit 0 of the flags marks an encrypted entry. info starts zeroed, so an entry that was not
    // found also ends here, as does data too short to hold the encryption header.
    if (!(info.flag & 1) || raw.size() < 12) return {};
    const z_crc_t* table = get_crc_table();
    // The three starting key values that the zip format fixes for traditional encryption. Password
    // and data then change them byte by byte.
    std::uint32_t k[3] = {305419896u, 591751049u, 878082192u};
    // One bare table step of CRC-32. zlib's crc32() inverts the value before and after, which
    // would give other keys.
    auto crc = [&](std::uint32_t c, unsigned char b) { return table[(c ^ b) & 0xff] ^ (c >> 8); };
    // The order matters: the second key uses the low byte of the first key just updated, and the
    // third uses the top byte of the second.
    auto update = [&](unsigned char c) {
        k[0] = crc(k[0], c);
        k[1] = (k[1] + (k[0] & 0xff)) * 134775813u + 1;
        k[2] = crc(k[2], static_cast<unsigned char>(k[1] >> 24));
    };
    // The password goes through the keys before any data, so a different password gives a
    // different stream from the first byte on.
    for (char c : password) update(static_cast<unsigned char>(c));
    std::string plain;
    for (unsigned char c : raw) {
        // The product below is taken in unsigned 32 bits, where it fits: at most 65535 * 65534 =
        // 4294770690. With a 16-bit type it would be promoted to int and overflow.
        const std::uint32_t t = (k[2] & 0xffff) | 2;
        const auto p = static_cast<unsigned char>(c ^ (((t * (t ^ 1)) >> 8) & 0xff));
        // The keys advance with the decrypted byte, not the encrypted one, so the bytes have to be
        // handled in order and none can be skipped.
        update(p);
        plain += static_cast<char>(p);
    }
    // The header's last byte repeats the top byte of the entry's CRC. A wrong password is thus
    // caught here in about 255 of 256 cases; the rest go on to inflate.
    if (static_cast<unsigned char>(plain[11]) != ((info.crc >> 24) & 0xff)) return {};
    std::string out(info.uncompressed_size, '\0');
    z_stream z{};
    // Negative window bits select raw deflate, since zip entries carry no zlib header. The entry
    // is therefore expected to be deflated, not stored.
    inflateInit2(&z, -MAX_WBITS);
    // Skips the 12 decrypted header bytes, which are not part of the compressed data.
    z.next_in = reinterpret_cast<Bytef*>(plain.data() + 12);
    z.avail_in = static_cast<uInt>(plain.size() - 12);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    // The output buffer has exactly the uncompressed size, so one call with Z_FINISH is enough.
    // Anything but Z_STREAM_END means damaged data or a size that does not match.
    const int rc = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::string();
}

// The order matters here: the revocation at the end makes the signature useless, so the pages that
// need it are fetched before.
TEST_F(WebTest, PagesAndTheirSignature) {
    int status = 0;
    // These pages are asked for without cid or key_sign and still have to open.
    for (const char* page : {"/static/h5/zhuanche/contract.html", "/static/h5/zhuanche/hecheng_contract.html",
                             "/static/h5/zhuanche/set_remind.html", "/static/h5/zhuanche/driver_intro.html",
                             "/static/h5/zhuanche/tazuli/html/rzqa.html", "/static/h5/zhuanche/invitcode.html",
                             "/app/discovery/", "/app/jifen"}) {
        const std::string html = getText(webPort(), page, &status);
        EXPECT_EQ(status, 200) << page;
        EXPECT_NE(html.find("<html"), std::string::npos) << page;
    }
    EXPECT_NE(getText(webPort(), "/app/discovery/").find("kelorusomi://menu?hide=0"), std::string::npos);
    // Titles and links the app's page reader shows and scripts follow.
    const std::vector<std::pair<const char*, const char*>> marks = {
        {"/app/discovery/", "window.location.href = \"kelorusomi://menu?hide=0\";"},
        {"/app/jifen", "location.href = 'kelorusomi://menu?hide=0';"},
        {"/app/discovery/", "/static/h5/zhuanche/contract.html\">用户协议</a>"},
        {"/static/h5/zhuanche/contract.html", "<title>用户协议</title>"},
        {"/static/h5/zhuanche/tazuli/html/rzqa.html", "<title>认证常见问题</title>"},
        {"/static/h5/zhuanche/invitcode.html", "<title>邀请码规则</title>"},
        {"/static/h5/zhuanche/driver_intro.html", "<title>车主认证说明</title>"},
        {"/static/h5/zhuanche/contract.html", "<a href=\"hecheng_contract.html\""},
        {"/static/h5/zhuanche/hecheng_contract.html", "<title>拼车合乘协议</title>"},
        {"/static/h5/zhuanche/set_remind.html", "<title>订单提醒说明</title>"},
        {"/app/jifen", "<title>我的积分</title>"},
    };
    // The page name and the mark go into the message, because one loop covers the whole table.
    for (const auto& [page, mark] : marks) EXPECT_NE(getText(webPort(), page).find(mark), std::string::npos) << page << ": " << mark;
    // The pages' pictures.
    for (const char* image : {"banner.png", "logo.png", "points.png", "commute.png"}) {
        const std::string png = getText(webPort(), std::string("/images/") + image, &status);
        EXPECT_EQ(status, 200) << image;
        // The first eight bytes of a PNG file are fixed. A body shorter than that simply compares
        // unequal.
        EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n") << image;
    }
    getText(webPort(), "/images/none.png", &status);
    EXPECT_EQ(status, 404);

    // Signed as the app signs: md5(cid + token + salt).
    OperatorClient c = logIn("13800000001", "abc123");
    const std::string cid = c.post("/User/userInfoGet", {})["userinfo"]["cid"];
    // The token is part of the hash, which ties the signature to this login.
    const std::string sign = platform::md5Hex(cid + c.token + c.keys().webSignSalt);
    const std::string signedPage = getText(webPort(), "/app/discovery/?cid=" + cid + "&key_sign=" + sign, &status);
    EXPECT_EQ(status, 200);
    EXPECT_NE(signedPage.find("乘客小王"), std::string::npos);
    // The share picture the page's appGetImg() gives, and the points its counter counts up to:
    // 10 for each of the passenger's 3 boarded rides.
    const std::string picture = platform::base64Encode(getText(webPort(), "/images/share.png"));
    EXPECT_NE(signedPage.find("function appGetImg() { return \"" + picture + "\"; }"), std::string::npos);
    EXPECT_NE(getText(webPort(), "/app/jifen?cid=" + cid + "&key_sign=" + sign).find("data-points=\"30\">30</p>"), std::string::npos);
    // Without a signature the page still opens, but shows dashes in place of the points.
    EXPECT_NE(getText(webPort(), "/app/jifen").find("data-points=\"--\">--</p>"), std::string::npos);
    // A hash of the right form but from other text gets 403: a bad signature is refused, not
    // treated like a missing one.
    getText(webPort(), "/app/discovery/?cid=" + cid + "&key_sign=" + platform::md5Hex("forged"), &status);
    EXPECT_EQ(status, 403);
    postJson(apiPort(), "/__sim/revoke", {{"phone", "13800000001"}});
    // The same signature that worked above now fails, since its login was revoked. The extra x=1
    // puts cid second in the query.
    getText(webPort(), "/app/jifen?x=1&cid=" + cid + "&key_sign=" + sign, &status);
    EXPECT_EQ(status, 403);
}

TEST_F(WebTest, TheFatePageLinksItsSharePayloadAndAnswersForItsPicture) {
    int status = 0;
    const std::string html = getText(webPort(), "/fate/8812", &status);
    ASSERT_EQ(status, 200);
    const std::string prefix = "<a href=\"http://n/";
    const auto at = html.find(prefix);
    ASSERT_NE(at, std::string::npos) << html;
    const auto end = html.find('"', at + prefix.size());
    // Takes what stands between the prefix and the closing quote. With the 18-character prefix
    // found at 100 and the quote at 218, that is 218 - 100 - 18 = 100 characters from 118 on.
    auto payload = platform::base64Decode(html.substr(at + prefix.size(), end - at - prefix.size()));
    ASSERT_TRUE(payload);
    // Parsing without exceptions gives a discarded value for bad text, which the next line reports
    // as a failed check.
    const Json share = Json::parse(std::string(reinterpret_cast<const char*>(payload->bytes()), payload->length()), nullptr, false);
    ASSERT_TRUE(share.is_object());
    EXPECT_EQ(share["t"], "我们的拼车缘分");
    const std::string image = share["i"].get<std::string>();
    // Only the ending is compared, as the address in front of it depends on where the server runs.
    EXPECT_TRUE(image.ends_with("/images/share.png")) << image;
    // The page's script gives the picture for exactly that address.
    const std::string picture = platform::base64Encode(getText(webPort(), "/images/share.png"));
    EXPECT_NE(html.find("<script>function appGetImg(address) { return address == \"" + image + "\" ? \"" + picture + "\" : \"\"; }</script>"),
              std::string::npos)
        << html;
    getText(webPort(), "/fate/x", &status);
    EXPECT_EQ(status, 404);
}

TEST_F(WebTest, TheShortenerTakesWebAddressesAndItsShortFormsLeadBack) {
    httplib::Client web("127.0.0.1", webPort());
    // A request that got no response gives status -1 and a null value, so the status checks fail
    // without reading an absent reply.
    auto shorten = [&web](const httplib::Params& form, int* status) {
        auto res = web.Post("/create.php", form);
        *status = res ? res->status : -1;
        return res ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
    };
    // The fixed part has 26 characters, so 26 + 1972 + 2 makes 2000. The two Chinese characters
    // take three bytes each, which makes 2004 bytes: the limit has to count characters for this
    // address to pass.
    const std::string longest = "https://m.kelo.example/?q=" + std::string(2000 - 26 - 2, 'a') + "拼车";
    ASSERT_EQ(longest.size(), 2000u - 2 + 6) << "2000 characters, two of them Chinese";
    // In the cases that are taken, the form holds just the url field, which lets the loop read the
    // address back as the form's first value.
    struct Case {
        const char* name;
        httplib::Params form;
        bool taken;
    };
    const std::vector<Case> cases = {
        {"http", {{"url", "http://m.kelo.example/app/discovery/"}}, true},
        {"https, any case", {{"url", "HTTPS://m.kelo.example/a?b=1"}}, true},
        {"2000 characters", {{"url", longest}}, true},
        {"2001 characters", {{"url", longest + "x"}}, false},
        {"no field", {{"u", "http://m.kelo.example/"}}, false},
        {"empty", {{"url", ""}}, false},
        {"no scheme", {{"url", "m.kelo.example/a"}}, false},
        {"ftp", {{"url", "ftp://m.kelo.example/a"}}, false},
        {"script", {{"url", "javascript:alert(1)"}}, false},
        {"no host", {{"url", "http:///a"}}, false},
        {"a space", {{"url", "http://m.kelo.example/a b"}}, false},
    };
    const std::string base = "http://127.0.0.1:" + std::to_string(webPort()) + "/s/";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int status = 0;
        const auto answer = shorten(c.form, &status);
        if (!c.taken) {
            EXPECT_EQ(status, 400);
            EXPECT_FALSE(answer.contains("tinyurl"));
            continue;
        }
        // Fatal, because the reading of the answer below needs a JSON object.
        ASSERT_EQ(status, 200);
        const std::string tiny = answer.value("tinyurl", "");
        // rfind from position 0 tests for a prefix: 0 means that the short form starts with base.
        ASSERT_EQ(tiny.rfind(base, 0), 0u) << tiny;
        // The short form leads back to the address.
        auto back = web.Get(tiny.substr(tiny.find("/s/")));
        ASSERT_TRUE(back);
        // httplib does not follow redirects unless told to, so the 302 itself is seen and the
        // target address is not contacted.
        EXPECT_EQ(back->status, 302);
        // The address comes back exactly as sent, including the upper-case scheme and the Chinese
        // characters.
        EXPECT_EQ(back->get_header_value("Location"), c.form.begin()->second);
        // The same address keeps its short form.
        EXPECT_EQ(shorten(c.form, &status)["tinyurl"], tiny);
    }
    int status = 0;
    const auto first = shorten({{"url", "http://m.kelo.example/1"}}, &status);
    // Two addresses that differ in one character must not share a short form.
    EXPECT_NE(shorten({{"url", "http://m.kelo.example/2"}}, &status)["tinyurl"], first["tinyurl"]);
    getText(webPort(), "/s/0123456789", &status);
    EXPECT_EQ(status, 404);
}

TEST_F(WebTest, HotPatchBundlesAreSignedAndServed) {
    const ClientKeys keys = ClientKeys::fromResources();
    const std::string scripts = folder_ + "/scripts";
    std::filesystem::create_directories(scripts);
    // The temporary stream closes at the end of this statement, so the script is on disk before
    // the bundle is built.
    std::ofstream(scripts + "/main.js") << "defineClass('KLApplication', {});\n";
    std::ifstream keyFile(std::string(KELO_SIMSERVER_SOURCE_DIR) + "/keys/hotpatch-test-ed25519.pem");
    std::stringstream pem;
    pem << keyFile.rdbuf();
    // Checks that the test's private key belongs to the public key the client holds. A mixed-up
    // pair shows here and not as a puzzling signature failure below.
    ASSERT_EQ(simserver::ed25519PublicKey(pem.str()), keys.hotPatchPublicKey);
    simserver::BundleFiles files;
    // Returns an error text on failure and nothing on success. The output goes to the folder from
    // which the web host serves the requests below.
    auto error = simserver::buildHotPatchBundle(scripts, 3, keys.version, folder_ + "/jspatch", keys.hotPatchPassword, pem.str(), &files);
    ASSERT_FALSE(error) << *error;

    int status = 0;
    const std::string base = "/static/h5/mobile/jspatch/" + keys.version + "/";
    EXPECT_EQ(getText(webPort(), base + "version", &status), "3");
    const std::string zip = getText(webPort(), base + "jspatch.bundle.zip", &status);
    const std::string signature = getText(webPort(), base + "jspatch.bundle.zip.sig", &status);
    EXPECT_TRUE(simserver::verifyEd25519(zip, signature, keys.hotPatchPublicKey));
    std::string tampered = zip;
    // One flipped bit in the middle keeps the length the same, so the signature has to cover the
    // content to notice it.
    tampered[tampered.size() / 2] ^= 1;
    EXPECT_FALSE(simserver::verifyEd25519(tampered, signature, keys.hotPatchPublicKey));
    // Bundles are kept per app version; a version without one gets 404, not another version's
    // bundle.
    getText(webPort(), "/static/h5/mobile/jspatch/9.9.9/version", &status);
    EXPECT_EQ(status, 404);

    // The zip opens with the bundle password only.
    EXPECT_EQ(readZipEntry(files.zipPath, "jspatch.bundle/main.js", keys.hotPatchPassword), "defineClass('KLApplication', {});\n");
    EXPECT_EQ(readZipEntry(files.zipPath, "jspatch.bundle/version", keys.hotPatchPassword), "3");
    // Compared with the content and not with an empty string: a wrong password passes the reader's
    // one-byte check now and then.
    EXPECT_NE(readZipEntry(files.zipPath, "jspatch.bundle/main.js", "wrong"), "defineClass('KLApplication', {});\n");
}

TEST_F(WebTest, TheControlInterfacePublishesASignedBundle) {
    const ClientKeys keys = ClientKeys::fromResources();
    const std::string base = "/static/h5/mobile/jspatch/" + keys.version + "/";
    int status = 0;
    getText(webPort(), base + "version", &status);
    // Nothing is published in a fresh world, so the 7 read later comes from the call below.
    EXPECT_EQ(status, 404);
    // value() with -1 as the default turns a reply without a code into a failed check.
    EXPECT_EQ(postJson(apiPort(), "/__sim/hotpatch", {{"script", "x();"}}).value("code", -1), 215) << "a number is needed";
    EXPECT_EQ(postJson(apiPort(), "/__sim/hotpatch", {{"number", 7}, {"script", "patched();"}}).value("code", -1), 0);
    EXPECT_EQ(getText(webPort(), base + "version", &status), "7");
    const std::string zip = getText(webPort(), base + "jspatch.bundle.zip", &status);
    // The test passes no key to the call, so the server signs with one that matches the client's
    // public key.
    EXPECT_TRUE(simserver::verifyEd25519(zip, getText(webPort(), base + "jspatch.bundle.zip.sig", &status), keys.hotPatchPublicKey));
}

}  // namespace
}  // namespace simtest
