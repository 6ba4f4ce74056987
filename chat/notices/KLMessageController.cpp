#include "chat/notices/KLMessageController.h"

#include <algorithm>
#include <cstdlib>

#include "chat/cells/ChatUtils+Date.h"
#include "chat/notices/KLSystemActivitiesController.h"
#include "chat/screen/ChatPartnerLookup.h"
#include "chat/screen/SPrivateChatViewController.h"
#include "chat/store/KLRecentChat.h"
#include "core/api/RequestOrigin.h"
#include "core/session/KLAuth.h"
#include "core/util/ScreenOpening.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/Hooks.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/services/objectdb/RLMResults.h"
#include "platform/services/webimage/UIImageView+WebCache.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UINavigationItem.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controllers/UITabBarItem.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/view/UIScreen.h"
#include "shell/links/KLScreenNames.h"
#include "shell/session/KLLoginView.h"
#include "shell/session/KLReddotInfo.h"
#include "ui/UITabBarItem+Artwork.h"

KELO_CLASS(KLMessageController) {}
KELO_CLASS(KLMessageCell) {}
KELO_CLASS(KLFriendChatCell) {}

namespace {

[[maybe_unused]] const bool kMessageStoryboardHooked = platform::registerBootHook("SystemMessage.storyboard", 0, [] {
    platform::registerStoryboard(KLMessageController::kStoryboardName)
        .scene("KLMessageController", [] { return alloc<KLMessageController>(); })
        .initialScene("KLMessageController");
});

constexpr const char* kMessagePageName = "Message";

struct MessageTabRow {
    const char* icon;
    const char* title;
};
// Section 0 then section 1.
constexpr MessageTabRow kMessageTabFriendsRow{"icon_good_friends", "好友"};
constexpr MessageTabRow kMessageTabNoticeRows[] = {
    {"icon_broadcast", "广播"},
    {"icon_activity", "活动"},
    {"icon_notice", "通知"},
};

std::shared_ptr<UILabel> messageTabLabel(CGFloat size, const UIColorRef& colour) {
    auto label = alloc<UILabel>();
    label->initWithFrame(CGRectZero);
    label->setFont(UIFont::systemFontOfSize(size));
    label->setTextColor(colour);
    return label;
}

std::shared_ptr<UILabel> messageTabCountLabel() {
    auto label = messageTabLabel(12, UIColor::whiteColor());
    label->setBackgroundColor(UIColor::colorWithRed(1, 90 / 255.0, 60 / 255.0, 1));
    label->setTextAlignment(NSTextAlignmentCenter);
    return label;
}

void messageTabRound(const UIViewRef& view) {
    view->layer()->setCornerRadius(view->frame().size.height / 2);
    view->setClipsToBounds(true);
}

// The count bubble at the right edge: wide enough for its text, at least round.
void messageTabPlaceCount(const std::shared_ptr<UILabel>& label, CGFloat right, CGFloat centreY) {
    label->sizeToFit();
    const CGFloat width = std::max<CGFloat>(20, label->frame().size.width + 10);
    label->setFrame(CGRectMake(right - width, centreY - 10, width, 20));
    messageTabRound(label);
}

}  // namespace

// ---- Cells ----

void KLMessageCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    KLTableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    icon_ = alloc<UIImageView>();
    icon_->initWithFrame(CGRectMake(15, 15, 40, 40));
    titleLab_ = messageTabLabel(16, UIColor::colorWithWhite(0.2, 1));
    msgCount_ = messageTabCountLabel();
    for (const UIViewRef& view : {UIViewRef(icon_), UIViewRef(titleLab_), UIViewRef(msgCount_)}) contentView()->addSubview(view);
    messageTabRound(icon_);
}

void KLMessageCell::layoutSubviews() {
    KLTableViewCell::layoutSubviews();
    const CGSize size = contentView()->bounds().size;
    icon_->setFrame(CGRectMake(15, (size.height - 40) / 2, 40, 40));
    messageTabRound(icon_);
    titleLab_->setFrame(CGRectMake(70, 0, size.width - 140, size.height));
    messageTabPlaceCount(msgCount_, size.width - 15, size.height / 2);
}

void KLFriendChatCell::initWithStyleReuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) {
    UITableViewCell::initWithStyleReuseIdentifier(style, reuseIdentifier);
    avatarImageView_ = alloc<UIImageView>();
    avatarImageView_->initWithFrame(CGRectMake(15, 12, 46, 46));
    nickNameLabel_ = messageTabLabel(16, UIColor::colorWithWhite(0.2, 1));
    dateLabel_ = messageTabLabel(12, UIColor::colorWithWhite(0.6, 1));
    dateLabel_->setTextAlignment(NSTextAlignmentRight);
    messageLabel_ = messageTabLabel(14, UIColor::colorWithWhite(0.5, 1));
    messageCountLabel_ = messageTabCountLabel();
    for (const UIViewRef& view : {UIViewRef(avatarImageView_), UIViewRef(nickNameLabel_), UIViewRef(dateLabel_),
                                  UIViewRef(messageLabel_), UIViewRef(messageCountLabel_)})
        contentView()->addSubview(view);
}

void KLFriendChatCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    const CGSize size = contentView()->bounds().size;
    avatarImageView_->setFrame(CGRectMake(15, (size.height - 46) / 2, 46, 46));
    messageTabRound(avatarImageView_);
    nickNameLabel_->setFrame(CGRectMake(72, 13, size.width - 72 - 110, 22));
    dateLabel_->setFrame(CGRectMake(size.width - 105, 13, 90, 18));
    messageLabel_->setFrame(CGRectMake(72, 38, size.width - 72 - 50, 20));
    messageTabPlaceCount(messageCountLabel_, size.width - 15, 48);
}

void KLFriendChatCell::configWithChat(const std::shared_ptr<KLRecentChat>& chat) {
    if (!chat) return;
    UIImageView_WebCache::setImageWithURL(
        avatarImageView_, chat->friendAvatarUrl(),
        UIImage::imageNamed(chat->friendGender() == 1 ? "F0_default_male_colour" : "F0_default_female_colour"));
    nickNameLabel_->setText(KLMessageController::rowName(*chat));
    dateLabel_->setText(ChatUtils_Date::chatTimeByDate(chat->lastChattingDate()));
    messageLabel_->setText(chat->messageForReading());
    const long count = chat->unreadMsgsCount();
    messageCountLabel_->setText(KLMessageController::countText(count));
    messageCountLabel_->setHidden(count == 0);
    setNeedsLayout();
}

// ---- The screen ----

KLMessageController::~KLMessageController() {
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    KLReddotInfo::shareInfo()->unloadHandler(this);
}

void KLMessageController::awakeFromNib() {
    KLBaseController::awakeFromNib();
    UITabBarItem_Artwork::setTitleAndImages(tabBarItem(), "消息", "b1_bottom_message", "b1_bottom_message_orange");
}

void KLMessageController::viewDidLayoutSubviews() {
    KLBaseController::viewDidLayoutSubviews();
    // Its end clear of the tab bar, by the bar's height where it covers the list.
    if (tableView_) tableView_->setContentInset(UIEdgeInsetsMake(0, 0, tabBarOverlap(tableView_), 0));
}

void KLMessageController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    navigationItem()->setTitle("我的消息");
    tabBarItem()->setTitle("消息");
    setHideNavigationBar(false);
    auto content = contentView();
    tableView_ = alloc<UITableView>();
    tableView_->initWithFrameStyle(content->bounds(), UITableViewStylePlain);
    tableView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    tableView_->setBackgroundColor(UIColor::colorWithRed(245 / 255.0, 245 / 255.0, 245 / 255.0, 1));
    tableView_->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    tableView_->registerClassForCellReuseIdentifier<KLMessageCell>(KLMessageCell::kReuseIdentifier);
    tableView_->registerClassForCellReuseIdentifier<KLFriendChatCell>(KLFriendChatCell::kReuseIdentifier);
    tableView_->setDataSource(self<KLMessageController>());
    tableView_->setDelegate(self<KLMessageController>());
    content->addSubview(tableView_);
    newMessage();

    KLReddotInfo::shareInfo()->on("update", self<NSObject>(), SEL("newMessage", &KLMessageController::newMessage));
    auto center = NSNotificationCenter::defaultCenter();
    center->addObserver(self<NSObject>(), SEL("updateRecentChat:", &KLMessageController::updateRecentChat),
                        kRecentChatDidSaveNotification, nullptr);
    center->addObserver(self<NSObject>(), SEL("authDidChanged:", &KLMessageController::authDidChanged),
                        kAuthStateChangedNotification, nullptr);
    showLoginViewIfNeeded();
}

void KLMessageController::viewWillAppear(bool animated) {
    KLBaseController::viewWillAppear(animated);
    showLoginViewIfNeeded();
    recentChats_ = KLRecentChatManager::recentVisibleChatsOfFriends();
    if (tableView_) tableView_->reloadData();
    askedDetails_.clear();
    askMissingDetails();
    UsageAnalytics::primary()->beginLogPageView(kMessagePageName);
}

void KLMessageController::viewDidDisappear(bool animated) {
    KLBaseController::viewDidDisappear(animated);
    UsageAnalytics::primary()->endLogPageView(kMessagePageName);
}

void KLMessageController::newMessage() {
    auto badges = KLReddotInfo::shareInfo();
    messageCountAry_ = {static_cast<long>(badges->systemMessage().size()), static_cast<long>(badges->activityMessage().size()),
                        static_cast<long>(badges->privateMessage().size())};
    recentChats_ = KLRecentChatManager::recentVisibleChatsOfFriends();
    if (tableView_) tableView_->reloadData();
}

void KLMessageController::updateRecentChat(std::shared_ptr<NSNotification>) {
    recentChats_ = KLRecentChatManager::recentVisibleChatsOfFriends();
    if (tableView_) tableView_->reloadData();
    const auto state = appearState();
    if (state == AppearState::Appearing || state == AppearState::Appeared) askMissingDetails();
}

std::string KLMessageController::rowName(const KLRecentChat& chat) {
    if (!chat.friendNickName().empty()) return chat.friendNickName();
    if (!chat.friendPhone().empty()) return chat.friendPhone();
    return chat.friendCid();
}

void KLMessageController::askMissingDetails() {
    const auto user = KLAuth::userCid();
    if (!recentChats_ || !user) return;
    // Asked on the list's showings and updates, not by the user.
    const RepeatedRequests::Background showing(RepeatedRequests::Kind::Refresh);
    for (const auto& object : recentChats_->objects()) {
        auto chat = std::dynamic_pointer_cast<KLRecentChat>(object);
        if (!chat || chat->isInvalidated() || !chat->friendNickName().empty()) continue;
        const std::string cid = chat->friendCid();
        if (cid.empty() || !askedDetails_.insert(cid).second) continue;
        ChatPartnerLookup::lookUpWhenDue(*user, cid, [cid](const std::string& avatar, const std::string& gender,
                                                          const std::string& name, const std::string& phone) {
            const int parsed = std::atoi(gender.c_str());
            KLRecentChatManager::setFriendDetails(cid, avatar, name, phone, parsed);
        });
    }
}

void KLMessageController::authDidChanged(std::shared_ptr<NSNotification>) { showLoginViewIfNeeded(); }

void KLMessageController::showLoginViewIfNeeded() {
    if (!isViewLoaded()) return;
    if (KLAuth::isLoggedIn()) {
        if (loginView_) loginView_->removeFromSuperview();
        loginView_.reset();
        return;
    }
    if (loginView_) return;
    auto content = contentView();
    CGRect frame = content->bounds();
    frame.size.height = std::max<CGFloat>(frame.size.height - 50, 0);
    loginView_ = KLLoginView::loadFromNib(frame);
    if (!loginView_) return;
    if (loginView_->tipImg()) loginView_->tipImg()->setHidden(true);
    loginView_->setBackgroundColor(UIColor::clearColor());
    // Pinned to the content view's sides and top, 50 points above its bottom.
    loginView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    content->addSubview(loginView_);
    auto image = alloc<UIImageView>();
    image->initWithImage(UIImage::imageNamed("icon_not_logged_in"));
    image->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                               UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    image->setCenter(CGPointMake(frame.size.width / 2, frame.size.height / 2));
    loginView_->addSubview(image);
}

std::string KLMessageController::countText(long count) { return count < 100 ? std::to_string(count) : "···"; }

std::shared_ptr<KLRecentChat> KLMessageController::chatAt(NSInteger row) const {
    if (!recentChats_ || row < 0 || static_cast<NSUInteger>(row) >= recentChats_->count()) return nullptr;
    auto chat = std::dynamic_pointer_cast<KLRecentChat>(recentChats_->objectAtIndex(static_cast<NSUInteger>(row)));
    return chat && !chat->isInvalidated() ? chat : nullptr;
}

void KLMessageController::startChatting(const std::shared_ptr<KLRecentChat>& chat) {
    if (!chat) return;
    auto screen = std::dynamic_pointer_cast<SPrivateChatViewController>(
        UIStoryboard::storyboardWithName("CoreBusiness", nullptr)->instantiateViewControllerWithIdentifier("SPrivateChatViewController"));
    if (!screen) return;
    screen->setOtherCid(chat->friendCid());
    screen->setOtherAvatar(chat->friendAvatarUrl());
    screen->setOtherName(chat->friendNickName());
    screen->setOtherGender(Value(std::to_string(chat->friendGender())));
    screen->setOtherPhone(chat->friendPhone());
    if (auto navigation = navigationController()) navigation->pushViewController(screen, true);
}

std::optional<NSInteger> KLMessageController::numberOfSectionsInTableView(const UITableViewRef&) {
    return KLAuth::isLoggedIn() ? 3 : 0;
}

NSInteger KLMessageController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger section) {
    switch (section) {
        case 0: return 1;
        case 1: return 3;
        default: return recentChats_ ? static_cast<NSInteger>(recentChats_->count()) : 0;
    }
}

UITableViewCellRef KLMessageController::tableViewCellForRowAtIndexPath(const UITableViewRef& table, const NSIndexPath& indexPath) {
    if (indexPath.section() == 2) {
        auto cell = table->dequeueReusableCellWithIdentifier(KLFriendChatCell::kReuseIdentifier, indexPath);
        auto chatCell = std::dynamic_pointer_cast<KLFriendChatCell>(cell);
        if (chatCell) {
            if (auto chat = chatAt(indexPath.row())) chatCell->configWithChat(chat);
        }
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<KLMessageCell>(table->dequeueReusableCellWithIdentifier(KLMessageCell::kReuseIdentifier, indexPath));
    if (!cell) return alloc<UITableViewCell>();
    const bool friends = indexPath.section() == 0;
    const auto row = static_cast<std::size_t>(std::clamp<NSInteger>(indexPath.row(), 0, 2));
    const MessageTabRow& shown = friends ? kMessageTabFriendsRow : kMessageTabNoticeRows[row];
    const long count = friends ? static_cast<long>(KLReddotInfo::shareInfo()->getFriendAddCount()) : messageCountAry_[row];
    cell->icon()->setImage(UIImage::imageNamed(shown.icon));
    cell->titleLab()->setText(shown.title);
    cell->MsgCount()->setHidden(count <= 0);
    cell->MsgCount()->setText(countText(count));
    cell->setHasHighlighted(true);
    cell->setAccessoryType(count <= 0 ? UITableViewCellAccessoryDisclosureIndicator : UITableViewCellAccessoryNone);
    cell->setNeedsLayout();
    return cell;
}

std::optional<CGFloat> KLMessageController::tableViewHeightForRowAtIndexPath(const UITableViewRef&, const NSIndexPath&) {
    return kRowHeight;
}

std::optional<CGFloat> KLMessageController::tableViewHeightForFooterInSection(const UITableViewRef&, NSInteger section) {
    if (section == 0) return 10;
    if (section == 1) return recentChats_ && recentChats_->count() > 0 ? 10 : 0;
    return 0;
}

std::optional<UIViewRef> KLMessageController::tableViewViewForFooterInSection(const UITableViewRef&, NSInteger section) {
    if (section != 0 && !(section == 1 && recentChats_ && recentChats_->count() > 0)) return UIViewRef();
    auto footer = alloc<UIView>();
    footer->initWithFrame(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, 10));
    footer->setBackgroundColor(UIColor::clearColor());
    return UIViewRef(footer);
}

void KLMessageController::tableViewDidSelectRowAtIndexPath(const UITableViewRef& table, const NSIndexPath& indexPath) {
    table->deselectRowAtIndexPath(indexPath, true);
    auto navigation = navigationController();
    if (!navigation) return;
    UIViewControllerRef screen;
    if (indexPath.section() == 0) {
        screen = ScreenOpening::controllerOfClass(KLScreenNames::kFriendsList);
    } else if (indexPath.section() == 1) {
        switch (indexPath.row()) {
            case 0:
                screen = UIStoryboard::storyboardWithName("SystemMessage", nullptr)->instantiateViewControllerWithIdentifier("KLSystemMessage");
                break;
            case 1: {
                auto activities = alloc<KLSystemActivitiesController>();
                activities->init();
                screen = activities;
                break;
            }
            default:
                screen = UIStoryboard::storyboardWithName("SystemMessage", nullptr)->instantiateViewControllerWithIdentifier("KLPrivateSysMessag");
                break;
        }
    } else {
        startChatting(chatAt(indexPath.row()));
        return;
    }
    if (screen) navigation->pushViewController(screen, true);
}

std::optional<bool> KLMessageController::tableViewCanEditRowAtIndexPath(const UITableViewRef&, const NSIndexPath& indexPath) {
    return indexPath.section() == 2;
}

std::optional<UITableViewCellEditingStyle> KLMessageController::tableViewEditingStyleForRowAtIndexPath(const UITableViewRef&,
                                                                                                       const NSIndexPath& indexPath) {
    return indexPath.section() == 2 ? UITableViewCellEditingStyleDelete : UITableViewCellEditingStyleNone;
}

std::optional<std::string> KLMessageController::tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(const UITableViewRef&,
                                                                                                          const NSIndexPath&) {
    return std::string("删除");
}

void KLMessageController::tableViewCommitEditingStyleForRowAtIndexPath(const UITableViewRef&, UITableViewCellEditingStyle style,
                                                                       const NSIndexPath& indexPath) {
    if (style != UITableViewCellEditingStyleDelete || indexPath.section() != 2) return;
    // The messages go (not waited for), then the row; its "update" reloads the list.
    KLRecentChatManager::deleteRecentChatAndMessages(chatAt(indexPath.row()));
}
