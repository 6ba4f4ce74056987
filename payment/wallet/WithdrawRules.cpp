/*
 * Holds the rules of a withdrawal form: whether an amount may be sent, what a field accepts while
 * it is edited, and how accounts and amounts are written out. The functions keep no state of their
 * own. The balance and the driver status come from the session's user in GlobalObj, while
 * checkAmount takes both as arguments. The two field checks return true to let an edit through,
 * and false when they refuse it or have already written the text themselves.
 */
#include "payment/wallet/WithdrawRules.h"

#include <algorithm>
#include <vector>

#include "core/api/NSString+Encoding.h"
#include "core/model/DriverEntity.h"
#include "core/model/KLReplyMoney.h"
#include "core/model/UserInfoEntity.h"
#include "core/model/UserPayaccountEntity.h"
#include "core/session/GlobalObj.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/text/NSString.h"
#include "platform/uikit/text/UITextField.h"

namespace WithdrawRules {

AmountCheck checkAmount(const std::string& amount, std::optional<double> balance, bool certifiedDriver) {
    if (amount.empty()) return {};
    // intValue drops the decimals, so the minimum is tested in whole units: "9.99" gives 9 and is
    // refused to a certified driver, "0.50" gives 0 and is refused to everyone.
    const std::int32_t whole = NSString::intValue(amount);
    if (certifiedDriver && whole <= 9) return {false, "提现金额不能小于10元哦"};
    if (whole <= 0) return {false, "提现金额不能小于1元"};  // a pasted "-5" too
    const double asked = NSString::doubleValue(amount);
    // An unknown balance is refused like one that is too small; an amount equal to the balance
    // passes.
    if (!balance || KLReplyMoney::fen(asked) > KLReplyMoney::fen(*balance)) return {false, "账户余额没有这么多钱哦"};
    // A balance may pass a million; one withdrawal sends at most the money bound.
    if (KLReplyMoney::fen(asked) > KLReplyMoney::fen(KLReplyMoney::kLimit)) return {false, kAboveTheBound};
    return {true, ""};
}

std::optional<double> currentBalance() {
    // A missing user, a missing wallet and a figure that is no amount all end in nullopt, which
    // checkAmount refuses.
    auto user = GlobalObj::userInfoEntity();
    const auto& wallet = user ? user->payaccount_info : nullptr;
    if (!wallet) return std::nullopt;
    const auto balance = wallet->figure(wallet->total_balance);  // none: the reply's was no amount
    // A debt: none to withdraw.
    return balance ? KLReplyMoney::amount(*balance, KLReplyMoney::Sign::NotNegative, KLReplyMoney::kTotalLimit) : std::nullopt;
}

// The format has to take one double, such as "%.2f". Without a balance the text is empty rather
// than a zero.
std::string balanceText(const char* format) {
    const auto balance = currentBalance();
    return balance ? NSString::stringWithFormat(format, *balance) : std::string();
}

bool currentUserIsCertifiedDriver() {
    auto user = GlobalObj::userInfoEntity();
    return user && user->driverInfo && user->driverInfo->allVerified == 3;
}

// Judges the text as it would stand after the edit, so pastes and deletions are covered too.
// "12.34" passes; "12.345" has three decimals and "1.2.3" splits into three parts, so both are
// refused.
bool amountChangeAllowed(const std::shared_ptr<UITextField>& field, NSRange range, const std::string& replacement) {
    if (!field) return true;
    const std::string after = NSString::stringByReplacingCharactersInRange(field->text(), range, replacement);
    if (after == ".") {
        // "0." whatever the caret: the field is set and the change told as a typed one would be.
        field->setText("0.");
        NSNotificationCenter::defaultCenter()->postNotificationName(UITextFieldTextDidChangeNotification, field);
        return false;
    }
    const auto parts = NSString::componentsSeparatedByString(after, ".");
    if (parts.size() > 2) return false;
    if (parts.size() == 2 && NSString::length(parts[1]) > 2) return false;
    return true;
}

// Steps back over UTF-8 continuation bytes to the character's first byte: in the four bytes of
// "a张" end moves from 3 to 1, leaving "a".
std::string dropLastCharacter(const std::string& text) {
    if (text.empty()) return text;
    std::size_t end = text.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

bool nameChangeAllowed(const std::shared_ptr<UITextField>& field, NSRange range, const std::string& replacement,
                       std::size_t limit) {
    if (!field) return true;
    const auto marked = field->markedTextRange();
    // Marked text is still being composed by an input method, so the limit waits.
    if (marked && !marked->isEmpty()) return true;
    std::string after = NSString::stringByReplacingCharactersInRange(field->text(), range, replacement);
    if (NSString_Encoding::encodingLength(after) <= limit) return true;
    while (!after.empty() && NSString_Encoding::encodingLength(after) > limit) after = dropLastCharacter(after);
    // The shortened text is already in the field, so letting the edit through would apply it
    // twice. The cut is made at the end: an insertion in the middle pushes out the last
    // characters.
    field->setText(after);
    return false;
}

bool isPureNumandCharacters(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// With one "@", the first and last characters before it stay: "abc@d" becomes "a***c@d". More than
// seven digits keep three and four: "13800000000" becomes "138****0000". Other texts come back
// unchanged.
std::string maskAlipayAccount(const std::string& account) {
    const auto parts = NSString::componentsSeparatedByString(account, "@");
    if (parts.size() == 2) {
        const std::string& local = parts[0];
        if (local.empty()) return "***@" + parts[1];
        const NSUInteger length = NSString::length(local);
        return NSString::stringWithFormat("%@***%@@%@", NSString::substringToIndex(local, 1),
                                          NSString::substringFromIndex(local, length - 1), parts[1]);
    }
    if (NSString::length(account) > 7 && isPureNumandCharacters(account)) {
        const NSUInteger length = NSString::length(account);
        return NSString::stringWithFormat("%@****%@", NSString::substringToIndex(account, 3),
                                          NSString::substringFromIndex(account, length - 4));
    }
    return account;
}

std::string maskBankCard(const std::string& number) {
    const NSUInteger length = NSString::length(number);
    // This return also keeps length - 4 from wrapping below zero on short numbers. Longer ones get
    // ten stars whatever their length.
    if (length <= 6) return number;
    return NSString::stringWithFormat("%@**********%@", NSString::substringToIndex(number, 3),
                                      NSString::substringFromIndex(number, length - 4));
}

std::string moneyParameter(const std::string& amount) {
    return NSString::stringWithFormat("%.2f", KLReplyMoney::toFen(NSString::doubleValue(amount)));
}

// Uses the same measure as nameChangeAllowed, and a name exactly at the limit passes both.
bool nameTooLong(const std::string& name, std::size_t limit) { return NSString_Encoding::encodingLength(name) > limit; }

}  // namespace WithdrawRules
