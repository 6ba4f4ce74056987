#pragma once
// The share screen (storyboard "ShareAction"), shown as an overlay over the current screen: the
// payload's title and the channels to share to, and "取消", which closes it. The channels hand
// the payload on when sharing to outside apps lands; until then a tap closes the screen.

#include <memory>

#include "platform/uikit/controllers/UIViewController.h"

class SNSShareObject;
class UIButton;

class KLShareActionController : public UIViewController {
public:
    static constexpr CGFloat kPanelHeight = 200;

    const std::shared_ptr<SNSShareObject>& shareObject() const { return shareObject_; }
    void setShareObject(const std::shared_ptr<SNSShareObject>& object) { shareObject_ = object; }

    void loadView() override;
    void cancel();
    void channelTapped(std::shared_ptr<UIButton> button);

private:
    std::shared_ptr<SNSShareObject> shareObject_;
};
