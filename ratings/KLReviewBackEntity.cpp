/*
 * Defines the JSON fields of three nested models: a reply holds a review info, which holds its
 * keyword items.
 */
#include "ratings/KLReviewBackEntity.h"

KL_MODEL_DEFINE(KLKeyWordItemEntity, KL_FIELD(_id), KL_FIELD(keyword), KL_FIELD(replace_word))
KL_MODEL_DEFINE(KLReviewInfoEntity, KL_FIELD(status), KL_FIELD(title), KL_FIELD(content), KL_FIELD(keyword_list))
KL_MODEL_DEFINE(KLReviewBackEntity, KL_FIELD(review_info), KL_FIELD(appReview), KL_FIELD(appDescription),
                KL_FIELD(shared_lucky_money))
