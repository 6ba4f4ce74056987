/*
 * Shows one account movement as a list row. A builder registered under the nib name creates the
 * labels, and configWithEntry() fills them from an entry, using moneyText() and numberText() for
 * the amount and the number line. heightFor() asks numberText() as well, so the row's height and
 * its content agree on whether there is a number.
 */
#include "payment/wallet/KLAccountDetailCell.h"

#include "core/util/ApplicationUtils.h"
#include "payment/wallet/KLUserPayaccountHisEntity.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/text/NSAttributedString.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UILabel.h"
#include "ui/KLPalette.h"
#include "ui/UILabel+Plain.h"

KELO_CLASS(KLAccountDetailCell) {}

namespace {

constexpr CGFloat kDetailWidth = 375;
constexpr CGFloat kMoneyFontSize = 26;
constexpr CGFloat kDecimalsFontSize = 20;

[[maybe_unused]] const bool kAccountDetailCellNibRegistered = [] {
    platform::registerNib(KLAccountDetailCell::kNibName, [](const id&, const ValueDictionary&) {
        auto cell = alloc<KLAccountDetailCell>();
        cell->initFromNib(CGRectMake(0, 0, kDetailWidth, KLAccountDetailCell::kHeightWithNumber));
        cell->setBackgroundColor(UIColor::whiteColor());
        auto content = cell->contentView();
        auto name = UILabel_Plain::label(CGRectMake(15, 15, 200, 22), 16, KLPalette::textMain());
        // The right edge lies at 375 - 175 + 160 = 360; the flexible left margin keeps those 15
        // points to the edge when the cell is wider.
        auto money = UILabel_Plain::label(CGRectMake(kDetailWidth - 175, 10, 160, 32), kMoneyFontSize, KLPalette::textMain(), NSTextAlignmentRight);
        money->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
        auto date = UILabel_Plain::label(CGRectMake(15, 47, 250, 18), 13, KLPalette::textSecondary());
        auto number = UILabel_Plain::label(CGRectMake(15, 70, kDetailWidth - 30, 18), 13, KLPalette::textSecondary());
        number->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        // A label without text, used as a strip in the page's background colour. Its flexible top
        // margin keeps it at the bottom when the cell's height changes.
        auto line = UILabel_Plain::label(CGRectMake(0, KLAccountDetailCell::kHeightWithNumber - 10, kDetailWidth, 10), 1, KLPalette::pageBackground());
        line->setBackgroundColor(KLPalette::pageBackground());
        line->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
        for (const auto& label : {name, money, date, number, line}) content->addSubview(label);
        // These are weak pointers, so they are locked before use; the content view holds the
        // labels.
        cell->detailNameLabel = name;
        cell->moneyLabel = money;
        cell->dateAndNumberLabel = date;
        cell->orderNumLabel = number;
        cell->lineLabel = line;
        return std::vector<id>{cell};
    });
    return true;
}();

}  // namespace

std::string KLAccountDetailCell::numberText(const UserPayaccountHisEntity& entry) {
    const bool withdrawal = entry.sub_change_type == "withdraw" || entry.sub_change_type == "withdraw_return";
    // Both withdrawal kinds show changeId, other kinds order_cid. An empty one gives an empty
    // text, which heightFor() takes as no number line.
    const std::string& number = withdrawal ? entry.changeId : entry.order_cid;
    if (number.empty()) return {};
    return NSString::stringWithFormat(withdrawal ? "提现交易号:%@" : "单号:%@", number);
}

CGFloat KLAccountDetailCell::heightFor(const UserPayaccountHisEntity& entry) {
    return numberText(entry).empty() ? kHeightWithoutNumber : kHeightWithNumber;
}

std::string KLAccountDetailCell::moneyText(const UserPayaccountHisEntity& entry) {
    // Empty rather than 0.00, so amounts that were not read do not pass for a zero movement.
    if (!entry.amountsRead) return {};
    const double sum = entry.user_balance_change + entry.driver_balance_change;
    // Income gets an explicit plus, 12.5 and 0 giving +12.50; for other types a minus comes from
    // the sum itself, -30 giving -30.00.
    return NSString::stringWithFormat(entry.change_type == "income" ? "+%.2f" : "%.2f", sum);
}

void KLAccountDetailCell::configWithEntry(const std::shared_ptr<UserPayaccountHisEntity>& entry) {
    setSelectionStyle(UITableViewCellSelectionStyleNone);
    if (!entry) return;
    if (auto label = detailNameLabel.lock()) label->setText(entry->name);
    if (auto label = moneyLabel.lock()) {
        const std::string text = moneyText(*entry);
        const NSUInteger length = NSString::length(text);
        auto money = NSMutableAttributedString::attributedStringWithString(text);
        const UIColorRef colour = entry->change_type == "income" ? KLPalette::rgb(0, 187, 40) : KLPalette::rgb(61, 61, 61);
        money->addAttribute(NSForegroundColorAttributeName, Value(colour), NSMakeRange(0, length));
        money->addAttribute(NSFontAttributeName, Value(label->font()), NSMakeRange(0, length));
        // The last two characters are the decimals: +12.50 has length 6, so the smaller font
        // covers (4, 2). The check guards the empty text, where the unsigned length - 2 would wrap
        // round.
        if (length >= 2) {
            money->addAttribute(NSFontAttributeName, Value(label->font()->fontWithSize(kDecimalsFontSize)), NSMakeRange(length - 2, 2));
        }
        label->setAttributedText(money);
    }
    if (auto label = dateAndNumberLabel.lock()) {
        label->setText(ApplicationUtils::formatBasicTime(entry->create_time, "yyyy年MM月dd日  HH:mm"));
    }
    // Set even when empty, so a reused cell drops its former number.
    if (auto label = orderNumLabel.lock()) label->setText(numberText(*entry));
}
