#pragma once
// A banner for one scene (nib "KLSceneMessageView"): the scene's name in a pill, its picture
// in a circle and an arrow when the scene has a web page. Without a page ("url" empty) the
// arrow and the picture are hidden and a tap does nothing; with one, a tap opens it through the
// application's URL opening (server links: http, https and the app's scheme only).

#include <memory>
#include <string>

#include "platform/uikit/view/UIView.h"

class SceneEntity;
class UIButton;
class UIImageView;
class UILabel;

class KLSceneMessageView : public UIView {
public:
    static constexpr const char* kNibName = "KLSceneMessageView";

    // The nib's first object, or nullptr.
    static std::shared_ptr<KLSceneMessageView> initViewWithNibNamed(const std::string& nibName);

    void setSceneInfo(const std::shared_ptr<SceneEntity>& scene);
    const std::shared_ptr<SceneEntity>& sceneInfo() const { return sceneInfo_; }
    void clickSceneMessageBtn(std::shared_ptr<UIButton> sender);
    void drawRect(const CGRect& rect) override;

    std::shared_ptr<UILabel> sceneNameLable;
    std::shared_ptr<UIImageView> sceneImageView;
    std::shared_ptr<UIImageView> arrowImageView;
    std::shared_ptr<UIButton> sceneMessageBtn;

private:
    std::shared_ptr<SceneEntity> sceneInfo_;
};
