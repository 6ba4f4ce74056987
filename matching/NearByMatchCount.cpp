/*
 * Registers the count as the model's one field for JSONModel.
 */
#include "matching/NearByMatchCount.h"

KL_MODEL_DEFINE(NearByMatchCount, KL_FIELD(count))
