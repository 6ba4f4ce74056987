#pragma once
// One history entry (nib "KLAccountDetailCell", reuse identifier "KLAccountDetailTableViewCell"):
// the title and the sum on the first line, the date, and the order or withdrawal number.
// Incomes show "+%.2f" in green, anything else "%.2f" in dark grey; the decimals are larger.

#include <memory>
#include <string>

#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/table/UITableViewCell.h"

class UILabel;
class UserPayaccountHisEntity;

class KLAccountDetailCell : public UITableViewCell {
public:
    static constexpr const char* kNibName = "KLAccountDetailCell";
    static constexpr const char* kIdentifier = "KLAccountDetailTableViewCell";
    static constexpr CGFloat kHeightWithNumber = 102;
    static constexpr CGFloat kHeightWithoutNumber = 82;

    std::weak_ptr<UILabel> detailNameLabel;
    std::weak_ptr<UILabel> moneyLabel;
    std::weak_ptr<UILabel> dateAndNumberLabel;
    std::weak_ptr<UILabel> orderNumLabel;
    std::weak_ptr<UILabel> lineLabel;

    void configWithEntry(const std::shared_ptr<UserPayaccountHisEntity>& entry);

    // The number line of an entry ("" when it has no number).
    static std::string numberText(const UserPayaccountHisEntity& entry);
    static CGFloat heightFor(const UserPayaccountHisEntity& entry);
    // The sum as shown ("+12.50", "-30.00").
    static std::string moneyText(const UserPayaccountHisEntity& entry);
};
