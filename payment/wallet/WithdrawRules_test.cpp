// The rules both withdrawal forms share, as tables: the amount rule's notices by certification
// and balance, the amount and name input rules on a real field, the two masks, and the success
// text's empty lines.

#include <gtest/gtest.h>

#include "payment/wallet/KLDrawAccountController.h"
#include "payment/wallet/WithdrawRules.h"
#include "platform/foundation/text/NSString.h"
#include "platform/uikit/text/UITextField.h"
#include "tests/support/UIDriverTest.h"

namespace {

TEST(WithdrawRules, TheAmountRule) {
    struct Case {
        const char* amount;
        std::optional<float> balance;
        bool certified;
        bool passes;
        const char* notice;
    } const cases[] = {
        {"", 100, true, false, ""},
        {"9.99", 100, true, false, "提现金额不能小于10元哦"},
        {"10", 100, true, true, ""},
        {"0.5", 100, true, false, "提现金额不能小于10元哦"},  // the drivers' step comes first
        {"0.5", 100, false, false, "提现金额不能小于1元"},
        {"0.", 100, false, false, "提现金额不能小于1元"},
        {"1", 100, false, true, ""},
        {"9.99", 100, false, true, ""},
        {"100", 99.99f, false, false, "账户余额没有这么多钱哦"},
        {"99.99", 99.99f, false, true, ""},
        {"20", 20, true, true, ""},
        {"1", std::nullopt, false, false, "账户余额没有这么多钱哦"},  // a balance that is no amount
        // An amount below 0 (pasted: the decimal pad has no "-") has no integer part of 1.
        {"-5", 100, false, false, "提现金额不能小于1元"},
        {"-0.5", 100, false, false, "提现金额不能小于1元"},
        {"-100", 100, false, false, "提现金额不能小于1元"},
        {"-20", 100, true, false, "提现金额不能小于10元哦"},
    };
    for (const Case& c : cases) {
        const auto check = WithdrawRules::checkAmount(c.amount, c.balance, c.certified);
        EXPECT_EQ(check.passes, c.passes) << c.amount << " certified " << c.certified;
        EXPECT_EQ(check.notice, c.notice) << c.amount << " certified " << c.certified;
    }
}

TEST(WithdrawRules, TheMasks) {
    struct Case {
        const char* account;
        const char* shown;
    } const alipay[] = {
        {"13800000001", "138****0001"}, {"1380000", "1380000"}, {"12345678", "123****5678"},
        {"abcdef@example.com", "a***f@example.com"}, {"a@example.com", "a***a@example.com"},
        {"@example.com", "***@example.com"}, {"a@b@c", "a@b@c"}, {"zhang.san", "zhang.san"}, {"", ""},
    };
    for (const Case& c : alipay) EXPECT_EQ(WithdrawRules::maskAlipayAccount(c.account), c.shown) << c.account;
    const Case cards[] = {
        {"6222021234567890123", "622**********0123"}, {"6222021234567890", "622**********7890"}, {"1234567", "123**********4567"},
        {"123456", "123456"}, {"", ""},
    };
    for (const Case& c : cards) EXPECT_EQ(WithdrawRules::maskBankCard(c.account), c.shown) << c.account;
    EXPECT_EQ(WithdrawRules::moneyParameter("20"), "20.00");
    EXPECT_EQ(WithdrawRules::moneyParameter("9.99"), "9.99");
    EXPECT_EQ(WithdrawRules::moneyParameter("0."), "0.00");
}

TEST(WithdrawRules, TheSuccessTextHasAnEmptyLineBetweenLines) {
    EXPECT_EQ(KLDrawAccountController::successText("提现申请已提交\n预计1-3个工作日到账"), "提现申请已提交\n\n预计1-3个工作日到账");
    EXPECT_EQ(KLDrawAccountController::successText("一行"), "一行");
    EXPECT_EQ(KLDrawAccountController::successText(""), "");
}

class WithdrawInputTest : public kelotest::UIDriverTest {
protected:
    void SetUp() override {
        UIDriverTest::SetUp();
        field = alloc<UITextField>();
        field->initWithFrame(CGRectMake(0, 100, 300, 40));
        window->addSubview(field);
    }
    // Types into the field as a user does: each character through the change rule.
    std::string typed(const std::string& start, const std::string& text) {
        field->setText(start);
        field->becomeFirstResponder();
        check(ui.type(text));
        return field->text();
    }

    struct AmountOnly : public NSObject, public UITextFieldDelegate {
        std::optional<bool> textFieldShouldChangeCharactersInRangeReplacementString(const UITextFieldRef& f, NSRange range,
                                                                                  const std::string& s) override {
            return WithdrawRules::amountChangeAllowed(f, range, s);
        }
    };
    struct NameOnly : public NSObject, public UITextFieldDelegate {
        std::size_t limit = WithdrawRules::kAlipayNameLimit;
        std::optional<bool> textFieldShouldChangeCharactersInRangeReplacementString(const UITextFieldRef& f, NSRange range,
                                                                                  const std::string& s) override {
            return WithdrawRules::nameChangeAllowed(f, range, s, limit);
        }
    };

    std::shared_ptr<UITextField> field;
};

TEST_F(WithdrawInputTest, TheAmountInputRule) {
    auto rule = alloc<AmountOnly>();
    field->setDelegate(rule);
    struct Case {
        const char* start;
        const char* typed;
        const char* result;
    } const cases[] = {
        {"", ".", "0."}, {"0.", ".", "0."}, {"12", "3", "123"}, {"1.2", "3", "1.23"}, {"1.23", "4", "1.23"},
        {"1.23", ".", "1.23"}, {"123456789", "0", "1234567890"}, {"", "20", "20"},
    };
    for (const Case& c : cases) EXPECT_EQ(typed(c.start, c.typed), c.result) << c.start << " + " << c.typed;
}

TEST_F(WithdrawInputTest, TheNameInputRuleCountsGb18030Bytes) {
    auto rule = alloc<NameOnly>();
    field->setDelegate(rule);
    std::string fifty;
    for (int i = 0; i < 50; ++i) fifty += "张";
    // 50 Chinese characters are 100 bytes: accepted; a 51st is cut off.
    EXPECT_EQ(typed("", fifty), fifty);
    EXPECT_EQ(typed(fifty, "李"), fifty);
    EXPECT_EQ(typed(fifty.substr(0, fifty.size() - 3), "ab"), fifty.substr(0, fifty.size() - 3) + "ab");
    // A paste over the limit is cut back to it and put into the field.
    field->setText("");
    check(ui.paste(fifty + "李四"));
    EXPECT_EQ(field->text(), fifty);
    // The bank-card form's limit is 127 bytes: 63 characters and one letter.
    rule->limit = WithdrawRules::kBankNameLimit;
    std::string sixty;
    for (int i = 0; i < 60; ++i) sixty += "王";
    EXPECT_EQ(typed("", sixty), sixty);
    EXPECT_EQ(typed(sixty, "王王王王"), sixty + "王王王");
    // While a composition runs nothing is cut: 49 characters and "lis" are 101 bytes.
    rule->limit = WithdrawRules::kAlipayNameLimit;
    const std::string fortyNine = fifty.substr(0, fifty.size() - 3);
    field->setText(fortyNine);
    field->becomeFirstResponder();
    check(ui.compose(std::vector<std::string>{"l", "li", "lis"}, "李四"));
    EXPECT_EQ(field->text(), fortyNine + "李四");
    EXPECT_TRUE(WithdrawRules::nameTooLong(sixty, WithdrawRules::kSubmitNameLimit));
    EXPECT_FALSE(WithdrawRules::nameTooLong(fifty, WithdrawRules::kSubmitNameLimit));
}

}  // namespace
