#pragma once
// The profile editor's company-name screen "公司": a bordered text box of at most 15
// characters (UTF-16 units) and "保存", enabled by the first change of the text. A name of 16
// or more, or with emoji, gets a toast and stays; any other (the empty name too) goes to the
// delegate and the screen closes. "取消" closes without a result.

#include <memory>
#include <string>

#include "platform/uikit/text/UITextView.h"
#include "profile/editor/ProfileFieldScreens.h"
#include "ui/screens/KLBaseController.h"

class KLBarButtonItem;
class KLTextInputView;

class KLCompanyViewController : public KLBaseController, public UITextViewDelegate {
public:
    static constexpr std::size_t kMaxCompanyLength = 15;

    const std::string& companyName() const { return companyName_; }
    void setCompanyName(const std::string& name) { companyName_ = name; }
    std::shared_ptr<KLCompanyViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLCompanyViewControllerDelegate>& delegate) { delegate_ = delegate; }
    // The text box (inputView of the layout; the name is the responder's own).
    const std::shared_ptr<KLTextInputView>& companyInputView() const { return inputView_; }
    const std::shared_ptr<KLBarButtonItem>& saveItem() const { return saveItem_; }

    void viewDidLoad() override;
    void comit();
    void back();

    void textViewDidChange(const UITextViewRef& textView) override;

private:
    std::string companyName_;
    std::weak_ptr<KLCompanyViewControllerDelegate> delegate_;
    std::shared_ptr<KLTextInputView> inputView_;
    std::shared_ptr<KLBarButtonItem> saveItem_;
};
