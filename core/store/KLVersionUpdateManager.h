#pragma once
// The launch's version check ("/Common/getVersion" with "actid", "mobiletype" and "version").
// A reply of code 0 becomes `currentVersion` (also one without "version": up to date) and sets
// `hasChecked` to whether the installed version is the newest; any failure sets it NO and
// gives nil. The update dialog sets `hasChecked` YES once the user answers it. The home
// screen shows its pop-up advertisement only while `hasChecked` is YES; a reader that comes
// while a check is under way waits for its answer (`afterCheck`), so which of two replies lands
// first decides nothing. Main thread.

#include <functional>
#include <memory>

#include "platform/foundation/base/NSObject.h"

class DispatchGroup;
class Version;

class KLVersionUpdateManager : public NSObject {
public:
    using Callback = std::function<void(const std::shared_ptr<Version>& version)>;

    static std::shared_ptr<KLVersionUpdateManager> sharedManager();
    void checkVersion(Callback callback);
    // Runs `then` on the main queue once no check is under way: at the next turn, or after the
    // running check's answer has set `hasChecked` (whatever it was, a failure too).
    void afterCheck(std::function<void()> then);

    bool hasChecked() const { return hasChecked_; }
    void setHasChecked(bool checked) { hasChecked_ = checked; }
    const std::shared_ptr<Version>& currentVersion() const { return currentVersion_; }

private:
    const std::shared_ptr<DispatchGroup>& checkGroup();

    bool hasChecked_ = false;
    // Checks under way, from the request to the end of its answer.
    std::shared_ptr<DispatchGroup> checks_;
    std::shared_ptr<Version> currentVersion_;
};
