/*
 * Parses literal JSON replies and checks the bank account, the Alipay account and the withdrawal's
 * success message.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/model/AliapydrawEntity.h"
#include "core/model/UserPayaccountEntity.h"
#include "core/model/WithdrawEntity.h"
#include "payment/wallet/KLDrawSuccessMessageEntity.h"
#include "payment/wallet/UserAccontEntity.h"
#include "tests/support/PlatformTest.h"

namespace {

class WithdrawAccounts : public kelotest::PlatformTest {};

TEST_F(WithdrawAccounts, WalletReplyCarriesBothAccounts) {
    // total_balance and withdrawEnable come as text, todayIncome as a number, so both forms are
    // converted.
    auto reply = UserAccontEntity::fromJSONString(R"({"code": 0, "info": {
        "total_balance": "58.6", "todayIncome": 12,
        "withdrawInfo": {"bankCid": "b1", "subbankCity": "无锡", "bankCardNo": "6222000011112222",
                         "accountName": "张三", "nameChangeEnable": 0, "withdrawEnable": "1", "message": "m"},
        "alipayWithdrawInfo": {"accountName": "张三", "alipay_account_name": "13800000000", "nameChangeEnable": 1}
    }})");
    // ASSERT ends the test here because the lines below dereference info.
    ASSERT_TRUE(reply && reply->info);
    EXPECT_EQ(reply->info->total_balance, 58.6);
    EXPECT_EQ(reply->info->todayIncome, 12);
    const auto& bank = reply->info->withdrawInfo;
    ASSERT_TRUE(bank);
    EXPECT_EQ(bank->bankCardNo, "6222000011112222");
    EXPECT_EQ(bank->nameChangeEnable, 0);
    EXPECT_EQ(bank->withdrawEnable, 1);
    const auto& alipay = reply->info->alipayWithdrawInfo;
    ASSERT_TRUE(alipay);
    EXPECT_EQ(alipay->alipay_account_name, "13800000000");
    EXPECT_EQ(alipay->nameChangeEnable, 1);
    // The Alipay object has no withdrawEnable, so 0 is what a field left out of the reply reads
    // as.
    EXPECT_EQ(alipay->withdrawEnable, 0);

    // In the raw string, \n is a two-character JSON escape; the parser makes it the line break
    // expected below.
    auto done = KLDrawSuccessMessageEntity::fromJSONString(R"({"suc_message": "提现成功\n1个工作日内到账"})");
    ASSERT_TRUE(done);
    EXPECT_EQ(done->suc_message, "提现成功\n1个工作日内到账");
}

}  // namespace
