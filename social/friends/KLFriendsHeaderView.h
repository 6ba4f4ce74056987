#pragma once
// The header row of the friend screens (nib "KLFriendsHeaderView"): an icon, a text, a count
// badge on the right and a button over the whole row. The nib shows "icon_add_friends" with
// "添加好友" and a hidden badge; screens set their own icon, text and count. The badge's text
// is inset by 2 points on every side and its corners are half its height.

#include <memory>

#include "platform/uikit/view/UIView.h"

class UIButton;
class UIImageView;
class UILabel;

class KLFriendsHeaderView : public UIView {
public:
    static constexpr const char* kNibName = "KLFriendsHeaderView";

    // The first view of the nib.
    static std::shared_ptr<KLFriendsHeaderView> loadFromNib();

    void awakeFromNib() override;
    void drawRect(const CGRect& rect) override;
    void layoutSubviews() override;

    std::shared_ptr<UIButton> headerViewClickBtn() const { return headerViewClickBtn_.lock(); }
    std::shared_ptr<UILabel> friendAddCountLabel() const { return friendAddCountLabel_.lock(); }
    std::shared_ptr<UIImageView> friendIcon() const { return friendIcon_.lock(); }
    std::shared_ptr<UILabel> desLabel() const { return desLabel_.lock(); }
    void setHeaderViewClickBtn(const std::shared_ptr<UIButton>& button) { headerViewClickBtn_ = button; }
    void setFriendAddCountLabel(const std::shared_ptr<UILabel>& label) { friendAddCountLabel_ = label; }
    void setFriendIcon(const std::shared_ptr<UIImageView>& view) { friendIcon_ = view; }
    void setDesLabel(const std::shared_ptr<UILabel>& label) { desLabel_ = label; }

    // "%d" above 0; otherwise no text and hidden.
    void showCount(long long count);

private:
    std::weak_ptr<UIButton> headerViewClickBtn_;
    std::weak_ptr<UILabel> friendAddCountLabel_;
    std::weak_ptr<UIImageView> friendIcon_;
    std::weak_ptr<UILabel> desLabel_;
};
