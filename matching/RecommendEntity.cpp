/*
 * Lists the four members that take part in RecommendEntity's JSON mapping.
 */
#include "matching/RecommendEntity.h"

KL_MODEL_DEFINE(RecommendEntity, KL_FIELD(avatar), KL_FIELD(gender), KL_FIELD(name), KL_FIELD(tripid))
