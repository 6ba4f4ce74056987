#include "payment/pay/KLOrderPayHelper.h"

#include <algorithm>
#include <cmath>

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

float KLOrderPayHelper::realCouponNum(float unitPrice, float suggestPrice, float discount) {
    const float left = 1.0f - discount;
    const float share = left * suggestPrice;
    const float credit = share > unitPrice ? unitPrice : share;
    const float tenths = credit * 10.0f;
    return std::round(tenths) / 10.0f;  // std::round(float): halves away from zero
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

KLOrderPayHelper::Amounts KLOrderPayHelper::amounts(float sum, double suggestPrice, float totalBalance,
                                                    const std::shared_ptr<UserCouponEntity>& coupon) {
    Amounts out;
    float due = 0;
    if (coupon) {
        const auto& set = coupon->coupon_set_info;
        const float unit = set ? static_cast<float>(set->unit_price) : 0.0f;
        const float discount = set && set->coupon_type != 1 ? set->discount : 0.0f;
        out.coupon_credit = realCouponNum(unit, static_cast<float>(suggestPrice), discount);
        const float left = std::max(sum - out.coupon_credit, 0.0f);
        // The coupon's cost is a double: added in double, kept as a float.
        due = static_cast<float>(static_cast<double>(left) + (set ? set->unit_cost : 0.0));
        out.coupon_id = coupon->_id;
    } else {
        due = std::max(sum, 0.0f);
    }
    if (totalBalance > due) {
        out.balance_credit = due;
        out.money = 0;
    } else {
        out.balance_credit = std::max(totalBalance, 0.0f);
        out.money = due - out.balance_credit;
    }
    out.willUseBalance = out.balance_credit > 0;
    return out;
}

float KLOrderPayHelper::moneyAfterBalanceToggle(float money, float balanceCredit, bool nowOn) {
    const float next = nowOn ? money - balanceCredit : money + balanceCredit;
    return next < 0 ? 0.0f : next;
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
            if (lastType == 1) chosen = 2;
        }
        if (id == chosen) out.checked = i;
    }
    if (lastType == -1) {
        const auto suggested = findSuggestionPayWays(ways);
        if (suggested.size() == 1) {
            for (std::size_t i = 0; i < ways.size(); ++i) {
                if (ways[i] == suggested.front()) out.checked = i;
            }
        }
    }
    return out;
}
