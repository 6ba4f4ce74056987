/*
 * Lists the feedback message's fields for the JSON mapping, by member name.
 */
#include "core/model/FeedBackV3Entity.h"

KL_MODEL_DEFINE(FeedBackV3Entity, KL_FIELD(_id), KL_FIELD(user_cid), KL_FIELD(content), KL_FIELD(feedbacktime),
                KL_FIELD(response), KL_FIELD(solvedtime), KL_FIELD(solved), KL_FIELD(add2BlackList))
