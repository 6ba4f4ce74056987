/*
 * Defines the JSON mapping for code, message and list entries.
 */
#include "payment/wallet/KLGetProvinceCityListEntity.h"

KL_MODEL_DEFINE(KLGetProvinceCityListEntity, KL_FIELD(code), KL_FIELD(message), KL_FIELD(list))
