/*
 * Lists the mapped fields of the older trip records, from a single trip up to the home replies and
 * lists that hold them. The names given are the C++ members; where the server spells a key
 * differently, the keyMapper in the header links the two, so renaming a member means changing both
 * places. The nested record types are only forward-declared in the header, which is why their
 * headers are included here.
 */
#include "core/model/MyTripEntity.h"

#include "core/model/ChannelEntity.h"
#include "core/model/DriverTripEntity.h"
#include "core/model/PassengerTripEntity.h"
#include "core/model/SetoutEntity.h"
#include "core/model/ThroughPointEntity.h"

// Members without a keyMapper entry, such as setout, starttime, seatnum and cost, use their own
// name as the JSON key, so renaming one of them also changes the key.
KL_MODEL_DEFINE(MyTripEntity, KL_FIELD(tripId), KL_FIELD(fromLon), KL_FIELD(fromLat), KL_FIELD(fromAddress),
                KL_FIELD(fromBusinessArea), KL_FIELD(toLon), KL_FIELD(toLat), KL_FIELD(toAddress), KL_FIELD(toBusinessArea),
                KL_FIELD(isVisible), KL_FIELD(type), KL_FIELD(setout), KL_FIELD(matchCount), KL_FIELD(collectCount),
                KL_FIELD(setoutRemark), KL_FIELD(throughPointlist), KL_FIELD(starttime), KL_FIELD(startday), KL_FIELD(seatnum),
                KL_FIELD(cost))
KL_MODEL_DEFINE(MySetoutJoinEntity, KL_FIELD(cid), KL_FIELD(setoutid), KL_FIELD(name), KL_FIELD(tripId), KL_FIELD(avatar),
                KL_FIELD(phone), KL_FIELD(gender), KL_FIELD(carColor), KL_FIELD(carPlate), KL_FIELD(fromLon), KL_FIELD(fromLat),
                KL_FIELD(fromAddress), KL_FIELD(toLon), KL_FIELD(toLat), KL_FIELD(toAddress), KL_FIELD(startDate),
                KL_FIELD(startTime), KL_FIELD(carTypeName), KL_FIELD(type), KL_FIELD(isVerify), KL_FIELD(isCollect),
                KL_FIELD(setout), KL_FIELD(toBusinessArea), KL_FIELD(fromBusinessArea), KL_FIELD(matchType),
                KL_FIELD(matchReason), KL_FIELD(tripModify), KL_FIELD(cost), KL_FIELD(seatnum))
KL_MODEL_DEFINE(PassengerHome, KL_FIELD(myTripList), KL_FIELD(mySetoutJoinList), KL_FIELD(channellist))
KL_MODEL_DEFINE(DriverHome, KL_FIELD(myTripList), KL_FIELD(channelList))
KL_MODEL_DEFINE(DriverTripList, KL_FIELD(tripList), KL_FIELD(channelList), KL_FIELD(totalCount))
KL_MODEL_DEFINE(PassengerTripList, KL_FIELD(tripList), KL_FIELD(channelList), KL_FIELD(totalCount))
KL_MODEL_DEFINE(DriverTrip, KL_FIELD(driverTripEntity))
KL_MODEL_DEFINE(SetOutPublish, KL_FIELD(pushMsg), KL_FIELD(setOutId))
