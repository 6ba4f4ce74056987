/*
 * Defines the JSON field lists of the customer-service records; the entity include completes a
 * type the header only forward-declares.
 */
#include "profile/service/KLFeedBackShowListEntity.h"

#include "core/model/FeedBackV3Entity.h"

KL_MODEL_DEFINE(KLFeedBackQAEntity, KL_FIELD(_id), KL_FIELD(question), KL_FIELD(anwser))
KL_MODEL_DEFINE(KLFeedBackTypeEntity, KL_FIELD(_id), KL_FIELD(name), KL_FIELD(qa_list))
KL_MODEL_DEFINE(KLFeedBackShowListEntity, KL_FIELD(list))
KL_MODEL_DEFINE(FeedBackListEntity, KL_FIELD(feedbacks))
