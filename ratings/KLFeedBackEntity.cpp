/*
 * Registers the JSON fields of the complaint models, so replies can fill them.
 */
#include "ratings/KLFeedBackEntity.h"

#include "core/model/FeedBackV3Entity.h"

KL_MODEL_DEFINE(KLFeedBackEntity, KL_FIELD(_id), KL_FIELD(type), KL_FIELD(content))
KL_MODEL_DEFINE(KLFeedBackListEntity, KL_FIELD(list))
KL_MODEL_DEFINE(KLFeedbackInfo, KL_FIELD(feedback_info))
