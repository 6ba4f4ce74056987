#include "ratings/KLUserManager.h"

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/store/KLRealmObject.h"
#include "core/store/KLRealmService.h"
#include "platform/foundation/logging/Log.h"
#include "shell/session/KLAuth.h"

void KLUserManager::syncBlacklist() {
    const auto cid = KLAuth::userCid();
    if (!KLAuth::isLoggedIn() || !cid || cid->empty()) return;
    const std::string owner = *cid;
    KLPhpClient::request("/User/getBlackList", ValueDictionary{{"user_cid", owner}},
                         [owner](const NSErrorPtr& error, const std::optional<Json>& reply) {
                             if (error || !reply || !reply->is_object() || reply->value("code", -1) != 0) return;
                             // The records belong to the user who asked; a session that changed meanwhile keeps its own.
                             if (KLAuth::userCid() != owner) return;
                             auto list = reply->find("blackList");
                             if (list == reply->end() || !list->is_array()) return;
                             auto service = KLRealmService::userService();
                             for (const auto& entry : *list) {
                                 if (!entry.is_object()) continue;
                                 std::string blocked;
                                 for (const char* key : {"user_cid", "cid"}) {
                                     auto it = entry.find(key);
                                     if (it != entry.end() && it->is_string() && !it->get<std::string>().empty()) {
                                         blocked = it->get<std::string>();
                                         break;
                                     }
                                 }
                                 if (blocked.empty()) continue;
                                 if (!service->createOrUpdateWithClass("KLRealmBlackUser",
                                                                       ValueDictionary{{"cid", blocked}}))
                                     platform::log::warn("blacklist: a blocked user could not be stored");
                             }
                         });
}
