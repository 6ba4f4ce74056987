#pragma once
// The users the current user has blocked, kept in the user's object database.

class KLUserManager {
public:
    // Logged in: fetches "/User/getBlackList" (with "user_cid") and marks every listed user
    // blocked in the local records (KLRealmBlackUser by cid). Entries without a cid, a failed
    // request and a logged-out app change nothing.
    static void syncBlacklist();
};
