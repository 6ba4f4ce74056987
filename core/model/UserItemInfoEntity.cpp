/*
 * Lists the fields the JSON model layer maps for a user in an order list, with driver and voice
 * note as nested records.
 */
#include "core/model/UserItemInfoEntity.h"

#include "core/model/DriverEntity.h"
#include "core/model/VoiceMsgEntity.h"

KL_MODEL_DEFINE(UserItemInfoEntity, KL_FIELD(cid), KL_FIELD(name), KL_FIELD(gender), KL_FIELD(phone), KL_FIELD(role),
                KL_FIELD(currentrole), KL_FIELD(logourl), KL_FIELD(atestlogintime), KL_FIELD(lastactivedate),
                KL_FIELD(driverinfo), KL_FIELD(email), KL_FIELD(haveemail), KL_FIELD(voice_msg))
