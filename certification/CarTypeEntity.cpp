/*
 * Lists the members of each car list record for JSON mapping, under their C++ names; reply keys
 * that differ, such as "id", go through the record's `keyMapper`.
 */
#include "certification/CarTypeEntity.h"

KL_MODEL_DEFINE(CarTypeEntity, KL_FIELD(carTypeId), KL_FIELD(logo), KL_FIELD(name), KL_FIELD(pinyin), KL_FIELD(isHot))
KL_MODEL_DEFINE(CarList, KL_FIELD(list))
KL_MODEL_DEFINE(CarTypeModel, KL_FIELD(_id), KL_FIELD(brand_id), KL_FIELD(brand_name), KL_FIELD(brand_image),
                KL_FIELD(brand_is_hot), KL_FIELD(model), KL_FIELD(model_ename), KL_FIELD(logo_image_url),
                KL_FIELD(brand_letter))
KL_MODEL_DEFINE(KLCarModalEntity, KL_FIELD(code), KL_FIELD(message), KL_FIELD(list))
