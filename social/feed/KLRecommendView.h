#pragma once
// Two recommendation slots (layout resource "KLRecommendView"): a picture with 20-point corners,
// the destination and the topic each. No screen fills or shows it yet.

#include <memory>

#include "platform/uikit/view/UIView.h"

class UIButton;
class UIImageView;
class UILabel;

class KLRecommendView : public UIView {
public:
    static constexpr const char* kNibName = "KLRecommendView";

    static std::shared_ptr<KLRecommendView> loadFromNib();
    void awakeFromNib() override;

    std::shared_ptr<UIView> upView;
    std::shared_ptr<UIButton> getMoreBtn;
    std::shared_ptr<UIView> bottomView;
    std::shared_ptr<UIView> recommend_1;
    std::shared_ptr<UIImageView> recommend_1_img;
    std::shared_ptr<UILabel> recommend_1_destLoc;
    std::shared_ptr<UILabel> recommend_1_topicLab;
    std::shared_ptr<UIView> recommend_2;
    std::shared_ptr<UIImageView> recommend_2_img;
    std::shared_ptr<UILabel> recommend_2_destLoc;
    std::shared_ptr<UILabel> recommend_2_topicLab;
};
