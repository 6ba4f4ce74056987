// The user's record and profile, uploads, other users, and the configuration paths.

#include <gtest/gtest.h>

#include <httplib.h>
#include <zlib.h>

#include <chrono>
#include <thread>

#include "tools/simserver/media/TestPictures.h"

#include "tools/simserver/tests/SimFixture.h"

namespace simtest {
namespace {

// Opens with JPEG's start marker and closes with its end marker, 206 bytes in all. The filler
// between is no image data, so the upload has to pass the server's check of the format without
// being decodable.
const std::string kJpegBytes = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(200, 'j') + std::string("\xFF\xD9", 2);
// "#!AMR\n" is the opening that marks an AMR file. The refused cases below change this opening,
// the stated duration or the size.
const std::string kAmrBytes = std::string("#!AMR\n") + std::string(320, '\x3c');

class UserTest : public SimFixture {};

TEST_F(UserTest, ProfileEditsReachTheRecord) {
    OperatorClient c = logIn("13800000001", "abc123");
    // A place travels as JSON text inside one form field and must come back as an object.
    auto reply = c.post("/User/updateUserInfo", {{"signature", "周末去郊游"},
                                                 {"profession", "工程师"},
                                                 {"married_status", "1"},
                                                 {"living_point", R"({"latitude":"39.9","longitude":"116.4","business":"国贸"})"}});
    ASSERT_EQ(reply["code"], 0) << reply.dump();
    // The edits end up in two parts of the record: signature and place in user_profile_info,
    // profession and marital status in personality. The status is sent as the text "1" and kept as
    // the number 1.
    const auto& info = reply["userinfo"];
    EXPECT_EQ(info["user_profile_info"]["signature"], "周末去郊游");
    EXPECT_EQ(info["user_profile_info"]["living_point"]["business"], "国贸");
    EXPECT_EQ(info["personality"]["profession"], "工程师");
    EXPECT_EQ(info["personality"]["married_status"], 1);
    // Values the record cannot hold are refused, and nothing editable is no edit.
    struct Case {
        const char* what;
        Params params;
    } refused[] = {{"empty name", {{"name", ""}}},
                   {"name over 16 bytes", {{"name", "一二三四五六七八九"}}},
                   {"gender 3", {{"gender", "3"}}},
                   {"place that is no object", {{"working_point", "here"}}},
                   {"integer that is text", {{"industry_id", "abc"}}},
                   {"no editable key", {{"password", "x"}}}};
    // The long name is nine characters but 27 bytes in UTF-8, three for each, and the limit of 16
    // is counted in bytes. The last case shows that a request whose keys are all unknown is
    // refused and not answered as an empty success.
    for (const auto& r : refused) EXPECT_EQ(c.post("/User/updateUserInfo", r.params)["code"], 215) << r.what;

    auto driver = c.post("/User/driverInfoSet", {{"carplate", "京B88888"}, {"cartypename", "丰田 卡罗拉"}});
    ASSERT_EQ(driver["code"], 0);
    EXPECT_EQ(driver["userinfo"]["driverinfo"]["carplate"], "京B88888");
    // Entering a car does not certify its driver, so allVerified reads 0. The certified driver
    // elsewhere in these tests has 3.
    EXPECT_EQ(driver["userinfo"]["driverinfo"]["allVerified"], 0);

    auto push = c.post("/User/updatePushConfigs",
                       {{"push_status", "2"}, {"push_days", "62"}, {"time_preference", "1"}, {"voice", "0"}, {"watched", "1"}});
    ASSERT_EQ(push["code"], 0) << push.dump();
    // push_status is stored under another name, message_push_state.
    EXPECT_EQ(push["userinfo"]["user_profile_info"]["message_push_state"], 2);
    EXPECT_EQ(push["userinfo"]["user_profile_info"]["push_days"], 62);
    // The same request with only push_status out of range, so the refusal can be traced to that
    // one value.
    EXPECT_EQ(c.post("/User/updatePushConfigs", {{"push_status", "5"}, {"push_days", "62"}, {"time_preference", "1"}, {"voice", "0"}, {"watched", "1"}})["code"],
              215);
}

TEST_F(UserTest, AvatarAndVoiceUploadsAreKeptAndServed) {
    OperatorClient c = logIn("13800000001", "abc123");
    auto avatar = c.upload("/User/infoModify", {{"cid", ""}}, {"data", kJpegBytes, false});
    ASSERT_EQ(avatar["code"], 0) << avatar.dump();
    const std::string url = avatar["userinfo"]["logourl"];
    const std::string prefix = "http://127.0.0.1:" + std::to_string(apiPort());
    // Fatal on purpose: the substr() below cuts off the prefix to get a path for getText(), and
    // would throw if the address were shorter than that.
    ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
    int status = 0;
    // Compares byte for byte, so the picture must be kept as sent and not encoded again.
    EXPECT_EQ(getText(apiPort(), url.substr(prefix.size()), &status), kJpegBytes);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(c.upload("/User/infoModify", {}, {"data", "not a jpeg", false})["code"], 215);

    auto voice = c.upload("/System/uploadVoiceMessage", {{"duration_seconds", "7"}}, {"data", kAmrBytes, true});
    ASSERT_EQ(voice["code"], 0) << voice.dump();
    const std::string voiceUrl = voice["url"];
    EXPECT_EQ(getText(apiPort(), voiceUrl.substr(prefix.size())), kAmrBytes);
    // Only the address is sent. The 7 seconds read back below were stated at the upload, so the
    // server has to remember them with the file.
    auto set = c.post("/User/setVoiceMessage", {{"url", voiceUrl}});
    ASSERT_EQ(set["code"], 0);
    EXPECT_EQ(set["userinfo"]["personality"]["voice_msg"]["url"], voiceUrl);
    EXPECT_EQ(set["userinfo"]["personality"]["voice_msg"]["duration_seconds"], 7);

    struct Case {
        const char* what;
        Params params;
        Upload file;
    } refused[] = {{"not AMR", {{"duration_seconds", "7"}}, {"data", kJpegBytes, true}},
                   {"too long a note", {{"duration_seconds", "61"}}, {"data", kAmrBytes, true}},
                   {"too big a file", {{"duration_seconds", "7"}}, {"data", "#!AMR\n" + std::string(600 * 1024, 'x'), true}}};
    // Each case breaks a single rule: JPEG bytes in place of AMR, 61 seconds, and a body of a
    // little over 600 KiB with a valid opening.
    for (const auto& r : refused) EXPECT_EQ(c.upload("/System/uploadVoiceMessage", r.params, r.file)["code"], 215) << r.what;
    // Another user cannot take this note as theirs, nor a made-up address.
    OperatorClient other = logIn("13800000002", "abc123");
    // The note exists, but it belongs to the user who uploaded it.
    EXPECT_EQ(other.post("/User/setVoiceMessage", {{"url", voiceUrl}})["code"], 216);
    // The right host and folder with a name that was never uploaded gets the same 216 as another
    // user's note.
    EXPECT_EQ(c.post("/User/setVoiceMessage", {{"url", prefix + "/files/voice/none.amr"}})["code"], 216);
    // File names cannot leave the files folder.
    for (const char* escape : {"/files/voice/..%2Fworld.sqlite", "/files/voice/%2E%2E%2F%2E%2E%2Fworld.sqlite", "/files/voice/.hidden"}) {
        // The names are percent-encoded (%2E is a dot, %2F a slash), so they reach the server
        // undigested. "SQLite format" opens every SQLite 3 database file, so the check tells
        // whether the database was sent, whatever the status is.
        EXPECT_EQ(getText(apiPort(), escape).find("SQLite format"), std::string::npos) << escape;
    }
}

// The chunks of a PNG in order (type, length), stopping at a bad CRC or at the end.
std::vector<std::pair<std::string, std::size_t>> pngChunks(const std::string& png, bool* crcsHold) {
    // After the 8-byte signature a PNG is a run of chunks: a 4-byte length, a 4-byte type, the
    // data, and a 4-byte CRC. A chunk thus takes 12 bytes more than its data. A missing signature
    // clears the flag and gives an empty list.
    std::vector<std::pair<std::string, std::size_t>> chunks;
    *crcsHold = png.rfind("\x89PNG\r\n\x1a\n", 0) == 0;
    // Reads four bytes with the highest first, as PNG stores its numbers. The cast to unsigned
    // char matters: where char is signed, a byte from 0x80 up would otherwise spread ones over the
    // upper bits.
    auto word = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(png[at + i]);
        return v;
    };
    // The test for 12 more bytes makes the length and type readable. For example, the 13-byte IHDR
    // at 8 has its CRC at 8 + 8 + 13 = 29, and the next chunk starts at 33.
    for (std::size_t at = 8; *crcsHold && at + 12 <= png.size();) {
        const std::size_t length = word(at);
        // A chunk cut off by the end of the data stops the walk without clearing crcsHold, so
        // callers must also check that the chunks they expect are there.
        if (at + 12 + length > png.size()) break;
        // The CRC covers the type and the data but not the length, so both are cut out as one
        // string.
        const std::string typed = png.substr(at + 4, 4 + length);
        *crcsHold = word(at + 8 + length) == crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
        // Added even if its CRC was wrong, after which the loop ends. A chunk in the list is
        // therefore only known to be sound when crcsHold is true.
        chunks.emplace_back(typed.substr(0, 4), length);
        at += 12 + length;
    }
    return chunks;
}

TEST_F(UserTest, AvatarControlServesThePicturesItNames) {
    OperatorClient c = logIn("13800000001", "abc123");
    const std::string cid = c.post("/User/userInfoGet", {})["userinfo"]["cid"];
    const std::string prefix = "http://127.0.0.1:" + std::to_string(apiPort());
    // Switches the user's avatar through the control path, reads the record again to see that the
    // user gets the same address, and returns that address without its host so that it can be
    // requested.
    auto servedAs = [&](const char* kind) {
        auto set = postJson(apiPort(), "/__sim/avatar", {{"phone", "13800000001"}, {"picture", kind}});
        EXPECT_EQ(set["code"], 0) << set.dump();
        const std::string url = c.post("/User/userInfoGet", {})["userinfo"]["logourl"];
        EXPECT_EQ(url, set["logourl"]);
        EXPECT_EQ(url, prefix + "/__sim/pictures/" + kind + "/" + cid + ".png");
        // The expectations above do not stop the lambda, so min() keeps substr() from throwing
        // when the address is shorter than the prefix.
        return url.substr(std::min(url.size(), prefix.size()));
    };

    bool crcsHold = false;
    auto ordinary = pngChunks(getText(apiPort(), servedAs("ordinary")), &crcsHold);
    EXPECT_TRUE(crcsHold);
    // A header, one data chunk and the end chunk. The size is asserted first because the chunks
    // are then taken by index.
    ASSERT_EQ(ordinary.size(), 3u);
    EXPECT_EQ(ordinary[1].first, "IDAT");
    EXPECT_EQ(ordinary[2].first, "IEND");

    // A 16 x 16 picture behind 15 MiB of chunks a decoder skips.
    const std::string fatBody = getText(apiPort(), servedAs("fat"));
    // Offset 16 skips the signature (8), the first chunk's length (4) and its type (4), and lands
    // on width and height. The length of 8 is given because the literal contains zero bytes, at
    // which it would otherwise end.
    EXPECT_EQ(fatBody.substr(16, 8), std::string("\0\0\0\x10\0\0\0\x10", 8));
    auto fat = pngChunks(fatBody, &crcsHold);
    EXPECT_TRUE(crcsHold);
    ASSERT_GE(fat.size(), 3u);
    std::size_t skipped = 0;
    // Leaves out the header at the front and the last two chunks, IDAT and IEND. Writing i + 2 <
    // size avoids a subtraction that would wrap on a short list.
    for (std::size_t i = 1; i + 2 < fat.size(); ++i) {
        // The lower-case first letter marks a PNG chunk as ancillary, which is what allows a
        // decoder to skip a type it does not know.
        EXPECT_EQ(fat[i].first, "keLo");
        skipped += fat[i].second;
    }
    // Only the data lengths are summed, not the 12 bytes around each chunk.
    EXPECT_EQ(skipped, 15u * 1024 * 1024);
    EXPECT_EQ(fat[fat.size() - 2].first, "IDAT");
    EXPECT_EQ(fat.back().first, "IEND");

    // The endless body goes on for as long as it is read.
    httplib::Client reader("127.0.0.1", apiPort());
    // Pieces arrive in any size, so the first 41 bytes are gathered across calls. 41 has to match
    // the length of endlessTestPictureStart(), since the two strings are compared whole.
    std::string start;
    std::size_t read = 0;
    auto endless = reader.Get(servedAs("endless"), [&](const char* data, std::size_t length) {
        if (start.size() < 41) start.append(data, std::min(length, 41 - start.size()));
        read += length;
        // Returning false makes httplib drop the connection. Nothing else ends this body, so the
        // request stops shortly after 20 MiB.
        return read < 20u * 1024 * 1024;
    });
    EXPECT_EQ(start, simserver::endlessTestPictureStart());
    EXPECT_GE(read, 20u * 1024 * 1024);
    // Each body is counted when asked for and when it ends, the endless one once it is left.
    nlohmann::json counts = getJson(apiPort(), "/__sim/pictures");
    // The server notices a dropped connection only some time after the client has left, so the
    // count is polled. The bound of ten seconds uses the machine's steady clock, so that a count
    // that never arrives fails the test and does not hang it.
    for (const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         counts["ended"] != 3 && std::chrono::steady_clock::now() < bound;) {
        std::this_thread::yield();
        counts = getJson(apiPort(), "/__sim/pictures");
    }
    // The three requests so far are the ordinary, the fat and the endless picture.
    EXPECT_EQ(counts["asked"], 3);
    EXPECT_EQ(counts["ended"], 3);
    EXPECT_EQ(counts["ordinary_sent"], 1);

    // The stalling body declares 16 MiB and sends all but its last 64 KiB at once; the
    // trickling one declares nothing and goes on a piece at a time.
    std::string declared = "none";
    std::size_t stallingRead = 0;
    reader.Get(
        servedAs("stalling"),
        [&](const httplib::Response& response) {
            declared = response.get_header_value("Content-Length");
            return true;
        },
        [&](const char*, std::size_t length) {
            stallingRead += length;
            // Stops as soon as everything the server sends at once has arrived. Waiting for more
            // would block on the 64 KiB that are held back.
            return stallingRead < simserver::kStallingSentBytes;
        });
    EXPECT_EQ(declared, std::to_string(simserver::kStallingDeclaredBytes));
    EXPECT_EQ(stallingRead, simserver::kStallingSentBytes);
    std::string trickleStart;
    reader.Get(
        servedAs("trickling"),
        [&](const httplib::Response& response) {
            declared = response.get_header_value("Content-Length");
            return true;
        },
        [&](const char* data, std::size_t length) {
            trickleStart.append(data, length);
            // Reads to 41 + 24576 = 24617 bytes, well beyond the start, so the body has to keep
            // coming after its first bytes.
            return trickleStart.size() < 41 + 3 * 8 * 1024;
        });
    // declared still held the stalling body's size before this request, so an empty value shows
    // that the handler ran and found no Content-Length.
    EXPECT_EQ(declared, "");
    EXPECT_EQ(trickleStart.substr(0, 41), simserver::endlessTestPictureStart());

    struct Case {
        const char* what;
        nlohmann::json body;
        int code;
    } refused[] = {{"no such user", {{"phone", "13900009999"}, {"picture", "fat"}}, 214},
                   {"no picture", {{"phone", "13800000001"}}, 215},
                   {"an unknown picture", {{"phone", "13800000001"}, {"picture", "huge"}}, 215},
                   {"a picture that is no text", {{"phone", "13800000001"}, {"picture", 3}}, 215}};
    // An unknown phone gives 214. A picture that is missing, not known or not text gives 215.
    for (const auto& r : refused) EXPECT_EQ(postJson(apiPort(), "/__sim/avatar", r.body)["code"], r.code) << r.what;
    int status = 0;
    // With the control interface on, an unknown kind is simply not found, unlike the 403 below,
    // where the interface is off.
    getText(apiPort(), "/__sim/pictures/huge/x.png", &status);
    EXPECT_EQ(status, 404);

    // Without the control interface there are no such pictures.
    startServer(false, false);
    // apiPort() is asked again, so the request goes to the server that was just started and not to
    // an address kept from before.
    getText(apiPort(), "/__sim/pictures/ordinary/" + cid + ".png", &status);
    EXPECT_EQ(status, 403);
}

TEST_F(UserTest, OtherUsersFriendsBlacklistAndRides) {
    OperatorClient passenger = logIn("13800000001", "abc123");
    OperatorClient driver = logIn("13800000002", "abc123");
    const std::string driverCid = driver.post("/User/userInfoGet", {})["userinfo"]["cid"];
    // Looks the driver up by cid, as another user sees him. friend_state 1 agrees with the friends
    // list below, where he is the only entry.
    auto simple = passenger.post("/V3/User/getUserSimpleInfo", {{"queried_user_cid", driverCid}});
    ASSERT_EQ(simple["code"], 0);
    EXPECT_EQ(simple["userinfo"]["name"], "车主老李");
    EXPECT_EQ(simple["userinfo"]["gender"], 1);
    EXPECT_EQ(simple["userinfo"]["friend_state"], 1);
    EXPECT_EQ(simple["userinfo"]["driverinfo"]["allVerified"], 3);

    auto friends = passenger.post("/User/getFriends", {{"timestamp", "1"}});
    ASSERT_EQ(friends["code"], 0);
    ASSERT_EQ(friends["friends"].size(), 1u);
    EXPECT_EQ(friends["friends"][0]["user_info"]["cid"], driverCid);
    // The reply brings a timestamp of its own and does not echo the "1" that was sent.
    EXPECT_NE(friends["timestamp"], "1");
    // The scenario has the passenger block two users.
    EXPECT_EQ(passenger.post("/User/getBlackList", {})["blackList"].size(), 2u);

    auto ride = passenger.post("/BookingPassenger/getSimpeRideInfo", {{"ride_id", "8812"}});
    ASSERT_EQ(ride["code"], 0) << ride.dump();
    // The message is composed for the passenger from the ride's state: the driver's name, that he
    // has taken the order, and the time left to pay.
    EXPECT_EQ(ride["rideInfo"]["rideMessage"], "车主老李已接单，请在15分钟内支付");
    EXPECT_EQ(ride["rideInfo"]["driver_user_info"]["cid"], driverCid);
    OperatorClient stranger = signUp("13912345678");
    // A newly registered user is on neither side of the ride, so it is refused with 216.
    EXPECT_EQ(stranger.post("/BookingPassenger/getSimpeRideInfo", {{"ride_id", "8812"}})["code"], 216);

    // Broadcast channel messages reach each user once.
    EXPECT_EQ(passenger.post("/V3/Channel/channelMsgGet", {})["list"].size(), 1u);
    // What was delivered is remembered for each user: the passenger's second request is empty,
    // while the driver still gets the message below.
    EXPECT_EQ(passenger.post("/V3/Channel/channelMsgGet", {})["list"].size(), 0u);
    EXPECT_EQ(driver.post("/V3/Channel/channelMsgGet", {})["list"].size(), 1u);
}

TEST_F(UserTest, ConfigurationPaths) {
    // This client is not logged in. The configuration paths up to the city list must answer
    // without a user.
    OperatorClient c = client();
    int status = 0;
    auto dispatch = getJson(apiPort(), "/app/api_ips2/?env=simulator", &status);
    EXPECT_EQ(dispatch["code"], 0);
    EXPECT_EQ(dispatch["host"], "127.0.0.1:" + std::to_string(apiPort()));

    auto configs = c.post("/System/getCommonConfigs", {{"version", "0"}});
    ASSERT_EQ(configs["code"], 0);
    EXPECT_EQ(configs["configs"]["version"], 1);
    EXPECT_EQ(configs["configs"]["upload_sms_delay"], 8000);
    // The example photos of the certification's three documents are pictures the web host serves.
    const std::string web = "http://127.0.0.1:" + std::to_string(webPort());
    for (const char* key : {"car_photo_example_url", "car_license_example_url", "driver_license_example_url"}) {
        SCOPED_TRACE(key);
        // A missing key becomes an empty string, which then fails the prefix assertion with the
        // key in the trace.
        const std::string url = configs["configs"].value(key, "");
        ASSERT_EQ(url.rfind(web + "/images/", 0), 0u) << url;
        const std::string picture = getText(webPort(), url.substr(web.size()), &status);
        EXPECT_EQ(status, 200);
        // The first four bytes of a PNG. The escape ends after 89 because P is no hexadecimal
        // digit.
        EXPECT_EQ(picture.substr(0, 4), "\x89PNG");
    }

    auto version = c.post("/Common/getVersion", {});
    // Without a version set through the control path, the server names the client's own version,
    // so no update is due. A test further down sets another.
    EXPECT_EQ(version["version"], c.keys().version);
    EXPECT_TRUE(version.contains("minversion"));

    // The list is the app's map data, in the file's order, with the record's fields only.
    auto cities = c.post("/Common/getProvinceCityList", {});
    ASSERT_GE(cities["list"].size(), 120u);
    // The first entry is checked because the file's order must be kept, so Beijing has to stay at
    // index 0.
    const auto& beijing = cities["list"][0];
    EXPECT_EQ(beijing["city_name"], "北京");
    EXPECT_EQ(beijing["id"], 1);
    EXPECT_EQ(beijing["baidu_city_id"], 2037);
    EXPECT_EQ(beijing["hot"], 1);
    EXPECT_EQ(beijing["province_ename"], "beijing");
    EXPECT_FALSE(beijing.contains("lat")) << "the map's own fields stay in the file";

    auto home = logIn("13800000002", "abc123").post("/User/getUserHomeInfo", {});
    EXPECT_EQ(home["info"]["config_version"], 1);
    EXPECT_EQ(home["info"]["driver_allVerified"], 3);

    // The device of a logged-in client becomes that user's.
    OperatorClient device = logIn("13800000001", "abc123");
    // Lacks a push token and is refused with 201. The next request has one but no trigger_source
    // and is accepted, so of the two only the token is required.
    EXPECT_EQ(device.post("/System/updateDeviceInfo", {{"device_type", "1"}, {"trigger_source", "app_launch"}})["code"], 201);
    EXPECT_EQ(device.post("/System/updateDeviceInfo", {{"device_type", "1"}, {"ios_push_devicetoken", "dev-1"}})["code"], 0);
}

}  // namespace
}  // namespace simtest

namespace simtest {
namespace {

class MeSettingsTest : public SimFixture {};

TEST_F(MeSettingsTest, VersionNeedsTheClientFieldsAndFollowsTheControl) {
    OperatorClient c = client();
    for (const char* dropped : {"actid", "mobiletype", "version"}) {
        Tamper tamper;
        // Takes one field at a time out of what the client sends by itself, so each of the three
        // is shown to be required on its own.
        tamper.drop = {dropped};
        EXPECT_EQ(c.post("/Common/getVersion", {}, tamper)["code"], 201) << dropped;
    }
    // From here on the values set by the control path take the place of the default answer.
    auto answered = postJson(apiPort(), "/__sim/version", {{"version", "9.9.0"}, {"minversion", "9.0.0"}, {"description", "强制更新"}});
    ASSERT_EQ(answered["code"], 0) << answered.dump();
    auto version = c.post("/Common/getVersion", {});
    ASSERT_EQ(version["code"], 0);
    EXPECT_EQ(version["version"], "9.9.0");
    EXPECT_EQ(version["minversion"], "9.0.0");
    EXPECT_EQ(version["description"], "强制更新");
    // The control request named no download address, yet the field must still be there as text.
    EXPECT_TRUE(version["download"].is_string());
    const nlohmann::json bad[] = {{{"minversion", "1.0"}}, {{"version", ""}, {"minversion", "1.0"}}, {{"version", "1"}, {"minversion", 2}},
                                  {{"version", "1"}, {"minversion", "1"}, {"description", 3}}};
    // In turn: no version, an empty version, a minversion that is a number, and a description that
    // is a number.
    for (const auto& body : bad) EXPECT_EQ(postJson(apiPort(), "/__sim/version", body)["code"], 215) << body.dump();
}

TEST_F(MeSettingsTest, PrivacySwitchesReachTheProfileAndRefuseBadValues) {
    OperatorClient c = logIn("13800000001", "abc123");
    const std::string cid = c.post("/User/userInfoGet", {})["userinfo"]["cid"];
    auto before = c.post("/User/userInfoGet", {})["userinfo"]["user_profile_info"];
    EXPECT_EQ(before["n_friend_msg_enable"], 1);
    EXPECT_EQ(before["phone_hidden"], 0);

    // "0" turns messages from strangers off, which the profile shows as n_friend_msg_enable going
    // from 1 to 0.
    EXPECT_EQ(c.post("/User/enableStrangersMsg", {{"user_cid", cid}, {"enable", "0"}})["code"], 0);
    // A general path: the name of the switch is itself a parameter, and only certain names are
    // taken, as the refusal of show_age below shows.
    EXPECT_EQ(c.post("/User/setPrivicySetting", {{"user_cid", cid}, {"key_name", "phone_hidden"}, {"value", "1"}})["code"], 0);
    auto after = c.post("/User/userInfoGet", {})["userinfo"]["user_profile_info"];
    EXPECT_EQ(after["n_friend_msg_enable"], 0);
    EXPECT_EQ(after["phone_hidden"], 1);

    struct Case {
        const char* path;
        Params params;
        int code;
    } const refused[] = {
        {"/User/enableStrangersMsg", {{"user_cid", "someone-else"}, {"enable", "1"}}, 216},
        {"/User/enableStrangersMsg", {{"user_cid", cid}, {"enable", "2"}}, 215},
        {"/User/enableStrangersMsg", {{"user_cid", cid}}, 215},
        {"/User/setPrivicySetting", {{"user_cid", "someone-else"}, {"key_name", "phone_hidden"}, {"value", "0"}}, 216},
        {"/User/setPrivicySetting", {{"user_cid", cid}, {"key_name", "show_age"}, {"value", "0"}}, 215},
        {"/User/setPrivicySetting", {{"user_cid", cid}, {"key_name", "phone_hidden"}, {"value", "yes"}}, 215},
    };
    // A cid that is not the caller's gives 216. A value other than 0 or 1, a missing value and an
    // unknown switch give 215.
    for (const Case& r : refused) {
        auto reply = c.post(r.path, r.params);
        EXPECT_EQ(reply["code"], r.code) << r.path << " " << reply.dump();
    }
    // The refused requests carried values that differ from the stored ones, so any of them that
    // had been stored would show here.
    auto unchanged = c.post("/User/userInfoGet", {})["userinfo"]["user_profile_info"];
    EXPECT_EQ(unchanged["n_friend_msg_enable"], 0);
    EXPECT_EQ(unchanged["phone_hidden"], 1);

    int status = 0;
    for (const char* page : {"privacy.html", "intro.html", "faq.html"}) {
        const std::string html = getText(webPort(), std::string("/static/h5/zhuanche/") + page, &status);
        EXPECT_EQ(status, 200) << page;
        // Looks for a heading as well as the status, so that an empty page answered with 200 does
        // not pass.
        EXPECT_NE(html.find("<h3>"), std::string::npos) << page;
    }
}

}  // namespace
}  // namespace simtest

namespace simtest {
namespace {

class AddressRuleTest : public SimFixture {
protected:
    // Moves the server's clock to about noon, China time, so that a test's saves share a day.
    void toNoon() {
        // Advancing by 0 moves nothing and serves to read the server's time.
        auto now = postJson(apiPort(), "/__sim/clock", {{"advance", 0}});
        const std::string time = now["time"].get<std::string>();  // "yyyy-MM-dd HH:mm:ss"
        const int hour = std::stoi(time.substr(11, 2));
        // Shifts by whole hours and leaves the minutes: 22:15 moves by -36000 seconds to 12:15,
        // and 03:40 by 32400 to 12:40. The shift may go backwards, and it leaves at least eleven
        // hours until the day changes.
        postJson(apiPort(), "/__sim/clock", {{"advance", (12 - hour) * 3600}});
    }
    // Builds the four fields that make up one place, with "living" for the home and "working" for
    // the workplace. All four must be sent together; three of them are refused in the last test.
    static Params place(const std::string& prefix, const std::string& name, const std::string& lon, const std::string& lat) {
        return {{prefix + "_lon", lon}, {prefix + "_lat", lat}, {prefix + "_long_address", "北京市" + name}, {prefix + "_short_address", name}};
    }
};

// A stored home or work changes once a server day; filling an empty one, or sending the same
// place again, is no change; the next day a change is taken again. Both paths are one route.
TEST_F(AddressRuleTest, HomeAndWorkChangeOncePerDay) {
    // Done before the log-in, so that the session and all saves happen on the moved clock.
    toNoon();
    OperatorClient c = logIn("13800000003", "abc123");
    const std::string cid = c.post("/User/userInfoGet", {})["userinfo"]["cid"];
    const Params home = place("living", "颐和园", "116.273", "39.999");
    const Params work = place("working", "国贸大厦", "116.440307", "39.917261");
    auto both = home;
    both.insert(both.end(), work.begin(), work.end());
    // An industry of "-1" leaves the stored one as it is, so this request saves only the places
    // and the times.
    both.insert(both.end(), {{"user_cid", cid}, {"industry_id", "-1"}, {"onwork_time", "08:30"}, {"offwork_time", "18:00"}});

    // The order matters, as each step builds on what the ones before have stored. The new work
    // uses up the day's change, after which changing the home is refused too: the two places share
    // one change. Going back to the earlier work counts as a change as well, while times are not
    // limited.
    struct Step {
        const char* what;
        const char* path;
        Params params;
        int code;
    } const steps[] = {
        {"filling both is no change", "/User/updateUserInfo", both, 0},
        {"the same places again", "/V3/User/updateUserInfo", both, 0},
        {"a new work: the day's change", "/V3/User/updateUserInfo", place("working", "北京西站", "116.321", "39.894"), 0},
        {"the same day, the home", "/User/updateUserInfo", place("living", "中关村广场", "116.31", "39.98"), 1612},
        {"the same day, work back", "/V3/User/updateUserInfo", work, 1612},
        {"times alone", "/User/updateUserInfo", {{"onwork_time", "09:00"}}, 0},
    };
    for (const Step& s : steps) {
        auto reply = c.post(s.path, s.params);
        EXPECT_EQ(reply["code"], s.code) << s.what << ": " << reply.dump();
        if (s.code == 1612) {
            EXPECT_EQ(reply["message"], "家/公司地址每天只能修改一次") << s.what;
        }
    }
    // Three outcomes together: the refused home is still the first one, the work is the one
    // accepted change, and the time saved after the refusals went through.
    auto profile = c.post("/User/userInfoGet", {})["userinfo"]["user_profile_info"];
    EXPECT_EQ(profile["living_point"]["short_address"], "颐和园") << "a refused change stores nothing";
    EXPECT_EQ(profile["working_point"]["short_address"], "北京西站");
    EXPECT_EQ(profile["onwork_time"], "09:00");

    // A full day later it is noon of the next server day, and the count starts again.
    postJson(apiPort(), "/__sim/clock", {{"advance", 86400}});
    EXPECT_EQ(c.post("/User/updateUserInfo", place("living", "中关村广场", "116.31", "39.98"))["code"], 0) << "the next day";
    // The home has just used the new day's change, so the work is refused, which shows the shared
    // limit in the other order.
    EXPECT_EQ(c.post("/User/updateUserInfo", work)["code"], 1612);
}

TEST_F(AddressRuleTest, TheIndustryStaysAndOtherUsersAreRefused) {
    OperatorClient c = logIn("13800000001", "abc123");
    const auto before = c.post("/User/userInfoGet", {})["userinfo"]["user_profile_info"];
    auto kept = c.post("/User/updateUserInfo", {{"industry_id", "-1"}, {"onwork_time", "07:45"}});
    ASSERT_EQ(kept["code"], 0) << kept.dump();
    // Compared with the value read before the edit, so "-1" must neither be stored nor clear the
    // industry.
    EXPECT_EQ(kept["userinfo"]["user_profile_info"]["industry_id"], before["industry_id"]);
    struct Case {
        const char* what;
        Params params;
        int code;
    } const refused[] = {
        {"another user's cid", {{"user_cid", "someone-else"}, {"onwork_time", "07:45"}}, 216},
        {"industry -2", {{"industry_id", "-2"}}, 215},
        {"on-work 7:5", {{"onwork_time", "7:5"}}, 215},
        {"three of four home values", {{"living_lon", "116.3"}, {"living_lat", "39.9"}, {"living_short_address", "家"}}, 215},
    };
    // Only "-1" has a special meaning, so "-2" is refused. Times need two digits on each side, as
    // in "07:45". The home case lacks living_long_address, and a place is not taken in part.
    for (const Case& r : refused) EXPECT_EQ(c.post("/V3/User/updateUserInfo", r.params)["code"], r.code) << r.what;
}

}  // namespace
}  // namespace simtest
