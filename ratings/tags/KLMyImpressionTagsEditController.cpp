/*
 * Runs a delete dialogue over a list of tags: clickDeleteTag remembers the model and asks,
 * alertDissmissedBy sends the request, and the reply handler takes the chip out of the cloud. The
 * deleting mode is stored in the models themselves, so it is switched on at each appearance and
 * off again at each disappearance.
 */
#include "ratings/tags/KLMyImpressionTagsEditController.h"

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/session/KLUser.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLMyImpressionTagsEditController) {}

namespace {

[[maybe_unused]] const bool kTagEditSceneRegistered = [] {
    platform::registerStoryboard(KLMyImpressionTagsEditController::kStoryboardName)
        .scene(KLMyImpressionTagsEditController::kSceneIdentifier, [] { return alloc<KLMyImpressionTagsEditController>(); });
    return true;
}();

constexpr CGFloat kTagEditMargin = 15;

}  // namespace

void KLMyImpressionTagsEditController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    ZBNavigationController::setNavigationBarLeftItem(0, self<UIViewController>(), SEL("back", &KLMyImpressionTagsEditController::back));
    setTitle("我的标签");
    const CGRect screen = UIScreen::mainScreen()->bounds();
    auto content = contentView();
    CGRect frame = content->frame();
    // The content is 64 points lower than the screen: 568 becomes 504.
    frame.size = CGSizeMake(screen.size.width, screen.size.height - 20 - 44);
    content->setFrame(frame);
    content->setBackgroundColor(UIColor::whiteColor());
    auto cloud = alloc<KLImpressionAllTagsView>();
    cloud->initWithFrame(CGRectMake(kTagEditMargin, 0, screen.size.width - 2 * kTagEditMargin, frame.size.height));
    cloud->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
    cloud->setDelegate(std::dynamic_pointer_cast<KLImpressionAllTagsViewDelegate>(self()));
    content->addSubview(cloud);
    tagsView_ = cloud;
    // A list handed over before the view loads is kept; the empty one only stands in when there is
    // none.
    if (!tagModels_) tagModels_ = std::make_shared<std::vector<KLImpressionTagModelRef>>();
}

// Writes into the shared model objects, not into the views, so the cloud shows the change only
// after an update. Anyone else who holds the same models sees the new mode too.
void KLMyImpressionTagsEditController::setModes(long mode) {
    if (!tagModels_) return;
    for (const auto& model : *tagModels_) {
        model->setControlMode(mode);
        model->setControlStyle(0);
    }
}

void KLMyImpressionTagsEditController::viewWillAppear(bool animated) {
    KLBaseController::viewWillAppear(animated);
    // The modes have to be set before the cloud is updated, because the update passes on these
    // models.
    setModes(1);
    if (auto cloud = tagsView()) {
        cloud->setHideAgreedTimes(true);
        cloud->updateViewWithTagModels(tagModels_);
    }
}

void KLMyImpressionTagsEditController::viewWillDisappear(bool animated) {
    KLBaseController::viewWillDisappear(animated);
    // Without this reset, other holders of the models would find them still in deleting mode after
    // the screen has closed.
    setModes(0);
}

void KLMyImpressionTagsEditController::back() {
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void KLMyImpressionTagsEditController::clickDeleteTag(const KLImpressionTagModelRef& model) {
    if (!model) return;
    // The alert's callback brings only the alert and a button index, so the model waits in this
    // member.
    tagModelToBeDelete_ = model;
    auto alert = alloc<KLAlertView>();
    alert->setTitle("提示");
    alert->setContent("该标签已被认可" + std::to_string(model->tagAgreedTimes()) + "次\n确认删除吗?");
    alert->setCancelText("取消");
    alert->setConfirmText("确定");
    alert->setAlertDelegate(std::dynamic_pointer_cast<KLAlertDelegate>(self()));
    alert->show();
}

void KLMyImpressionTagsEditController::alertDissmissedBy(const std::shared_ptr<KLAlertView>&, long index) {
    // Index 1 is the confirming button; any other index leaves the tag alone.
    if (index != 1 || !tagModelToBeDelete_) return;
    // The request captures its own reference, so a later tap on another badge, which replaces the
    // member, does not change which chip this reply removes.
    auto model = tagModelToBeDelete_;
    ValueDictionary params;
    params.set("user_cid", KLUser::currentUser()->valueForProperty("cid").stringValue().value_or(""));
    params.set("tags", model->tagContent());
    std::weak_ptr<KLMyImpressionTagsEditController> weak = weakSelf<KLMyImpressionTagsEditController>();
    KLPhpClient::request("/User/deleteUserTag", params, [weak, model](const NSErrorPtr& error, const std::optional<Json>& reply) {
        auto me = weak.lock();
        if (!me) return;
        if (reply && KLPhpClient::replyHasCode(reply, 0)) {
            if (auto cloud = me->tagsView()) cloud->deleteTag(model);
        }
        if (reply) {
            // The type and key are tested first because indexing a JSON value that is not an
            // object throws, and a const lookup needs the key to exist. Reading a message that is
            // not a string would throw as well.
            const Json* message = reply->is_object() && reply->contains("message") ? &(*reply)["message"] : nullptr;
            if (message && message->is_string() && !message->get<std::string>().empty()) KLNotifyView::showMessage(message->get<std::string>());
        } else if (error) {
            KLNotifyView::showMessage(error->localizedDescription());
        }
    });
}
