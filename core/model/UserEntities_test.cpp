/*
 * Checks the user models by building them from JSON and comparing fields, display texts and
 * completeness with tables of expected values. The table tests name the running case with
 * SCOPED_TRACE, so a failure points at its row. Later tests follow whole records: a full user that
 * is read and then emptied, another user condensed into a summary, and a user restored from an
 * archive. The archive test also depends on the current user held by GlobalObj, which its first
 * step sets and its later steps expect unchanged, so the order of those steps matters.
 */
#include "core/model/UserInfoEntity.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/model/AliapydrawEntity.h"
#include "core/model/DriverEntity.h"
#include "core/model/DriverTripEntity.h"
#include "core/model/IndustryEntity.h"
#include "core/model/PersonalityEntity.h"
#include "core/model/ReviewBackEntity.h"
#include "core/model/RideDriverReviewEntity.h"
#include "core/model/RidePassengerReviewEntity.h"
#include "core/model/SimpleDriverEntity.h"
#include "core/model/SimpleUserEntity.h"
#include "core/model/UserPayaccountEntity.h"
#include "core/model/UserProfileEntity.h"
#include "core/model/UserSimpleEntity.h"
#include "core/model/UserStatEntity.h"
#include "core/model/WithdrawEntity.h"
#include "core/session/GlobalObj.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/storage/NSKeyedArchiver.h"
#include "tests/support/PlatformTest.h"

namespace {

class UserEntities : public kelotest::PlatformTest {};

// Builds a record for the table tests. A gtest ASSERT can only be used in a function returning
// void, so a failed build is recorded with EXPECT and the record is returned either way.
std::shared_ptr<PersonalityEntity> personality(const Json& json) {
    auto record = PersonalityEntity::fromDictionary(json);
    EXPECT_TRUE(record);
    return record;
}

TEST_F(UserEntities, ProfileCompleteness) {
    // Holds each of the scored items, so it reaches 100 and each case below can take one away. The
    // style tags are a JSON array inside a string, the form in which a profile stores them, hence
    // the escaped quotes.
    const Json everything = Json::parse(R"({
        "logourl": "a.png", "name": "小可",
        "personality": {"ageSection": "90后", "profession": "设计", "homeTown": "江苏|无锡",
                        "stylishes": "[{\"id\":1,\"type\":1,\"content\":\"文艺\"}]"},
        "user_profile_info": {"signature": "你好"}
    })");
    struct Case {
        const char* name;
        Json json;
        std::int32_t level;
    };
    // Removes one key from a copy, leaving the complete record untouched for the next case. A null
    // record name means that the key sits at the top level, which is also how a whole nested
    // record is dropped.
    auto without = [&](const char* record, const char* key) {
        Json json = everything;
        if (record) json[record].erase(key);
        else json.erase(key);
        return json;
    };
    // Each level is 100 less the weight of what is missing. Without the personality, age 10,
    // profession 20, home town 20 and style tags 10 go together, which leaves 40. Without the
    // profile settings only the signature's 10 go, which leaves 90. Present but empty texts count
    // as missing.
    const Case cases[] = {
        {"everything", everything, 100},
        {"nothing", Json::object(), 0},
        {"avatar and name", Json::parse(R"({"logourl": "a.png", "name": "小可"})"), 30},
        {"no avatar", without(nullptr, "logourl"), 80},
        {"no name", without(nullptr, "name"), 90},
        {"no age", without("personality", "ageSection"), 90},
        {"no profession", without("personality", "profession"), 80},
        {"no home town", without("personality", "homeTown"), 80},
        {"no style tags", without("personality", "stylishes"), 90},
        {"no signature", without("user_profile_info", "signature"), 90},
        {"no personality", without(nullptr, "personality"), 40},
        {"no profile settings", without(nullptr, "user_profile_info"), 90},
        {"empty texts", Json::parse(R"({"logourl": "", "name": "", "personality": {"ageSection": ""}})"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto user = UserInfoEntity::fromDictionary(c.json);
        ASSERT_TRUE(user);
        EXPECT_EQ(user->userInfoFullLevel(), c.level);
        // Complete means exactly 100, so a user who lacks only a 10 point item is still
        // incomplete.
        EXPECT_EQ(user->isUserInfoComplete(), c.level == 100);
    }
}

TEST_F(UserEntities, HomeTownText) {
    struct Case {
        const char* homeTown;
        const char* shown;
    };
    // The parts are split at "|" and shown with two spaces between them. The pair "北京|北京" shrinks
    // to one name, even with a third part behind it, but "吉林|吉林" keeps both, so equal parts alone
    // are no reason to shorten. An empty second part still leaves its two spaces, and a lone "|"
    // shows nothing, not the "未设置" of an empty text.
    const Case cases[] = {
        {"", "未设置"},
        {"上海", "上海"},
        {"北京|北京", "北京"},
        {"吉林|吉林", "吉林  吉林"},
        {"江苏|无锡", "江苏  无锡"},
        {"吉林|长春", "吉林  长春"},
        {"北京|北京|朝阳", "北京"},
        {"江苏|无锡|新区", "江苏  无锡  新区"},
        {"江苏|", "江苏  "},
        {"|", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.homeTown);
        EXPECT_EQ(personality({{"homeTown", c.homeTown}})->getHomeTownForShow(), c.shown);
    }
}

TEST_F(UserEntities, StyleTagsText) {
    struct Case {
        const char* stylishes;
        const char* shown;
    };
    // The expected texts fit a separator of three characters after each tag, with the last one cut
    // off: "a · b · c · " becomes "a · b · c". Only an empty stored text shows "未设置"; an empty
    // array, broken JSON or a single object shows an empty text. Elements that are no object drop
    // out without leaving a separator, and the number 7 as content is read as the text "7".
    const Case cases[] = {
        {"", "未设置"},
        {R"([{"id": 1, "type": 1, "content": "文艺"}, {"id": 2, "type": 2, "content": "吃货"}])", "文艺 · 吃货"},
        {R"([{"id": 1, "type": 1, "content": "文艺"}])", "文艺"},
        {R"([{"content": "a"}, {"content": "b"}, {"content": "c"}])", "a · b · c"},
        {"[]", ""},
        {"not json", ""},
        {R"({"content": "文艺"})", ""},
        {R"([{"content": "a"}, 5, null, "b", {"content": "c"}])", "a · c"},
        {R"([{"content": 7}])", "7"},
        // A tag without text still takes its separator; under four characters nothing is cut.
        {R"([{"id": 1}])", " · "},
        {R"([{"id": 1}, {"content": "a"}])", " · a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stylishes);
        EXPECT_EQ(personality({{"stylishes", c.stylishes}})->getStylishesForShow(), c.shown);
    }
}

TEST_F(UserEntities, PersonalityTexts) {
    struct Case {
        Json json;
        const char* age;
        const char* company;
        const char* married;
    };
    // A missing marital status shows "保密", and 1 to 4 each have a text of their own. The values -1
    // and 5 lie just outside that range and must show "情感状态未设置", so an unknown status is kept
    // apart from a missing one. A company name that is empty reads the same as one that is absent.
    const Case cases[] = {
        {Json::object(), "未设置", "公司未设置", "保密"},
        {Json::parse(R"({"ageSection": "90后", "company_name": "可洛", "married_status": 1})"), "90后", "可洛", "单身"},
        {Json::parse(R"({"married_status": 2})"), "未设置", "公司未设置", "已婚"},
        {Json::parse(R"({"married_status": 3})"), "未设置", "公司未设置", "同性"},
        {Json::parse(R"({"married_status": 4})"), "未设置", "公司未设置", "恋爱中"},
        {Json::parse(R"({"married_status": -1})"), "未设置", "公司未设置", "情感状态未设置"},
        {Json::parse(R"({"married_status": 5})"), "未设置", "公司未设置", "情感状态未设置"},
        {Json::parse(R"({"company_name": ""})"), "未设置", "公司未设置", "保密"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json.dump());
        auto p = personality(c.json);
        EXPECT_EQ(p->getAgeLevelForShow(), c.age);
        EXPECT_EQ(p->getCompanyNameForShow(), c.company);
        EXPECT_EQ(p->getMarriedStatusForShow(), c.married);
    }
}

TEST_F(UserEntities, ProfileSettingTexts) {
    struct Case {
        const char* json;
        const char* area;
        const char* signature;
    };
    // The area joins the living and the working business with one space. With only a working point
    // the space stays in front, giving " W", while with only a living point no space follows,
    // giving "L". An empty business counts like a missing point, and when both are missing "暂无" is
    // shown.
    const Case cases[] = {
        {R"({})", "暂无", "暂无签名"},
        {R"({"signature": "你好"})", "暂无", "你好"},
        {R"({"living_point": {"business": "L"}, "working_point": {"business": "W"}})", "L W", "暂无签名"},
        {R"({"working_point": {"business": "W"}})", " W", "暂无签名"},
        {R"({"living_point": {"business": "L"}})", "L", "暂无签名"},
        {R"({"living_point": {"business": "L"}, "working_point": {"business": ""}})", "L", "暂无签名"},
        {R"({"living_point": {}, "working_point": {}})", "暂无", "暂无签名"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto profile = UserProfileEntity::fromJSONString(c.json);
        ASSERT_TRUE(profile);
        EXPECT_EQ(profile->getApperAreaForShow(), c.area);
        EXPECT_EQ(profile->getSignatureForShow(), c.signature);
    }
}

// The user asks its personality and profile settings; without them it has no text at all.
TEST_F(UserEntities, UserTextsComeFromItsRecordsOrAreNil) {
    // A user with only a cid has neither nested record, so each getter must return no value at
    // all, which differs from a placeholder text such as "未设置".
    auto bare = UserInfoEntity::fromJSONString(R"({"cid": "c"})");
    ASSERT_TRUE(bare);
    for (const auto& text : {bare->getHomeTownForShow(), bare->getAgeLevelForShow(), bare->getMarriedStatusForShow(),
                             bare->getCompanyNameForShow(), bare->getStylishesForShow(), bare->getApperAreaForShow(),
                             bare->getSignatureForShow()})
        EXPECT_FALSE(text);

    // An empty user_profile_info object still creates the record, so its getters answer with
    // placeholders instead of nil. The personality likewise has only a home town, and its other
    // texts fall back to their placeholders.
    auto full = UserInfoEntity::fromJSONString(R"({"personality": {"homeTown": "北京|北京"}, "user_profile_info": {}})");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->getHomeTownForShow(), "北京");
    EXPECT_EQ(full->getAgeLevelForShow(), "未设置");
    EXPECT_EQ(full->getMarriedStatusForShow(), "保密");
    EXPECT_EQ(full->getCompanyNameForShow(), "公司未设置");
    EXPECT_EQ(full->getStylishesForShow(), "未设置");
    EXPECT_EQ(full->getApperAreaForShow(), "暂无");
    EXPECT_EQ(full->getSignatureForShow(), "暂无签名");
}

TEST_F(UserEntities, JobLine) {
    std::vector<std::shared_ptr<IndustryEntity>> industries;
    // The third entry repeats id 4 under another name; the expected "金融" shows that the first
    // match in list order wins.
    for (const char* json : {R"({"id": 1, "name": "IT"})", R"({"id": 4, "name": "金融"})", R"({"id": 4, "name": "重复"})"})
        industries.push_back(IndustryEntity::fromJSONString(json));
    struct Case {
        const char* json;
        bool needsIndustry;
        std::optional<std::string> line;
    };
    // An industry_id of 0 behaves like absent profile settings: no list is needed and the line
    // starts with the two spaces. Id 9 is not in the list, so there is no line at all, not even
    // one with the profession alone.
    const Case cases[] = {
        {R"({})", false, "  保持神秘中"},
        {R"({"personality": {"profession": "设计"}})", false, "  设计"},
        {R"({"personality": {"profession": "设计"}, "user_profile_info": {"industry_id": 0}})", false, "  设计"},
        {R"({"personality": {"profession": "设计"}, "user_profile_info": {"industry_id": 4}})", true, "金融  设计"},
        {R"({"user_profile_info": {"industry_id": 1}})", true, "IT  保持神秘中"},
        {R"({"user_profile_info": {"industry_id": 9}})", true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto user = UserInfoEntity::fromJSONString(c.json);
        ASSERT_TRUE(user);
        EXPECT_EQ(user->jobNeedsIndustry(), c.needsIndustry);
        EXPECT_EQ(user->jobDescription(industries), c.line);
    }
}

TEST_F(UserEntities, FullRecordReadsItsKeys) {
    // Several values arrive in another JSON type than their member has, and must be converted: the
    // numbers 1, 12 and 120.1 become texts, while the texts "3", "8" and "12.5" become numbers.
    auto user = UserInfoEntity::fromJSONString(R"({
        "cid": "u1", "gender": 1, "role": 2, "currentrole": 1, "likecount": 12, "logourl": "a", "biglogourl": "b",
        "latestlogintime": "t1", "lastactivedate": "t2", "latestlon": 120.1, "latestlat": "31.2", "coupon_count": "3",
        "driverinfo": {"allVerified": 3, "cartypename": "大众"},
        "drivertriplist": [{"tripid": "d1"}], "passengertriplist": [{"tripid": "p1"}, 3],
        "insuared_person_list": [{"id": 5, "name": "甲"}],
        "stat_info": {"booking_num": "8"},
        "payaccount_info": {"total_balance": "12.5", "withdrawInfo": {"bankCid": "b1", "withdrawEnable": 1},
                            "alipayWithdrawInfo": {"alipay_account_name": "a@b.c"}},
        "invite_code": "K1"
    })");
    ASSERT_TRUE(user);
    EXPECT_EQ(user->gender, "1");
    EXPECT_TRUE(user->isMale());
    // The two role keys cross over: "role" fills roleInitial and "currentrole" fills role. Giving
    // them different values, 2 and 1, makes a mix-up visible.
    EXPECT_EQ(user->roleInitial, 2);
    EXPECT_EQ(user->role, 1);
    EXPECT_EQ(user->likeCount, "12");
    EXPECT_EQ(user->latestLon, "120.1");
    EXPECT_EQ(user->coupon_count, 3);
    ASSERT_TRUE(user->driverInfo);
    EXPECT_TRUE(user->driverInfo->isVerified());
    ASSERT_EQ(user->driverTriplist.size(), 1u);
    EXPECT_EQ(user->driverTriplist[0]->tripId, "d1");
    // The list was sent with a trip and the bare number 3; only the trip becomes an entity, and
    // the rest of the record still loads.
    ASSERT_EQ(user->passengerTriplist.size(), 1u);
    ASSERT_EQ(user->insuared_person_list.size(), 1u);
    ASSERT_TRUE(user->stat_info);
    EXPECT_EQ(user->stat_info->booking_num, 8);
    ASSERT_TRUE(user->payaccount_info && user->payaccount_info->withdrawInfo);
    EXPECT_EQ(user->payaccount_info->total_balance, 12.5);
    EXPECT_EQ(user->payaccount_info->withdrawInfo->withdrawEnable, 1);
    ASSERT_TRUE(user->payaccount_info->alipayWithdrawInfo);
    EXPECT_EQ(user->payaccount_info->alipayWithdrawInfo->alipay_account_name, "a@b.c");
    EXPECT_TRUE(user->hasLogIn());

    // Emptying keeps the statistics, wallet, profile, personality and invite code.
    user->userInfoInitWithZero();
    // Login is judged by the cid alone, so clearing it is what logs the user out here.
    EXPECT_FALSE(user->hasLogIn());
    EXPECT_EQ(user->role, 0);
    EXPECT_EQ(user->roleInitial, 0);
    EXPECT_EQ(user->likeCount, "");
    EXPECT_FALSE(user->driverInfo);
    EXPECT_TRUE(user->driverTriplist.empty());
    EXPECT_TRUE(user->passengerTriplist.empty());
    // The last activity time, the coupon count and the insured persons also outlive the emptying,
    // although the login time and the trip lists do not.
    EXPECT_EQ(user->lastActivityTime, "t2");
    EXPECT_EQ(user->coupon_count, 3);
    EXPECT_EQ(user->insuared_person_list.size(), 1u);
    EXPECT_TRUE(user->stat_info);
    EXPECT_TRUE(user->payaccount_info);
    EXPECT_EQ(user->invite_code, "K1");
}

TEST_F(UserEntities, OtherUserRecords) {
    auto other = UserSimpleEntity::fromJSONString(R"({
        "cid": "o", "gender": "1", "latestlat": "31.2", "latestlon": "120.3", "regtime": "r", "likecount": "7",
        "driverinfo": {"allVerified": 3}, "user_profile_info": {"industry_id": 4, "signature": "嗨"},
        "personality": {"profession": "老师"}, "stat_info": {"booking_num": 2},
        "as_driver_last_review": {"id": 1, "_id": 2, "score": 5, "clean": 1, "review_back": {"id": "b", "content": "谢"}},
        "as_passenger_last_review": {"_id": 3}, "friend_state": 1
    })");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->latestLan, "31.2");
    EXPECT_EQ(other->latestLon, "120.3");
    EXPECT_EQ(other->regTime, "r");
    // The like count is a number in this model but a text in UserInfoEntity, so the same key
    // converts differently in the two.
    EXPECT_EQ(other->likeCount, 7);
    EXPECT_TRUE(other->isMale());
    ASSERT_TRUE(other->as_driver_last_review);
    // The review is sent with both "id" 1 and "_id" 2, and the value under "_id" must win. The
    // nested review_back is different: its _id is filled from "id".
    EXPECT_EQ(other->as_driver_last_review->_id, 2);
    EXPECT_EQ(other->as_driver_last_review->clean, 1);
    ASSERT_TRUE(other->as_driver_last_review->review_back);
    EXPECT_EQ(other->as_driver_last_review->review_back->_id, "b");
    ASSERT_TRUE(other->as_passenger_last_review);
    EXPECT_EQ(other->as_passenger_last_review->_id, 3);

    // The summary takes what it needs from the full record and keeps its own tags.
    SimpleUserEntity summary;
    summary.tags = "同事";
    summary.setSimpleUserEntity(other);
    EXPECT_EQ(summary.cid, "o");
    EXPECT_EQ(summary.gender, 1);
    // Compares pointers: the summary must share the statistics record of the full user, not hold
    // an equal copy. The same goes for the personality below.
    EXPECT_EQ(summary.stats, other->stat_info);
    EXPECT_EQ(summary.industry_id, 4);
    EXPECT_EQ(summary.industry_name, "老师");
    EXPECT_EQ(summary.signature, "嗨");
    EXPECT_EQ(summary.personality, other->personality);
    EXPECT_EQ(summary.driver_state, 3);
    EXPECT_EQ(summary.tags, "同事");

    // Without the nested records those values come out empty; without a user, everything.
    auto plain = UserSimpleEntity::fromJSONString(R"({"cid": "p", "name": "乙"})");
    summary.setSimpleUserEntity(plain);
    // The summary is reused on purpose: values left from the first user, such as industry 4 or
    // state 3, would show up here if a missing record merely skipped its field.
    EXPECT_EQ(summary.cid, "p");
    EXPECT_EQ(summary.industry_id, 0);
    EXPECT_EQ(summary.industry_name, "");
    EXPECT_EQ(summary.driver_state, 0);
    EXPECT_FALSE(summary.stats);
    summary.setSimpleUserEntity(nullptr);
    EXPECT_EQ(summary.cid, "");
    EXPECT_EQ(summary.name, "");
    EXPECT_EQ(summary.tags, "同事");

    auto driver = SimpleDriverEntity::fromJSONString(
        R"({"user_cid": "d", "gender": 2, "certify_status": "3", "driver_start_point": {"latitude": "31"}})");
    ASSERT_TRUE(driver);
    EXPECT_FALSE(driver->isMale());
    // The status was sent as the text "3" and must arrive as a number.
    EXPECT_EQ(driver->certify_status, 3);
    EXPECT_TRUE(driver->driver_start_point);
}

// A class registered under the current user's class name that archives the older form.
class OlderUserArchive : public NSObject, public NSCoding {
public:
    // Kept as loose values, so that a test can also archive an empty text, nothing at all or a
    // number where a text belongs.
    Value cid;
    Value token;
    std::int64_t role = 0;
    // The archive carries this name, so unarchiving creates a UserInfoEntity, and its
    // initWithCoder reads the keys written below.
    std::string className() const override { return "UserInfoEntity"; }
    void encodeWithCoder(NSCoder& coder) override {
        // Writes only the three separate keys and no JSON text, which makes the ordinary reading
        // fail and the fallback for the older form run.
        coder.encodeObject(cid, "cid");
        coder.encodeObject(token, "token");
        coder.encodeInteger(role, "role");
    }
    // Plays no part in the tests, since the class name above hands the reading to UserInfoEntity.
    std::shared_ptr<NSObject> initWithCoder(NSCoder&) override { return nullptr; }
};

std::shared_ptr<UserInfoEntity> unarchiveUser(const Value& archived) {
    // Goes through real archive data, so the result comes from initWithCoder and is not the object
    // that was passed in.
    return NSKeyedUnarchiver::unarchiveObjectWithData(NSKeyedArchiver::archivedDataWithRootObject(archived))
        .object<UserInfoEntity>();
}

TEST_F(UserEntities, ArchivedUserInTheOlderForm) {
    auto older = std::make_shared<OlderUserArchive>();
    older->cid = Value("u-old");
    older->token = Value("tk");
    older->role = 2;
    auto user = unarchiveUser(Value(older));
    ASSERT_TRUE(user);
    EXPECT_EQ(user->cid, "u-old");
    EXPECT_EQ(user->token, "tk");
    EXPECT_EQ(user->role, 2);
    // Compares pointers: the restored object itself must have become the current user.
    EXPECT_EQ(GlobalObj::userInfoEntity(), user);

    // Without a cid: an empty user, and the current user stays.
    for (const Value& cid : {Value(""), Value(), Value(12)}) {
        SCOPED_TRACE(cid.description());
        // Token and role stay filled in the archive, so the empty values expected below show that
        // they are ignored without a usable cid. The number 12 is not converted to a text and
        // counts as no cid.
        older->cid = cid;
        auto empty = unarchiveUser(Value(older));
        ASSERT_TRUE(empty);
        EXPECT_EQ(empty->cid, "");
        EXPECT_EQ(empty->token, "");
        EXPECT_EQ(empty->role, 0);
        // Still the user of the first step, so an unusable archive must not log anyone out or
        // replace the session.
        EXPECT_EQ(GlobalObj::userInfoEntity(), user);
    }

    // The ordinary form reads its JSON and leaves the current user alone.
    auto current = UserInfoEntity::fromJSONString(R"({"cid": "u-new", "currentrole": 1, "token": "t2"})");
    auto restored = unarchiveUser(Value(current));
    ASSERT_TRUE(restored);
    // A different object with equal content: the user was rebuilt from its JSON and not handed
    // back.
    EXPECT_NE(restored, current);
    EXPECT_EQ(restored->toDictionary(), current->toDictionary());
    // Even with a valid cid, "u-new" must not take over the session; only the older form does
    // that.
    EXPECT_EQ(GlobalObj::userInfoEntity(), user);
}

}  // namespace
