/*
 * Draws the share sheet and carries a tap on a channel through to that channel's SDK. loadView
 * builds the panel, and viewDidLoad then switches off the channels that cannot be used. The three
 * tap handlers meet in share(), which goes to send() at once or first waits for the payload's
 * fetchImage; send() builds the message, hands it over and closes the sheet. `sharing_` spans the
 * wait and blocks further taps. The payload has to be set before the view loads, because its title
 * is read only then.
 */
#include "shell/share/KLShareActionController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/PlatformSettings.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/outside/WXApi.h"
#include "platform/services/outside/WeiboSDK.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/controls/UIVisualEffectView.h"
#include "platform/uikit/view/UIScreen.h"
#include "shell/share/SNSShareObject.h"
#include "ui/UIView+Loading.h"
#include "ui/UIViewController+ModalPresent.h"
#include "ui/controls/KLMapNavButton.h"

KELO_CLASS(KLShareActionController) {}

namespace {

// The lambda runs during static initialisation, so the storyboard is registered without any
// explicit call; the flag exists only for that side effect.
[[maybe_unused]] const bool kShareActionStoryboardRegistered = [] {
    platform::registerStoryboard(KLShareActionController::kStoryboardName)
        .scene("KLShareActionController", [] { return alloc<KLShareActionController>(); })
        .initialScene("KLShareActionController");
    return true;
}();

// A channel's picture above its name.
std::shared_ptr<UIButton> shareChannelButton(const char* title, const char* image, CGRect frame) {
    auto button = alloc<KLMapNavButton>();
    button->initWithFrame(frame);
    button->setImage(UIImage::imageNamed(image), UIControlStateNormal);
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(UIColor::colorWithRed(102 / 255.0, 102 / 255.0, 102 / 255.0, 1), UIControlStateNormal);
    // Disabled text is a lighter grey (179 against 102), on top of the fading that viewDidLoad
    // applies to the whole button.
    button->setTitleColor(UIColor::colorWithRed(179 / 255.0, 179 / 255.0, 179 / 255.0, 1), UIControlStateDisabled);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(13));
    button->titleLabel()->setTextAlignment(NSTextAlignmentCenter);
    return button;
}

}  // namespace

void KLShareActionController::loadView() {
    const CGRect screen = UIScreen::mainScreen()->bounds();
    // A clear screen-sized view, so that the overlay's centring leaves the panel at the bottom.
    auto root = alloc<UIView>();
    root->initWithFrame(screen);
    root->setBackgroundColor(UIColor::clearColor());
    actionContainer_ = alloc<UIView>();
    // The panel takes the bottom 200 points: on a screen 568 high it starts at y = 368. The
    // flexible top margin set next keeps it at the foot if the root view is resized.
    actionContainer_->initWithFrame(CGRectMake(0, screen.size.height - kPanelHeight, screen.size.width, kPanelHeight));
    actionContainer_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    actionContainer_->setBackgroundColor(UIColor::whiteColor());
    root->addSubview(actionContainer_);

    auto title = alloc<UILabel>();
    title->initWithFrame(CGRectMake(15, 10, screen.size.width - 30, 30));
    title->setTextAlignment(NSTextAlignmentCenter);
    title->setFont(UIFont::systemFontOfSize(15));
    title->setTextColor(UIColor::colorWithRed(51 / 255.0, 51 / 255.0, 51 / 255.0, 1));
    // Read once, while the view is built: a payload set later does not change this label. A
    // missing payload or an empty title gives the general wording.
    title->setText(shareObject_ && !shareObject_->title().empty() ? "分享“" + shareObject_->title() + "”" : "分享到");
    actionContainer_->addSubview(title);

    // Three equal columns without gaps: on a screen 330 wide, each is 110 and they start at 0, 110
    // and 220.
    const CGFloat width = screen.size.width / 3;
    wechatFriendBtn_ = shareChannelButton("微信好友", "share_wechat_friend", CGRectMake(0, 50, width, 90));
    wechatFriendBtn_->addTarget(self<NSObject>(), SEL("shareWechat:", &KLShareActionController::shareWechat),
                                UIControlEventTouchUpInside);
    wechatTimelineBtn_ = shareChannelButton("微信朋友圈", "share_wechat_timeline", CGRectMake(width, 50, width, 90));
    wechatTimelineBtn_->addTarget(self<NSObject>(), SEL("shareTimeline:", &KLShareActionController::shareTimeline),
                                  UIControlEventTouchUpInside);
    sinaWeiboBtn_ = shareChannelButton("新浪微博", "share_sina_weibo", CGRectMake(width * 2, 50, width, 90));
    sinaWeiboBtn_->addTarget(self<NSObject>(), SEL("shareWeibo:", &KLShareActionController::shareWeibo),
                             UIControlEventTouchUpInside);
    for (const auto& button : {wechatFriendBtn_, wechatTimelineBtn_, sinaWeiboBtn_}) actionContainer_->addSubview(button);

    dismissBtn_ = UIButton::buttonWithType(UIButtonTypeCustom);
    // The last 50 points of the panel, y = 150 to 200; the channel buttons end at 140, which
    // leaves a gap of 10.
    dismissBtn_->initWithFrame(CGRectMake(0, kPanelHeight - 50, screen.size.width, 50));
    dismissBtn_->setTitle("取消", UIControlStateNormal);
    dismissBtn_->setTitleColor(UIColor::colorWithRed(51 / 255.0, 51 / 255.0, 51 / 255.0, 1), UIControlStateNormal);
    dismissBtn_->addTarget(self<NSObject>(), SEL("dismiss:", &KLShareActionController::dismiss), UIControlEventTouchUpInside);
    actionContainer_->addSubview(dismissBtn_);
    setView(root);
}

void KLShareActionController::viewDidLoad() {
    UIViewController::viewDidLoad();
    // A channel whose app cannot take the share is off from the start, not failing later.
    const bool chat = WXApi::isWXAppSupportApi() && WXApi::isWXAppInstalled();
    wechatFriendBtn_->setEnabled(chat);
    wechatTimelineBtn_->setEnabled(chat);
    sinaWeiboBtn_->setEnabled(WeiboSDK::isWeiboAppInstalled());
    // Has to follow the setEnabled calls, since the fading is derived from the enabled state.
    for (const auto& button : {wechatFriendBtn_, wechatTimelineBtn_, sinaWeiboBtn_}) button->setAlpha(button->isEnabled() ? 1 : 0.4);

    if (platform::settings().foundationVersionNumber > kBlurFoundationVersion) {
        const CGRect bounds = view()->bounds();
        auto blur = alloc<UIVisualEffectView>();
        blur->initWithEffect(UIBlurEffect::effectWithStyle(UIBlurEffectStyleLight));
        blur->setFrame(CGRectMake(0, bounds.size.height - kBlurHeight, UIScreen::mainScreen()->bounds().size.width, kBlurHeight));
        blur->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin);
        // Index 0 puts the blur behind the white panel, which loadView has already added to the
        // same view.
        view()->insertSubviewAtIndex(blur, 0);
    }
}

void KLShareActionController::shareWechat(std::shared_ptr<UIButton>) { share(SNSShareChannel::WechatSession); }

void KLShareActionController::shareTimeline(std::shared_ptr<UIButton>) { share(SNSShareChannel::WechatTimeline); }

void KLShareActionController::shareWeibo(std::shared_ptr<UIButton>) { share(SNSShareChannel::Weibo); }

// Common path of the three channel buttons. It has three outcomes: no payload closes the sheet, a
// payload that needs no fetch is sent at once, and otherwise sending is left to the fetch
// callback.
void KLShareActionController::share(SNSShareChannel channel) {
    // A second tap during the wait would queue another callback and send the share twice.
    if (sharing_) return;
    if (!shareObject_) {
        dismiss();
        return;
    }
    if (!shareObject_->needsImageFetch(channel)) {
        send(channel);
        return;
    }
    // The sheet waits with its loading box; the main thread does not.
    sharing_ = true;
    UIView_Loading::showLoading(view());
    // The payload stores this callback and the sheet owns the payload, so a strong capture would
    // make a cycle for as long as the fetch lasts. If the sheet is gone by then, nothing is sent.
    std::weak_ptr<KLShareActionController> weak = weakSelf<KLShareActionController>();
    shareObject_->fetchImage([weak, channel] {
        // The strong reference lasts to the end of the callback, so view() can still be used after
        // send() has dismissed the sheet.
        auto me = weak.lock();
        if (!me) return;
        me->sharing_ = false;
        me->send(channel);
        UIView_Loading::hideLoading(me->view());
    });
}

// Needs a payload, which share() checks, and an image fetch that has already ended if the channel
// wanted one, because the message builders do not wait for it.
void KLShareActionController::send(SNSShareChannel channel) {
    if (channel == SNSShareChannel::Weibo) {
        WeiboSDK::sendRequest(WBSendMessageToWeiboRequest::requestWithMessage(shareObject_->weiboObject()));
    } else {
        auto request = alloc<SendMessageToWXReq>();
        // False marks the request as carrying a media message and not plain text.
        request->bText = false;
        request->message = shareObject_->wechatMessage();
        // The micro-blog went the other way above, so whatever is not a chat here is the timeline.
        // A new channel would need its own case.
        request->scene = channel == SNSShareChannel::WechatSession ? WXSceneSession : WXSceneTimeline;
        WXApi::sendReq(request);
    }
    // Closes as soon as the request is handed over; no result is read here.
    dismiss();
}

// Serves as the cancel button's action and as a plain call from share() and send(), hence the
// unused sender. Only one of the two ways of closing runs.
void KLShareActionController::dismiss(std::shared_ptr<UIButton>) {
    if (auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
        return;
    }
    UIViewController_ModalPresent::dismissModalController(self<UIViewController>());
}
