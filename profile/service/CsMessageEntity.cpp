/*
 * Registers the listed members with the JSON model; a member left out would not be filled.
 */
#include "profile/service/CsMessageEntity.h"

KL_MODEL_DEFINE(CsMessageEntity, KL_FIELD(_id), KL_FIELD(user_cid), KL_FIELD(cs_id), KL_FIELD(msg_type), KL_FIELD(txtMsg),
                KL_FIELD(url), KL_FIELD(image_url), KL_FIELD(media_info), KL_FIELD(is_got), KL_FIELD(create_time))
