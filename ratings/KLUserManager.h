#pragma once
// The users this user has blacklisted. The blacklist screens complete it.

class KLUserManager {
public:
    // Counts the requests for the blacklist; the list itself comes with the blacklist screens.
    static void syncBlacklist();
    static int syncCount();
};
