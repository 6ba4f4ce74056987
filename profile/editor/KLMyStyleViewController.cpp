/*
 * Shows the style tags a user can pick, in three grids by type, and returns the choice as one
 * text. viewDidLoad builds the scroll view and requests the options; showOptions then sorts them
 * by type, marks those found in stylishesStr_ and stacks the grids. The grids hold the live
 * selection, so selectingTags gathers it from them whenever it is needed. Saving passes the text
 * to the delegate, and cancelling just closes.
 */
#include "profile/editor/KLMyStyleViewController.h"

#include <algorithm>

#include "core/api/HttpManager.h"
#include "core/model/StylishEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/session/GlobalObj.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/scroll/UIScrollView.h"
#include "platform/uikit/view/UIScreen.h"
#include "profile/editor/ProfileFieldScreens.h"
#include "ui/KLBarButtonItem.h"
#include "ui/KLPalette.h"
#include "ui/overlays/KLNotifyView.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLMyStyleViewController) {}

namespace {

constexpr CGFloat kStyleFirstGridTop = 50;
constexpr CGFloat kStyleGridGap = 15;
constexpr CGFloat kStyleBottomRoom = 80;

}  // namespace

void KLMyStyleViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    auto content = contentView();
    content->setBackgroundColor(KLPalette::pageBackground());
    setTitle("我的范儿");
    ZBNavigationController::setNavigationBarLeftItemWithTitle("取消", self<UIViewController>(),
                                                              SEL("cancel", &KLMyStyleViewController::cancel));
    saveItem_ = alloc<KLBarButtonItem>();
    saveItem_->initWithTitle("保存", KLBarButtonItem::kFilledStyle, self(),
                             SEL("saveMyStylies", &KLMyStyleViewController::saveMyStylies));
    // Showing the stored tags does not enable it here; that waits for a grid's call to
    // noTagsSelectedInView.
    saveItem_->setEnable(false);
    setRightItem(saveItem_);

    auto scroll = alloc<UIScrollView>();
    scroll->initWithFrame(content->bounds());
    scroll->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    scroll->setShowsVerticalScrollIndicator(false);
    content->addSubview(scroll);
    contentSrollView_ = scroll;

    auto tips = alloc<UILabel>();
    tips->initWithFrame(CGRectMake(15, 15, UIScreen::mainScreen()->bounds().size.width - 20, 25));
    tips->setFont(UIFont::systemFontOfSize(13));
    tips->setTextAlignment(NSTextAlignmentRight);
    tips->setTextColor(KLPalette::textSecondary());
    tips->setText("每个维度最多可以选择2个标签哦！");
    scroll->addSubview(tips);
    tipsLab_ = tips;

    // Requested last, since showOptions gives up when there is no scroll view to put the grids in.
    getSytleTags();
}

void KLMyStyleViewController::viewWillAppear(bool animated) {
    KLBaseController::viewWillAppear(animated);
    // On a first appearance the reply may still be outstanding; without a third grid the call
    // returns early, and showOptions sets the height later.
    updateContentHeight();
}

void KLMyStyleViewController::getSytleTags() {
    ValueDictionary params;
    auto user = GlobalObj::userInfoEntity();
    // Without a current user the request still goes out, with an empty id.
    params.set("user_cid", user ? user->cid : std::string());
    std::weak_ptr<KLMyStyleViewController> weak = self<KLMyStyleViewController>();
    HttpManager::sharedHttpManager()->httpRequestWithURL(
        "V3/User/getStylishList", params,
        [weak](const HTTPRequestOperationPtr&, const std::shared_ptr<NSObject>& model, const ErrorEntityPtr& status) {
            auto me = weak.lock();
            if (!me) return;
            // A missing status counts as a failure, but a silent one: a toast needs a non-empty
            // message.
            if (!status || status->code() != 0) {
                if (status && status->message() && !status->message()->empty()) KLNotifyView::showMessage(*status->message());
                return;
            }
            auto list = std::dynamic_pointer_cast<StylishList>(model);
            // A model of another type is treated as an empty list, so the three grids are still
            // built, without options.
            me->showOptions(list ? list->list : Tags{});
        },
        [weak](const HTTPRequestOperationPtr&, const NSErrorPtr& error) {
            if (weak.lock() && error) KLNotifyView::showMessage(error->localizedDescription());
        },
        HttpModelClass::of<StylishList>());
}

void KLMyStyleViewController::showOptions(const Tags& options) {
    auto scroll = contentSrollView();
    if (!scroll) return;
    Tags byType[3];
    // Types 1 to 3 map to indexes 0 to 2. Null options and other types are skipped, which also
    // keeps the index inside the array.
    for (const auto& option : options)
        if (option && option->type >= 1 && option->type <= 3) byType[option->type - 1].push_back(option);
    Tags chosen[3];
    // originalTags_ keeps each stored tag whatever its type, while the grids receive only those of
    // types 1 to 3.
    originalTags_ = StylishEntity::entitiesFromStoredText(stylishesStr_);
    for (const auto& tag : originalTags_)
        if (tag->type >= 1 && tag->type <= 3) chosen[tag->type - 1].push_back(tag);
    // Each grid starts 15 below the previous one. With heights of 100, 120 and 80 the tops are 50,
    // 165 and 300; the last ends at 380, and the content height becomes 380 + 80 = 460.
    CGFloat top = kStyleFirstGridTop;
    for (int i = 0; i < 3; ++i) {
        // A repeated call replaces the grids; without the removal the old ones would stay in the
        // scroll view beneath the new.
        if (auto old = grids_[i].lock()) old->removeFromSuperview();
        auto grid = KLStyleTagsView::tagsWithOptionAryAndSelectedTags(byType[i], chosen[i]);
        grid->setDelegate(std::dynamic_pointer_cast<KLStyleTagsViewDelegate>(self<UIViewController>()));
        CGRect frame = grid->frame();
        frame.origin.y = top;
        grid->setFrame(frame);
        scroll->addSubview(grid);
        grids_[i] = grid;
        top = CGRectGetMaxY(frame) + kStyleGridGap;
    }
    recentTags_ = selectingTags();
    updateContentHeight();
}

void KLMyStyleViewController::updateContentHeight() {
    auto scroll = contentSrollView();
    auto last = grids_[2].lock();
    if (!scroll || !last) return;
    scroll->setContentSize(CGSizeMake(scroll->bounds().size.width, CGRectGetMaxY(last->frame()) + kStyleBottomRoom));
}

// Joins the selections in grid order, so tags of type 1 come first and the saved text follows that
// order, not the order of tapping.
KLMyStyleViewController::Tags KLMyStyleViewController::selectingTags() const {
    Tags all;
    for (const auto& weak : grids_)
        if (auto grid = weak.lock()) all.insert(all.end(), grid->selectingTagsAry().begin(), grid->selectingTagsAry().end());
    return all;
}

// Asks all three grids instead of the calling one: emptying one grid must not disable saving while
// another still has a selection. With nothing selected anywhere, saving is off.
void KLMyStyleViewController::noTagsSelectedInView(const std::shared_ptr<KLStyleTagsView>&) {
    const bool any = std::any_of(std::begin(grids_), std::end(grids_), [](const auto& weak) {
        auto grid = weak.lock();
        return grid && !grid->selectingTagsAry().empty();
    });
    if (saveItem_) saveItem_->setEnable(any);
}

bool KLMyStyleViewController::isTagChanged() {
    recentTags_ = selectingTags();
    if (recentTags_.size() != originalTags_.size()) return false;
    return std::all_of(originalTags_.begin(), originalTags_.end(), [&](const auto& stored) {
        return std::any_of(recentTags_.begin(), recentTags_.end(),
                           [&](const auto& now) { return now->content == stored->content; });
    });
}

void KLMyStyleViewController::saveMyStylies() {
    KLNotifyView::showMessage("保存成功");
    // Built from the grids while they are still on screen, before the dismissal below;
    // stylishesStr_ is left unchanged, and the delegate receives the new text.
    const std::string text = StylishEntity::storedTextOf(selectingTags());
    if (auto d = delegate()) d->comitBtnClickStylishes(text);
    ProfileFieldScreens::dismiss(self<UIViewController>());
}

void KLMyStyleViewController::cancel() { ProfileFieldScreens::dismiss(self<UIViewController>()); }
