#pragma once
// "提现": the withdrawal screen the purse opens with the wallet's two saved accounts. The
// bank-card form is its child from the start; the form's service button pushes the Alipay
// form ("其他提现方式"). Both forms keep their screen's "提交" in step with the amount rule;
// "提交" checks the form in use and sends its request (no password goes with it). While a
// request runs "提交" is off and `comit` does nothing, so a second tap cannot send a second
// withdrawal; a refusal or a failure hands "提交" back to the amount rule. On success the
// screen shows the server's text on the success page ("提交成功").

#include <cstdint>
#include <memory>
#include <string>

#include "payment/wallet/KLAlipayController.h"
#include "payment/wallet/KLBankCardController.h"
#include "platform/foundation/values/Value.h"
#include "ui/screens/KLBaseController.h"

class AliapydrawEntity;
class KLBarButtonItem;
class UIScrollView;
class WithdrawEntity;

class KLDrawAccountController : public KLBaseController, public KLBankCardControllerDelegate, public KLAlipayControllerDelegate {
public:
    const std::shared_ptr<WithdrawEntity>& drawEntity() const { return drawEntity_; }
    void setDrawEntity(const std::shared_ptr<WithdrawEntity>& entity) { drawEntity_ = entity; }
    const std::shared_ptr<AliapydrawEntity>& alipayEntity() const { return alipayEntity_; }
    void setAlipayEntity(const std::shared_ptr<AliapydrawEntity>& entity) { alipayEntity_ = entity; }
    std::int64_t selectedIndex() const { return selectedIndex_; }
    const std::shared_ptr<KLBankCardController>& bank() const { return bank_; }
    const std::shared_ptr<KLAlipayController>& alipay() const { return alipay_; }
    const std::shared_ptr<UIScrollView>& backView() const { return backView_; }
    bool submitting() const { return submitting_; }
    // The "提交" item of the way in use (this screen's for the card, the Alipay form's).
    std::shared_ptr<KLBarButtonItem> submitItem() const;

    void viewDidLoad() override;

    void addBank();
    void addAlipay();
    void addChild(const std::shared_ptr<UIViewController>& child);
    void comit();
    bool checkTheAlipayInput();
    bool checkTheBankInput();
    void alertMessage(const std::string& message);
    void loadAlipayDrawRequestWithPassWord();
    void loadBankDrawRequestWithPassWord();
    void getDrawAccountSuccessViewWIthAttention(const std::string& attention);
    // "\n" between the server's lines becomes "\n\n".
    static std::string successText(const std::string& message);

    // The parameters of each request, in their order.
    ValueDictionary alipayParameters() const;
    ValueDictionary bankParameters() const;

    void rightBtnIsEnableAtBankCardController(bool enable) override;
    void bottomButtonClickedAtBankCard() override;
    void righteBtnIsEnableAtAlipayController(bool enable) override;
    void bottomButtonClickedAtAlipay() override;

private:
    void sendWithdrawal(const std::string& path, ValueDictionary params, bool showsLoading);
    void withdrawalEnded();

    std::shared_ptr<WithdrawEntity> drawEntity_;
    std::shared_ptr<AliapydrawEntity> alipayEntity_;
    std::int64_t selectedIndex_ = 1;
    std::shared_ptr<KLBankCardController> bank_;
    std::shared_ptr<KLAlipayController> alipay_;
    std::shared_ptr<UIScrollView> backView_;
    std::shared_ptr<KLBarButtonItem> submit_;
    bool submitting_ = false;
};
