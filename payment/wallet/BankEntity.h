#pragma once
// One bank of the server's bank list, and the list's reply record, whose three fields are
// required (a reply that lacks one gives no record, and the list stays empty).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/model/JSONModel.h"

class BankEntity : public JSONModel {
public:
    std::string cid;  // sent as "bank_cid"; matched against the saved "bankCid"
    std::string bank_name;
    std::string bank_ename;
    std::string _description;
    std::string logo_image_url;

    static JSONKeyMapper keyMapper() { return {{"description", "_description"}}; }
    KL_MODEL_DECLARE(BankEntity)
};

class KLGetBankListEntity : public JSONModel {
public:
    std::int32_t code = 0;
    std::string message;
    std::vector<std::shared_ptr<BankEntity>> list;

    static bool propertyIsOptional(std::string_view) { return false; }
    KL_MODEL_DECLARE(KLGetBankListEntity)
};
