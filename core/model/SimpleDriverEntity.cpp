/*
 * Names the fields of a driver on the waiting map, including three nested parts.
 */
#include "core/model/SimpleDriverEntity.h"

#include "core/model/MapPointEntity.h"
#include "core/model/PersonalityEntity.h"
#include "core/model/UserStatEntity.h"

// These are member names; with no keyMapper() in the class, they carry no renaming of their own.
KL_MODEL_DEFINE(SimpleDriverEntity, KL_FIELD(user_cid), KL_FIELD(name), KL_FIELD(gender), KL_FIELD(logurl),
                KL_FIELD(personality), KL_FIELD(industry), KL_FIELD(cartypename), KL_FIELD(cartypelogo),
                KL_FIELD(carColor), KL_FIELD(carphotourl), KL_FIELD(bigCarphotourl), KL_FIELD(certify_status),
                KL_FIELD(item_img_url), KL_FIELD(stats), KL_FIELD(driver_start_point))
