#pragma once
// The strip on a waiting order's screen that shows the avatars of the order's same-way
// companions ("发现顺路小伙伴" with "马上加入" and an arrow), or "暂时还没有发现顺路小伙伴哦" when there
// are none. Built in code with a white background; its screen builds it 80 points high at full
// width, feeds it the avatar addresses and opens the same-way page when it is tapped.
// Giving it avatars again replaces the earlier ones.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/view/UIView.h"

class UILabel;
class UIImageView;

class KLSameWayView : public UIView {
public:
    static constexpr CGFloat kAvatarSize = 25;
    static constexpr CGFloat kAvatarStep = 30;

    void initWithFrame(const CGRect& frame) override;
    // Avatar addresses in order; nullopt or none shows the placeholder.
    void setAvatars(const std::optional<std::vector<std::string>>& urls);

    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const UIViewRef& listView() const { return listView_; }
    const std::shared_ptr<UILabel>& placeHodlerLabel() const { return placeHodlerLabel_; }
    const std::shared_ptr<UILabel>& premoteLabel() const { return premoteLabel_; }
    const std::shared_ptr<UIImageView>& arrowView() const { return arrowView_; }

private:
    void initViews();

    std::shared_ptr<UILabel> titleLabel_;
    UIViewRef listView_;
    std::shared_ptr<UILabel> placeHodlerLabel_;
    std::shared_ptr<UILabel> premoteLabel_;
    std::shared_ptr<UIImageView> arrowView_;
};
