#pragma once
// The launch's version check ("/Common/getVersion" with "actid", "mobiletype" and "version").
// A reply of code 0 becomes `currentVersion` (also one without "version": up to date) and sets
// `hasChecked` to whether the installed version is the newest; any failure sets it NO and
// gives nil. The update dialog sets `hasChecked` YES once the user answers it. The home
// screen shows its pop-up advertisement only while `hasChecked` is YES. Main thread.

#include <functional>
#include <memory>

#include "platform/foundation/base/NSObject.h"

class Version;

class KLVersionUpdateManager : public NSObject {
public:
    using Callback = std::function<void(const std::shared_ptr<Version>& version)>;

    static std::shared_ptr<KLVersionUpdateManager> sharedManager();
    void checkVersion(Callback callback);

    bool hasChecked() const { return hasChecked_; }
    void setHasChecked(bool checked) { hasChecked_ = checked; }
    const std::shared_ptr<Version>& currentVersion() const { return currentVersion_; }

private:
    bool hasChecked_ = false;
    std::shared_ptr<Version> currentVersion_;
};
