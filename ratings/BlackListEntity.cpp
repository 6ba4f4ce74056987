/*
 * Lists which members of the two blacklist models take part in JSON mapping.
 */
#include "ratings/BlackListEntity.h"

KL_MODEL_DEFINE(BlackUserInfoEntity, KL_FIELD(user_cid), KL_FIELD(nick_name), KL_FIELD(image_url), KL_FIELD(gender),
                KL_FIELD(black_time))
KL_MODEL_DEFINE(BlackListEntity, KL_FIELD(blackList), KL_FIELD(hasmore))
