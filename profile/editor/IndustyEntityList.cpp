/*
 * Defines the reply model with its one field, the industries.
 */
#include "profile/editor/IndustyEntityList.h"

#include "profile/editor/IndustryEntity.h"

KL_MODEL_DEFINE(IndustyEntityList, KL_FIELD(industries))
