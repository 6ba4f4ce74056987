#pragma once
// The reply of a rating request, beside "code" and "message": the rewording request for
// forbidden words (review_info), the app-review fields (carried, not used by the rating screen)
// and the ride's shared lucky-money page.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/model/JSONModel.h"

class KLKeyWordItemEntity : public JSONModel {
public:
    std::int32_t _id = 0;  // "id"
    std::string keyword;       // a word the server refuses
    std::string replace_word;  // what replaces it

    static JSONKeyMapper keyMapper() { return {{"id", "_id"}}; }
    KL_MODEL_DECLARE(KLKeyWordItemEntity)
};

class KLReviewInfoEntity : public JSONModel {
public:
    std::int32_t status = 0;  // not used
    std::string title;
    std::string content;
    std::vector<std::shared_ptr<KLKeyWordItemEntity>> keyword_list;

    KL_MODEL_DECLARE(KLReviewInfoEntity)
};

class KLReviewBackEntity : public JSONModel {
public:
    std::shared_ptr<KLReviewInfoEntity> review_info;
    std::int32_t appReview = 0;
    std::string appDescription;
    std::string shared_lucky_money;  // a web page's address

    KL_MODEL_DECLARE(KLReviewBackEntity)
};
