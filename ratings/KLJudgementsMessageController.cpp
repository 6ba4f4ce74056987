/*
 * Loads a single review when the view loads and shows it as the one row of a table. The reply goes
 * through readReply, which settles the user's role and whether the review is about them; the
 * title, both cells and the actions work from these results. Button taps in the cell arrive at
 * handler, which opens the share screen, the answer box or the ride's order. A finished answer
 * comes back through InputViewFinished, is sent, and once accepted is written into the kept
 * review. Until judgement_ is set, the table has no rows and handler does nothing.
 */
#include "ratings/KLJudgementsMessageController.h"

#include <algorithm>

#include "core/api/KLPhpClient.h"
#include "core/session/KLAuth.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/text/NSString.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/table/UITableView.h"
#include "ratings/KLReviewAnswer.h"
#include "ratings/KLReviewItem.h"
#include "shell/links/KLLinks.h"
#include "ui/KLPalette.h"
#include "ui/UIView+Loading.h"
#include "ui/overlays/KLNotifyView.h"

KELO_CLASS(KLJudgementsMessageController) {
    cls.property("id", &Self::id, &Self::setId);
    cls.property("role", &Self::role, &Self::setRole);
}

std::optional<KLJudgementsMessageController::Reading> KLJudgementsMessageController::readReply(const Json& reply,
                                                                                               const std::string& userCid) {
    // The type is tested before the value is read because get<double> throws on a text. So a code
    // of "0" sent as text is refused like a missing one, and reading as double lets 0 and 0.0 both
    // pass.
    if (!reply.is_object() || !reply.contains("code") || !reply["code"].is_number() || reply["code"].get<double>() != 0) {
        return std::nullopt;
    }
    auto item = KLReviewItem::oneReview(reply);
    if (!item) return std::nullopt;
    Reading reading;
    reading.item = *item;
    const auto driver = KLReviewItem::author(*item, 1);  // "driver_info"
    const auto cid = driver.find("cid");
    // Only the driver's cid is compared. A missing cid, or one that is not a text, counts as no
    // match and leaves the user as passenger (1).
    reading.currentRole = cid != driver.end() && cid->is_string() && cid->get<std::string>() == userCid ? 2 : 1;
    const bool driverWrote = reply.contains("d2pReview") && reply["d2pReview"].is_object();
    // The key of the reply gives the direction: under "d2pReview" the driver wrote, so the
    // passenger (1) is reviewed; otherwise the driver (2) is. Example: "d2pReview" with the user
    // as driver gives reviewedRole 1 and currentRole 2, so the review is not about the user.
    const long reviewedRole = driverWrote ? 1 : 2;
    reading.isJudingMe = reviewedRole == reading.currentRole;
    return reading;
}

void KLJudgementsMessageController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("评价");
    auto content = contentView();
    tableview_ = alloc<UITableView>();
    tableview_->initWithFrameStyle(content->bounds(), UITableViewStylePlain);
    tableview_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableview_->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    tableview_->setBackgroundColor(KLPalette::pageBackground());
    tableview_->registerNibForCellReuseIdentifier(KLUserCommentsCell::kNibName, KLUserCommentsCell::kReuseIdentifier);
    tableview_->setDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(self()));
    tableview_->setDelegate(std::dynamic_pointer_cast<UITableViewDelegate>(self()));
    content->addSubview(tableview_);

    UIView_Loading::showLoading(content);
    ValueDictionary params;
    params.set("user_cid", KLAuth::userCid().value_or(""));
    params.set("review_id", id_);
    params.set("type", static_cast<std::int64_t>(role_));
    // The reply may come after the screen is gone. The weak pointer keeps the request from holding
    // the screen alive, and the callback then ends at the failed lock.
    std::weak_ptr<KLJudgementsMessageController> weak = weakSelf<KLJudgementsMessageController>();
    KLPhpClient::request("/User/getReview", params, [weak](const NSErrorPtr& error, const std::optional<Json>& reply) {
        auto me = weak.lock();
        if (!me) return;
        // Comes before the error checks, so that a failed or refused request also ends the loading
        // view.
        UIView_Loading::hideLoading(me->contentView());
        if (error || !reply) return;
        auto reading = readReply(*reply, KLAuth::userCid().value_or(""));
        if (!reading) return;
        // All three values must be set before reloadData, since the row count, the cell and its
        // height are worked out from them.
        me->judgement_ = reading->item;
        me->currentRole_ = reading->currentRole;
        me->isJudingMe_ = reading->isJudingMe;
        me->setTitle(me->isJudingMe_ ? "评价" : "回复");
        me->tableview_->reloadData();
    });
}

void KLJudgementsMessageController::goBack() {
    dismissInput();
    KLBaseController::goBack();
}

void KLJudgementsMessageController::dismissInput() {
    // The input controller exists only after the first answer was begun, so there may be nothing
    // to dismiss.
    if (inputController_) inputController_->dismiss();
}

NSInteger KLJudgementsMessageController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) {
    return judgement_ ? 1 : 0;
}

UITableViewCellRef KLJudgementsMessageController::tableViewCellForRowAtIndexPath(const UITableViewRef& tableView,
                                                                                const NSIndexPath& indexPath) {
    auto cell = tableView->dequeueReusableCellWithIdentifier(KLUserCommentsCell::kReuseIdentifier, indexPath);
    auto comments = std::dynamic_pointer_cast<KLUserCommentsCell>(cell);
    if (comments && judgement_) {
        comments->setDelegate(std::dynamic_pointer_cast<KLUserCommentsCellDelegate>(self()));
        comments->setFromMessage(true);
        comments->configCellWithMessageJudgementRoleTypeIsJudingMe(*judgement_, currentRole_, isJudingMe_);
    }
    return cell;
}

std::optional<CGFloat> KLJudgementsMessageController::tableViewHeightForRowAtIndexPath(const UITableViewRef& tableView,
                                                                                     const NSIndexPath&) {
    if (!judgement_) return kMinimumRowHeight;
    // The height is measured on a cell of its own, loaded from the nib once and never shown in the
    // table. It must be filled exactly as the visible cell is in tableViewCellForRowAtIndexPath,
    // or the row would be cut off or too tall.
    if (!measuringCell_) {
        auto nib = UINib::nibWithNibName(KLUserCommentsCell::kNibName, nullptr);
        auto objects = nib ? nib->instantiateWithOwner(nullptr, {}) : std::vector<std::shared_ptr<NSObject>>{};
        measuringCell_ = objects.empty() ? nullptr : std::dynamic_pointer_cast<KLUserCommentsCell>(objects.front());
    }
    if (!measuringCell_) return kMinimumRowHeight;
    measuringCell_->setFromMessage(true);
    measuringCell_->configCellWithMessageJudgementRoleTypeIsJudingMe(*judgement_, currentRole_, isJudingMe_);
    // The minimum wins over a short review: a fitting height of 120 gives a row of 150, one of 210
    // stays 210.
    return std::max(kMinimumRowHeight, measuringCell_->fittingHeightForWidth(tableView->bounds().size.width));
}

void KLJudgementsMessageController::scrollViewWillBeginDragging(const UIScrollViewRef&) { dismissInput(); }

void KLJudgementsMessageController::handler(long action) {
    if (!judgement_) return;
    auto analytics = UsageAnalytics::primary();
    const bool driver = currentRole_ == 2;
    switch (action) {
        case 0: {
            dismissInput();
            analytics->event(driver ? "d_comment_share" : "p_comment_share");
            auto board = UIStoryboard::storyboardWithName("AllJudge", nullptr);
            auto share = board ? board->instantiateViewControllerWithIdentifier("KLJudgeShare") : nullptr;
            if (!share) return;
            // The storyboard hands back a general controller, so the review and role go in by key.
            // Both are set before the push, so they are there when the screen comes up.
            share->setValueForKey(Value::fromJson(*judgement_), "judement");
            share->setValueForKey(Value(static_cast<std::int64_t>(currentRole_)), "role");
            if (auto navigation = navigationController()) navigation->pushViewController(share, true);
            return;
        }
        case 1: {
            // Answered is tested before closed, so a review that is both gets the toast about the
            // earlier answer, not the one about the time limit.
            if (KLReviewItem::isAnswered(*judgement_)) {
                KLNotifyView::showMessage("您已经回评过了");
                return;
            }
            if (KLReviewItem::isClosed(*judgement_)) {
                KLNotifyView::showMessage("超过3天不能回复了，下次早点哦");
                return;
            }
            // Built on the first answer and kept for later ones; only the placeholder is set anew
            // each time.
            if (!inputController_) {
                inputController_ = alloc<KLInputViewController>();
                inputController_->init();
                inputController_->setInputDelegate(std::dynamic_pointer_cast<InputViewDelegate>(self()));
                inputController_->setMaxLength(static_cast<std::int64_t>(KLReviewAnswer::kMaxLength));
            }
            // The role passed is the user's own, the reviewed side, and the lookup gives the other
            // side: role 1 yields the driver, as in readReply. Without a text name the placeholder
            // simply has no name in it.
            const auto author = KLReviewItem::author(*judgement_, currentRole_);
            const auto name = author.find("name");
            const std::string nickname = name != author.end() && name->is_string() ? name->get<std::string>() : std::string();
            inputController_->setPlaceHolder(NSString::stringWithFormat("对%s说点什么", nickname.c_str()));
            inputController_->presentInController(self<UIViewController>());
            analytics->event(driver ? "p_comment_reply" : "d_comment_reply");
            return;
        }
        case 2: {
            dismissInput();
            analytics->event(driver ? "d_comment_evaluate" : "p_comment_evaluate");
            auto order = KLLinks::orderScreen({.rideId = KLReviewItem::rideId(*judgement_), .role = currentRole_});
            if (auto navigation = navigationController(); navigation && order) navigation->pushViewController(order, true);
            return;
        }
        default: return;
    }
}

void KLJudgementsMessageController::InputViewFinished(const std::shared_ptr<KLInputViewController>& inputView,
                                                      const std::string& text) {
    // A text that is too long returns before the dismissal, so the box stays open and the user can
    // shorten it. A blank one closes the box and sends nothing.
    const auto checked = KLReviewAnswer::check(text);
    if (checked.check == KLReviewAnswer::Check::TooLong) {
        KLNotifyView::showMessage(KLReviewAnswer::kTooLongText);
        return;
    }
    if (inputView) inputView->dismiss();
    if (checked.check == KLReviewAnswer::Check::Blank || !judgement_) return;
    const std::string answer = checked.text;
    std::weak_ptr<KLJudgementsMessageController> weak = weakSelf<KLJudgementsMessageController>();
    // The callback holds its own copy of the answer, because the checked text is gone by the time
    // the server replies. A refused answer leaves the review as it was.
    KLReviewAnswer::send(*judgement_, answer, [weak, answer](bool accepted) {
        auto me = weak.lock();
        if (!me || !accepted || !me->judgement_) return;
        // The accepted answer goes into the local copy, so the reload can show it without asking
        // for the review again.
        KLReviewItem::setAnswer(*me->judgement_, answer);
        me->tableview_->reloadData();
    });
}
