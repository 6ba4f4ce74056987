#pragma once
// The destination of the tourism forms: a tourist spot chosen elsewhere (the scene list), shown
// by its address with its round picture and an arrow when the spot has a web page; a tap opens
// that page through the application's URL opening (http, https and the app's own links only,
// KLServerLinks), else does nothing: the destination is not picked here. Setting a spot makes
// its place the destination (one change); nil keeps the destination. Setting a destination
// runs the changed block; only a named place changes the text.

#include <functional>
#include <memory>

#include "core/location/KLLocation.h"
#include "platform/uikit/text/UITextField.h"
#include "platform/uikit/view/UIView.h"

class SceneEntity;
class UIImageView;
class UILabel;

inline constexpr const char* kEndAddressPlaceholder = "去哪儿玩？";

class KLEndAddressView : public UIView {
public:
    using Block = std::function<void()>;

    void initWithFrame(const CGRect& frame) override;
    void initFromNib(const CGRect& frame) override;

    const KLLocationRef& endLocation() const { return endLocation_; }
    void setEndLocation(const KLLocationRef& location);
    const std::shared_ptr<SceneEntity>& sceneEntity() const { return sceneEntity_; }
    void setSceneEntity(const std::shared_ptr<SceneEntity>& scene);
    bool isAddressSetted() const { return endLocation_ != nullptr; }
    // YES when a destination is set, else it acts as a tap and answers NO.
    bool checkAndSetAddress();
    void addressAction();

    void setBlockLocationChanged(Block block) { blockLocationChanged_ = std::move(block); }

    // Outlets of the interface file.
    UITextFieldRef addressTextField;
    std::shared_ptr<UIImageView> endAddressThumbnail;
    std::shared_ptr<UILabel> endDesLabel;
    std::shared_ptr<UIImageView> rightArrowImageView;
    UIViewRef contentView;

private:
    void commonInit();

    KLLocationRef endLocation_;
    std::shared_ptr<SceneEntity> sceneEntity_;
    Block blockLocationChanged_;
};
using KLEndAddressViewRef = std::shared_ptr<KLEndAddressView>;
