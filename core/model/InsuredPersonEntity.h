#pragma once
// A person insured through the user's account.

#include <cstdint>
#include <string>

#include "platform/foundation/model/JSONModel.h"

class InsuredPersonEntity : public JSONModel {
public:
    std::int32_t _id = 0;  // "id"
    std::string cid;
    std::string name;
    std::string china_id_no;  // national identity card number
    std::string is_owner;     // whether the person holds the account
    std::string is_verified;

    static JSONKeyMapper keyMapper() { return {{"id", "_id"}}; }
    KL_MODEL_DECLARE(InsuredPersonEntity)
};
