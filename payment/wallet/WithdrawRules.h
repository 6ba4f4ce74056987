#pragma once
// The rules both withdrawal forms share: the amount rule behind "提交" and the notice line, the
// amount and name input rules run on each change of a field, and the masks of the Alipay
// account and the card number shown while their fields are not being edited.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/base/NSRange.h"

class UITextField;

namespace WithdrawRules {

inline constexpr std::size_t kAlipayNameLimit = 100;
inline constexpr std::size_t kBankNameLimit = 127;
// What either way accepts at submission.
inline constexpr std::size_t kSubmitNameLimit = 100;

struct AmountCheck {
    bool passes = false;
    std::string notice;  // the notice line's text ("" when none)
};

// The notice of an amount above what one withdrawal sends (KLReplyMoney::kLimit).
inline constexpr const char* kAboveTheBound = "提现金额不能大于1000000元";

// Steps 1-5 of the amount rule: an empty amount fails silently; a certified driver needs an
// integer part of 10, everybody an integer part of 1 (an amount below 0 has none); the amount
// may not pass the balance, compared in whole fen (nor be taken against a balance that is no
// amount); then, the balance holding it, not the money bound: a wallet passes a million, what
// the user sends from it does not.
AmountCheck checkAmount(const std::string& amount, std::optional<double> balance, bool certifiedDriver);

// The wallet balance and the certification of the current user's record. The balance is the
// wallet's figure as read (past a million too): none when the reply's was no amount, or a debt.
std::optional<double> currentBalance();
// The withdrawable balance in a "%.2f" format; empty when the balance is no amount.
std::string balanceText(const char* format);
bool currentUserIsCertifiedDriver();

// The amount input rule for a change of the field: "." alone becomes "0." (set here, with the
// text-change notice a typed change sends); a second "." or a third decimal is refused.
bool amountChangeAllowed(const std::shared_ptr<UITextField>& field, NSRange range, const std::string& replacement);
// The name input rule: outside a composition, a text over `limit` GB18030 bytes is cut back
// character by character, put into the field, and the change itself refused.
bool nameChangeAllowed(const std::shared_ptr<UITextField>& field, NSRange range, const std::string& replacement,
                       std::size_t limit);
// The text without its last character (a whole code point).
std::string dropLastCharacter(const std::string& text);

// Only decimal digits (and not empty).
bool isPureNumandCharacters(const std::string& text);
// "a***f@domain" for an e-mail address ("***@domain" with an empty local part), "138****5678"
// for more than 7 digits, anything else unchanged.
std::string maskAlipayAccount(const std::string& account);
// The first 3 characters, ten "*" and the last 4 of a number longer than 6 characters.
std::string maskBankCard(const std::string& number);

// "%.2f" of the amount text read as a number, to the nearest fen.
std::string moneyParameter(const std::string& amount);
// Whether a payee name is over `limit` GB18030 bytes.
bool nameTooLong(const std::string& name, std::size_t limit);

}  // namespace WithdrawRules
