// Driver certification: the document uploads as the operator's unsigned forms, the submission
// and its refusals, the control interface's decisions, replacements, the fast review data and
// the car list.

#include <gtest/gtest.h>

#include <httplib.h>

#include <set>

#include "tools/simserver/tests/SimFixture.h"

namespace simtest {
namespace {

const std::string kPhoto = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(300, 'p') + std::string("\xFF\xD9", 2);
// The driver with both addresses, the one without a work address, and the holder of "AB123".
constexpr const char* kReadyDriver = "13800000005";
constexpr const char* kNoWorkDriver = "13800000006";
constexpr const char* kCertifiedDriver = "13800000002";

// The operator's own forms carry no "sig".
Tamper unsignedForm() {
    Tamper tamper;
    tamper.drop = {"sig"};
    return tamper;
}
const Tamper kUnsigned = unsignedForm();

class CertificationTest : public SimFixture {
protected:
    nlohmann::json uploadPhoto(OperatorClient& c, const std::string& type, const std::string& bytes = kPhoto) {
        return c.upload("V3/User/v3CarVerify", {{"type", type}}, {"img", bytes, false}, kUnsigned);
    }
    void uploadAll(OperatorClient& c) {
        for (const char* type : {"1", "2", "3"}) ASSERT_EQ(uploadPhoto(c, type)["code"], 0) << type;
    }
    nlohmann::json submit(OperatorClient& c, const std::string& code = "") {
        return c.post("V3/User/submitVerifyRequest", {{"invite_code", code}}, kUnsigned);
    }
    nlohmann::json decide(const nlohmann::json& body) { return postJson(apiPort(), "/__sim/certification", body); }
    nlohmann::json documents(const std::string& phone) {
        return getJson(apiPort(), "/__sim/certification?phone=" + phone)["documents"];
    }
};

TEST_F(CertificationTest, TheWholeRoadFromUploadToCertified) {
    OperatorClient c = logIn(kReadyDriver, "abc123");
    auto first = uploadPhoto(c, "1");
    ASSERT_EQ(first["code"], 0) << first.dump();
    const auto& driver = first["userinfo"]["driverinfo"];
    EXPECT_EQ(driver["havelicensephoto"], "0");
    const std::string url = driver["licensephotourl"];
    EXPECT_NE(url.find("/files/certification/"), std::string::npos) << url;
    int status = 0;
    EXPECT_EQ(getText(apiPort(), url.substr(url.find("/files/")), &status), kPhoto);
    EXPECT_EQ(status, 200);
    ASSERT_EQ(uploadPhoto(c, "2")["code"], 0);
    ASSERT_EQ(uploadPhoto(c, "3")["code"], 0);

    auto submitted = submit(c, "AB123");
    ASSERT_EQ(submitted["code"], 0) << submitted.dump();
    const auto& info = submitted["driverInfo"]["driverinfo"];
    EXPECT_EQ(info["allVerified"], "1");
    EXPECT_EQ(info["invite_code"], "AB123");
    EXPECT_EQ(info["havecarphoto"], "1");
    EXPECT_EQ(info["havelicensephoto"], "1");
    EXPECT_EQ(info["havedriverlicensephoto"], "1");
    // Under review nothing changes.
    EXPECT_EQ(uploadPhoto(c, "3")["code"], 215);
    EXPECT_EQ(submit(c)["code"], 215);

    auto rejected = decide({{"phone", kReadyDriver}, {"decision", "reject"}, {"reasons", {{"car", "照片模糊"}}}});
    ASSERT_EQ(rejected["code"], 0) << rejected.dump();
    auto docs = documents(kReadyDriver);
    EXPECT_EQ(docs["allVerified"], 2);
    EXPECT_EQ(docs["havecarphoto"], "2");
    EXPECT_EQ(docs["carPhotoInfo"], "照片模糊");
    EXPECT_EQ(docs["havelicensephoto"], "3");
    // A failed photo blocks the submission until it goes up again, which reopens the application.
    EXPECT_EQ(submit(c)["code"], 215);
    EXPECT_EQ(uploadPhoto(c, "1")["code"], 215);  // certified photos stay
    ASSERT_EQ(uploadPhoto(c, "3")["code"], 0);
    EXPECT_EQ(documents(kReadyDriver)["allVerified"], 0);
    auto again = submit(c);
    ASSERT_EQ(again["code"], 0) << again.dump();
    EXPECT_EQ(again["driverInfo"]["driverinfo"]["havelicensephoto"], "3");
    EXPECT_EQ(again["driverInfo"]["driverinfo"]["havecarphoto"], "1");

    ASSERT_EQ(decide({{"phone", kReadyDriver}, {"decision", "approve"}})["code"], 0);
    docs = documents(kReadyDriver);
    EXPECT_EQ(docs["allVerified"], 3);
    for (const char* key : {"havelicensephoto", "havedriverlicensephoto", "havecarphoto"}) EXPECT_EQ(docs[key], "3") << key;
    EXPECT_EQ(docs["verify_history"].size(), 5u);  // 1, 2, 0, 1, 3
    EXPECT_EQ(submit(c)["code"], 215);
    // A decision needs an application under review.
    EXPECT_EQ(decide({{"phone", kReadyDriver}, {"decision", "approve"}})["code"], 215);
}

TEST_F(CertificationTest, SubmissionRefusals) {
    OperatorClient noWork = logIn(kNoWorkDriver, "abc123");
    EXPECT_EQ(submit(noWork)["code"], 215);  // no photos
    uploadAll(noWork);
    auto address = submit(noWork);
    EXPECT_EQ(address["code"], 215);
    EXPECT_EQ(address["message"], "地址完善后才能申请车主认证哦");
    EXPECT_EQ(documents(kNoWorkDriver)["allVerified"], 0);

    OperatorClient c = logIn(kReadyDriver, "abc123");
    uploadAll(c);
    struct Case {
        std::string code;
        int expected;
    } cases[] = {{"ZZ999", 215}, {"AB12", 215}, {"AB-12", 215}, {"AB123", 0}};
    for (const auto& k : cases) EXPECT_EQ(submit(c, k.code)["code"], k.expected) << k.code;
    // The code check alone.
    EXPECT_EQ(c.post("V3/User/checkInviteCode", {{"invite_code", "AB123"}})["code"], 0);
    for (const char* bad : {"ab123", "AB1234", "", "AB 12"}) EXPECT_EQ(c.post("V3/User/checkInviteCode", {{"invite_code", bad}})["code"], 215) << bad;
    // Nobody recommends themselves.
    OperatorClient holder = logIn("13800000001", "abc123");
    EXPECT_EQ(holder.post("V3/User/checkInviteCode", {{"invite_code", "AB123"}})["code"], 215);
}

TEST_F(CertificationTest, UploadsAreJpegsOfAtMostFiveMegabytes) {
    OperatorClient c = logIn(kReadyDriver, "abc123");
    EXPECT_EQ(uploadPhoto(c, "1", "GIF89a not a jpeg")["code"], 215);
    const std::string big = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(5 * 1024 * 1024, 'b');
    EXPECT_EQ(uploadPhoto(c, "1", big)["code"], 215);
    EXPECT_EQ(uploadPhoto(c, "4")["code"], 215);
    EXPECT_EQ(documents(kReadyDriver).value("licensephotourl", ""), "");
}

TEST_F(CertificationTest, UnsignedFormsOnlyOnTheirFourPaths) {
    OperatorClient c = logIn(kReadyDriver, "abc123");
    // Another path without "sig" is refused as before.
    EXPECT_EQ(c.post("V3/User/checkInviteCode", {{"invite_code", "AB123"}}, kUnsigned)["code"], 201);
    // The form's own key and session are still checked.
    Tamper badKey = kUnsigned;
    badKey.vkey = "0000";
    EXPECT_EQ(c.upload("V3/User/v3CarVerify", {{"type", "1"}}, {"img", kPhoto, false}, badKey)["code"], 202);
    OperatorClient nobody = client();
    EXPECT_EQ(nobody.upload("V3/User/v3CarVerify", {{"type", "1"}}, {"img", kPhoto, false}, kUnsigned)["code"], 205);
    // Another user's cid.
    EXPECT_EQ(c.upload("V3/User/v3CarVerify", {{"type", "1"}, {"user_cid", "999999"}}, {"img", kPhoto, false}, kUnsigned)["code"],
              216);
}

// A certified document has its photo, one the server serves: a scenario without it is refused,
// and the certified driver's page shows his own photos, not the operator's examples.
TEST_F(CertificationTest, ACertifiedDocumentCarriesItsPhoto) {
    const nlohmann::json whole = {{"allVerified", 3},
                                  {"havelicensephoto", "3"},
                                  {"havedriverlicensephoto", "3"},
                                  {"havecarphoto", "3"},
                                  {"licensephotourl", "{{WEB}}/images/driver_car_license.png"},
                                  {"driverlicensephotourl", "{{WEB}}/images/driver_driver_license.png"},
                                  {"carphotourl", "{{WEB}}/images/driver_car_photo.png"}};
    auto without = [&](const char* key) {
        nlohmann::json driver = whole;
        driver.erase(key);
        return driver;
    };
    nlohmann::json emptyPhoto = whole;
    emptyPhoto["carphotourl"] = "";
    nlohmann::json reviewing = whole;
    reviewing["havelicensephoto"] = "1";
    nlohmann::json uncertified = whole;
    uncertified["allVerified"] = 0;
    uncertified["havecarphoto"] = "0";
    uncertified["carphotourl"] = "";
    struct Case {
        const char* what;
        nlohmann::json driver;
        bool loads;
    } const cases[] = {
        {"every document with its photo", whole, true},
        {"a certified vehicle licence without its photo", without("licensephotourl"), false},
        {"a certified driver licence without its photo", without("driverlicensephotourl"), false},
        {"a certified car photo without its address", without("carphotourl"), false},
        {"a certified car photo with an empty address", emptyPhoto, false},
        {"a certified driver with a document under review", reviewing, false},
        {"a certified driver with a document not given", without("havecarphoto"), false},
        {"an uncertified driver without a car photo", uncertified, true},
    };
    int next = 40;
    for (const Case& c : cases) {
        // A new user each: a scenario loads over the users it names.
        const std::string phone = "138000000" + std::to_string(next++);
        const nlohmann::json reply =
            postJson(apiPort(), "/__sim/scenario", {{"users", {{{"phone", phone}, {"role", 2}, {"driver", c.driver}}}}});
        EXPECT_EQ(reply["code"] == 0, c.loads) << c.what << " " << reply.dump();
    }

    // The seeded certified driver: each document's photo is a picture of his, on the web host.
    OperatorClient driver = logIn(kCertifiedDriver, "abc123");
    const nlohmann::json info = driver.post("/User/userInfoGet", {})["userinfo"]["driverinfo"];
    const std::string web = "http://127.0.0.1:" + std::to_string(webPort());
    httplib::Client host("127.0.0.1", webPort());
    std::set<std::string> addresses;
    for (const char* key : {"licensephotourl", "driverlicensephotourl", "carphotourl"}) {
        SCOPED_TRACE(key);
        const std::string url = info.value(key, "");
        ASSERT_EQ(url.rfind(web + "/images/", 0), 0u) << info.dump();
        EXPECT_EQ(url.find("example"), std::string::npos) << "his own photo, not the operator's example";
        const auto picture = host.Get(url.substr(web.size()));
        ASSERT_TRUE(picture) << url;
        EXPECT_EQ(picture->status, 200) << url;
        EXPECT_EQ(picture->body.substr(1, 3), "PNG") << url;
        addresses.insert(url);
    }
    EXPECT_EQ(addresses.size(), 3u);
}

TEST_F(CertificationTest, ReplacementsOfACertifiedDriver) {
    OperatorClient c = logIn(kCertifiedDriver, "abc123");
    auto car = c.upload("V3/BookingDriver/replaceCarPhoto", {{"photo_id", "0"}}, {"img", kPhoto, false}, kUnsigned);
    ASSERT_EQ(car["code"], 0) << car.dump();
    EXPECT_EQ(car["carPhoto"]["carPhotoState"], 1);
    EXPECT_EQ(car["carPhoto"]["photo_id"], 1);
    // One replacement under review at a time.
    EXPECT_EQ(c.upload("V3/BookingDriver/replaceCarPhoto", {{"photo_id", "1"}}, {"img", kPhoto, false}, kUnsigned)["code"], 215);
    ASSERT_EQ(decide({{"phone", kCertifiedDriver}, {"replacement", "car"}, {"decision", "reject"}, {"reason", "不清晰"}})["code"], 0);
    EXPECT_EQ(documents(kCertifiedDriver)["carPhotoInfos"].back()["carPhotoInfo"], "不清晰");
    // Only the driver's last replacement may be named.
    EXPECT_EQ(c.upload("V3/BookingDriver/replaceCarPhoto", {{"photo_id", "7"}}, {"img", kPhoto, false}, kUnsigned)["code"], 216);
    ASSERT_EQ(c.upload("V3/BookingDriver/replaceCarPhoto", {{"photo_id", "1"}}, {"img", kPhoto, false}, kUnsigned)["code"], 0);
    ASSERT_EQ(decide({{"phone", kCertifiedDriver}, {"replacement", "car"}, {"decision", "approve"}})["code"], 0);
    auto docs = documents(kCertifiedDriver);
    EXPECT_EQ(docs["carPhotoInfos"].back()["carPhotoState"], 3);
    EXPECT_EQ(docs["carphotourl"], docs["carPhotoInfos"].back()["carPhotoUrl"]);

    // The driver licence only when asked for.
    EXPECT_EQ(c.upload("V3/User/replacePhoto", {{"photo_type", "1"}}, {"img", kPhoto, false}, kUnsigned)["code"], 215);
    ASSERT_EQ(decide({{"phone", kCertifiedDriver}, {"expire", "driverlicense"}})["code"], 0);
    EXPECT_EQ(documents(kCertifiedDriver)["rep_driver_lic_enable"], 1);
    EXPECT_EQ(c.upload("V3/User/replacePhoto", {{"photo_type", "2"}}, {"img", kPhoto, false}, kUnsigned)["code"], 215);
    auto licence = c.upload("V3/User/replacePhoto", {{"photo_type", "1"}}, {"img", kPhoto, false}, kUnsigned);
    ASSERT_EQ(licence["code"], 0) << licence.dump();
    EXPECT_EQ(licence["photo_info"]["photo_state"], 1);
    EXPECT_EQ(documents(kCertifiedDriver)["rep_driver_lic_enable"], 0);
    ASSERT_EQ(decide({{"phone", kCertifiedDriver}, {"replacement", "driverlicense"}, {"decision", "approve"}})["code"], 0);
    EXPECT_EQ(documents(kCertifiedDriver)["rep_driver_lic"]["photo_state"], 3);

    // An uncertified driver replaces nothing.
    OperatorClient other = logIn(kReadyDriver, "abc123");
    EXPECT_EQ(other.upload("V3/BookingDriver/replaceCarPhoto", {{"photo_id", "0"}}, {"img", kPhoto, false}, kUnsigned)["code"], 215);
}

TEST_F(CertificationTest, FastReviewData) {
    OperatorClient c = logIn(kReadyDriver, "abc123");
    const Params good = {{"real_name", "张三"},
                         {"driver_license_id_no", "110101199001011234"},
                         {"driver_license_cdate", "20150301"},
                         {"driver_license_valid_begin_date", "20150301"},
                         {"driver_license_valid_years", "6年"},
                         {"car_license_engine_num", "EN12345"},
                         {"car_license_cdate", "20180505"}};
    auto with = [&](const std::string& key, const std::string& value) {
        Params p = good;
        for (auto& [k, v] : p) {
            if (k == key) v = value;
        }
        return p;
    };
    struct Case {
        const char* key;
        const char* value;
    } refused[] = {{"real_name", ""},
                   {"driver_license_id_no", "1234"},
                   {"driver_license_cdate", "20150230"},
                   {"car_license_cdate", "29990101"},
                   {"driver_license_valid_begin_date", "2015-03-01"},
                   {"driver_license_valid_years", "8年"},
                   {"car_license_engine_num", "EN-1"}};
    for (const auto& r : refused) EXPECT_EQ(c.post("V3/BookingDriver/perfectDriverAuthInfo", with(r.key, r.value))["code"], 215) << r.key;
    auto ok = c.post("V3/BookingDriver/perfectDriverAuthInfo", good);
    ASSERT_EQ(ok["code"], 0) << ok.dump();
    auto docs = documents(kReadyDriver);
    EXPECT_EQ(docs["driver_info_state"], 1);
    EXPECT_EQ(docs["fast_review"]["driver_license_valid_years"], "6年");

    OperatorClient certified = logIn(kCertifiedDriver, "abc123");
    EXPECT_EQ(certified.post("V3/BookingDriver/perfectDriverAuthInfo", good)["code"], 215);
}

TEST_F(CertificationTest, CarList) {
    OperatorClient c = logIn(kReadyDriver, "abc123");
    auto brands = c.post("/Common/carTypeList", {});
    ASSERT_EQ(brands["code"], 0);
    ASSERT_FALSE(brands["list"].empty());
    for (const auto& brand : brands["list"]) {
        for (const char* key : {"id", "logo", "name", "pinyin", "ishot", "letter"}) EXPECT_TRUE(brand.contains(key)) << key;
    }
    auto models = c.post("/Common/getCarTypeModel", {});
    ASSERT_EQ(models["code"], 0);
    std::set<std::string> brandsWithModels;
    for (const auto& model : models["list"]) {
        for (const char* key : {"id", "brand_id", "brand_name", "model", "brand_letter"}) EXPECT_TRUE(model.contains(key)) << key;
        brandsWithModels.insert(model["brand_name"].get<std::string>());
    }
    // One brand has no models.
    EXPECT_EQ(brandsWithModels.size() + 1, brands["list"].size());
}

TEST_F(CertificationTest, CarValuesOfTheCarPage) {
    OperatorClient c = logIn(kReadyDriver, "abc123");
    struct Case {
        const char* key;
        const char* value;
        int code;
    } cases[] = {{"carno", "京A12345", 0}, {"carno", "京a1b2c3", 0},  {"carno", "京A1234", 215}, {"carno", "京A1234_", 215},
                 {"carno", "XA12345", 215}, {"carno", "黔B12345", 0},   {"cartype", "201", 0},     {"cartype", "999", 215},
                 {"carcolor", "11", 0},     {"carcolor", "12", 215},     {"carcolor", "0", 215}};
    for (const auto& k : cases) EXPECT_EQ(c.post("/User/infoModify", {{k.key, k.value}})["code"], k.code) << k.key << "=" << k.value;
    auto saved = c.post("/User/driverInfoSet", {{"cartype", "502"}, {"carcolor", "3"}, {"carno", "沪B54321"}});
    ASSERT_EQ(saved["code"], 0) << saved.dump();
    const auto& driver = saved["userinfo"]["driverinfo"];
    EXPECT_EQ(driver["cartypename"], "华岳 华山");
    EXPECT_EQ(driver["carplate"], "沪B54321");
    EXPECT_EQ(driver["carcolor"], "3");
    // A certified driver's car stays.
    OperatorClient certified = logIn(kCertifiedDriver, "abc123");
    EXPECT_EQ(certified.post("/User/infoModify", {{"carcolor", "2"}})["code"], 215);
}

}  // namespace
}  // namespace simtest
