#pragma once
// The banner of one system advertisement in a form or list: the ad's image fills it (aspect
// fit, white background); a tap on an ad with a link builds the in-app web page for that link
// (http and https only, KLServerLinks) and hands it to the banner's owner, which pushes it.
// Without a link, or without an owner's block, a tap does nothing. An ad without an image
// leaves the picture shown before.

#include <functional>
#include <memory>

#include "platform/uikit/view/UIView.h"

class SysAdEventEntity;
class UIImageView;
class UIViewController;

class KLAdView : public UIView {
public:
    using AdTouched = std::function<void(const std::shared_ptr<UIViewController>& webPage)>;

    void initWithFrame(const CGRect& frame) override;

    const std::shared_ptr<SysAdEventEntity>& adEntity() const { return adEntity_; }
    void setAdEntity(const std::shared_ptr<SysAdEventEntity>& entity);
    const std::shared_ptr<UIImageView>& adImageView() const { return adImageView_; }
    void setBlockAdTouched(AdTouched block) { blockAdTouched_ = std::move(block); }

    // The tap's action: the link check.
    void adTouched();

private:
    std::shared_ptr<SysAdEventEntity> adEntity_;
    std::shared_ptr<UIImageView> adImageView_;
    AdTouched blockAdTouched_;
};
