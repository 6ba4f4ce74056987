#pragma once
// The photo popup of the certification screen: the photo (or example) large on a dark veil over
// the whole key window, its review state (icon, word, message line) under it, and an action
// sheet at the bottom: an optional title row, an optional destructive row, further rows and a
// separate cancel button ("取消" unless named). It only reports the tapped button's title; the
// screen dismisses it. Nothing closes it by a tap outside.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/view/UIView.h"

class UIButton;
class UIImage;
class UIImageView;
class UILabel;
class KLDriverLicenceEditeView;

class KLDriverLicenceEditeDelegate {
public:
    virtual ~KLDriverLicenceEditeDelegate() = default;
    virtual void licenceEditeClickedButtonWithTitle(const std::shared_ptr<KLDriverLicenceEditeView>& view,
                                                    const std::string& title) {
        (void)view, (void)title;
    }
};

class KLDriverLicenceEditeView : public UIView {
public:
    static constexpr CGFloat kRowHeight = 40;
    static constexpr double kFadeDuration = 0.2;

    // Builds the whole popup; `show` puts it on screen.
    void initWithImage(const std::shared_ptr<UIImage>& image, const std::optional<std::string>& imageUrl,
                       std::int32_t status, const std::string& failed, const std::string& message,
                       const std::optional<std::string>& title,
                       const std::shared_ptr<KLDriverLicenceEditeDelegate>& delegate,
                       const std::optional<std::string>& cancelButtonTitle,
                       const std::optional<std::string>& destructiveButtonTitle,
                       const std::vector<std::string>& otherButtonTitles);
    void initWithFrame(const CGRect& frame) override;

    // The main screen's bounds on the key window, faded in.
    void show();
    // Faded out, then removed.
    void dismiss();
    void btnDidClick(const std::shared_ptr<UIButton>& button);
    static std::shared_ptr<UIImage> resizeImageWithName(const std::string& name);

    const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }
    std::shared_ptr<KLDriverLicenceEditeDelegate> delegate() const { return delegate_.lock(); }
    std::shared_ptr<UIImageView> statusImage() const { return statusImage_.lock(); }
    std::shared_ptr<UILabel> resultLab() const { return resultLab_.lock(); }
    std::shared_ptr<UILabel> messageLab() const { return messageLab_.lock(); }
    // The sheet's container, its title label (when one was given), its action rows in order,
    // and the cancel button.
    const UIViewRef& sheet() const { return sheet_; }
    const std::shared_ptr<UILabel>& sheetTitle() const { return sheetTitle_; }
    const std::vector<std::shared_ptr<UIButton>>& actionButtons() const { return actionButtons_; }
    const std::shared_ptr<UIButton>& cancelButton() const { return cancelButton_; }

    void setupStatusViewWithStatusFailedMessage(std::int32_t status, const std::string& failed,
                                                const std::string& message);
    void layoutSubviews() override;

private:
    std::shared_ptr<UIButton> sheetButton(const std::string& title, CGFloat y, CGFloat width);

    std::shared_ptr<UIImageView> imageView_;
    std::weak_ptr<KLDriverLicenceEditeDelegate> delegate_;
    std::weak_ptr<UIImageView> statusImage_;
    std::weak_ptr<UILabel> resultLab_;
    std::weak_ptr<UILabel> messageLab_;
    UIViewRef sheet_;
    std::shared_ptr<UILabel> sheetTitle_;
    std::vector<std::shared_ptr<UIButton>> actionButtons_;
    std::shared_ptr<UIButton> cancelButton_;
};
using KLDriverLicenceEditeViewRef = std::shared_ptr<KLDriverLicenceEditeView>;
