#include "trip/waiting/KLWaitingActionController.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLHorizoneLayoutView.h"
#include "ui/KLPalette.h"
#include "ui/media/CustomButton.h"

KELO_CLASS(KLWaitingActionController) {
    cls.readonly("panelHeight", &Self::panelHeight);
}

KLWaitingActionController::KLWaitingActionController() : orderInfos_(std::make_shared<Json>()) {}

void KLWaitingActionController::setOrderInfos(const Json& orderInfos) {
    orderInfos_ = std::make_shared<Json>(orderInfos);
}

void KLWaitingActionController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    contentView()->setBackgroundColor(UIColor::whiteColor());
    initViews();
}

std::shared_ptr<CustomButton> KLWaitingActionController::actionButton(const char* title, const char* image) {
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width / 3;
    auto button = CustomButton::buttonWithFrame(CGRectMake(0, 0, width, 50), 0.6f, 0);
    button->setTitle(title, UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(12));
    button->setTitleColor(KLPalette::textSecondary(), UIControlStateNormal);
    button->setImage(UIImage::imageNamed(image), UIControlStateNormal);
    return button;
}

void KLWaitingActionController::initViews() {
    auto content = contentView();
    const CGFloat width = content->bounds().size.width;
    samewayView_ = alloc<UIView>();
    samewayView_->initWithFrame(CGRectMake(0, 0, width, 80));
    multiSwitch_ = alloc<UIView>();
    multiSwitch_->initWithFrame(CGRectMake(0, 80, width, 50));
    groupedActions_ = alloc<KLHorizoneLayoutView>();
    groupedActions_->initWithFrame(CGRectMake(0, 130, width, 70));
    for (const UIViewRef& v : std::vector<UIViewRef>{samewayView_, multiSwitch_, groupedActions_}) {
        v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        content->addSubview(v);
    }
    const Json* ride = platform::jsonMember(*orderInfos_, "ride");
    informFriendBtn_ = actionButton("通知拼友", "icon_notify_friends_grey");
    thanksFeeBtn_ = actionButton("感谢费", "b2_icon_cost");
    groupedActions_->addSubview(informFriendBtn_);
    groupedActions_->addSubview(thanksFeeBtn_);
    if (!(ride && platform::hasKey(*ride, "pkg_info"))) {
        messageBtn_ = actionButton("自由留言", "b2_icon_talk");
        messageBtn_->setImage(UIImage::imageNamed("b2_icon_talk_successful_press"), UIControlStateHighlighted);
        groupedActions_->addSubview(messageBtn_);
    }
    updateViews(ride && ride->is_object() ? ride : nullptr);
}

void KLWaitingActionController::updateViews(const Json* ride) {
    CGFloat height = kFullHeight;
    if (!orderInfos_->is_null() && ride) {
        const bool switchStays = !platform::hasKey(*ride, "mride_price_info") && platform::intValue(*ride, "person_num") <= 3 &&
                                 platform::intValue(*ride, "type") <= 6 && !platform::hasKey(*ride, "pkg_info");
        if (!switchStays) {
            multiSwitch_->setHidden(true);
            CGRect row = groupedActions_->frame();
            row.origin.y = 80;
            groupedActions_->setFrame(row);
            height = 150;
        }
        if (platform::hasKey(*ride, "pkg_info")) {
            samewayView_->setHidden(true);
            CGRect row = groupedActions_->frame();
            row.origin.y = 0;
            groupedActions_->setFrame(row);
            height -= 80;
        }
        const double fee = platform::doubleValue(*ride, "price") - platform::doubleValue(*ride, "suggest_price");
        if (fee > 0) {
            char title[32];
            std::snprintf(title, sizeof title, "%.0f元", fee);
            thanksFeeBtn_->setTitle(title, UIControlStateNormal);
            thanksFeeBtn_->setTitleColor(KLPalette::accent(), UIControlStateNormal);
            thanksFeeBtn_->setImage(UIImage::imageNamed("b2_icon_cost_successful"), UIControlStateNormal);
        }
        const Json* voice = platform::jsonMember(*ride, "voice_msg");
        if (messageBtn_ && (platform::hasKey(*ride, "origin_initiator_comment") || (voice && platform::hasKey(*voice, "url")))) {
            messageBtn_->setImage(UIImage::imageNamed("b2_icon_talk_successful"), UIControlStateNormal);
            messageBtn_->setTitleColor(KLPalette::accent(), UIControlStateNormal);
        }
    }
    height_ = height;
    CGRect frame = view()->frame();
    frame.size.height = height;
    view()->setFrame(frame);
    CGRect content = contentView()->frame();
    content.size.height = height;
    contentView()->setFrame(content);
}
