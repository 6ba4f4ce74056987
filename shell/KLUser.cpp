/*
 * Fetches the logged-in user's record, puts it in GlobalObj and announces it by an event. The
 * reading methods go to GlobalObj each time and keep no copy, so they give nothing until a record
 * has been set there.
 */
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
                             // Cleared before the reply is judged, so that an error or a bad reply
                             // does not block the next sync.
                             self->syncing_ = false;
                             if (error || !KLPhpClient::replyHasCode(reply, 0)) return;
                             auto info = reply->find("userinfo");
                             if (info == reply->end() || !info->is_object()) return;
                             auto token = info->find("token");
                             if (token != info->end() && token->is_string() && !token->get<std::string>().empty()) {
                                 // Taken before the record is built, so a new token is used for
                                 // later requests even when the rest of the reply gives no entity.
                                 KLPhpClient::setCommonParams({{"token", token->get<std::string>()}});
                             }
                             auto entity = UserInfoEntity::fromDictionary(*info);
                             if (!entity) return;
                             // The record is stored before the event goes out, so listeners that
                             // read it get the new one.
                             GlobalObj::setUserInfoEntity(entity);
                             self->emit(kUserUpdateEvent);
                         });
}

std::shared_ptr<UserInfoEntity> KLUser::compactObject() const { return GlobalObj::userInfoEntity(); }

Value KLUser::valueForProperty(std::string_view key) const {
    auto user = GlobalObj::userInfoEntity();
    if (!user) return Value();
    // The whole record is turned into JSON on every call, so a caller that needs many fields pays
    // for this each time.
    const Json record = user->toDictionary();
    auto it = record.find(std::string(key));
    if (it == record.end() || it->is_null() || (it->is_string() && it->get_ref<const std::string&>().empty())) return Value();
    return Value::fromJson(*it);
}

bool KLUser::addressInfoCompleted() const {
    const Value profile = valueForProperty("user_profile_info");
    const ValueDictionary* info = profile.dictionary();
    if (!info) return false;
    auto usable = [&](const char* key) {
        // A point counts only as a dictionary with something in it; an empty one or a plain text
        // does not.
        const Value& v = (*info)[key];
        return v.dictionary() && !v.dictionary()->empty();
    };
    return usable("living_point") && usable("working_point");
}
