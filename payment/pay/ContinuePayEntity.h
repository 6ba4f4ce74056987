#pragma once
// The hand-over data of an unfinished payment: the channel's name, its order text and the
// chat-app request fields. No request of the client returns it.

#include <memory>
#include <string>

#include "payment/pay/WeixinPayloadEntity.h"
#include "platform/foundation/model/JSONModel.h"

class ContinuePayEntity : public JSONModel {
public:
    std::string payment_channel_id;
    std::string payment_info_string;
    std::shared_ptr<WeixinPayloadEntity> weixin_payload;

    KL_MODEL_DECLARE(ContinuePayEntity)
};
