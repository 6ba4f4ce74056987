/*
 * Runs a block whenever the app resigns active or enters the background, by observing both
 * notifications and tying the two registrations to the lifetime of one returned token.
 */
#include "platform/uikit/app/UIApplication+Leaving.h"

#include <vector>

#include "platform/foundation/base/NSObject.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/uikit/app/UIApplication.h"

namespace {

// Holds the two registrations; they go with it.
class LeavingForegroundToken : public NSObject {
public:
    // Ends both registrations, so the block is no longer called once the caller has let go of the
    // token.
    ~LeavingForegroundToken() override {
        auto center = NSNotificationCenter::defaultCenter();
        for (const auto& token : tokens) center->removeObserver(token.get());
    }
    std::vector<std::shared_ptr<NSObject>> tokens;
};

}  // namespace

namespace UIApplication_Leaving {

std::shared_ptr<NSObject> observeLeavingForeground(std::function<void()> block) {
    auto holder = std::make_shared<LeavingForegroundToken>();
    // Both observers share this one function object, so state kept inside the block is common to
    // the two calls.
    auto shared = std::make_shared<std::function<void()>>(std::move(block));
    auto center = NSNotificationCenter::defaultCenter();
    for (const char* name : {UIApplicationWillResignActiveNotification, UIApplicationDidEnterBackgroundNotification}) {
        holder->tokens.push_back(center->addObserverForName(name, nullptr, dispatch_get_main_queue(),
                                                            [shared](const std::shared_ptr<NSNotification>&) {
                                                                // Calling an empty std::function throws, so an empty
                                                                // block is skipped.
                                                                if (*shared) (*shared)();
                                                            }));
    }
    return holder;
}

}  // namespace UIApplication_Leaving
