#pragma once
// The current user's record as the server sends it. Only the fields the API road reads are
// here yet; the full record with its mapping comes with the server entities.

#include <cstdint>
#include <string>

#include "platform/foundation/base/NSObject.h"

class UserInfoEntity : public NSObject {
public:
    std::string cid;        // user id; empty when nobody is logged in
    std::int64_t role = 0;  // role in use ("currentrole"): 1 passenger, 2 driver
};
