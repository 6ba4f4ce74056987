// The withdrawal screen against a scripted operator: the bank-card form from the saved account
// (the saved bank found in the list, masked card, locked holder), the enabling rule, the submit
// checks in their order, the exact parameters of both ways, one request however often "提交" is
// tapped, "提交" handed back after a refusal, the success page; the bank list's 30-day cache.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/api/KLHttpClient.h"
#include "core/model/AliapydrawEntity.h"
#include "core/model/DriverEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/model/UserPayaccountEntity.h"
#include "core/model/WithdrawEntity.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLAuth.h"
#include "payment/PaymentPeerTest_test.h"
#include "payment/wallet/BankEntity.h"
#include "payment/wallet/KLBankSelectionViewController.h"
#include "payment/wallet/KLDrawAccountController.h"
#include "platform/foundation/net/URLLoading.h"
#include "platform/foundation/runloop/Clock.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "platform/uikit/text/UITextField.h"
#include "tests/support/ScriptedPeer.h"
#include "tests/support/UIDriverTest.h"
#include "ui/KLBarButtonItem.h"

namespace {

constexpr const char* kBankListPath = "/V3/Common/getBankList";
constexpr const char* kBankWithdrawPath = "/V3/Menu/submitWithdrawalRequest";
constexpr const char* kAlipayWithdrawPath = "/V3/Menu/submitAlipayWithdrawalRequest";

// Scripts two banks. A saved account with cid "2", the default of savedCard, resolves to the
// second one, while a cid such as "99" matches neither.
std::string bankList() {
    return Json{{"code", 0},
                {"message", "成功"},
                {"list",
                 {{{"cid", "1"}, {"bank_name", "中国工商银行"}, {"logo_image_url", ""}},
                  {{"cid", "2"}, {"bank_name", "中国建设银行"}, {"logo_image_url", ""}}}}}
        .dump();
}

// The form-encoded body's fields in order, "key=value&...", values decoded.
std::string sentFields(const kelotest::RecordedRequest& request, std::initializer_list<const char*> keys) {
    std::string out;
    for (const char* key : keys) {
        const std::string tag = std::string(key) + "=";
        // A match counts only at the start of the body or right after "&". Without that test
        // "account_name=" would be found inside "alipay_account_name=", where the character before
        // it is "_", and the wrong value would be read.
        std::size_t at = 0;
        while ((at = request.body.find(tag, at)) != std::string::npos && at > 0 && request.body[at - 1] != '&') at += tag.size();
        // A key the body lacks is left out of the result, so the comparison in the test fails and
        // shows which field is gone.
        if (at == std::string::npos) continue;
        const std::size_t end = request.body.find('&', at);
        // The last field has no "&" behind it, so its value runs to the end of the body.
        std::string value = request.body.substr(at + tag.size(), end == std::string::npos ? std::string::npos : end - at - tag.size());
        std::string decoded;
        for (std::size_t i = 0; i < value.size(); ++i) {
            // Each "%XX" gives one byte, so a Chinese character comes back from its three escapes,
            // byte by byte. The index moves on by 2 here and by 1 in the loop header. An escape
            // cut short by the end of the value is copied as it stands.
            if (value[i] == '%' && i + 2 < value.size()) {
                decoded += static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                decoded += value[i] == '+' ? ' ' : value[i];
            }
        }
        // The result follows the order of `keys`, not the order in the body.
        out += (out.empty() ? "" : "&") + std::string(key) + "=" + decoded;
    }
    return out;
}

// Gives each test a scripted bank list and a user with 86.50 yuan. A test that needs another
// balance or certification calls setUser before open.
class DrawAccountTest : public paymenttest::PaymentPeerTest {
protected:
    void SetUp() override {
        PaymentPeerTest::SetUp();
        peer.answer(kBankListPath, 200, bankList());
        setUser(86.5, 3);
    }
    void TearDown() override {
        // The screen is let go before the base class takes down what it set up.
        screen.reset();
        PaymentPeerTest::TearDown();
    }
    // Replaces the whole user record. The tests expect a least amount of 10 yuan with
    // certification 3 and of 1 yuan with 0.
    static void setUser(double balance, int certification) {
        auto user = alloc<UserInfoEntity>();
        user->cid = "1001";
        user->payaccount_info = alloc<UserPayaccountEntity>();
        user->payaccount_info->total_balance = balance;
        user->driverInfo = alloc<DriverEntity>();
        user->driverInfo->allVerified = certification;
        GlobalObj::setUserInfoEntity(user);
    }
    // By default bank, city, number and holder are all filled in, so an amount is all that is
    // missing for "提交". A nameChangeEnable of 0 locks the holder field.
    static std::shared_ptr<WithdrawEntity> savedCard(int nameChangeEnable = 0, const char* bankCid = "2", const char* city = "广州") {
        auto card = alloc<WithdrawEntity>();
        card->bankCid = bankCid;
        card->subbankCity = city;
        card->bankCardNo = "6222021234567890123";
        card->accountName = "张三";
        card->nameChangeEnable = nameChangeEnable;
        card->withdrawEnable = 1;
        return card;
    }
    static std::shared_ptr<AliapydrawEntity> savedAlipay(const char* account = "13800000002", int nameChangeEnable = 1) {
        auto alipay = alloc<AliapydrawEntity>();
        alipay->alipay_account_name = account;
        alipay->accountName = "张三";
        alipay->nameChangeEnable = nameChangeEnable;
        alipay->withdrawEnable = 1;
        return alipay;
    }
    // Both accounts are set before the push, so the screen has them by the time its view loads.
    // The second settle shows what the landed loads brought, such as the saved bank's name.
    void open(const std::shared_ptr<WithdrawEntity>& card, const std::shared_ptr<AliapydrawEntity>& alipay) {
        auto navigation = freshNavigation();
        screen = alloc<KLDrawAccountController>();
        screen->init();
        screen->setDrawEntity(card);
        screen->setAlipayEntity(alipay);
        navigation->pushViewController(screen, false);
        ui.settle();
        kelotest::runUntilLoadsLanded();
        ui.settle();
    }
    void typeInto(const std::shared_ptr<UITextField>& field, const std::string& text) {
        // A failed ASSERT leaves only this helper, and the calling test runs on.
        ASSERT_TRUE(field);
        // Typed text goes to the first responder. The field is not cleared first, so a test that
        // enters a second amount empties it with setText("") beforehand.
        field->becomeFirstResponder();
        check(ui.type(text));
    }
    // submitItem follows the way in use, so this serves the card and the Alipay form alike. A
    // missing item counts as disabled.
    bool submitEnabled() const {
        auto item = screen->submitItem();
        return item && item->isEnabled();
    }
    // `expected` is the total of requests sent to the path so far, not the number added by this
    // call. Waiting for submitting() to drop as well makes sure the reply was handled, not just
    // the request received.
    void submitAndLand(const char* path, std::size_t expected) {
        screen->comit();
        ASSERT_TRUE(runUntil([&] { return peer.requestsTo(path).size() >= expected && !screen->submitting(); }, 20));
        ui.settle();
    }

    std::shared_ptr<KLDrawAccountController> screen;
};

TEST_F(DrawAccountTest, TheCardFormStartsFromTheSavedAccount) {
    open(savedCard(), savedAlipay());
    auto bank = screen->bank();
    ASSERT_TRUE(bank->bankEntity());
    EXPECT_EQ(bank->bankEntity()->bank_name, "中国建设银行");
    EXPECT_TRUE(shows("中国建设银行")) << screenTexts();
    EXPECT_TRUE(shows("广州")) << screenTexts();
    // The mask keeps the first three and the last four digits. Its ten stars stand for twelve
    // hidden digits, so a 19-digit number is shown in 17 characters.
    EXPECT_EQ(bank->cardNum()->text(), "622**********0123");
    EXPECT_EQ(bank->cardName()->text(), "张三");
    EXPECT_FALSE(bank->cardName()->isUserInteractionEnabled());  // locked holder
    EXPECT_EQ(bank->money()->placeholder(), "当前可提现86.50元");
    EXPECT_EQ(screen->selectedIndex(), 1);
    // Every other field is filled, so the empty amount alone keeps "提交" off.
    EXPECT_FALSE(submitEnabled());
    // Editing shows the whole number; ending masks it again.
    bank->cardNum()->becomeFirstResponder();
    EXPECT_EQ(bank->cardNum()->text(), "6222021234567890123");
    bank->cardNum()->resignFirstResponder();
    ui.settle();
    EXPECT_EQ(bank->cardNum()->text(), "622**********0123");
    // A certified driver: 9.99 is short of 10.
    typeInto(bank->money(), "9.99");
    EXPECT_EQ(bank->drawNotice()->text(), "提现金额不能小于10元哦");
    EXPECT_FALSE(submitEnabled());
    bank->money()->setText("");
    typeInto(bank->money(), "100");
    // 100 is above the least amount of 10 but over the balance of 86.50, so the notice changes to
    // the one about the balance.
    EXPECT_EQ(bank->drawNotice()->text(), "账户余额没有这么多钱哦");
    EXPECT_FALSE(submitEnabled());
    bank->money()->setText("");
    // 20 lies between 10 and 86.50, which empties the notice and turns "提交" on.
    typeInto(bank->money(), "20");
    EXPECT_EQ(bank->drawNotice()->text(), "");
    EXPECT_TRUE(submitEnabled());
}

TEST_F(DrawAccountTest, AnUnknownSavedBankLeavesTheRowToChoose) {
    open(savedCard(1, "99"), savedAlipay());
    EXPECT_FALSE(screen->bank()->bankEntity());
    EXPECT_TRUE(shows("请选择")) << screenTexts();
    // 20 passes the amount rule for this user, so it is the missing bank that holds "提交" back.
    typeInto(screen->bank()->money(), "20");
    EXPECT_FALSE(submitEnabled());
    // Choosing a bank re-runs the rule at once.
    NSErrorPtr error;
    screen->bank()->selectBank(BankEntity::fromDictionary(Json{{"cid", "1"}, {"bank_name", "中国工商银行"}}, &error));
    EXPECT_TRUE(submitEnabled());
}

TEST_F(DrawAccountTest, TheCardChecksInOrder) {
    // Each refused row has one thing wrong, so the toast tells which check stopped it. Numbers of
    // 16 and 19 digits are sent while 15 and 20 are refused. The 60-character holder is refused
    // when it can be edited but sent when it is locked, as the user could not correct it there.
    struct Case {
        const char* what;
        const char* bankCid;
        const char* savedCity;
        const char* number;
        const char* holder;
        int nameChangeEnable;
        const char* toast;  // "" = sent
    } const cases[] = {
        {"no bank", "99", "广州", "6222021234567890", "张三", 1, "请选择银行"},
        {"no city", "2", "", "6222021234567890", "张三", 1, "请选择银行所在地"},
        {"15 digits", "2", "广州", "622202123456789", "张三", 1, "请输入正确的储蓄卡号"},
        {"no number", "2", "广州", "", "张三", 1, "请输入储蓄卡号"},
        {"20 digits", "2", "广州", "62220212345678901234", "张三", 1, "请输入正确的储蓄卡号"},
        {"no holder", "2", "广州", "6222021234567890", "", 1, "请输入开户人姓名"},
        {"60 Chinese characters", "2", "广州", "6222021234567890",
         "王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王", 1, "请输入正确的开户人姓名"},
        {"60 characters, locked", "2", "广州", "6222021234567890",
         "王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王王", 0, ""},
        {"16 digits", "2", "广州", "6222021234567890", "张三", 1, ""},
        {"19 digits", "2", "广州", "6222021234567890123", "张三", 1, ""},
    };
    // A refusal ends the sent rows without bringing up the success page.
    peer.answer(kBankWithdrawPath, 200, R"({"code":215,"message":"暂不能提现"})");
    // Counts over all rows, because the peer keeps its record of requests from one row to the
    // next. A refused row must leave the count as it was.
    std::size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto card = savedCard(c.nameChangeEnable, c.bankCid, c.savedCity);
        card->bankCardNo = c.number;
        card->accountName = c.holder;
        open(card, savedAlipay());
        // An editable holder is written into the field itself, while a locked one rests on the
        // saved name alone.
        if (c.nameChangeEnable) screen->bank()->cardName()->setText(c.holder);
        if (*c.toast) {
            // Calling comit directly passes by the disabled item and reaches the checks
            // themselves. No amount has been typed, so these toasts do not depend on one.
            screen->comit();
            ui.settle();
            EXPECT_TRUE(shows(c.toast)) << screenTexts();
            EXPECT_EQ(peer.requestsTo(kBankWithdrawPath).size(), sent);
        } else {
            typeInto(screen->bank()->money(), "20");
            submitAndLand(kBankWithdrawPath, ++sent);
            EXPECT_EQ(peer.requestsTo(kBankWithdrawPath).size(), sent);
        }
        // Moves the clock on so that this row's toast has time to go. Otherwise it could satisfy
        // the next row's look at the screen, as several rows expect the same text.
        advance(3);
        ui.settle();
    }
}

TEST_F(DrawAccountTest, TheCardRequestIsSentOnceAndAfterARefusalTheRuleDecidesAgain) {
    peer.answer(kBankWithdrawPath, 200, R"({"code":215,"message":"提现金额超过余额"})");
    open(savedCard(), savedAlipay());
    typeInto(screen->bank()->money(), "20");
    ASSERT_TRUE(submitEnabled());
    screen->comit();
    // The flag is up as soon as comit returns, before any reply, and that is what makes the two
    // further calls below do nothing.
    EXPECT_TRUE(screen->submitting());
    EXPECT_FALSE(submitEnabled());
    screen->comit();  // a double tap
    screen->comit();
    ASSERT_TRUE(runUntil([&] { return !screen->submitting(); }, 20));
    ui.settle();
    EXPECT_EQ(peer.requestsTo(kBankWithdrawPath).size(), 1u);
    const auto request = peer.requestsTo(kBankWithdrawPath).front();
    // The whole card number is sent although the field shows it masked, and the typed "20" goes
    // out with two decimals as "20.00".
    EXPECT_EQ(sentFields(request, {"user_cid", "bank_cid", "subbank_city", "bank_no", "account_name", "money"}),
              "user_cid=1001&bank_cid=2&subbank_city=广州&bank_no=6222021234567890123&account_name=张三&money=20.00");
    // Searches the whole body, so a key that merely contains one of these words fails the test
    // too.
    for (const char* secret : {"password", "pwd", "check_code", "code="}) EXPECT_EQ(request.body.find(secret), std::string::npos) << secret;
    EXPECT_TRUE(shows("提现金额超过余额")) << screenTexts();
    // The amount of 20 is still in the field and still passes, so the rule turns "提交" on again for
    // another try.
    EXPECT_TRUE(submitEnabled());
    EXPECT_EQ(screen->title(), "提现");
}

TEST_F(DrawAccountTest, ASuccessShowsTheServersTextWithEmptyLines) {
    // In the raw string "\n" is a JSON escape, which parsing turns into one line break. The page
    // then shows two, leaving an empty line between the sentences.
    peer.answer(kBankWithdrawPath, 200, R"({"code":0,"message":"成功","suc_message":"提现申请已提交\n预计1-3个工作日到账"})");
    open(savedCard(), savedAlipay());
    typeInto(screen->bank()->money(), "20");
    submitAndLand(kBankWithdrawPath, 1);
    EXPECT_EQ(screen->title(), "提交成功");
    // With the item gone, the success page offers no way to send the withdrawal again.
    EXPECT_FALSE(screen->rightItem());
    ASSERT_TRUE(screen->backView()->superview());
    EXPECT_TRUE(shows("提现申请已提交\n\n预计1-3个工作日到账")) << screenTexts();
}

TEST_F(DrawAccountTest, TheAlipayWay) {
    peer.answer(kAlipayWithdrawPath, 200, R"({"code":0,"message":"成功","suc_message":"提现申请已提交\n预计1个工作日到账"})");
    // Takes the place of the user from SetUp and has to come before open, so that the forms show
    // 50.00 and apply the lower minimum.
    setUser(50, 0);
    open(savedCard(), savedAlipay("abcdef@163.com"));
    tap("其他提现方式");
    ui.settle();
    auto alipay = screen->alipay();
    ASSERT_EQ(screen->navigationController()->topViewController(), alipay);
    // 0 stands for the Alipay way and 1 for the card. submitEnabled and comit now work on the
    // pushed form.
    EXPECT_EQ(screen->selectedIndex(), 0);
    EXPECT_TRUE(shows("其他提现方式")) << screenTexts();
    // An address keeps the first and last letter before the "@" with three stars between them,
    // however many letters are hidden, and its domain stays readable.
    EXPECT_EQ(alipay->accountNum()->text(), "a***f@163.com");
    EXPECT_EQ(alipay->money()->placeholder(), "可提现金额50.00元");
    EXPECT_FALSE(submitEnabled());
    // Not a certified driver: 0.5 is short of 1 yuan, 1 passes.
    typeInto(alipay->money(), "0.5");
    EXPECT_EQ(alipay->drawNotice()->text(), "提现金额不能小于1元");
    alipay->money()->setText("");
    typeInto(alipay->money(), "1");
    EXPECT_TRUE(submitEnabled());
    // An account with "@" that is no address is refused at submission.
    alipay->accountNum()->becomeFirstResponder();
    EXPECT_EQ(alipay->accountNum()->text(), "abcdef@163.com");
    // The amount of 1 typed above already passes, so the account is what the submission stumbles
    // over.
    alipay->accountNum()->setText("abc@def");
    alipay->accountNum()->resignFirstResponder();
    ui.settle();
    screen->comit();
    ui.settle();
    EXPECT_TRUE(shows("请输入正确的支付宝账号")) << screenTexts();
    EXPECT_TRUE(peer.requestsTo(kAlipayWithdrawPath).empty());
    advance(3);
    ui.settle();
    // A phone number passes.
    alipay->accountNum()->becomeFirstResponder();
    alipay->accountNum()->setText("13800000002");
    alipay->accountNum()->resignFirstResponder();
    ui.settle();
    // A phone number keeps three digits in front and four behind, here with one star for each of
    // the four hidden digits.
    EXPECT_EQ(alipay->accountNum()->text(), "138****0002");
    screen->comit();
    screen->comit();
    ASSERT_TRUE(runUntil([&] { return !screen->submitting(); }, 20));
    ui.settle();
    ASSERT_EQ(peer.requestsTo(kAlipayWithdrawPath).size(), 1u);
    // The account goes out unmasked, and "1" is sent as "1.00".
    EXPECT_EQ(sentFields(peer.requestsTo(kAlipayWithdrawPath).front(), {"user_cid", "money", "alipay_account_name", "account_name"}),
              "user_cid=1001&money=1.00&alipay_account_name=13800000002&account_name=张三");
    // The form is popped, uncovering the success page; the way is the card again.
    EXPECT_EQ(screen->navigationController()->topViewController(), screen);
    EXPECT_EQ(screen->selectedIndex(), 1);
    EXPECT_EQ(screen->title(), "提交成功");
}

// The balance the user's record holds passes the money check: one that is no amount offers
// nothing to withdraw, -0 is 0.00.
TEST_F(DrawAccountTest, TheWithdrawableBalanceIsAnAmount) {
    // The balance is held as Json so that a row can give it as a number or as a string. An empty
    // placeholder means that no amount is offered.
    struct Case {
        Json balance;
        const char* alipayPlaceholder;
        const char* cardPlaceholder;
        bool twentyPasses;
    } const cases[] = {
        {1e308, "", "", false},
        {-1e308, "", "", false},
        {"1e308", "", "", false},
        {"-0", "可提现金额0.00元", "当前可提现0.00元", false},
        {-5, "", "", false},  // a debt: nothing to withdraw
        {"-0.01", "", "", false},
        {"NaN", "", "", false},
        {"50", "可提现金额50.00元", "当前可提现50.00元", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.balance.dump());
        // The record goes through the model's own parsing instead of setUser, because reading the
        // odd balances is part of what is tested.
        auto user = UserInfoEntity::fromDictionary(Json{{"cid", "1001"}, {"payaccount_info", {{"total_balance", c.balance}}}});
        ASSERT_TRUE(user);
        GlobalObj::setUserInfoEntity(user);
        open(savedCard(), savedAlipay("abcdef@163.com"));
        EXPECT_EQ(screen->bank()->money()->placeholder(), c.cardPlaceholder);
        tap("其他提现方式");
        ui.settle();
        auto alipay = screen->alipay();
        ASSERT_TRUE(alipay);
        EXPECT_EQ(alipay->money()->placeholder(), c.alipayPlaceholder);
        // 20 is above both least amounts, 10 and 1, so the balance alone decides. With "-0" the
        // form offers 0.00, and 20 is then more than there is.
        typeInto(alipay->money(), "20");
        EXPECT_EQ(submitEnabled(), c.twentyPasses);
        EXPECT_EQ(alipay->drawNotice()->text(), c.twentyPasses ? "" : "账户余额没有这么多钱哦");
    }
}

// An amount below 0 is refused by the amount rule on both ways and never sent, not even by a
// submission asked for anyway.
TEST_F(DrawAccountTest, AnAmountBelowZeroSendsNothing) {
    for (const char* amount : {"-5", "-20.5", "-0.5"}) {
        SCOPED_TRACE(amount);
        open(savedCard(), savedAlipay("abcdef@163.com"));
        typeInto(screen->bank()->money(), amount);
        EXPECT_FALSE(submitEnabled());
        EXPECT_EQ(screen->bank()->drawNotice()->text(), "提现金额不能小于10元哦");  // a certified driver
        // Asked for although "提交" is off. The proof that nothing left is the empty request lists
        // at the end, which cover every amount and both ways.
        screen->comit();
        tap("其他提现方式");
        ui.settle();
        auto alipay = screen->alipay();
        ASSERT_TRUE(alipay);
        typeInto(alipay->money(), amount);
        EXPECT_FALSE(submitEnabled());
        screen->comit();
        // Lets anything that was started run out, so that a request sent by mistake would have
        // reached the peer before the lists are looked at.
        runUntilIdle();
        advance(3);
        ui.settle();
    }
    // Without certification the same rule names 1 yuan as the least amount, and a negative amount
    // falls short of that too.
    setUser(50, 0);
    open(savedCard(), savedAlipay("abcdef@163.com"));
    typeInto(screen->bank()->money(), "-5");
    EXPECT_EQ(screen->bank()->drawNotice()->text(), "提现金额不能小于1元");
    screen->comit();
    runUntilIdle();
    EXPECT_TRUE(peer.requestsTo(kBankWithdrawPath).empty());
    EXPECT_TRUE(peer.requestsTo(kAlipayWithdrawPath).empty());
}

TEST_F(DrawAccountTest, TheBankListIsCachedForThirtyDays) {
    auto navigation = freshNavigation();
    // Each call makes a new controller and pops it again, so a list that shows up without a new
    // request can't come from the previous screen object.
    auto openList = [&] {
        auto list = alloc<KLBankSelectionViewController>();
        list->init();
        navigation->pushViewController(list, false);
        kelotest::runUntilLoadsLanded();
        ui.settle();
        EXPECT_EQ(list->banks().size(), 2u);
        navigation->popViewControllerAnimated(false);
        ui.settle();
    };
    openList();
    ASSERT_TRUE(runUntil([&] { return peer.requestsTo(kBankListPath).size() == 1; }, 20));
    // One short of the maximum age the list must still come from the cache, and openList checks
    // that both banks are there.
    advance(KLBankSelectionViewController::kBankListMaxAge - 1);
    openList();
    EXPECT_EQ(peer.requestsTo(kBankListPath).size(), 1u);
    // This last step brings the age to kBankListMaxAge itself, at which the list is already
    // requested again.
    advance(1);
    openList();
    ASSERT_TRUE(runUntil([&] { return peer.requestsTo(kBankListPath).size() == 2; }, 20));
}

TEST_F(DrawAccountTest, ABankListReplyWithoutItsFieldsIsAnEmptyList) {
    // The reply succeeds and names a bank, but it has no "message" and the bank has no
    // "logo_image_url". The screen is expected to show no banks rather than part of the list.
    peer.answer(kBankListPath, 200, R"({"code":0,"list":[{"cid":"1","bank_name":"中国工商银行"}]})");
    auto navigation = freshNavigation();
    auto list = alloc<KLBankSelectionViewController>();
    list->init();
    navigation->pushViewController(list, false);
    // Waits for the request first. Otherwise the empty list could simply be one that has not
    // loaded yet.
    ASSERT_TRUE(runUntil([&] { return peer.requestsTo(kBankListPath).size() == 1; }, 20));
    kelotest::runUntilLoadsLanded();
    ui.settle();
    EXPECT_TRUE(list->banks().empty());
}

}  // namespace
