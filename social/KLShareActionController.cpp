/*
 * Builds a bottom panel with a title, a row of channel buttons and a cancel button, all in code
 * inside loadView(). The storyboard registration lets the screen be created by name or as the
 * initial scene. Channel taps and the cancel button both end in cancel(), which dismisses the
 * overlay. The payload is read while the view is built, so it has to be set before that.
 */
#include "social/KLShareActionController.h"

#include "map/KLMapController.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "social/SNSShareObject.h"
#include "ui/UIViewController+ModalPresent.h"

KELO_CLASS(KLShareActionController) {}

namespace {

struct ShareActionChannel {
    const char* title;
    const char* image;
};
// The position in this table is both the button's place from the left and its tag. The layout
// divides the width by three, so a change in the number of entries needs a change there too.
const ShareActionChannel kShareActionChannels[] = {
    {"微信好友", "share_wechat_friend"},
    {"微信朋友圈", "share_wechat_timeline"},
    {"新浪微博", "share_sina_weibo"},
};

// Runs during static initialisation; the constant only gives the registration a place to run.
[[maybe_unused]] const bool kShareActionStoryboardRegistered = [] {
    platform::registerStoryboard("ShareAction")
        .scene("KLShareActionController", [] { return alloc<KLShareActionController>(); })
        .initialScene("KLShareActionController");
    return true;
}();

}  // namespace

void KLShareActionController::loadView() {
    const CGRect screen = UIScreen::mainScreen()->bounds();
    // A clear screen-sized view, so that the overlay's centring leaves the panel at the bottom.
    auto root = alloc<UIView>();
    root->initWithFrame(screen);
    root->setBackgroundColor(UIColor::clearColor());
    auto panel = alloc<UIView>();
    // On a screen 667 high the panel starts at 467 and ends at the bottom edge. The flexible top
    // margin keeps it there when the root view is resized.
    panel->initWithFrame(CGRectMake(0, screen.size.height - kPanelHeight, screen.size.width, kPanelHeight));
    panel->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    panel->setBackgroundColor(UIColor::whiteColor());
    root->addSubview(panel);

    auto title = alloc<UILabel>();
    title->initWithFrame(CGRectMake(15, 10, screen.size.width - 30, 30));
    title->setTextAlignment(NSTextAlignmentCenter);
    title->setFont(UIFont::systemFontOfSize(15));
    title->setTextColor(UIColor::colorWithRed(51 / 255.0, 51 / 255.0, 51 / 255.0, 1));
    // Without a payload, or with an empty title, the general heading is used. The label is not
    // updated if setShareObject() is called later.
    title->setText(shareObject_ && !shareObject_->title().empty() ? "分享“" + shareObject_->title() + "”" : "分享到");
    panel->addSubview(title);

    // A screen 375 wide gives columns of 125, starting at 0, 125 and 250.
    const CGFloat width = screen.size.width / 3;
    long index = 0;
    for (const auto& channel : kShareActionChannels) {
        // The channel's picture above its name.
        auto button = alloc<KLMapNavButton>();
        // The buttons cover 50 to 140 of the panel's height, below the title, which ends at 40,
        // and above the cancel button, which starts at 150.
        button->initWithFrame(CGRectMake(width * index, 50, width, 90));
        button->setImage(UIImage::imageNamed(channel.image), UIControlStateNormal);
        button->setTitle(channel.title, UIControlStateNormal);
        button->setTitleColor(UIColor::colorWithRed(102 / 255.0, 102 / 255.0, 102 / 255.0, 1), UIControlStateNormal);
        button->titleLabel()->setFont(UIFont::systemFontOfSize(13));
        button->titleLabel()->setTextAlignment(NSTextAlignmentCenter);
        // Incremented here, after the frame has used the index, so the tags run 0, 1, 2 from left
        // to right.
        button->setTag(index++);
        button->addTarget(self<NSObject>(), SEL("channelTapped:", &KLShareActionController::channelTapped),
                          UIControlEventTouchUpInside);
        panel->addSubview(button);
    }

    auto cancel = UIButton::buttonWithType(UIButtonTypeCustom);
    // The panel is 200 high, so the button fills its last 50 points, from 150 to 200.
    cancel->initWithFrame(CGRectMake(0, kPanelHeight - 50, screen.size.width, 50));
    cancel->setTitle("取消", UIControlStateNormal);
    cancel->setTitleColor(UIColor::colorWithRed(51 / 255.0, 51 / 255.0, 51 / 255.0, 1), UIControlStateNormal);
    cancel->addTarget(self<NSObject>(), SEL("cancel", &KLShareActionController::cancel), UIControlEventTouchUpInside);
    panel->addSubview(cancel);
    setView(root);
}

void KLShareActionController::cancel() { UIViewController_ModalPresent::dismissModalController(self<UIViewController>()); }

void KLShareActionController::channelTapped(std::shared_ptr<UIButton>) { cancel(); }
