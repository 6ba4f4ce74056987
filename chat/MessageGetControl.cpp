#include "chat/MessageGetControl.h"

#include "core/api/KLPhpClient.h"
#include <nlohmann/json.hpp>
#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/base/Singleton.h"
#include "shell/session/KLAuth.h"

namespace {
struct MessageGetControlState : NSObject {
    bool fetching = false;
};
}  // namespace

void MessageGetControl::channelMsgGetRequest() {
    auto state = platform::Singleton<MessageGetControlState>::shared();
    if (!KLAuth::isLoggedIn() || state->fetching) return;
    state->fetching = true;
    std::weak_ptr<MessageGetControlState> weak = state;
    KLPhpClient::request("V3/Channel/channelMsgGet", {{"user_cid", Value(KLAuth::userCid().value_or(""))}},
                         [weak](const NSErrorPtr&, const std::optional<Json>&) {
                             if (auto now = weak.lock()) now->fetching = false;
                         });
}

bool MessageGetControl::isFetching() { return platform::Singleton<MessageGetControlState>::shared()->fetching; }
