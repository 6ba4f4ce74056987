#pragma once
// The nickname editor of the own profile (storyboard "KLMyMaterial", scene "PersonName"),
// presented in its own navigation controller. A nickname holds at most 16 GB18030 bytes (a
// Chinese character counts 2), begins with no blank and holds no emoji: a change that breaks
// this loses the character before the caret (the length rule waits while an input method
// composes), and the emoji keyboard types nothing. "保存" follows the field's emptiness; it
// trims blanks at both ends, refuses an empty name ("昵称不能为空"), cuts an overlong one without
// a message and refuses emoji, and otherwise hands the name to the delegate and closes.
// "取消" closes without a result. Nothing is sent to the server here.

#include <memory>
#include <string>

#include "platform/uikit/text/UITextField.h"
#include "ui/screens/KLBaseController.h"

class NSNotification;
class KLBarButtonItem;

class KLViewPersonNameControllerDelegate {
public:
    virtual ~KLViewPersonNameControllerDelegate() = default;
    virtual void comitBtnClickreturnName(const std::string&) {}
};

class KLViewPersonNameController : public KLBaseController, public UITextFieldDelegate {
public:
    static constexpr const char* kScene = "PersonName";

    ~KLViewPersonNameController() override;

    const std::string& userName() const { return userName_; }
    void setUserName(const std::string& name) { userName_ = name; }
    const std::string& innerGender() const { return innerGender_; }
    void setInnerGender(const std::string& gender) { innerGender_ = gender; }
    std::shared_ptr<KLViewPersonNameControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLViewPersonNameControllerDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<KLBarButtonItem>& saveBtn() const { return saveBtn_; }
    const UIViewRef& bgView() const { return bgView_; }
    // The name field (the layout's inputView; the name is the responder's own).
    UITextFieldRef nameInputView() const { return inputView_.lock(); }

    void viewDidLoad() override;
    void back();
    void confirm();
    void modifyResponse(const std::shared_ptr<NSNotification>& notification);
    void touchesBegan(const UITouchSet& touches, const UIEventRef& event) override;

    std::optional<bool> textFieldShouldChangeCharactersInRangeReplacementString(const UITextFieldRef& field, NSRange range,
                                                                                const std::string& string) override;

private:
    std::shared_ptr<KLBarButtonItem> saveBtn_;
    std::string innerGender_;
    UIViewRef bgView_;
    std::weak_ptr<UITextField> inputView_;
    std::weak_ptr<KLViewPersonNameControllerDelegate> delegate_;
    std::string userName_;
    bool trimming_ = false;
};
