#include "shell/KLUser.h"

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/model/UserInfoEntity.h"
#include "platform/foundation/base/Singleton.h"
#include "shell/GlobalObj.h"
#include "shell/KLAuth.h"

std::shared_ptr<KLUser> KLUser::currentUser() {
    return platform::Singleton<KLUser>::shared();
}

void KLUser::sync() {
    if (!KLAuth::isLoggedIn() || syncing_) return;
    syncing_ = true;
    const std::string cid = KLAuth::userCid().value_or("");
    std::weak_ptr<KLUser> weak = weakSelf<KLUser>();
    KLPhpClient::request("/User/userInfoGet", {{"cid", cid}, {"usercid", cid}},
                         [weak](const NSErrorPtr& error, const std::optional<Json>& reply) {
                             auto self = weak.lock();
                             if (!self) return;
                             self->syncing_ = false;
                             if (error || !KLPhpClient::replyHasCode(reply, 0)) return;
                             auto info = reply->find("userinfo");
                             if (info == reply->end() || !info->is_object()) return;
                             auto token = info->find("token");
                             if (token != info->end() && token->is_string() && !token->get<std::string>().empty()) {
                                 KLPhpClient::setCommonParams({{"token", token->get<std::string>()}});
                             }
                             auto entity = UserInfoEntity::fromDictionary(*info);
                             if (!entity) return;
                             GlobalObj::setUserInfoEntity(entity);
                             self->emit(kUserUpdateEvent);
                         });
}
