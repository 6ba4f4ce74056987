/*
 * Lists the order page's fields for the JSON mapping, with the nested record types complete here.
 */
#include "core/model/BookingRideList.h"

#include "core/model/DriverInnerCityLineEntity.h"
#include "core/model/RideItemInfoEntity.h"

KL_MODEL_DEFINE(BookingRideList, KL_FIELD(list), KL_FIELD(total_count), KL_FIELD(onride_num_p),
                KL_FIELD(sum_meters_p), KL_FIELD(sum_savec_p), KL_FIELD(line_info))
