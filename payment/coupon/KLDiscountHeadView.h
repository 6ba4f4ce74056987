#pragma once
// The add-coupon bar at the bottom of the coupon list (interface file "KLDiscountHeadView"):
// a code field of at most 20 characters, the add button (orange while the field holds text,
// grey and disabled while it is empty or a request runs) and the rules button.
//
// Adding: spaces are taken out of the code (and out of the field); an empty code gives the
// toast "优惠券码不能为空"; otherwise "V3/User/addCoupon" is asked. Code 0 keeps the coupon
// ("info"), tells the delegate and shows "添加成功"; another code shows the reply's message;
// after either the field is emptied. A failed request shows the error and keeps the text.

#include <memory>
#include <string>

#include "platform/uikit/text/UITextField.h"
#include "platform/uikit/view/UIView.h"

class UIButton;
class UserCouponEntity;
class KLDiscountHeadView;

class KLDiscountHeadViewDelegate {
public:
    virtual ~KLDiscountHeadViewDelegate() = default;
    virtual void couponAddSuccess(const std::shared_ptr<KLDiscountHeadView>& headView) = 0;
    // The rules button: the host pushes the coupon rules page.
    virtual void showCouponRules() {}
};

class KLDiscountHeadView : public UIView, public UITextFieldDelegate {
public:
    static constexpr CGFloat kHeight = 60;
    static constexpr std::size_t kMaxCodeLength = 20;

    // Loaded from its interface file; target and delegate become the host.
    static std::shared_ptr<KLDiscountHeadView> initWithTarget(const std::shared_ptr<NSObject>& target);

    void addCoupon();
    void rulesClick();
    void textChanged();
    void closeKeyboard();
    // Orange and enabled, or grey and disabled.
    void setAddEnabled(bool enabled);

    std::optional<bool> textFieldShouldReturn(const UITextFieldRef& field) override;
    void textFieldDidEndEditing(const UITextFieldRef& field) override;

    std::shared_ptr<NSObject> target() const { return target_.lock(); }
    std::shared_ptr<KLDiscountHeadViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLDiscountHeadViewDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<UserCouponEntity>& couponEntity() const { return couponEntity_; }

    UIViewRef inputBackView;
    std::shared_ptr<UITextField> inputField;
    std::shared_ptr<UIButton> addBtn;
    std::shared_ptr<UIButton> ruleBtn;

private:
    void send(const std::string& code);

    std::weak_ptr<NSObject> target_;
    std::weak_ptr<KLDiscountHeadViewDelegate> delegate_;
    std::shared_ptr<UserCouponEntity> couponEntity_;
};
