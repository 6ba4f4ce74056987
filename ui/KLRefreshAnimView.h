#pragma once
// The pull-to-refresh header of the refreshable screens: a status text under a picture that
// plays five frames while refreshing, over an optional background picture, 70 points high and
// as wide as the screen. The server's common configuration may name pictures to show instead
// ("refresh_foreground" replaces the frames once it has downloaded; "refresh_background" fills
// the background); a download that fails leaves the built-in frames.
//   status 0 "下拉开始刷新..."   1 "松开立即刷新"   2 "正在刷新..."   3 "刷新完成"
//   below 2 the frames stand still, from 2 on they play; other values keep the text.

#include <memory>
#include <string>

#include "platform/uikit/view/UIView.h"

class UILabel;
class UIImageView;

class KLRefreshAnimView : public UIView {
public:
    static constexpr CGFloat kHeight = 70;

    void init();
    long statues() const { return statues_; }
    void setStatues(long statues);
    // Any status text.
    void setTitle(const std::string& title);

    const std::shared_ptr<UIImageView>& backgroundImage() const { return backgroundImage_; }
    const std::shared_ptr<UIImageView>& animImage() const { return animImage_; }
    const std::shared_ptr<UILabel>& freshingLabel() const { return freshingLabel_; }

private:
    void loadConfiguredImages();

    std::shared_ptr<UIImageView> backgroundImage_;
    std::shared_ptr<UIImageView> animImage_;
    std::shared_ptr<UILabel> freshingLabel_;
    long statues_ = 0;
};
