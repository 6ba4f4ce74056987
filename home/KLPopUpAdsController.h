#pragma once
// The boot ad pop-up (storyboard "Root", identifier "PopUpAds"): the ad's picture with a close
// button, shown as an in-window overlay by the home container. It grows out of the home's
// small ad button (centred on (30, 50)) in 0.25 s, its close button appearing when it is fully
// open, and shrinks back into it when closed. A tap on the picture of an ad with a link opens
// the ad's page (http and https only) on the root navigation. Either way the delegate hears
// closePopUpAds once, after the overlay has gone.

#include <memory>

#include "ui/screens/KLBaseController.h"

class AdEntity;
class UIButton;
class UIImageView;

class KLPopUpAdsControllerDelegate {
public:
    virtual ~KLPopUpAdsControllerDelegate() = default;
    virtual void closePopUpAds() {}
};

class KLPopUpAdsController : public KLBaseController {
public:
    static constexpr double kPopUpAnimationSeconds = 0.25;

    const std::shared_ptr<UIImageView>& adsImageView() const { return adsImageView_; }
    const std::shared_ptr<UIButton>& closeBtn() const { return closeBtn_; }
    const std::shared_ptr<AdEntity>& boot_ad() const { return bootAd_; }
    // Keeps the ad and, once the view is loaded, loads its picture.
    void setBoot_ad(const std::shared_ptr<AdEntity>& ad);
    std::shared_ptr<KLPopUpAdsControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLPopUpAdsControllerDelegate>& delegate) { delegate_ = delegate; }

    // The small box over the home's ad button that the pop-up opens from and closes into.
    static CGAffineTransform shrunkenTransform();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void closeBtnClick();
    void touchesBegan(const UITouchSet& touches, const UIEventRef& event) override;

private:
    void tellClosed();

    std::shared_ptr<UIImageView> adsImageView_;
    std::shared_ptr<UIButton> closeBtn_;
    std::shared_ptr<AdEntity> bootAd_;
    std::weak_ptr<KLPopUpAdsControllerDelegate> delegate_;
    bool closing_ = false;
};
