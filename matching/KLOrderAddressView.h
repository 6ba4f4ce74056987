#pragma once
// A trip's start and end one above the other, each with an optional bordered distance label,
// and at the end an optional business-area badge in place of the distance (the badge wins).
// It shows what its callers give it and formats nothing. Its content comes from the nib
// "KLOrderAddressView" (the last top-level object, pinned to the view's edges), so the block
// can be placed by a nib or made in code. A fresh block shows the two addresses only. The
// badge is a disabled button: it never reacts to touches.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/view/UIView.h"

class UIButton;
class UIImageView;
class UILabel;

class KLOrderAddressView : public UIView {
public:
    static constexpr const char* kNibName = "KLOrderAddressView";
    static constexpr CGFloat kHeight = 44;

    void initWithFrame(const CGRect& frame) override;
    void initFromNib(const CGRect& frame) override;
    void awakeFromNib() override;

    void configWithStartAddressEndAddress(const std::optional<std::string>& start, const std::optional<std::string>& end);
    // None hides the start distance.
    void configWithStartDistance(const std::optional<std::string>& distance);
    // A name shows the badge and hides the end distance; none hides the badge only.
    void configWithEndBusiness(const std::optional<std::string>& business);
    // A distance shows it (and hides the badge), none hides it; then a business name shows the
    // badge and hides the distance again, none hides the badge.
    void configWithEndDistanceEndBusiness(const std::optional<std::string>& distance, const std::optional<std::string>& business);

    const UIViewRef& contentView() const { return contentView_; }
    void setContentView(const UIViewRef& view) { contentView_ = view; }
    std::shared_ptr<UILabel> startAddressLabel() const { return startAddressLabel_.lock(); }
    void setStartAddressLabel(const std::shared_ptr<UILabel>& label) { startAddressLabel_ = label; }
    std::shared_ptr<UILabel> endAddressLabel() const { return endAddressLabel_.lock(); }
    void setEndAddressLabel(const std::shared_ptr<UILabel>& label) { endAddressLabel_ = label; }
    std::shared_ptr<UILabel> startDistanceLabel() const { return startDistanceLabel_.lock(); }
    void setStartDistanceLabel(const std::shared_ptr<UILabel>& label) { startDistanceLabel_ = label; }
    std::shared_ptr<UILabel> endDistanceLabel() const { return endDistanceLabel_.lock(); }
    void setEndDistanceLabel(const std::shared_ptr<UILabel>& label) { endDistanceLabel_ = label; }
    std::shared_ptr<UIButton> endBusinessBtn() const { return endBusinessBtn_.lock(); }
    void setEndBusinessBtn(const std::shared_ptr<UIButton>& button) { endBusinessBtn_ = button; }

    void layoutSubviews() override;

private:
    void commonInit();

    UIViewRef contentView_;
    std::weak_ptr<UILabel> startAddressLabel_;
    std::weak_ptr<UILabel> endAddressLabel_;
    std::weak_ptr<UILabel> startDistanceLabel_;
    std::weak_ptr<UILabel> endDistanceLabel_;
    std::weak_ptr<UIButton> endBusinessBtn_;
    std::weak_ptr<UIImageView> startIcon_;
    std::weak_ptr<UIImageView> endIcon_;
};
