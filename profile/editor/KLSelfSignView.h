#pragma once
// The signature panel of the signature screen: a bordered text box (10 pt in, 15 pt down,
// 120 high, a counter over 40) starting from the given signature; every change passes the
// whole text to the delegate, and a touch that ends on the panel ends editing.

#include <memory>
#include <string>

#include "platform/uikit/text/UITextView.h"
#include "platform/uikit/view/UIView.h"
#include "profile/editor/ProfileFieldScreens.h"

class KLTextInputView;

class KLSelfSignView : public UIView, public UITextViewDelegate {
public:
    static constexpr std::int64_t kMaxSignLength = 40;

    void initWithCustomSign(const std::string& sign);

    const std::string& sign() const { return sign_; }
    void setSign(const std::string& sign) { sign_ = sign; }
    const std::shared_ptr<KLTextInputView>& backview() const { return backview_; }
    std::shared_ptr<KLSelfSignViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLSelfSignViewDelegate>& delegate) { delegate_ = delegate; }

    void textViewDidChange(const UITextViewRef& textView) override;
    void touchesEnded(const UITouchSet& touches, const UIEventRef& event) override;

private:
    std::string sign_;
    std::shared_ptr<KLTextInputView> backview_;
    std::weak_ptr<KLSelfSignViewDelegate> delegate_;
};
