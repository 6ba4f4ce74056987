/*
 * Registers the fields of another user's record, and of the reply that wraps it, with the JSON
 * model layer. The header only forward-declares the nested records, so their full types are
 * brought in here, where the mapping is defined.
 */
#include "core/model/UserSimpleEntity.h"

#include "core/model/DriverEntity.h"
#include "core/model/InsuredPersonEntity.h"
#include "core/model/PersonalityEntity.h"
#include "core/model/RideDriverReviewEntity.h"
#include "core/model/RidePassengerReviewEntity.h"
#include "core/model/UserPayaccountEntity.h"
#include "core/model/UserProfileEntity.h"
#include "core/model/UserStatEntity.h"

// These are the names of the members, not always those of the reply: eight of them arrive under
// lower-case keys that keyMapper translates, as "regtime" does for regTime.
KL_MODEL_DEFINE(UserSimpleEntity, KL_FIELD(cid), KL_FIELD(name), KL_FIELD(gender), KL_FIELD(phone), KL_FIELD(role),
                KL_FIELD(currentrole), KL_FIELD(likeCount), KL_FIELD(logourl), KL_FIELD(bigLogourl),
                KL_FIELD(latestLoginTime), KL_FIELD(lastactivedate), KL_FIELD(driverInfo), KL_FIELD(latestLon),
                KL_FIELD(latestLan), KL_FIELD(regTime), KL_FIELD(groupCount), KL_FIELD(token), KL_FIELD(memberCount),
                KL_FIELD(email), KL_FIELD(haveemail), KL_FIELD(insuared_person_list), KL_FIELD(stat_info),
                KL_FIELD(payaccount_info), KL_FIELD(user_profile_info), KL_FIELD(as_driver_last_review),
                KL_FIELD(as_passenger_last_review), KL_FIELD(personality), KL_FIELD(living_lon), KL_FIELD(living_lat),
                KL_FIELD(working_lon), KL_FIELD(working_lat), KL_FIELD(watch_time), KL_FIELD(living_business),
                KL_FIELD(working_business), KL_FIELD(invite_time), KL_FIELD(black_state), KL_FIELD(friend_state))

KL_MODEL_DEFINE(UserSimpleInfo, KL_FIELD(userinfo))
