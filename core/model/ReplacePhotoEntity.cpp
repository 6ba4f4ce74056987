/*
 * Names the fields of a replacement photo record and its reply wrapper to the JSON model layer.
 */
#include "core/model/ReplacePhotoEntity.h"

KL_MODEL_DEFINE(ReplacePhotoEntity, KL_FIELD(_id), KL_FIELD(photo_url), KL_FIELD(photo_info), KL_FIELD(photo_type),
                KL_FIELD(photo_state))

KL_MODEL_DEFINE(ReplacePhotoInfoEntity, KL_FIELD(photo_info))
