#pragma once
// The payment arithmetic and the payment ways, shared by the payment page and its views.
//
// Money is yuan held as doubles and worked out in whole fen, so every figure is exact to the fen
// up to the money limit (a float is a fen off from 131,072 yuan on), and the coupon credit
// rounds the exact product ((1 − 0.85) × 23 is 3.45, so 3.5, as the server rounds it).
//
// Payment type numbers and their names (the name is sent as "payment_channel_id" and
// remembered as the last way used): 1 "weixin", 2 "alipay", 3 "alipay_wap", 4 "ezhifu"; any
// other number "weixin". The last way is kept per user in the user defaults under
// "last_pay_type_key_" + the user's cid.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PaymentEntity;
class UserCouponEntity;

class KLOrderPayHelper {
public:
    static std::string payTypeNameByType(long type);
    // The coupon credit: min(unit, (1 − discount) × suggested price) rounded to one decimal,
    // halves away from zero, worked out exactly (prices in fen, the discount to four decimals).
    // Fixed coupons pass a discount of 0.
    static double realCouponNum(double unitPrice, double suggestPrice, double discount);

    // The remembered way as a number (1-4), −1 for nothing stored or an unknown name.
    static long lastPayTypeOfThirdPartyInLocal();
    static std::optional<std::string> lastPayTypeNameOfThirdPartyInLocal();
    // nullopt removes the key.
    static void saveLastPayTypeName(const std::optional<std::string>& name);
    static std::string lastPayTypeKey();
    // The recommended ways (state 1), in the given order.
    static std::vector<std::shared_ptr<PaymentEntity>> findSuggestionPayWays(
        const std::vector<std::shared_ptr<PaymentEntity>>& ways);

    // What the amounts come to for a sum, the ride's suggested price, the wallet balance and a
    // coupon (or none).
    struct Amounts {
        std::int64_t coupon_id = 0;
        double coupon_credit = 0;
        double balance_credit = 0;
        double money = 0;
        bool willUseBalance = false;
    };
    static Amounts amounts(double sum, double suggestPrice, double totalBalance,
                           const std::shared_ptr<UserCouponEntity>& coupon);
    // The money after the balance toggle went to `nowOn` (never below 0).
    static double moneyAfterBalanceToggle(double money, double balanceCredit, bool nowOn);

    // The way preselected among the ways, in list order: the remembered type (WeChat's row,
    // when the chat app is not installed, hands a remembered "weixin" on to "alipay" if that
    // row comes later), else, with nothing remembered, the only recommended way. nullopt when
    // none; `disabled` marks the rows that cannot be chosen.
    struct Preselection {
        std::optional<std::size_t> checked;
        std::vector<bool> disabled;
    };
    static Preselection preselect(const std::vector<std::shared_ptr<PaymentEntity>>& ways, long lastType,
                                  bool wechatInstalled);
};
