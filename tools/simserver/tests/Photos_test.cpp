// Post photo uploads: the refusals (another's id, a PNG, an unreadable header, 6 MiB, a side
// over 4096 px, the 61st of a day), the thumbnail of at most 240 px served back, and unused
// photos dropped after a day.

#include <gtest/gtest.h>

#include <httplib.h>
#include <turbojpeg.h>

#include "tools/simserver/core/Clock.h"
#include "tools/simserver/core/ServerContext.h"
#include "tools/simserver/core/SimServer.h"
#include "tools/simserver/media/PhotoUpload.h"
#include "tools/simserver/tests/SimFixture.h"

namespace simtest {
namespace {

using Json = nlohmann::json;

// A plain grey JPEG of the size.
std::string greyJpeg(int width, int height) {
    // The cast to size_t comes first so the whole product is computed in that type; a 4096 x 24
    // picture takes 294,912 bytes.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3, 128);
    tjhandle encoder = tjInitCompress();
    // A null buffer with size 0 makes TurboJPEG allocate the output itself, so it must be released
    // with tjFree, and only after the bytes are copied into the string.
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // Pitch 0 means tightly packed rows, here width * 3 bytes each, which matches how the pixel
    // vector is sized.
    tjCompress2(encoder, pixels.data(), width, 0, height, TJPF_RGB, &jpeg, &size, TJSAMP_420, 75, 0);
    std::string out(reinterpret_cast<char*>(jpeg), size);
    tjFree(jpeg);
    tjDestroy(encoder);
    return out;
}

// A JPEG start whose frame header claims the size (no picture data follows).
std::string claimedJpeg(int width, int height, std::size_t padTo = 0) {
    std::string bytes = "\xff\xd8";
    // The explicit length is needed because the literal holds a zero byte, where a plain C string
    // would end. The same goes for the four bytes appended after the size.
    bytes += std::string("\xff\xc0\x00\x0b\x08", 5);
    // Height goes before width, each with its high byte first: 4097 becomes 0x10 0x01.
    bytes += static_cast<char>(height >> 8);
    bytes += static_cast<char>(height & 0xff);
    bytes += static_cast<char>(width >> 8);
    bytes += static_cast<char>(width & 0xff);
    bytes += std::string("\x01\x01\x11\x00", 4);
    // Padding only ever grows the 15 header bytes, so the default of 0 leaves them as they are.
    if (bytes.size() < padTo) bytes.resize(padTo, '\0');
    return bytes;
}

class PhotosTest : public SimFixture {};

TEST_F(PhotosTest, RefusalsAndAKeptPhotoWithItsThumbnail) {
    OperatorClient c = logIn("13800000001", "abc123");
    const std::string cid = c.post("/User/userInfoGet", {})["userinfo"]["cid"];
    OperatorClient other = logIn("13800000002", "abc123");
    const std::string otherCid = other.post("/User/userInfoGet", {})["userinfo"]["cid"];
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100, '\0');

    // A code of 0 means the upload must be accepted and its files are then fetched; any other
    // value is the exact refusal expected.
    struct Case {
        const char* name;
        std::string userId;
        std::string bytes;
        int code;
    };
    // Each refused row should break one rule only, so that its code can be traced to that rule.
    // The oversized files claim a harmless 1000 x 1000, and the 100 x 100 header is within both
    // limits, which leaves the missing picture data as the reason.
    const Case cases[] = {
        {"another user's id", otherCid, greyJpeg(40, 30), 216},
        {"no user id", "", greyJpeg(40, 30), 201},
        {"a PNG", cid, png, 215},
        {"a header that does not read", cid, std::string("\xff\xd8\xff\xe0\x00\x02", 6), 215},
        {"6 MiB", cid, claimedJpeg(1000, 1000, 6 * 1024 * 1024), 215},
        {"just over 5 MiB", cid, claimedJpeg(1000, 1000, 5 * 1024 * 1024 + 1), 215},
        {"a 9000-px side", cid, claimedJpeg(9000, 100), 215},
        {"a 4097-px side", cid, claimedJpeg(100, 4097), 215},
        {"a 4097-px width", cid, claimedJpeg(4097, 100), 215},
        {"the 8192 x 5000 a phone never makes", cid, claimedJpeg(8192, 5000), 215},
        {"a 4096-px side, as a camera makes", cid, greyJpeg(4096, 24), 0},
        {"no picture data", cid, claimedJpeg(100, 100), 215},
        {"a photo", cid, greyJpeg(800, 600), 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto reply = c.upload("/System/uploadPhoto", {{"user_id", k.userId}}, {"image", k.bytes, false});
        EXPECT_EQ(reply["code"], k.code) << reply.dump();
        if (k.code != 0) {
            EXPECT_FALSE(reply.value("message", "").empty());
            continue;
        }
        const Json info = reply["info"];
        // A failed ASSERT leaves the whole test, so the rows after it are not run; the EXPECT
        // checks let the loop go on.
        ASSERT_TRUE(info["image_id"].is_string());
        httplib::Client files("127.0.0.1", apiPort());
        for (const char* key : {"url", "thumb_url"}) {
            const std::string url = info[key];
            // Only the path is kept, since the client is already bound to the local port. A URL
            // without "/files/" would make substr throw.
            const std::string path = url.substr(url.find("/files/"));
            auto got = files.Get(path);
            ASSERT_TRUE(got && got->status == 200) << key;
            auto size = simserver::readJpegSize(got->body);
            ASSERT_TRUE(size) << key;
            if (std::string(key) == "url") {
                // The full picture must come back byte for byte, not re-encoded.
                EXPECT_EQ(got->body, k.bytes);
            } else {
                // Both accepted rows have a long side above 240, so the thumbnail must reach
                // exactly that: 800 x 600 gives 240 x 180.
                EXPECT_EQ(std::max(size->width, size->height), 240);
            }
        }
    }
}

// Every road a picture is uploaded by refuses what no phone camera makes, with the size
// refusal; a picture at the bound is kept.
TEST_F(PhotosTest, EveryPictureUploadRefusesWhatNoCameraMakes) {
    OperatorClient c = logIn("13800000001", "abc123");
    const std::string cid = c.post("/User/userInfoGet", {})["userinfo"]["cid"];
    Tamper operatorForm;  // the certification forms carry no "sig"
    operatorForm.drop = {"sig"};
    struct Road {
        const char* path;
        Params params;
        const char* field;
        Tamper tamper;
    };
    // Each road names its own form field for the picture; the sizes below are run against every
    // one of them.
    const Road roads[] = {
        {"/System/uploadPhoto", {{"user_id", cid}}, "image", {}},
        {"/User/infoModify", {{"cid", ""}}, "data", {}},
        {"V3/User/v3CarVerify", {{"type", "1"}}, "img", operatorForm},
    };
    struct Size {
        int width, height, code;
    };
    // Both sides are tried at 4096 and at 4097, so a check that looked at width alone, or was off
    // by one, would fail.
    const Size sizes[] = {{4096, 24, 0}, {24, 4096, 0}, {4097, 24, 215}, {24, 4097, 215}, {8192, 5000, 215}};
    for (const Road& road : roads) {
        for (const Size& size : sizes) {
            SCOPED_TRACE(std::string(road.path) + " " + std::to_string(size.width) + "x" + std::to_string(size.height));
            // Refused from the header alone: a claimed size needs no picture behind it.
            const std::string bytes = size.code == 0 ? greyJpeg(size.width, size.height) : claimedJpeg(size.width, size.height);
            auto reply = c.upload(road.path, road.params, {road.field, bytes, false}, road.tamper);
            EXPECT_EQ(reply["code"], size.code) << reply.dump();
            if (size.code != 0) {
                // Code 215 is also given for other bad pictures, so the message is what proves
                // that the size was the reason.
                EXPECT_EQ(reply.value("message", ""), "图片尺寸过大");
            }
        }
    }
}

// The clock is first moved to 01:00 of the next day: from 10:00 that is an advance of 15 hours.
// The 60 uploads then have the rest of that day to finish in.
TEST_F(PhotosTest, SixtyADayAndUnusedOnesDropped) {
    OperatorClient c = logIn("13800000001", "abc123");
    const std::string cid = c.post("/User/userInfoGet", {})["userinfo"]["cid"];
    // The same bytes are sent every time, so the test also shows that repeats count towards the
    // daily limit.
    const std::string photo = greyJpeg(16, 16);
    // Early in the server's day, so the 61st falls on the same day.
    server().clock().advance(simserver::Clock::startOfDay(server().clock().now()) + 86400 + 3600 - server().clock().now());
    std::string firstId;
    for (int i = 1; i <= 60; ++i) {
        auto reply = c.upload("/System/uploadPhoto", {{"user_id", cid}}, {"image", photo, false});
        // Stops at the first refusal, because the check on the 61st upload means nothing unless 60
        // were accepted.
        ASSERT_EQ(reply["code"], 0) << i;
        if (i == 1) firstId = reply["info"]["image_id"];
    }
    EXPECT_EQ(c.upload("/System/uploadPhoto", {{"user_id", cid}}, {"image", photo, false})["code"], 215);
    // Shows the first photo is still held before the day passes, so its absence later can be put
    // down to age.
    EXPECT_TRUE(simserver::keptPhoto(server().context(), firstId));
    // The next day: allowed again, and yesterday's photos that no post holds are gone.
    server().clock().advance(86400);
    EXPECT_EQ(c.upload("/System/uploadPhoto", {{"user_id", cid}}, {"image", photo, false})["code"], 0);
    // Looked up only after the new day's upload, so this does not show that moving the clock alone
    // drops a photo.
    EXPECT_FALSE(simserver::keptPhoto(server().context(), firstId));
}

}  // namespace
}  // namespace simtest

namespace simtest {
namespace {

class BaseStringsTest : public SimFixture {};

// Asks for the list before and after the setting is written, then tries three refusals while the
// reasons are in place, so an error code cannot come from an empty list.
TEST_F(BaseStringsTest, ReportReasonsFromTheScenario) {
    OperatorClient c = logIn("13800000001", "abc123");
    const std::string cid = c.post("/User/userInfoGet", {})["userinfo"]["cid"];
    OperatorClient other = logIn("13800000002", "abc123");
    const std::string otherCid = other.post("/User/userInfoGet", {})["userinfo"]["cid"];
    auto reply = c.post("/Common/getBaseStringList", {{"user_cid", cid}, {"type", "PostComplainReasons"}});
    ASSERT_EQ(reply["code"], 0) << reply.dump();
    EXPECT_EQ(reply["list"], nlohmann::json::array()) << "none without a scenario's";
    // Written straight into the running server's world; the next request must see it without a new
    // login.
    server().context().world.setSetting("post_complain_reasons", {"广告", "色情低俗"});
    reply = c.post("/Common/getBaseStringList", {{"user_cid", cid}, {"type", "PostComplainReasons"}});
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    // Two plain strings in braces make a JSON array, not an object.
    EXPECT_EQ(reply["list"], (nlohmann::json{"广告", "色情低俗"}));
    // The codes match those of the photo upload: 216 for another user's id, 215 for a value not
    // accepted, 201 for a missing parameter.
    EXPECT_EQ(c.post("/Common/getBaseStringList", {{"user_cid", otherCid}, {"type", "PostComplainReasons"}})["code"], 216);
    EXPECT_EQ(c.post("/Common/getBaseStringList", {{"user_cid", cid}, {"type", "Other"}})["code"], 215);
    EXPECT_EQ(c.post("/Common/getBaseStringList", {{"user_cid", cid}})["code"], 201);
}

}  // namespace
}  // namespace simtest
