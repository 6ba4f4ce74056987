#pragma once
// Another user's picture on an order screen: loaded from its URL over the default picture of
// the user's gender, corners optionally rounded, a badge when the user recorded a voice
// introduction, and a tap reported to the delegate.

#include <memory>
#include <string>

#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/view/UIView.h"

class VoiceMsgEntity;

class KLAvatarViewDelegate {
public:
    virtual ~KLAvatarViewDelegate() = default;
    virtual void avatarViewDidClicked() {}
};

class KLAvatar : public UIView {
public:
    void initWithFrame(const CGRect& frame) override;
    void initFromNib(const CGRect& frame) override;

    void setCornerRadius(double radius);
    // Gender 1 is male (anything else female) for the default picture.
    void configWithGenderAvatarUrl(long gender, const std::string& url);
    // The badge shows when the note has a URL.
    void configureWithVoiceMsg(const std::shared_ptr<VoiceMsgEntity>& voiceMsg);
    void avatarTouchedHandler();

    std::shared_ptr<KLAvatarViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLAvatarViewDelegate>& delegate) { delegate_ = delegate; }

    const UIViewRef& contentView() const { return contentView_; }
    std::shared_ptr<UIImageView> avatarImageView() const { return avatarImageView_.lock(); }
    std::shared_ptr<UIImageView> iconImageView() const { return iconImageView_.lock(); }
    // The nib's outlets.
    void setAvatarImageView(const std::shared_ptr<UIImageView>& view) { avatarImageView_ = view; }
    void setIconImageView(const std::shared_ptr<UIImageView>& view) { iconImageView_ = view; }

private:
    void commonSetup();

    UIViewRef contentView_;
    std::weak_ptr<UIImageView> avatarImageView_;
    std::weak_ptr<UIImageView> iconImageView_;
    std::weak_ptr<KLAvatarViewDelegate> delegate_;
};
using KLAvatarRef = std::shared_ptr<KLAvatar>;
