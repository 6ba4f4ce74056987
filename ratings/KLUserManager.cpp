/*
 * Sends block and unblock requests to the server and mirrors accepted changes in a flag on locally
 * stored person records, which the blacklist query then reads without any request. Blocking and
 * unblocking share one path, where the flag is written before the caller's success block runs, so
 * that block can already query the new state. One lookup serves the changes, the query and the
 * sync, so they agree on which of several records with the same cid counts. No state is held in
 * memory here; it lives in the object database.
 */
#include "ratings/KLUserManager.h"

#include <memory>
#include <nlohmann/json.hpp>

#include "platform/foundation/values/Json.h"

#include "core/model/KLRealmUserInfo.h"
#include "core/session/KLAuth.h"
#include "core/store/KLRealmService.h"
#include "platform/foundation/logging/Log.h"
#include "platform/services/objectdb/RLMRealm.h"

namespace {

// The record that counts for a value of the property: the highest ID.
std::shared_ptr<KLRealmUserInfo> blacklistRecordWhere(const char* property, const std::string& value) {
    // An empty value would match records that simply have no cid or phone stored, such as one
    // known by phone only, and flag an unrelated person.
    if (value.empty()) return nullptr;
    // The property name becomes part of the query text, so it must be a fixed name from this code;
    // the value is bound through %@. Sorting by ID in descending order puts the highest first: of
    // records 1 and 2 with the same cid, front() is 2.
    auto found = KLRealmService::userService()->objectsWhere(std::string(property) + " == %@", ValueArray{Value(value)}, "ID",
                                                             false, KLRealmUserInfo::storedClassName());
    return found.empty() ? nullptr : std::dynamic_pointer_cast<KLRealmUserInfo>(found.front());
}

// Sets the flag on the record found, or on a new record with the next free ID.
void setBlockedFlag(const std::string& cid, const std::optional<std::string>& phone, bool blocked) {
    auto service = KLRealmService::userService();
    auto realm = service->realm();
    if (!realm) return;
    auto record = blacklistRecordWhere("cid", cid);
    // The phone is tried only when no record has the cid. A record found this way gets the flag,
    // while its stored cid is left as it is.
    if (!record && phone) record = blacklistRecordWhere("phone", *phone);
    const bool done = realm->transactionWithBlock([&] {
        if (record) {
            record->setIsInBlackList(blocked ? 1 : 0);
            return;
        }
        auto fresh = alloc<KLRealmUserInfo>();
        // The next ID is taken inside the transaction that also adds the record, so reading the
        // number and using it belong to the same write.
        fresh->setID(service->nextIdOfClass(KLRealmUserInfo::storedClassName()));
        fresh->setCid(cid);
        if (phone) fresh->setPhone(*phone);
        fresh->setIsInBlackList(blocked ? 1 : 0);
        realm->addObject(fresh);
    });
    // A failed write is only logged. The server has accepted the change by then, so the caller's
    // success block still runs.
    if (!done) platform::log::warn("blacklist: the blocked flag could not be stored");
}

void changeBlacklist(const char* path, const std::string& cid, const std::optional<std::string>& phone, bool blocked,
                     KLUserManager::Block success, KLUserManager::Block failed) {
    const std::string owner = KLAuth::userCid().value_or("");
    KLPhpClient::request(
        path, ValueDictionary{{"user_cid", owner}, {"black_user_cids", cid}},
        [cid, phone, blocked, success](const NSErrorPtr&, const std::optional<Json>& reply) {
            setBlockedFlag(cid, phone, blocked);
            if (success) success(nullptr, reply);
        },
        // Always a block of our own: the client then shows no toast.
        [failed](const NSErrorPtr& error, const std::optional<Json>& reply) {
            if (failed) failed(error, reply);
        });
}

}  // namespace

void KLUserManager::addToBlacklistWithUser(const std::optional<std::string>& cid, const std::optional<std::string>& phone,
                                           Block success, Block failed) {
    // Neither block runs for a missing or empty cid, so a caller must not wait for an answer in
    // that case.
    if (!cid || cid->empty()) return;
    changeBlacklist("/User/add2BlackList", *cid, phone, true, std::move(success), std::move(failed));
}

void KLUserManager::removeFromBlacklistWithUser(const std::optional<std::string>& cid, Block success, Block failed) {
    if (!cid || cid->empty()) return;
    // Without a phone there is no fallback lookup: only the record with this cid is cleared, and a
    // newly made one carries no phone.
    changeBlacklist("/User/removeFromBlackList", *cid, std::nullopt, false, std::move(success), std::move(failed));
}

bool KLUserManager::isInBlacklistWithUser(const std::optional<std::string>& cid) {
    if (!cid) return false;
    auto record = blacklistRecordWhere("cid", *cid);
    return record && record->isInBlackList() == 1;
}

void KLUserManager::syncBlacklist() {
    const auto cid = KLAuth::userCid();
    if (!KLAuth::isLoggedIn() || !cid || cid->empty()) return;
    // The cid is copied so that the reply can be matched against the user logged in when it
    // arrives.
    const std::string owner = *cid;
    KLPhpClient::request("/User/getBlackList", ValueDictionary{{"user_cid", owner}},
                         [owner](const NSErrorPtr& error, const std::optional<Json>& reply) {
                             if (error || !reply || !reply->is_object() || !KLPhpClient::replyHasCode(*reply, 0)) return;
                             // The records belong to the user who asked; a session that changed meanwhile keeps its own.
                             if (KLAuth::userCid() != owner) return;
                             auto list = reply->find("blackList");
                             if (list == reply->end() || !list->is_array()) return;
                             std::vector<std::shared_ptr<KLRealmUserInfo>> records;
                             for (const auto& entry : *list) {
                                 if (!entry.is_object()) continue;
                                 auto it = entry.find("user_cid");
                                 // A malformed entry is skipped and the rest of the list still
                                 // counts. The type check must come before get<std::string>(),
                                 // which throws on a value that is not a string.
                                 if (it == entry.end() || !it->is_string()) continue;
                                 if (auto record = blacklistRecordWhere("cid", it->get<std::string>())) records.push_back(record);
                             }
                             auto realm = KLRealmService::userService()->realm();
                             // Nothing to flag means no write transaction is opened.
                             if (!realm || records.empty()) return;
                             if (!realm->transactionWithBlock([&records] {
                                     for (const auto& record : records) record->setIsInBlackList(1);
                                 })) {
                                 platform::log::warn("blacklist: the blocked flags could not be stored");
                             }
                         });
}
