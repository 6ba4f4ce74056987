#pragma once
// The share sheet (storyboard "ShareAction"), shown as an overlay over the current screen: the
// payload's title, one button per channel ("微信好友" a chat, "微信朋友圈" the timeline,
// "新浪微博" the micro-blog) and "取消".
//
// On load the chat app's two buttons are disabled unless the chat app is installed and takes
// this SDK's requests, the micro-blog's unless its app is installed. A channel's tap with a
// payload keeps a loading box on the sheet while the image at the payload's `imgUrl` is
// fetched (only when that channel's message needs it), then builds the message, hands it to
// the channel's SDK and closes the sheet; without a payload it only closes. The result comes
// later, through TarvelSNS, when the outside app returns.

#include <memory>

#include "platform/uikit/controllers/UIViewController.h"

class SNSShareObject;
class UIButton;
class UIView;
enum class SNSShareChannel;

class KLShareActionController : public UIViewController {
public:
    // Its storyboard, whose first scene is this panel.
    static constexpr const char* kStoryboardName = "ShareAction";
    static constexpr CGFloat kPanelHeight = 200;
    static constexpr CGFloat kBlurHeight = 100;
    // Systems from this Foundation version on draw the light blur behind the panel's foot.
    static constexpr double kBlurFoundationVersion = 1047.25;

    const std::shared_ptr<SNSShareObject>& shareObject() const { return shareObject_; }
    void setShareObject(const std::shared_ptr<SNSShareObject>& object) { shareObject_ = object; }

    const std::shared_ptr<UIButton>& wechatFriendBtn() const { return wechatFriendBtn_; }
    const std::shared_ptr<UIButton>& wechatTimelineBtn() const { return wechatTimelineBtn_; }
    const std::shared_ptr<UIButton>& sinaWeiboBtn() const { return sinaWeiboBtn_; }
    const std::shared_ptr<UIButton>& dismissBtn() const { return dismissBtn_; }
    const std::shared_ptr<UIView>& actionContainer() const { return actionContainer_; }
    // Whether a share waits for its image (the loading box is up).
    bool isSharing() const { return sharing_; }

    void loadView() override;
    void viewDidLoad() override;

    void shareWechat(std::shared_ptr<UIButton> sender);
    void shareTimeline(std::shared_ptr<UIButton> sender);
    void shareWeibo(std::shared_ptr<UIButton> sender);
    // Pops the sheet inside a navigation controller, else removes the overlay.
    void dismiss(std::shared_ptr<UIButton> sender = nullptr);

private:
    void share(SNSShareChannel channel);
    void send(SNSShareChannel channel);

    std::shared_ptr<SNSShareObject> shareObject_;
    std::shared_ptr<UIButton> wechatFriendBtn_;
    std::shared_ptr<UIButton> wechatTimelineBtn_;
    std::shared_ptr<UIButton> sinaWeiboBtn_;
    std::shared_ptr<UIButton> dismissBtn_;
    std::shared_ptr<UIView> actionContainer_;
    bool sharing_ = false;
};
