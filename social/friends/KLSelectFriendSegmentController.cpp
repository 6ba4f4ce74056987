/*
 * Assembles the picker's two tabs and, when an earlier choice exists, a bar under them, then
 * relays what the user decides to a weakly held delegate. The earlier choice must be set before
 * the view loads, since viewDidLoad reads it once to settle both the tabs' height and the bar. A
 * tab reports its pick to selectedFriend, which keeps it and passes it on; a later change of the
 * kept choice does not rebuild the bar.
 */
#include "social/friends/KLSelectFriendSegmentController.h"

#include "platform/foundation/base/ClassRegistry.h"
#include "platform/uikit/controllers/UINavigationBar.h"
#include "platform/uikit/controllers/UINib.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "social/friends/KLSelectedFriendView.h"
#include "ui/screens/ZBNavigationController.h"

KELO_CLASS(KLSelectFriendSegmentController) {}

namespace {

// A field of the chosen person, a record object or a dictionary.
std::string chosenText(const ValueDictionary& choice, const char* key) {
    const Value& info = choice["selectFriendInfo"];
    if (const auto* dictionary = info.dictionary()) return (*dictionary)[key].stringValue().value_or("");
    if (auto object = info.object()) return object->valueForKey(key).stringValue().value_or("");
    return {};
}

}  // namespace

// A dictionary without a person counts as no choice: a message alone brings no bar and leaves the
// tabs at full height.
bool KLSelectFriendSegmentController::hasChoice() const {
    return selectFriendInfoDic_ && !(*selectFriendInfoDic_)["selectFriendInfo"].isNothing();
}

void KLSelectFriendSegmentController::viewDidLoad() {
    KLSegementController::viewDidLoad();
    setTitle("选择拼友");
    navigationBar()->setClipsToBounds(true);
    ZBNavigationController::setNavigationBarLeftItemWithTitle("取消", self<UIViewController>(),
                                                              SEL("cancel", &KLSelectFriendSegmentController::cancel));

    const bool chosen = hasChoice();
    const double pageHeight = controllerCollection()->bounds().size.height;
    std::vector<UIViewControllerRef> tabs;
    for (unsigned long type : {KLSelectFriendController::kMyFriends, KLSelectFriendController::kRecentPartners}) {
        auto tab = alloc<KLSelectFriendController>();
        tab->init();
        tab->setType(type);
        tab->setTitle(type == KLSelectFriendController::kMyFriends ? "我的好友" : "最近拼友");
        // The tab holds this delegate weakly, so the picker owning its tabs makes no ownership
        // cycle.
        tab->setDelegate(std::dynamic_pointer_cast<KLSelectFriendControllerDelegate>(self<NSObject>()));
        // With a page 600 high, an earlier choice gives both tabs 540 and leaves 60 for the bar.
        tab->setHeight(chosen ? pageHeight - kSelectedBarHeight : pageHeight);
        tabs.push_back(tab);
    }
    setControllers(tabs);

    if (!chosen) return;
    selectedView_ = loadLastNibObject<KLSelectedFriendView>(KLSelectedFriendView::kNibName);
    if (!selectedView_) return;
    selectedView_->titleLabel()->setText("您已选择了" + chosenText(*selectFriendInfoDic_, "name"));
    selectedView_->descLabel()->setText((*selectFriendInfoDic_)["message"].stringValue().value_or(""));
    selectedView_->cancelBtn()->layer()->setCornerRadius(4);
    selectedView_->cancelBtn()->setClipsToBounds(true);
    selectedView_->cancelBtn()->addTarget(self<NSObject>(), SEL("cancelSelected", &KLSelectFriendSegmentController::cancelSelected),
                                          UIControlEventTouchUpInside);
    auto content = contentView();
    const CGSize size = content->bounds().size;
    selectedView_->setFrame(CGRectMake(0, size.height - kSelectedBarHeight, size.width, kSelectedBarHeight));
    // Stretching the width and the top margin keeps the bar at the bottom edge when the content
    // view is resized.
    selectedView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    content->addSubview(selectedView_);
}

std::shared_ptr<KLSelectFriendController> KLSelectFriendSegmentController::tab(unsigned long type) const {
    for (const auto& child : controllers()) {
        auto tab = std::dynamic_pointer_cast<KLSelectFriendController>(child);
        if (tab && tab->type() == type) return tab;
    }
    return nullptr;
}

void KLSelectFriendSegmentController::cancel() { dismissViewControllerAnimated(true); }

void KLSelectFriendSegmentController::cancelSelected() {
    dismissViewControllerAnimated(true);
    selectFriendInfoDic_.reset();
    if (auto delegate = delegate_.lock()) delegate->selectedFriend(std::nullopt);
}

// Closes nothing itself; the choice is kept before the delegate hears of it.
void KLSelectFriendSegmentController::selectedFriend(const std::optional<ValueDictionary>& dic) {
    selectFriendInfoDic_ = dic;
    if (auto delegate = delegate_.lock()) delegate->selectedFriend(dic);
}
