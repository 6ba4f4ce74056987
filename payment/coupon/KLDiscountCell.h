#pragma once
// One coupon of the coupon list (interface file "KLDiscountCell", 115 points high): the amount
// with its unit, the badge with the largest deduction of a discount coupon, the name, the
// conditions (always laid out as 32 characters), the validity and the chosen mark.

#include <memory>
#include <string>

#include "platform/uikit/table/UITableViewCell.h"

class UIImageView;
class UILabel;
class UserCouponEntity;

class KLDiscountCell : public UITableViewCell {
public:
    static constexpr CGFloat kRowHeight = 115;
    // The conditions are laid out as this many characters: the rest is filler in the clear colour.
    static constexpr std::size_t kConditionsLength = 32;

    void configCellWithUserCouponEntity(const std::shared_ptr<UserCouponEntity>& coupon, bool isMunu);

    // "2016/5/1至2016/5/31有效", "2016/5/31有效" (same month and day), "2016/5/31前有效" (no
    // usable begin); the empty text when the end is no 14-digit time.
    static std::string validityText(const std::string& begin, const std::string& end);
    // The conditions and the number of filler characters drawn after them (none when the
    // conditions are 32 characters or longer).
    static std::pair<std::string, std::size_t> conditionsWithFiller(const std::string& conditions);

    std::shared_ptr<UILabel> priceLabel;
    std::shared_ptr<UILabel> priceType;
    std::shared_ptr<UILabel> mostAvailableLabel;
    std::shared_ptr<UILabel> discountNameLabel;
    std::shared_ptr<UILabel> discountDetail;
    std::shared_ptr<UILabel> endtimeLabel;
    std::shared_ptr<UIImageView> couponBackImage;
    std::shared_ptr<UIImageView> couponLabelImage;
    std::shared_ptr<UIImageView> checkImage;
    UIViewRef backView;
    UIViewRef priceView;
    std::shared_ptr<UserCouponEntity> userCouponEntity;
};
