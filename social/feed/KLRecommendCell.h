#pragma once
// Two recommended posts side by side (layout resource "KLRecommendCell"): each half shows the
// author's round avatar, the destination's short address and "#topic#" (all of it selectable;
// the detail screen sets what a selection does). Without a right post the right half's avatar
// and labels hide; a later configuration with two posts shows them again.

#include <memory>

#include "platform/uikit/table/UITableViewCell.h"
#include "social/feed/KLPostListAdapter.h"

class NQSelectableLabel;
class UIImageView;
class UILabel;

class KLRecommendCell : public UITableViewCell {
public:
    static constexpr const char* kNibName = "KLRecommendCell";
    static constexpr CGFloat kHeight = 80;

    void configCellWithLeftPostEntityAndRightPostEntity(const PostDictionary& left, const PostDictionary& right);
    void layoutSubviews() override;

    std::weak_ptr<UIView> leftView;
    std::weak_ptr<UIView> rightView;
    std::weak_ptr<UIImageView> leftImageView;
    std::weak_ptr<UIImageView> rightImageView;
    std::weak_ptr<UILabel> leftTopLabel;
    std::weak_ptr<UILabel> rightTopLabel;
    std::weak_ptr<NQSelectableLabel> leftBottomLabel;
    std::weak_ptr<NQSelectableLabel> rightBottomLabel;
};
