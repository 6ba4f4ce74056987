/*
 * Maps a trip group and its members from JSON, with the via point type complete here. The group's
 * delegate is absent from the table, so mapping neither fills nor writes it.
 */
#include "core/model/GroupEntity.h"

#include "core/model/ThroughPointEntity.h"

KL_MODEL_DEFINE(GroupMemberEntity, KL_FIELD(avatar), KL_FIELD(cid), KL_FIELD(gender), KL_FIELD(name))

KL_MODEL_DEFINE(GroupEntity, KL_FIELD(carcolor), KL_FIELD(carplate), KL_FIELD(carlogo), KL_FIELD(cartype),
                KL_FIELD(cartypename), KL_FIELD(cid), KL_FIELD(fromaddress), KL_FIELD(frombusinessarea),
                KL_FIELD(fromlat), KL_FIELD(fromlon), KL_FIELD(logo), KL_FIELD(name), KL_FIELD(toaddress),
                KL_FIELD(tobusinessarea), KL_FIELD(tolat), KL_FIELD(tolon), KL_FIELD(tripid), KL_FIELD(userList),
                KL_FIELD(throughPointList))
