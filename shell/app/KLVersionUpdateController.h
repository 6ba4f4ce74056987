#pragma once
// The update dialog's controller, shown as an overlay over the root tabs: its whole view is a
// ZBUpdateVersionAlertView for the version. Either button marks the version check answered;
// the update button hands the download address to the system when its scheme is http, https
// or "itms-apps" (any other address, or none, is logged and not opened); then the dialog
// closes.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/controllers/UIViewController.h"
#include "shell/app/ZBUpdateVersionAlertView.h"

class Version;

class KLVersionUpdateController : public UIViewController, public ZBUpdateVersionAlertViewDelegate {
public:
    // Whether the system may be handed the address.
    static bool isOpenableUpdateAddress(const std::optional<std::string>& address);

    void initWithVersion(const std::shared_ptr<Version>& version);
    const std::shared_ptr<ZBUpdateVersionAlertView>& alertView() const { return alertView_; }

    void ZBUpdateVersionAlertViewClickedButtonAtIndexDownloadUrl(const std::shared_ptr<ZBUpdateVersionAlertView>& view, long index,
                                                                 const std::optional<std::string>& url) override;

private:
    std::shared_ptr<ZBUpdateVersionAlertView> alertView_;
};
