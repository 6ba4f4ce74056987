#pragma once
// The title-like row of both homes (nib "KLHomeCell", identifier "home"): an icon, a title, a
// detail and, on the nearby row, a strip of up to three avatars at the right.

#include <memory>
#include <string>
#include <vector>

#include "ui/KLTableViewCell.h"

class UIImageView;
class UILabel;

class KLHomeCell : public KLTableViewCell {
public:
    static constexpr std::size_t kMaxAvatars = 3;

    void prepareForReuse() override;
    void layoutSubviews() override;
    // The strip of the first three avatars (none: no strip).
    void configNearbyFriendIcon(const std::vector<std::string>& avatars);
    std::size_t count() const { return count_; }

    std::shared_ptr<UIImageView> iconImage;
    std::shared_ptr<UILabel> txtLabel;
    std::shared_ptr<UILabel> desLabel;
    std::shared_ptr<UIView> imgArrayView;

private:
    std::size_t count_ = 0;
};
