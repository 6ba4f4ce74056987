#pragma once
// The customer-service centre's records: the scenes of the scene list ("list", server order),
// each with its frequent questions ("qa_list"; a question's "id" arrives in `_id`, its answer
// under the server's spelling "anwser"), and one page of the user's feedback history
// ("feedbacks").

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/model/JSONModel.h"

class FeedBackV3Entity;

class KLFeedBackQAEntity : public JSONModel {
public:
    std::int32_t _id = 0;  // "id"; sent with feedback as "feedback_qa_id"
    std::string question;
    std::string anwser;

    static JSONKeyMapper keyMapper() { return {{"id", "_id"}}; }
    KL_MODEL_DECLARE(KLFeedBackQAEntity)
};

class KLFeedBackTypeEntity : public JSONModel {
public:
    std::int32_t _id = 0;
    std::string name;
    std::vector<std::shared_ptr<KLFeedBackQAEntity>> qa_list;

    KL_MODEL_DECLARE(KLFeedBackTypeEntity)
};

class KLFeedBackShowListEntity : public JSONModel {
public:
    std::vector<std::shared_ptr<KLFeedBackTypeEntity>> list;

    KL_MODEL_DECLARE(KLFeedBackShowListEntity)
};

class FeedBackListEntity : public JSONModel {
public:
    std::vector<std::shared_ptr<FeedBackV3Entity>> feedbacks;

    KL_MODEL_DECLARE(FeedBackListEntity)
};
