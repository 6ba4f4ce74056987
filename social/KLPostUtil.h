#pragma once
// Posts written while offline, sent again at start-up. The post screens complete it; nothing
// is cached before them.

#include <functional>

class KLPostUtil {
public:
    static void checkAndSendAllCachedPostWithSuccess(std::function<void()> success, std::function<void()> failure);
    static int checkCount();
};
