/*
 * Describes another user as one flat record with optional nested records for car, wallet, profile,
 * statistics and reviews, plus the reply that carries it. keyMapper renames the reply's keys where
 * they differ from the members.
 */
#pragma once
// Another user as a profile page or a social list shows it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/model/JSONModel.h"

// Forward declarations suffice for the shared pointers below; code that looks inside a nested
// record includes that record's own header.
class DriverEntity;
class InsuredPersonEntity;
class PersonalityEntity;
class RideDriverReviewEntity;
class RidePassengerReviewEntity;
class UserPayaccountEntity;
class UserProfileEntity;
class UserStatEntity;

class UserSimpleEntity : public JSONModel {
public:
    std::string cid;
    std::string name;
    // A number here, while UserItemInfoEntity holds gender as text and compares it with "1".
    std::int32_t gender = 0;  // 1 male, anything else female
    std::string phone;
    std::int32_t role = 0;         // registered role
    std::int32_t currentrole = 0;  // role in use
    std::int32_t likeCount = 0;
    std::string logourl;
    std::string bigLogourl;
    std::string latestLoginTime;
    std::string lastactivedate;
    // Null until a mapping fills it, like the other nested records below, so test it before use.
    std::shared_ptr<DriverEntity> driverInfo;
    std::string latestLon;
    std::string latestLan;  // latitude, from "latestlat"
    std::string regTime;
    std::int32_t groupCount = 0;
    std::string token;
    std::int32_t memberCount = 0;
    std::string email;
    std::int32_t haveemail = 0;
    std::vector<std::shared_ptr<InsuredPersonEntity>> insuared_person_list;
    // UserStatEntity::validate refuses the whole record when its income or payout is no amount.
    std::shared_ptr<UserStatEntity> stat_info;
    // Less strict than stat_info: an unreadable figure leaves the wallet in place, and figure()
    // tells it from a real 0.
    std::shared_ptr<UserPayaccountEntity> payaccount_info;
    std::shared_ptr<UserProfileEntity> user_profile_info;
    std::shared_ptr<RideDriverReviewEntity> as_driver_last_review;
    std::shared_ptr<RidePassengerReviewEntity> as_passenger_last_review;
    std::shared_ptr<PersonalityEntity> personality;
    std::string living_lon;
    std::string living_lat;
    std::string working_lon;
    std::string working_lat;
    std::string watch_time;
    std::string living_business;
    std::string working_business;
    std::string invite_time;
    std::int32_t black_state = 0;   // 1: on the current user's block list
    std::int32_t friend_state = 0;  // 1: the current user's friend

    bool isMale() const { return gender == 1; }

    // Each pair is the reply's key, then the member it fills. A member whose name matches its key
    // needs no pair.
    static JSONKeyMapper keyMapper() {
        return {{"likecount", "likeCount"}, {"membercount", "memberCount"}, {"latestlogintime", "latestLoginTime"},
                {"latestlon", "latestLon"}, {"latestlat", "latestLan"},     {"regtime", "regTime"},
                {"groupcount", "groupCount"}, {"driverinfo", "driverInfo"}};
    }
    KL_MODEL_DECLARE(UserSimpleEntity)
};

// Reply of the simple user information request.
class UserSimpleInfo : public JSONModel {
public:
    // Null until a reply has filled it.
    std::shared_ptr<UserSimpleEntity> userinfo;

    KL_MODEL_DECLARE(UserSimpleInfo)
};
