#pragma once
// Whether a newer app version exists. The version-update screens complete it; until then the
// check answers with no version (which shows nothing).

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/base/NSObject.h"

class Version : public NSObject {
public:
    std::string version;
    std::string desc;
    bool isLastVersion = true;
};

class KLVersionUpdateManager : public NSObject {
public:
    static std::shared_ptr<KLVersionUpdateManager> sharedManager();
    // The callback runs on a later turn of the main loop with the version, or nullptr.
    void checkVersion(std::function<void(const std::shared_ptr<Version>&)> callback);
    // What the next checks answer (tests).
    void setAnswer(std::shared_ptr<Version> version) { answer_ = std::move(version); }

private:
    std::shared_ptr<Version> answer_;
};
