#pragma once
// The goods and consignee form ("物急送", storyboard "KLTransportSetting"): a goods description
// of 1 to 10 characters, the consignee's name (1 to 5, no leading blank, no emoji), gender
// (male chosen at first) and an 11-digit mobile number ("-" and emoji dropped as typed, cut
// to 11). "提交" is enabled only while all four are valid; a number that is no mobile number
// gets "请输入正确的手机号". Submitting writes the four keys into the caller's record (or a new
// one), hands it to the delegate and closes; "取消" leaves the record alone. Nothing is
// stored or sent here. Lengths are UTF-16 units.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "booking/KLBookInfo.h"
#include "booking/KLItemView.h"
#include "platform/uikit/text/UITextField.h"
#include "ui/screens/KLBaseController.h"
#include "ui/text/KLMultiTextField.h"

class UIButton;
class KLBarButtonItem;

inline constexpr const char* kTransportSettingStoryboard = "KLTransportSetting";

class KLTransportSettingController : public KLBaseController, public UITextFieldDelegate, public KLMultiTextFieldDelegate {
public:
    static constexpr CGFloat kKeyboardHeight = 216;
    static constexpr std::int64_t kMaxGoodsLength = 10;
    static constexpr std::int64_t kMaxNameLength = 5;
    static constexpr std::int64_t kPhoneLength = 11;

    const KLSharedDictionary& transportInfo() const { return transportInfo_; }
    void setTransportInfo(const KLSharedDictionary& info) { transportInfo_ = info; }
    std::shared_ptr<KLTransportSettingControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KLTransportSettingControllerDelegate>& delegate) { delegate_ = delegate; }

    void viewDidLoad() override;
    void initView();
    void initData();
    bool checkInfo();
    std::optional<std::string> checkCommitInfo() const;
    void comit();
    void closeView();
    void clickGenderBtn(std::shared_ptr<UIButton> button);
    void setConsigneeGender();
    void clickRuleBtn();
    void loadWebView(const std::string& address);
    std::int32_t gender() const { return gender_; }

    void textFieldDidChanged(std::shared_ptr<UITextField> field);
    void multiTextFieldDidChanged(const std::shared_ptr<KLMultiTextField>& field) override;
    void textFieldDidBeginEditing(const UITextFieldRef& field) override;
    void textFieldDidEndEditing(const UITextFieldRef& field) override;
    void touchesEnded(const UITouchSet& touches, const UIEventRef& event) override;

    const std::shared_ptr<KLBarButtonItem>& submitItem() const { return submitItem_; }

    // Outlets of the storyboard's scene.
    UIViewRef goodsNameView;
    std::shared_ptr<KLMultiTextField> goodsNameInputView;
    UITextFieldRef consigneeNameTextField;
    UIViewRef consigneeInfoView;
    UITextFieldRef consigneePhoneTextField;
    std::shared_ptr<UIButton> maleBtn;
    std::shared_ptr<UIButton> femaleBtn;
    std::shared_ptr<UIButton> ruleBtn;

private:
    void buildScene();
    void moveView(CGFloat y);

    KLSharedDictionary transportInfo_;
    std::weak_ptr<KLTransportSettingControllerDelegate> delegate_;
    std::int32_t gender_ = 0;
    std::shared_ptr<KLBarButtonItem> submitItem_;
};
using KLTransportSettingControllerRef = std::shared_ptr<KLTransportSettingController>;
