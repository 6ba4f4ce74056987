#pragma once
// The signature editor "个性签名": the signature panel started from the stored signature;
// "保存" turns on at the first change and stays on. A signature of more than 40 characters
// (UTF-16 units) gets "你输入的内容过长，不能超过40个字符哦" and the editor stays; any other, as
// typed (the empty one too), goes to the delegate and the editor closes. "取消" closes without a
// result.

#include <memory>
#include <string>

#include "profile/editor/ProfileFieldScreens.h"
#include "ui/screens/KLBaseController.h"

class KLBarButtonItem;
class KLSelfSignView;

class KLSelfSignViewControllerDelegate {
public:
    virtual ~KLSelfSignViewControllerDelegate() = default;
    virtual void comitBtnClickReturnSignature(const std::string&) {}
};

class KLSelfSignViewController : public KLBaseController, public KLSelfSignViewDelegate {
public:
    static constexpr std::size_t kMaxSignatureLength = 40;

    const std::string& signatureStr() const { return signatureStr_; }
    void setSignatureStr(const std::string& text) { signatureStr_ = text; }
    std::shared_ptr<KLSelfSignViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLSelfSignViewControllerDelegate>& delegate) { delegate_ = delegate; }
    // The panel (the layout's inputView; the name is the responder's own).
    const std::shared_ptr<KLSelfSignView>& signView() const { return inputView_; }
    const std::shared_ptr<KLBarButtonItem>& saveItem() const { return saveItem_; }

    void viewDidLoad() override;
    void back();
    void comit();
    void updateNavigationRightBtnState();
    void textDidChangeWithNewText(const std::string& text) override;

private:
    std::shared_ptr<KLSelfSignView> inputView_;
    std::weak_ptr<KLSelfSignViewControllerDelegate> delegate_;
    std::string signatureStr_;
    std::shared_ptr<KLBarButtonItem> saveItem_;
};
