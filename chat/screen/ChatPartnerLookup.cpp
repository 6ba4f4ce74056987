/*
 * Finds a chat partner's avatar, gender, name and phone, from the friend store if possible and
 * otherwise from the server. Both entry points try the store first, then consult a shared
 * per-partner record that tells whether a request is out and when a list may ask again. send marks
 * the partner as out and starts the request; detailsLanded closes it, either passing the answer to
 * the waiting callbacks or noting a failure. The record is tied to the login session's generation
 * and emptied when that changes.
 */
#include "chat/screen/ChatPartnerLookup.h"

#include <map>
#include <vector>

#include "core/api/HttpManager.h"
#include "core/model/KLRealmUserInfo.h"
#include "core/model/UserSimpleEntity.h"
#include "core/session/SessionGeneration.h"
#include "platform/foundation/base/Singleton.h"
#include "platform/foundation/runloop/Clock.h"
#include "shell/session/KLFriendManger.h"

namespace ChatPartnerLookup {

namespace {

// waiting fills while out is set and is emptied when the reply lands. An entry outlives a failed
// request, to carry the count and the pause, but is erased by a successful one.
struct Partner {
    bool out = false;
    int failures = 0;       // in a row
    double dueAt = 0;       // monotonic seconds: a showing asks again from then on
    std::vector<Apply> waiting;
};

// The session's record, by partner.
class Lookups : public NSObject {
public:
    std::uint64_t session = 0;
    std::map<std::string, Partner> partners;

    // The record of the current session, an earlier one's forgotten.
    std::map<std::string, Partner>& current() {
        const std::uint64_t now = KLAuthSessionGeneration();
        // Clearing also destroys the callbacks still waiting, uncalled, and ends references into
        // the map, so a Partner reference must be taken after this call.
        if (session != now) {
            partners.clear();
            session = now;
        }
        return partners;
    }
};

std::shared_ptr<Lookups> lookups() { return platform::Singleton<Lookups>::shared(); }

// The friend store's record when it has an avatar.
bool fromFriendStore(const std::string& otherCid, const Apply& apply) {
    // True means apply has already run, before the caller's lookup returns. A friend without an
    // avatar counts as not found, even if name and phone are known.
    auto record = KLFriendManger::friendInfoWithCid(otherCid);
    if (!record) return false;
    const std::string avatar = record->logourl();
    if (avatar.empty()) return false;
    std::int64_t gender = record->gender();
    if (gender == 0) gender = 1;
    if (apply) apply(avatar, std::to_string(gender), record->name(), record->phone());
    return true;
}

void detailsLanded(const std::string& otherCid, std::uint64_t session, const std::shared_ptr<UserSimpleInfo>& info) {
    auto record = lookups();
    // Both tests are needed because the record learns of a new session at the next lookup. If a
    // request left in session 3 and the generation is now 4 with no lookup since, the record still
    // says 3 and the second test drops the reply.
    if (record->session != session || KLAuthSessionGeneration() != session) return;
    auto found = record->partners.find(otherCid);
    if (found == record->partners.end()) return;
    if (!info || !info->userinfo) {
        // The waiting callbacks are dropped without a call. A second failure in a row at clock 100
        // sets dueAt to 120, a third at 200 sets it to 260.
        Partner& partner = found->second;
        partner.out = false;
        partner.waiting.clear();
        ++partner.failures;
        partner.dueAt = platform::Clock::monotonicTime() + pauseAfter(partner.failures);
        return;
    }
    // Moved out and the entry erased before the callbacks run: one of them may start a new lookup,
    // which would change the map and the list being walked. Erasing also resets the failure count.
    const std::vector<Apply> waiting = std::move(found->second.waiting);
    record->partners.erase(found);
    const auto& user = *info->userinfo;
    for (const Apply& apply : waiting)
        if (apply) apply(user.logourl, std::to_string(user.gender), user.name, user.phone);
}

void send(const std::string& userCid, const std::string& otherCid, Partner& partner, Apply apply) {
    // Marked before the request starts, so a reply finds its entry and its callback however soon
    // it lands. Callers have just gone through current(), which makes the session read below the
    // present one.
    partner.out = true;
    partner.waiting.push_back(std::move(apply));
    const std::uint64_t session = lookups()->session;
    ValueDictionary params;
    params.set("user_cid", userCid);
    params.set("queried_user_cid", otherCid);
    HttpManager::sharedHttpManager()->httpRequestWithURL(
        "V3/User/getUserSimpleInfo", params,
        [otherCid, session](const HTTPRequestOperationPtr&, const std::shared_ptr<NSObject>& model, const ErrorEntityPtr& status) {
            // A missing status, a code other than 0 or a model of another type ends as null, which
            // detailsLanded counts as a failure.
            const bool answered = status && status->code() == 0;
            detailsLanded(otherCid, session, answered ? std::dynamic_pointer_cast<UserSimpleInfo>(model) : nullptr);
        },
        [otherCid, session](const HTTPRequestOperationPtr&, const NSErrorPtr&) { detailsLanded(otherCid, session, nullptr); },
        HttpModelClass::of<UserSimpleInfo>());
}

}  // namespace

double pauseAfter(int failures) {
    if (failures <= 0) return 0;
    if (failures == 1) return 5;
    if (failures == 2) return 20;
    return 60;
}

void lookUp(const std::string& userCid, const std::string& otherCid, Apply apply) {
    if (fromFriendStore(otherCid, apply)) return;
    // dueAt is not looked at here, but the entry keeps its failure count, so another failure
    // lengthens the pause for lists as well.
    Partner& partner = lookups()->current()[otherCid];
    if (partner.out) {
        partner.waiting.push_back(std::move(apply));
        return;
    }
    send(userCid, otherCid, partner, std::move(apply));
}

void lookUpWhenDue(const std::string& userCid, const std::string& otherCid, Apply apply) {
    if (fromFriendStore(otherCid, apply)) return;
    auto& partners = lookups()->current();
    auto found = partners.find(otherCid);
    if (found != partners.end()) {
        const Partner& partner = found->second;
        if (partner.out || platform::Clock::monotonicTime() < partner.dueAt) return;
    }
    // Reuses the entry of an earlier failure with its count, or creates a fresh one for a partner
    // not yet recorded.
    send(userCid, otherCid, partners[otherCid], std::move(apply));
}

}  // namespace ChatPartnerLookup
