/*
 * Works out what a ride payment comes to and which payment way starts out checked, and keeps the
 * last way used in the user defaults. The amounts follow a fixed order: the coupon credit comes
 * off first, the balance then pays what it can of the rest, and what remains is the money for a
 * payment way. Apart from the stored name, nothing is kept between calls.
 */
#include "payment/pay/KLOrderPayHelper.h"

#include <algorithm>
#include <cmath>

#include "core/model/KLReplyMoney.h"
#include "core/session/KLAuth.h"
#include "payment/coupon/UserCouponEntity.h"
#include "payment/pay/PaymentEntity.h"
#include "platform/foundation/storage/NSUserDefaults.h"

namespace {

constexpr const char* kLastPayTypeKeyPrefix = "last_pay_type_key_";

}  // namespace

std::string KLOrderPayHelper::payTypeNameByType(long type) {
    switch (type) {
        case 2: return "alipay";
        case 3: return "alipay_wap";
        case 4: return "ezhifu";
        default: return "weixin";
    }
}

double KLOrderPayHelper::realCouponNum(double unitPrice, double suggestPrice, double discount) {
    // The share taken off in ten-thousandths, from the discount to four decimals (a NaN pays
    // nothing: the whole price is off, up to the unit).
    constexpr std::int64_t kWhole = 10000;
    // std::clamp would let a NaN through, so it is caught first, and the bounds keep llround
    // within range. A discount of 0.9 on a price of 36 takes off 10000 − 9000 = 1000
    // ten-thousandths, which is 3.6 before the cap.
    const double toPay = std::isnan(discount) ? 0.0 : std::clamp(discount, -1.0, 2.0);
    return KLReplyMoney::partToTenth(suggestPrice, kWhole - std::llround(toPay * kWhole), unitPrice);
}

std::string KLOrderPayHelper::lastPayTypeKey() { return kLastPayTypeKeyPrefix + KLAuth::userCid().value_or(""); }

std::optional<std::string> KLOrderPayHelper::lastPayTypeNameOfThirdPartyInLocal() {
    return NSUserDefaults::standardUserDefaults()->stringForKey(lastPayTypeKey());
}

long KLOrderPayHelper::lastPayTypeOfThirdPartyInLocal() {
    const auto name = lastPayTypeNameOfThirdPartyInLocal();
    if (!name) return -1;
    if (*name == "weixin") return 1;
    if (*name == "alipay") return 2;
    if (*name == "alipay_wap") return 3;
    if (*name == "ezhifu") return 4;
    // An unknown name counts as nothing stored, so preselect() can still fall back on a
    // recommended way.
    return -1;
}

void KLOrderPayHelper::saveLastPayTypeName(const std::optional<std::string>& name) {
    auto defaults = NSUserDefaults::standardUserDefaults();
    if (name) defaults->setObject(Value(*name), lastPayTypeKey());
    else defaults->removeObjectForKey(lastPayTypeKey());
}

std::vector<std::shared_ptr<PaymentEntity>> KLOrderPayHelper::findSuggestionPayWays(
    const std::vector<std::shared_ptr<PaymentEntity>>& ways) {
    std::vector<std::shared_ptr<PaymentEntity>> out;
    for (const auto& way : ways) {
        if (way && way->state == 1) out.push_back(way);
    }
    return out;
}

KLOrderPayHelper::Amounts KLOrderPayHelper::amounts(double sum, double suggestPrice, double totalBalance,
                                                    const std::shared_ptr<UserCouponEntity>& coupon) {
    Amounts out;
    double due = KLReplyMoney::priceLess(sum, 0);
    if (coupon) {
        const auto& set = coupon->coupon_set_info;
        const double unit = set ? set->unit_price : 0.0;
        // For a set of type 1 the discount stays 0, so the whole suggested price counts, up to the
        // set's unit price. Without a set the unit is 0 and the coupon gives no credit.
        const double discount = set && set->coupon_type != 1 ? set->discount : 0.0;
        out.coupon_credit = realCouponNum(unit, suggestPrice, discount);
        due = KLReplyMoney::priceLess(sum, out.coupon_credit, {set ? set->unit_cost : 0.0});
        out.coupon_id = coupon->_id;
    }
    // The balance to the fen (a debt is none) pays at most what is due.
    const double balance = KLReplyMoney::priceLess(totalBalance, 0);
    // With 20 due, a balance of 50 gives a credit of 20 and leaves 0; a balance of 8 gives 8 and
    // leaves 12.
    out.balance_credit = KLReplyMoney::fen(balance) > KLReplyMoney::fen(due) ? due : balance;
    out.money = KLReplyMoney::priceLess(due, out.balance_credit);
    out.willUseBalance = out.balance_credit > 0;
    return out;
}

double KLOrderPayHelper::moneyAfterBalanceToggle(double money, double balanceCredit, bool nowOn) {
    // Switching off adds the credit back: 12 with a credit of 8 becomes 20, and switching on again
    // returns to 12.
    return nowOn ? KLReplyMoney::priceLess(money, balanceCredit) : KLReplyMoney::priceLess(money, 0, {balanceCredit});
}

KLOrderPayHelper::Preselection KLOrderPayHelper::preselect(const std::vector<std::shared_ptr<PaymentEntity>>& ways,
                                                           long lastType, bool wechatInstalled) {
    Preselection out;
    out.disabled.assign(ways.size(), false);
    long chosen = lastType;
    for (std::size_t i = 0; i < ways.size(); ++i) {
        const long id = ways[i] ? ways[i]->_id : 0;
        if (id == 1 && !wechatInstalled) {
            out.disabled[i] = true;
            // From here on the loop looks for type 2. With rows 1 and 2 and a remembered 1, row 0
            // is disabled and row 1 gets checked.
            if (lastType == 1) chosen = 2;
        }
        if (id == chosen) out.checked = i;
    }
    if (lastType == -1) {
        const auto suggested = findSuggestionPayWays(ways);
        if (suggested.size() == 1) {
            for (std::size_t i = 0; i < ways.size(); ++i) {
                // findSuggestionPayWays() returns the same pointers as the list holds, so
                // comparing pointers finds the row's index.
                if (ways[i] == suggested.front()) out.checked = i;
            }
        }
    }
    return out;
}
