#include "chat/screen/ChatPartnerLookup.h"

#include "core/api/HttpManager.h"
#include "core/model/KLRealmUserInfo.h"
#include "core/model/UserSimpleEntity.h"
#include "shell/session/KLFriendManger.h"

namespace ChatPartnerLookup {

void lookUp(const std::string& userCid, const std::string& otherCid, Apply apply) {
    if (auto record = KLFriendManger::friendInfoWithCid(otherCid)) {
        const std::string avatar = record->logourl();
        if (!avatar.empty()) {
            std::int64_t gender = record->gender();
            if (gender == 0) gender = 1;
            apply(avatar, std::to_string(gender), record->name(), record->phone());
            return;
        }
    }
    ValueDictionary params;
    params.set("user_cid", userCid);
    params.set("queried_user_cid", otherCid);
    HttpManager::sharedHttpManager()->httpRequestWithURL(
        "V3/User/getUserSimpleInfo", params,
        [apply](const HTTPRequestOperationPtr&, const std::shared_ptr<NSObject>& model, const ErrorEntityPtr& status) {
            if (!status || status->code() != 0) return;
            auto info = std::dynamic_pointer_cast<UserSimpleInfo>(model);
            if (!info || !info->userinfo) return;
            const auto& user = *info->userinfo;
            apply(user.logourl, std::to_string(user.gender), user.name, user.phone);
        },
        [](const HTTPRequestOperationPtr&, const NSErrorPtr&) {}, HttpModelClass::of<UserSimpleInfo>());
}

}  // namespace ChatPartnerLookup
