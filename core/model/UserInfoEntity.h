#pragma once
// The full record of a user: the current user, and both users of an order. Carries the
// profile completeness and the display texts of its personality and profile settings.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/model/JSONModel.h"

class DriverEntity;
class DriverTripEntity;
class IndustryEntity;
class InsuredPersonEntity;
class PassengerTripEntity;
class PersonalityEntity;
class UserPayaccountEntity;
class UserProfileEntity;
class UserStatEntity;

class UserInfoEntity : public JSONModel {
public:
    std::string cid;  // user id; empty when nobody is logged in
    std::string name;
    std::string gender;  // "1" male, anything else female
    std::string phone;
    std::int64_t role = 0;         // role in use ("currentrole"): 1 passenger, 2 driver
    std::int64_t roleInitial = 0;  // role registered with ("role")
    std::string likeCount;
    std::string logoUrl;
    std::string bigLogoUrl;
    std::string latestLoginTime;
    std::string lastActivityTime;
    std::shared_ptr<DriverEntity> driverInfo;
    std::vector<std::shared_ptr<DriverTripEntity>> driverTriplist;
    std::vector<std::shared_ptr<PassengerTripEntity>> passengerTriplist;
    std::string latestLon;
    std::string latestLat;
    std::string regtime;
    std::string groupcount;
    std::string token;
    std::string email;
    std::string haveemail;
    std::string membercount;
    std::vector<std::shared_ptr<InsuredPersonEntity>> insuared_person_list;
    std::shared_ptr<UserStatEntity> stat_info;
    std::shared_ptr<UserPayaccountEntity> payaccount_info;
    std::shared_ptr<UserProfileEntity> user_profile_info;
    std::int32_t coupon_count = 0;
    std::shared_ptr<PersonalityEntity> personality;
    std::string invite_code;

    bool isMale() const { return gender == "1"; }

    // Profile completeness, 0 to 100: avatar 20, name 10, age 10, profession 20, signature
    // 10, home town 20, style tags 10.
    std::int32_t userInfoFullLevel() const;
    bool isUserInfoComplete() const { return userInfoFullLevel() == 100; }
    bool hasLogIn() const { return !cid.empty(); }
    // Empties the account fields (identity, roles, avatars, times, car, trip lists, contact
    // and counts); statistics, wallet, profile, personality and invite code stay.
    void userInfoInitWithZero();

    // Reports the current user's activity through the data-control layer (nothing without a
    // current cid).
    static void refreshActivityTime();

    // The texts of the personality and the profile settings; nil when that record is absent.
    std::optional<std::string> getHomeTownForShow() const;
    std::optional<std::string> getAgeLevelForShow() const;
    std::optional<std::string> getMarriedStatusForShow() const;
    std::optional<std::string> getCompanyNameForShow() const;
    std::optional<std::string> getStylishesForShow() const;
    std::optional<std::string> getApperAreaForShow() const;
    std::optional<std::string> getSignatureForShow() const;

    // The job line: the profession, or "保持神秘中" when it is empty, after the industry
    // name and two spaces. Without an industry (industry_id 0) the name is empty. With one,
    // the name comes from the given list; nil when no entry has that id.
    std::string jobProfession() const;
    bool jobNeedsIndustry() const;
    std::optional<std::string> jobDescription(const std::vector<std::shared_ptr<IndustryEntity>>& industries) const;
    // Shows the job line: at once without an industry; with one, once the industry list
    // (through the older client, cached for a day) names it, on the main queue. A failed
    // request or an industry the list lacks shows nothing.
    void requestJobDescription(std::function<void(const std::string&)> show) const;
    // The same onto a label (anything with setText).
    template <class Label>
    void setJobDescriptionOfLabel(const std::shared_ptr<Label>& label) const {
        if (label) requestJobDescription([label](const std::string& text) { label->setText(text); });
    }

    // The archive's JSON text; failing that, the older form ("cid", "token", "role"), whose
    // user with a cid also becomes the current user. Never fails.
    std::shared_ptr<NSObject> initWithCoder(NSCoder& coder) override;

    static JSONKeyMapper keyMapper() {
        return {{"latestlogintime", "latestLoginTime"},
                {"role", "roleInitial"},
                {"currentrole", "role"},
                {"latestlon", "latestLon"},
                {"drivertriplist", "driverTriplist"},
                {"driverinfo", "driverInfo"},
                {"latestlat", "latestLat"},
                {"passengertriplist", "passengerTriplist"},
                {"lastactivedate", "lastActivityTime"},
                {"likecount", "likeCount"},
                {"logourl", "logoUrl"},
                {"biglogourl", "bigLogoUrl"},
                {"coupon_count", "coupon_count"}};
    }
    KL_MODEL_DECLARE(UserInfoEntity)
};

// Reply of the user update and of the certification upload.
class UserInfo : public JSONModel {
public:
    std::shared_ptr<UserInfoEntity> userInfoEntity;  // "userinfo"

    static JSONKeyMapper keyMapper() { return {{"userinfo", "userInfoEntity"}}; }
    KL_MODEL_DECLARE(UserInfo)
};
