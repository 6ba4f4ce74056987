#pragma once
// The update dialog (nib "UpdateVersion", tag 44332155): a title, the version's description,
// "立即更新" and, unless the update is forced, "以后再说" under it. A forced dialog is 38
// points lower (no cancel row); the description's fitting height grows the dialog past the
// nib's one-line label (19 points). The buttons tell the delegate 0 (cancel) or 1 (update)
// with the version's download address.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/view/UIView.h"

class UIButton;
class UILabel;
class Version;
class ZBUpdateVersionAlertView;

class ZBUpdateVersionAlertViewDelegate {
public:
    virtual ~ZBUpdateVersionAlertViewDelegate() = default;
    virtual void ZBUpdateVersionAlertViewClickedButtonAtIndexDownloadUrl(const std::shared_ptr<ZBUpdateVersionAlertView>& view,
                                                                         long index, const std::optional<std::string>& url) = 0;
};

class ZBUpdateVersionAlertView : public UIView {
public:
    static constexpr const char* kNibName = "UpdateVersion";
    static constexpr long kTag = 44332155;
    static constexpr CGFloat kNibHeight = 185;
    static constexpr CGFloat kLabelPlaceholderHeight = 19;
    static constexpr CGFloat kCancelRowHeight = 38;

    // The nib's first object set up for the version.
    static std::shared_ptr<ZBUpdateVersionAlertView> initWithVersionDelegate(const std::shared_ptr<Version>& version,
                                                                             const std::shared_ptr<ZBUpdateVersionAlertViewDelegate>& delegate);

    void layoutSubviews() override;
    void cancelUpdate();
    void btnAction();

    const std::shared_ptr<Version>& version() const { return version_; }
    const std::shared_ptr<UILabel>& desLabel() const { return desLabel_; }
    const std::shared_ptr<UIButton>& updateButton() const { return updateButton_; }
    const std::shared_ptr<UIButton>& cancelButton() const { return cancelButton_; }
    void setOutlets(std::shared_ptr<UILabel> title, std::shared_ptr<UILabel> des, std::shared_ptr<UIButton> update,
                    std::shared_ptr<UIButton> cancel);

private:
    void tell(long index);

    std::shared_ptr<Version> version_;
    std::weak_ptr<ZBUpdateVersionAlertViewDelegate> delegate_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UILabel> desLabel_;
    std::shared_ptr<UIButton> updateButton_;
    std::shared_ptr<UIButton> cancelButton_;
};
