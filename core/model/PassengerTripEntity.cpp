/*
 * Lists the mapped fields of a passenger's trip and of the reply that wraps it. The names are the
 * members; the keyMapper tables in the header give the server's spelling where it differs.
 */
#include "core/model/PassengerTripEntity.h"

KL_MODEL_DEFINE(PassengerTripEntity, KL_FIELD(tripid), KL_FIELD(cid), KL_FIELD(name), KL_FIELD(gender),
                KL_FIELD(avatar), KL_FIELD(fromLon), KL_FIELD(fromLat), KL_FIELD(fromAddress), KL_FIELD(toLon),
                KL_FIELD(toLat), KL_FIELD(toAddress), KL_FIELD(isVerify), KL_FIELD(matchReason),
                KL_FIELD(toBusinessArea), KL_FIELD(fromBusinessArea), KL_FIELD(matchType), KL_FIELD(fromtpaddress),
                KL_FIELD(totpaddress), KL_FIELD(historyStartTime), KL_FIELD(historyStartDate), KL_FIELD(type),
                KL_FIELD(start_time))

KL_MODEL_DEFINE(PassengerTrip, KL_FIELD(passengerTripEntity))
