#pragma once
// The result area of shake a driver: found drivers' cards stacked over a placeholder's frame
// (each enters scaled up and faded in; the front one flies out to the left, turning and
// fading, when the next shake starts, and is removed when that animation has finished), the
// button "进主页加好友" and the line "今天还能摇%d次哦". Part of the "ShakeDrivers" scene.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/view/CAAnimation.h"
#include "platform/uikit/view/UIView.h"

class KLDriverCardView;
class ShakeDriverEntityInfo;
class UIButton;
class UILabel;

class KLShakeResultView : public UIView, public CAAnimationDelegate {
public:
    static constexpr double kCardAnimationDuration = 0.5;
    // The card, the button under it and the count under that.
    static constexpr CGFloat kContentHeight = 350;

    void shakeADriverWithShakeDriverEntity(const std::shared_ptr<ShakeDriverEntityInfo>& info);
    void showCardViewWithDriverEntity(const std::shared_ptr<ShakeDriverEntityInfo>& info);
    void dismissCardView();
    void updateView();
    static std::string shakeTimesDescriptionByTimesLeft(long times);
    void animationDidStopFinished(const std::shared_ptr<CAAnimation>& animation, bool finished) override;

    const std::shared_ptr<ShakeDriverEntityInfo>& driverEntityInfo() const { return info_; }
    const std::vector<std::shared_ptr<KLDriverCardView>>& cards() const { return cards_; }
    const UIViewRef& cardViewForPlaceholder() const { return placeholder_; }
    const std::shared_ptr<UIButton>& checkButton() const { return checkButton_; }
    const std::shared_ptr<UILabel>& leftShakeTimesLabel() const { return leftTimes_; }

    // The scene builds it.
    void buildFromScene();
    void awakeFromNib() override;

private:
    std::shared_ptr<ShakeDriverEntityInfo> info_;
    std::vector<std::shared_ptr<KLDriverCardView>> cards_;
    UIViewRef placeholder_;
    std::shared_ptr<UIButton> checkButton_;
    std::shared_ptr<UILabel> leftTimes_;
};
