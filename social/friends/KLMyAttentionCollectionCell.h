#pragma once
// One followed passenger in the driver's grid (reuse identifier "KLMyAttentionCollectionCell"):
// a round avatar, the nick name under it and, in one place, the gender icon (normal state) or
// the selection mark (editing: "b14_checkbox_check" when selected, else
// "icon_attention_unselect"). flip turns that place over in half a second, from the left into
// editing and from the right out of it. A passenger of no known gender gets no gender icon and
// the male placeholder, so a reused cell never keeps the previous passenger's icon or photo.

#include <memory>

#include "platform/foundation/values/Json.h"
#include "platform/uikit/collection/UICollectionViewCell.h"

class UIImageView;
class UILabel;

class KLMyAttentionCollectionCell : public UICollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "KLMyAttentionCollectionCell";
    static constexpr double kFlipDuration = 0.5;

    void initWithFrame(const CGRect& frame) override;
    void layoutSubviews() override;

    // The item's nick name, gender, avatar and mark; state 0 shows the gender icon, 1 and 2
    // the selection mark.
    void configWithItem(const Json& item, long navState);
    void flip(bool editing);

    const std::shared_ptr<UIImageView>& avatarView() const { return avatarView_; }
    const std::shared_ptr<UILabel>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<UIImageView>& genderView() const { return genderView_; }
    const std::shared_ptr<UIImageView>& selectView() const { return selectView_; }
    const UIViewRef& animationView() const { return animationView_; }

private:
    std::shared_ptr<UIImageView> avatarView_;
    std::shared_ptr<UILabel> nameLabel_;
    UIViewRef animationView_;
    std::shared_ptr<UIImageView> genderView_;
    std::shared_ptr<UIImageView> selectView_;
};
