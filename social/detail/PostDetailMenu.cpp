/*
 * Carries out the choices of the post detail's menu in steps that start from the screen and hand
 * control back to it. A confirmed deletion goes back through the screen's requestDeletePost, and
 * loaded report reasons through its popComplainController, so the screen stays in charge of what
 * follows. The menu view is the only state kept here. Callbacks that need the screen after a wait
 * hold it weakly and lock it first.
 */
#include "social/detail/PostDetailMenu.h"

#include <nlohmann/json.hpp>

#include "core/api/KLPhpClient.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "social/detail/KLComplainResonController.h"
#include "social/detail/KLPostDetailController.h"
#include "social/detail/PostDetailFailure.h"
#include "social/feed/PostEntity.h"
#include "ui/KLPopDownMenuView.h"
#include "ui/UIView+Loading.h"
#include "ui/UIViewController+ModalPresent.h"
#include "ui/overlays/KLActionSheetController.h"

namespace {

constexpr const char* kDeletePostPath = "/Post/deletePost";
constexpr const char* kBaseStringListPath = "/Common/getBaseStringList";

}  // namespace

void PostDetailMenu::show(const Screen& screen) {
    // Read once, so that the title and the icon cannot disagree about whose post it is.
    const bool mine = screen->isMyPost();
    menu_ = KLPopDownMenuView::showMeauViewWithtitleArray({mine ? "删除动态" : "匿名举报"}, {mine ? "icon_del" : "icon_dropdown_complain"});
    menu_->setDelegate(screen);
    menu_->showUnderRightNavItem();
}

void PostDetailMenu::askDeletePost(const Screen& screen) {
    // The handler runs only if the user picks the action, so it must not keep the screen alive;
    // with the screen gone it does nothing.
    std::weak_ptr<KLPostDetailController> weak = screen;
    auto action = alloc<KLActionSheetAction>();
    std::weak_ptr<KLActionSheetController> weakSheet;
    auto sheet = alloc<KLActionSheetController>();
    // Has to be set before the lambda below is built: the lambda copies weakSheet at that moment,
    // and a copy of an empty pointer would never lock, so the sheet would not be dismissed.
    weakSheet = sheet;
    action->initWithTitleAndAction("删除动态", [weak, weakSheet](const KLActionSheetActionRef&) {
        auto me = weak.lock();
        if (!me) return;
        UIView_Loading::showLoading(me->contentView());
        if (auto shown = weakSheet.lock()) UIViewController_ModalPresent::dismissModalController(shown);
        me->requestDeletePost();
    });
    sheet->initWithTitleActions("", {action});
    UIViewController_ModalPresent::presentModalController(screen, sheet);
}

void PostDetailMenu::deletePost(const Screen& screen) {
    const auto& post = screen->postEntity();
    // Without a held post the id the screen was opened with is sent instead, so the request does
    // not depend on a loaded post.
    ValueDictionary params{{"user_cid", KLAuth::userCid().value_or("")}, {"post_id", post ? post->post_cid : screen->post_id()}};
    std::weak_ptr<KLPostDetailController> weak = screen;
    KLPhpClient::request(
        kDeletePostPath, params,
        [weak](const NSErrorPtr&, const std::optional<Json>&) {
            // This strong pointer keeps the screen alive to the end of the callback, although the
            // pop below may drop the navigation stack's hold on it.
            auto me = weak.lock();
            if (!me) return;
            UIView_Loading::hideLoading(me->contentView());
            NSNotificationCenter::defaultCenter()->removeObserver(me.get());
            // Copied out before the pop, so that the call after it does not read the screen's
            // member again.
            auto deleted = me->deletePostBlock;
            if (auto nav = me->navigationController()) nav->popViewControllerAnimated(true);
            if (deleted) deleted();
        },
        [weak](const NSErrorPtr& error, const std::optional<Json>& reply) {
            // Only the uncovering needs the screen; the failure is shown even when the screen has
            // gone.
            if (auto me = weak.lock()) UIView_Loading::hideLoading(me->contentView());
            PostDetailFailure::show(error, reply);
        });
}

void PostDetailMenu::requestReport(const Screen& screen) {
    ValueDictionary params{{"user_cid", KLAuth::userCid().value_or("")}, {"type", "PostComplainReasons"}};
    std::weak_ptr<KLPostDetailController> weak = screen;
    KLPhpClient::request(
        kBaseStringListPath, params,
        [weak](const NSErrorPtr&, const std::optional<Json>& reply) {
            auto me = weak.lock();
            // A reply that is no object, or has no "list" array, ends here without a message and
            // without a report screen.
            if (!me || !reply || !reply->is_object()) return;
            auto list = reply->find("list");
            if (list == reply->end() || !list->is_array()) return;
            std::vector<std::string> reasons;
            for (const auto& item : *list) {
                // Entries that are not strings are skipped: ["a", 5, "b"] gives "a" and "b". An
                // empty list still goes on, with no reasons.
                if (item.is_string()) reasons.push_back(item.get<std::string>());
            }
            me->popComplainController(reasons);
        },
        [](const NSErrorPtr& error, const std::optional<Json>& reply) { PostDetailFailure::show(error, reply); });
}

void PostDetailMenu::openReport(const Screen& screen, const std::vector<std::string>& reasons) {
    const auto& post = screen->postEntity();
    if (!post) {
        screen->setRightItem(nullptr);
        return;
    }
    auto report = alloc<KLComplainResonController>();
    report->init();
    // The post and the reasons are handed over before the push, so the report screen has both by
    // the time it is shown.
    report->setPostEntity(post);
    report->setReasonList(reasons);
    if (auto nav = screen->navigationController()) nav->pushViewController(report, true);
}
