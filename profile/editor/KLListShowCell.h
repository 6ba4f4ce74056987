#pragma once
// The one-line choice row of the industry list (layout "KLListShow", reuse identifier
// "listCell"): the name on the left, a check image on the right that the list shows for the
// chosen entry, and a 0.5-pt grey line along the top and the bottom edge.

#include <memory>

#include "platform/uikit/table/UITableViewCell.h"

class UILabel;
class UIImageView;

class KLListShowCell : public UITableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "listCell";
    static constexpr CGFloat kHeight = 44;

    void initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;

    std::shared_ptr<UILabel> leftLabel() const { return leftLabel_.lock(); }
    std::shared_ptr<UIImageView> selectImage() const { return selectImage_.lock(); }

private:
    std::weak_ptr<UILabel> leftLabel_;
    std::weak_ptr<UIImageView> selectImage_;
};
