#pragma once
// Reply of both withdrawal requests: the success page's text, lines separated by "\n".

#include <string>

#include "platform/foundation/model/JSONModel.h"

class KLDrawSuccessMessageEntity : public JSONModel {
public:
    std::string suc_message;

    KL_MODEL_DECLARE(KLDrawSuccessMessageEntity)
};
