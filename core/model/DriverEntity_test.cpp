/*
 * Checks the driver record on its way from JSON and back, and the reading of its states. The first
 * test maps one record with a nested licence replacement and writes it out again; the second runs
 * tables of states through isVerified, verifyStateText and photoStateOf.
 */
#include "core/model/DriverEntity.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/model/ReplacePhotoEntity.h"
#include "tests/support/PlatformTest.h"

namespace {

class DriverEntityTest : public kelotest::PlatformTest {};

TEST_F(DriverEntityTest, CarAndPhotoFields) {
    // The input mixes numbers and texts for fields of the same kind: "havecarphoto" is the number
    // 1 while "havelicensephoto" is the text "3", and both must end up as text.
    auto driver = DriverEntity::fromJSONString(R"({
        "cid": "d1", "cartype": 2, "cartypename": "大众 朗逸", "carcolor": "0", "carplate": "苏B12345",
        "cartypelogo": "logo.png", "carlogo": "other.png", "havecarphoto": 1, "carPhotoInfo": "模糊",
        "carphotourl": "car.jpg", "havelicensephoto": "3", "licensephotourl": "lic.jpg",
        "havedriverlicensephoto": "4", "driverlicensephotourl": "dl.jpg", "driver_info_state": 1,
        "carPhotoInfos": [{"photo_id": 3, "carPhotoState": 1}],
        "rep_driver_lic_enable": 1, "rep_driver_lic": {"id": 7, "photo_state": 1, "photo_type": 1}
    })");
    ASSERT_TRUE(driver);
    EXPECT_EQ(driver->carType, "2");
    EXPECT_EQ(driver->carTypeName, "大众 朗逸");
    EXPECT_EQ(driver->carColor, "0");
    EXPECT_EQ(driver->carPlate, "苏B12345");
    // The input also has a "carlogo" key with another value; since the member is mapped to
    // "cartypelogo", its own name must not be read.
    EXPECT_EQ(driver->carlogo, "logo.png");
    EXPECT_EQ(driver->havaCarPhoto, "1");
    EXPECT_EQ(driver->haveLicensePhoto, "3");
    EXPECT_EQ(DriverEntity::photoStateOf(driver->haveLicensePhoto), KLPhotoPassed);
    EXPECT_EQ(DriverEntity::photoStateOf(driver->haveDriveLicensePhoto), KLPhotoExpiring);
    EXPECT_EQ(driver->driveLicensePhotoUrl, "dl.jpg");
    EXPECT_EQ(driver->allVerified, 0);  // absent: not certified
    EXPECT_FALSE(driver->isVerified());
    ASSERT_EQ(driver->carPhotoInfos.size(), 1u);
    // These records stay raw Values, so they are read by key and compared with a Value, not
    // through a typed member.
    EXPECT_EQ(driver->carPhotoInfos[0]["carPhotoState"], Value(1));
    ASSERT_TRUE(driver->rep_driver_lic);
    EXPECT_EQ(driver->rep_driver_lic->_id, 7);
    EXPECT_EQ(driver->rep_driver_lic->photo_state, 1);

    // Written back under the server's keys.
    const Json written = driver->toDictionary();
    // Writing uses the mapped key too, so the member's own name must not appear in the output.
    EXPECT_EQ(written["cartypelogo"], "logo.png");
    EXPECT_FALSE(written.contains("carlogo"));
    // This came in as the number 1 but goes out as text, because the member is a string.
    EXPECT_EQ(written["havecarphoto"], "1");
    EXPECT_EQ(written["rep_driver_lic"]["id"], 7);
}

TEST_F(DriverEntityTest, StatesAndTheirWords) {
    struct Case {
        const char* json;
        bool verified;
        const char* word;
    };
    // The text "2" must convert to state 2, while a word that is no number must still give a
    // record, one that reads as not certified.
    const Case cases[] = {
        {R"({})", false, "未认证"},
        {R"({"allVerified": 0})", false, "未认证"},
        {R"({"allVerified": 1})", false, "审核中"},
        {R"({"allVerified": "2"})", false, "未通过"},
        {R"({"allVerified": 3})", true, "已认证"},
        {R"({"allVerified": 4})", false, "未认证"},
        {R"({"allVerified": -1})", false, "未认证"},
        {R"({"allVerified": "已认证"})", false, "未认证"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto driver = DriverEntity::fromJSONString(c.json);
        ASSERT_TRUE(driver);
        EXPECT_EQ(driver->isVerified(), c.verified);
        EXPECT_EQ(DriverEntity::verifyStateText(driver->allVerified), c.word);
    }

    struct Photo {
        const char* text;
        std::int32_t state;
    };
    // "3 " shows that trailing characters do not spoil the number, and "x" that text without one
    // reads as KLPhotoNone.
    const Photo photos[] = {{"", KLPhotoNone}, {"0", KLPhotoNone}, {"1", KLPhotoReviewing}, {"2", KLPhotoFailed},
                            {"3", KLPhotoPassed}, {"4", KLPhotoExpiring}, {"3 ", KLPhotoPassed}, {"x", KLPhotoNone}};
    for (const auto& p : photos) {
        SCOPED_TRACE(p.text);
        EXPECT_EQ(DriverEntity::photoStateOf(p.text), p.state);
    }
}

}  // namespace
