/*
 * Implements the friends list and the friend requests page it leads to. The list adds one header
 * row on load; a tap on it empties the unread request count and pushes the requests page, which
 * only sets its title.
 */
#include "social/KLFriendsAddListController.h"

#include "home/KLReddotInfo.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "social/KLFriendsListTableController.h"

KELO_CLASS(KLFriendsAddListController) {
}

KELO_CLASS(KLFriendsListTableController) {}

void KLFriendsAddListController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("新的好友");
}

void KLFriendsListTableController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("好友");
    auto content = contentView();
    requestsHeader_ = UIButton::buttonWithType(UIButtonTypeCustom);
    // The width is taken from the content view as it is at load time, so the content view must
    // exist by then.
    requestsHeader_->setFrame(CGRectMake(0, 0, content->bounds().size.width, 50));
    requestsHeader_->setBackgroundColor(UIColor::whiteColor());
    requestsHeader_->setTitle("新的好友", UIControlStateNormal);
    requestsHeader_->setTitleColor(UIColor::colorWithWhite(0.2, 1), UIControlStateNormal);
    requestsHeader_->titleLabel()->setFont(UIFont::systemFontOfSize(16));
    requestsHeader_->addTarget(self(), SEL("openFriendRequests", &KLFriendsListTableController::openFriendRequests),
                               UIControlEventTouchUpInside);
    content->addSubview(requestsHeader_);
}

void KLFriendsListTableController::openFriendRequests() {
    // The count is emptied on the tap itself, even when there is no navigation controller to push
    // the page.
    KLReddotInfo::shareInfo()->setFriendAddCount(0);
    auto requests = alloc<KLFriendsAddListController>();
    requests->init();
    if (auto navigation = navigationController()) navigation->pushViewController(requests, true);
}
