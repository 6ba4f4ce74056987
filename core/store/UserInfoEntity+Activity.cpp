/*
 * Collects the current user's identity into request parameters, wraps them in a data-control
 * request and hands that over by notification instead of sending it itself. Without a user or a
 * cid it returns before anything is built.
 */
#include "core/store/UserInfoEntity+Activity.h"

#include "core/api/RequestOrigin.h"
#include "core/api/RequestUtils.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "core/store/DataControlCenter.h"
#include "core/store/DataControlRender.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"

namespace UserInfoEntity_Activity {

void refreshActivityTime() {
    auto user = GlobalObj::userInfoEntity();
    if (!user || user->cid.empty()) return;
    ValueDictionary params;
    RequestUtils::generalParametersEncapsulate(params, RequestUtils::getTimeString());
    params.set("cid", user->cid);
    // The record's token; a record read without one falls back to the session's.
    if (!user->token.empty()) {
        params.set("token", user->token);
    } else if (auto token = KLAuth::token()) {
        params.set("token", *token);
    }
    params.set("role", user->role);

    auto render = alloc<DataControlRender>()->initWithName(RequestUtils::getRequestUrl("V3/User/lastActiveUserInfo"));
    render->setViewRequestModal(DataControlRender::RequestServerOnly);
    render->setNotificationName(std::string("661517"));
    render->setRequestParameters(std::move(params));
    render->setSaveCache(false);
    // Named, so that it lives until the function returns: posting a notification runs its
    // observers before the call comes back, so they do their work while this object exists. An
    // unnamed temporary would be gone before the post.
    const RepeatedRequests::Background report(RepeatedRequests::Kind::Report);
    NSNotificationCenter::defaultCenter()->postNotificationName(DATA_CONTROL_SEN_NOTIFICATION, render);
}

}  // namespace UserInfoEntity_Activity
