#pragma once
// Asks the server for the newest version of the app.

#include <functional>
#include <memory>

#include "platform/foundation/base/NSObject.h"

class Version;

class KLVersionUpdateManager : public NSObject {
public:
    using Callback = std::function<void(const std::shared_ptr<Version>& version)>;

    static std::shared_ptr<KLVersionUpdateManager> sharedManager();
    // "/Common/getVersion": the callback gets the Version of a successful reply, else nullptr
    // (a failed request, another code, a reply without a version). Once, on the main thread.
    void checkVersion(Callback callback);
    // YES only after a check succeeded and found the installed version to be the latest.
    bool hasChecked() const { return hasChecked_; }

private:
    bool hasChecked_ = false;
};
