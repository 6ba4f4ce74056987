#pragma once
// The current user's activity report, carried by the data-control layer.

namespace UserInfoEntity_Activity {

// When the current user has a cid, posts a server-only request of "V3/User/lastActiveUserInfo"
// with the common parameters, "cid", "token" and "role" to the data-control layer (its
// notification name "661517", nothing cached). The reply is not read.
void refreshActivityTime();

}  // namespace UserInfoEntity_Activity
