#pragma once
// The prompt of a newer version, shown as an overlay over the root tabs: the version and what
// it brings, "以后再说" closes it, "立即更新" opens the download address.

#include <memory>

#include "platform/uikit/controllers/UIViewController.h"

class Version;

class KLVersionUpdateController : public UIViewController {
public:
    void initWithVersion(const std::shared_ptr<Version>& version);
    const std::shared_ptr<Version>& version() const { return version_; }
    void setVersion(const std::shared_ptr<Version>& version) { version_ = version; }

    void loadView() override;
    void later();
    void update();

private:
    std::shared_ptr<Version> version_;
};
