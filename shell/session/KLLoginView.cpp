/*
 * Supplies the log-in panel from a view file that exists only as code. A boot hook registers a
 * factory under the view file's name, and loadFromNib asks for that name and resizes the view it
 * gets. The subviews are placed by the width the view has when they are built, and autoresizing
 * masks carry them along when the frame changes. awakeFromNib builds them, then rounds and wires
 * the button, whose tap opens the login URL through the application.
 */
#include "shell/session/KLLoginView.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/CALayer.h"
#include "ui/KLPalette.h"

KELO_CLASS(KLLoginView) {}

namespace {

// The view file: the panel filling its owner's width, the tip in the middle, the button under it.
[[maybe_unused]] const bool kLoginViewNibHooked = platform::registerBootHook("KLLoginView.nib", 0, [] {
    // The size given here is provisional, since loadFromNib sets the caller's frame afterwards.
    platform::registerNib(KLLoginView::kNibName, [](const std::shared_ptr<NSObject>&, const ValueDictionary&) {
        auto view = alloc<KLLoginView>();
        view->initFromNib(CGRectMake(0, 0, 375, 300));
        return std::vector<std::shared_ptr<NSObject>>{view};
    });
});

}  // namespace

std::shared_ptr<KLLoginView> KLLoginView::loadFromNib(const CGRect& frame) {
    // A null view skips the resizing and is returned as null, so callers have to check.
    auto view = loadLastNibObject<KLLoginView>(kNibName);
    if (view) view->setFrame(frame);
    return view;
}

void KLLoginView::build() {
    // tipView_ doubles as the mark that the panel is built, so a second call adds no second set of
    // subviews.
    if (tipView_) return;
    const CGFloat width = bounds().size.width;
    setBackgroundColor(KLPalette::pageBackground());
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tipView_ = alloc<UIView>();
    tipView_->initWithFrame(CGRectMake(0, 60, width, 180));
    tipView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    addSubview(tipView_);

    tipImg_ = alloc<UIImageView>();
    // At a width of 375 the image starts at 157.5. The flexible margins share a later change of
    // width: at 320 each loses 27.5, which leaves 130 and keeps the image centred.
    tipImg_->initWithFrame(CGRectMake((width - 60) / 2, 0, 60, 60));
    tipImg_->setImage(UIImage::imageNamed("login_tip"));
    tipImg_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);
    tipView_->addSubview(tipImg_);

    tipLabel_ = alloc<UILabel>();
    tipLabel_->initWithFrame(CGRectMake(15, 72, width - 30, 20));
    tipLabel_->setText("登录后才能查看消息哦");
    tipLabel_->setFont(UIFont::systemFontOfSize(14));
    tipLabel_->setTextColor(KLPalette::textSecondary());
    tipLabel_->setTextAlignment(NSTextAlignmentCenter);
    tipLabel_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    tipView_->addSubview(tipLabel_);

    loginBtn_ = UIButton::buttonWithType(UIButtonTypeCustom);
    loginBtn_->initWithFrame(CGRectMake((width - 140) / 2, 110, 140, 40));
    loginBtn_->setTitle("立即登录", UIControlStateNormal);
    loginBtn_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    loginBtn_->titleLabel()->setFont(UIFont::systemFontOfSize(16));
    loginBtn_->setBackgroundColor(KLPalette::accent());
    loginBtn_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);
    tipView_->addSubview(loginBtn_);
}

void KLLoginView::awakeFromNib() {
    UIView::awakeFromNib();
    // build has to come first, because loginBtn_ is null until then.
    build();
    loginBtn_->layer()->setCornerRadius(4);
    loginBtn_->setClipsToBounds(true);
    loginBtn_->addTarget(self<NSObject>(), SEL("goLogin:", &KLLoginView::goLogin), UIControlEventTouchUpInside);
}

void KLLoginView::goLogin() {
    if (auto app = UIApplication::sharedApplication()) app->openURL(NSURL::URLWithString(kLoginURL));
}
