/*
 * Lists the older trip model's fields for the JSON mapping, with the setout and via point types
 * complete here.
 */
#include "core/model/DriverTripEntity.h"

#include "core/model/SetoutEntity.h"
#include "core/model/ThroughPointEntity.h"

// Names are the members', not the server's; keyMapper in the header translates them. seatNum and
// seatnum are separate entries that differ by one letter's case, and dropping either leaves that
// member at its default.
KL_MODEL_DEFINE(DriverTripEntity, KL_FIELD(cid), KL_FIELD(name), KL_FIELD(tripId), KL_FIELD(avatar), KL_FIELD(phone),
                KL_FIELD(gender), KL_FIELD(carColor), KL_FIELD(carPlate), KL_FIELD(carName), KL_FIELD(fromLon),
                KL_FIELD(fromLat), KL_FIELD(fromAddress), KL_FIELD(toLon), KL_FIELD(toLat), KL_FIELD(toAddress),
                KL_FIELD(startDate), KL_FIELD(startTime), KL_FIELD(seatNum), KL_FIELD(cost), KL_FIELD(isVisible),
                KL_FIELD(type), KL_FIELD(remark), KL_FIELD(suggest), KL_FIELD(isVerify), KL_FIELD(cityName),
                KL_FIELD(checkPoint), KL_FIELD(weekday), KL_FIELD(isCollect), KL_FIELD(isJoin), KL_FIELD(setout),
                KL_FIELD(toBusinessArea), KL_FIELD(fromBusinessArea), KL_FIELD(matchReason), KL_FIELD(matchType),
                KL_FIELD(tripModify), KL_FIELD(throughPointList), KL_FIELD(fromtpid), KL_FIELD(totpid),
                KL_FIELD(isConvening), KL_FIELD(seatnum), KL_FIELD(leftseatnum))
