/*
 * Registers the banner's fields with the JSON model layer; times and status stay plain texts.
 */
#include "core/model/SysAdEventEntity.h"

KL_MODEL_DEFINE(SysAdEventEntity, KL_FIELD(_id), KL_FIELD(cid), KL_FIELD(ad_type), KL_FIELD(city_id), KL_FIELD(title),
                KL_FIELD(_description), KL_FIELD(image_url), KL_FIELD(url), KL_FIELD(begin_time), KL_FIELD(end_time),
                KL_FIELD(status), KL_FIELD(create_time))
