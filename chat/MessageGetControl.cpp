#include "chat/MessageGetControl.h"

#include "core/api/RequestUtils.h"
#include "core/store/DataControlCenter.h"
#include "core/store/DataControlRender.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "shell/session/KLAuth.h"

void MessageGetControl::channelMsgGetRequest() {
    const auto cid = KLAuth::userCid();
    if (!KLAuth::isLoggedIn() || !cid || cid->empty()) return;
    ValueDictionary params;
    RequestUtils::generalParametersEncapsulate(params, RequestUtils::getTimeString());
    params.set("cid", *cid);
    params.set("token", KLAuth::token().value_or(""));

    auto render = alloc<DataControlRender>()->initWithName(RequestUtils::getRequestUrl("V3/Channel/channelMsgGet"));
    render->setViewRequestModal(DataControlRender::RequestServerOnly);
    render->setNotificationName(std::string(kMessageGetControlNotification));
    render->setRequestParameters(std::move(params));
    render->setSaveCache(false);
    NSNotificationCenter::defaultCenter()->postNotificationName(DATA_CONTROL_SEN_NOTIFICATION, render);
}
