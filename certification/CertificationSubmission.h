#pragma once
// The certification application: "V3/User/submitVerifyRequest" with the user, the token and
// the invite code (empty for none), as the operator's unsigned form. A reply is accepted when
// its "code" reads 0; any other code shows the reply's "message". No answer shows
// "网络不给力哦" or "提交失败". An accepted reply's driver states (overall state, invite code, the
// three photo states) go into the stored current user.

#include <functional>
#include <string>

#include "platform/foundation/values/Json.h"

namespace CertificationSubmission {

void send(const std::string& inviteCode, std::function<void(const Json& reply)> answered);
// Whether the reply accepts the application (its message shown when it does not).
bool accepted(const Json& reply);
void storeReply(const Json& reply);

}  // namespace CertificationSubmission
