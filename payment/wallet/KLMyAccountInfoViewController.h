#pragma once
// The account tabs: "钱包" (the purse) and "优惠券" (the coupon list in menu mode) side by side in
// a paged scroll view, keeping the account and coupon red dots in step: the page shown clears
// its own flag, the other page's flag puts a dot on its title. Red-dot changes while the
// screen is visible also refresh the page they concern.

#include <memory>

#include "ui/screens/KLSegmentedViewController.h"

class KLDiscountViewController;
class KLPurseViewController;
class NSNotification;

class KLMyAccountInfoViewController : public KLSegmentedViewController {
public:
    ~KLMyAccountInfoViewController() override;
    // Titled "我的钱包" with the two tabs, opening on `page`.
    void initWithPage(long page = 0);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void buttonClicked(const std::shared_ptr<KLSegmentBtn>& button) override;
    void scrollViewDidEndDecelerating(const UIScrollViewRef& scrollView) override;

    void redDotChanged(const std::shared_ptr<NSNotification>& notification);

    const std::shared_ptr<KLPurseViewController>& purse() const { return purse_; }
    const std::shared_ptr<KLDiscountViewController>& coupons() const { return coupons_; }

private:
    void addPage(const std::shared_ptr<UIViewController>& page, long index);
    void considerDots();
    void pageSettled();

    std::shared_ptr<KLPurseViewController> purse_;
    std::shared_ptr<KLDiscountViewController> coupons_;
    bool observing_ = false;
};
