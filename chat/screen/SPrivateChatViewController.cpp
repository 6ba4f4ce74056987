#include "chat/screen/SPrivateChatViewController.h"

#include <algorithm>
#include <functional>
#include <cmath>

#include <nlohmann/json.hpp>

#include "chat/cells/ChatMessageTextCell.h"
#include "shell/links/KLLinks.h"
#include "chat/cells/ChatUtils+Date.h"
#include "chat/cells/RichMsgBaseCell.h"
#include "chat/cells/XWeakTextMessageCell.h"
#include "chat/screen/KLChatForTripQuickSendView.h"
#include "chat/screen/KLFateBallManager.h"
#include "chat/session/ChatBodies.h"
#include "chat/session/ChatMessageEntity.h"
#include "chat/session/KLChatFriendSession.h"
#include "chat/store/CoreDataManager+Chat.h"
#include "chat/store/KLRecentChat.h"
#include "chat/store/MessageInfo.h"
#include "core/api/HttpManager.h"
#include "core/api/SystemUtil.h"
#include "core/model/MapPointEntity.h"
#include "core/model/RideEntity.h"
#include "core/model/SimpleUserEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/model/UserSimpleEntity.h"
#include "core/store/CoreDataManager.h"
#include "core/util/ApplicationUtils.h"
#include "ui/KLHoleGuideManager.h"
#include "map/KLMapController.h"
#include "map/KLMapPaopaoView.h"
#include "map/KLMapPoint.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/base/Diagnostics.h"
#include "platform/foundation/runloop/Dispatch.h"
#include "platform/foundation/net/NSURL.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/storage/NSUserDefaults.h"
#include "platform/foundation/text/NSString.h"
#include "platform/foundation/time/DateFormatterCache.h"
#include "platform/uikit/view/NSValue.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/services/managedstore/NSFetchRequest.h"
#include "platform/services/managedstore/NSManagedObjectContext.h"
#include "platform/services/managedstore/NSSortDescriptor.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/app/UIApplication+Leaving.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controllers/UITabBarController.h"
#include "platform/uikit/controls/UIActivityIndicatorView.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "platform/uikit/text/KeyboardController.h"
#include "platform/uikit/view/UIScreen.h"
#include "shell/routing/KLURLHandler.h"
#include "ui/screens/ZBNavigationController.h"
#include "core/session/GlobalObj.h"
#include "core/session/KLUser.h"
#include "core/model/KLRealmUserInfo.h"
#include "shell/links/KLOrderEntry.h"
#include "ui/overlays/KLPopoverView.h"
#include "ui/text/KLLinkOpener.h"

KELO_CLASS(SPrivateChatViewController) {
    cls.property("otherCid", &Self::otherCid, &Self::setOtherCid);
    // Set by the order screens (and the driver's app.open), never from a URL.
    cls.property("tripId", &Self::tripId, &Self::setTripId);
    cls.property("fate_url", &Self::fate_url, &Self::setFate_url);
    cls.property("fate_score", &Self::fate_score, &Self::setFate_score);
}

namespace {

[[maybe_unused]] const bool kSPrivateChatViewControllerStoryboardRegistered = [] {
    platform::registerStoryboard("CoreBusiness").scene("SPrivateChatViewController", [] { return alloc<SPrivateChatViewController>(); });
    return true;
}();

constexpr const char* kChatPageName = "Chatting";
constexpr const char* kRequestFriendHost = "requestFriend";
constexpr CGFloat kChatBarOffset = 46;
constexpr CGFloat kInCallStatusBarHeight = 40;
constexpr double kEmojiPanelDuration = 0.25;
constexpr double kVersionTipDelay = 0.5;

std::shared_ptr<UserInfoEntity> chatCurrentUser() { return GlobalObj::userInfoEntity(); }

std::string chatCurrentCid() {
    auto user = chatCurrentUser();
    return user ? user->cid : std::string();
}

std::string chatTrimmed(const std::string& text) {
    return NSString::stringByTrimmingCharactersInSet(text, NSCharacterSet::whitespaceAndNewlineCharacterSet());
}

void logChatStoreError(const NSErrorPtr& error) {
    platform::logProblem("访问数据库错误 " + (error ? error->description() : std::string()));
}

// Reads the request's rows as messages and marks them read in one save; the page then goes
// to done on the main thread.
void readPageMarkingRead(const std::shared_ptr<NSFetchRequest>& request,
                         std::function<void(const std::vector<MessageInfoEntityRef>& page)> done,
                         std::function<void(const NSErrorPtr& error)> failed) {
    auto page = std::make_shared<std::vector<MessageInfoEntityRef>>();
    CoreDataManager_Chat::sharedChatManager()->updateObject(
        [page](const std::shared_ptr<NSManagedObject>& object) {
            object->setValue("unread", Value(0));
            if (auto row = std::dynamic_pointer_cast<MessageInfo>(object))
                page->push_back(MessageInfoEntity::initWithMessageInfoEntity(*row));
        },
        request, [page, done = std::move(done)] { done(*page); }, std::move(failed));
}

}  // namespace

SPrivateChatViewController::SPrivateChatViewController() = default;

SPrivateChatViewController::~SPrivateChatViewController() {
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    if (chatSession_) {
        chatSession_->stopPollingMessage();
        chatSession_->invalidatePollingTimer();
        chatSession_->setDelegate({});
    }
}

std::int64_t SPrivateChatViewController::otherGenderValue() const {
    if (otherGender_.isNil()) return 0;
    return otherGender_.integerValue();
}

std::string SPrivateChatViewController::sessionStoreKey() const {
    if (chatSession_) return chatSession_->sessionStoreKey();
    return chatCurrentCid() + "_" + otherCid_;
}

CGFloat SPrivateChatViewController::statusBarExtra() const {
    return UIApplication::sharedApplication()->statusBarFrame().size.height == kInCallStatusBarHeight ? 20 : 0;
}

// ---- Loading ----

void SPrivateChatViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("");
    buildViews();
    tableTap_ = alloc<UITapGestureRecognizer>();
    tableTap_->initWithTarget(self(), SEL("tapOnTable", &SPrivateChatViewController::tapOnTable));
    tableTap_->setCancelsTouchesInView(false);
    chatContentTableView_->addGestureRecognizer(tableTap_);
    resetList();
    setUpSession();
    requestOtherUserDetails();
    startPollingMessage();
    getLocalMessagesCreateTimeIsHistory(std::nullopt, std::nullopt, true);

    auto center = NSNotificationCenter::defaultCenter();
    center->removeObserver(this);
    center->addObserver(self(), SEL("handleWillShowKeyboard:", &SPrivateChatViewController::handleWillShowKeyboard),
                        UIKeyboardWillShowNotification, nullptr);
    center->addObserver(self(), SEL("handleWillHideKeyboard:", &SPrivateChatViewController::handleWillHideKeyboard),
                        UIKeyboardWillHideNotification, nullptr);
    center->addObserver(self(), SEL("msgGetForPrivateResponse:", &SPrivateChatViewController::msgGetForPrivateResponse),
                        kDataMessageReceiveNotification, nullptr);
    std::weak_ptr<SPrivateChatViewController> weak = self<SPrivateChatViewController>();
    leavingForeground_ = UIApplication_Leaving::observeLeavingForeground([weak] {
        if (auto me = weak.lock()) me->saveDraftLeavingForeground();
    });
}

void SPrivateChatViewController::buildViews() {
    auto content = contentView();
    const CGSize size = content->bounds().size;
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;

    chatBottomBarView_ = alloc<UIView>();
    chatBottomBarView_->initWithFrame(CGRectMake(0, size.height - KLChatInputToolbar::kHeight, width, KLChatInputToolbar::kHeight));
    chatBottomBarView_->setBackgroundColor(UIColor::colorWithRed(248 / 255.0, 248 / 255.0, 248 / 255.0, 1));
    content->addSubview(chatBottomBarView_);

    chatContentTableView_ = alloc<UITableView>();
    chatContentTableView_->initWithFrameStyle(CGRectMake(0, 0, width, size.height), UITableViewStylePlain);
    chatContentTableView_->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    chatContentTableView_->setBackgroundColor(UIColor::colorWithRed(245 / 255.0, 245 / 255.0, 245 / 255.0, 1));
    chatContentTableView_->setDataSource(self<SPrivateChatViewController>());
    chatContentTableView_->setDelegate(self<SPrivateChatViewController>());
    content->insertSubviewBelowSubview(chatContentTableView_, chatBottomBarView_);
    tableInset_ = chatContentTableView_->contentInset();

    tmpChatCloseTipView_ = alloc<UIView>();
    tmpChatCloseTipView_->initWithFrame(CGRectMake(0, 0, width, 30));
    tmpChatCloseTipView_->setHidden(true);
    content->addSubview(tmpChatCloseTipView_);

    tripSendView_ = alloc<KLChatForTripQuickSendView>();
    tripSendView_->initWithFrame(CGRectMake(0, 0, width, KLChatForTripQuickSendView::kHeight));
    tripSendView_->awakeFromNib();
    content->addSubview(tripSendView_);

    // The bar's own set-up.
    setTitleText();
    ZBNavigationController::setNavigationBarLeftItem(ZBNavigationController::LeftItemBack, self<UIViewController>(),
                                                     SEL("goBack", &SPrivateChatViewController::goBack));
    if (!otherCid_.empty()) {
        auto me = self<SPrivateChatViewController>();
        std::weak_ptr<SPrivateChatViewController> weak = me;
        auto button = ZBNavigationController::setNavigationBarRightItemWithNormalImage(
            "icon_personal_homepage", "icon_personal_homepage_press", CGRectMake(0, 0, 22, 22), self<UIViewController>(),
            SEL("openOtherProfile", std::function<bool(NSObject&, const Value&)>([weak](NSObject&, const Value&) {
                    if (auto screen = weak.lock()) screen->messageCellDidTapAvatar(screen->otherCid());
                    return true;
                })));
        if (button) {
            button->setFrame(CGRectMake(button->frame().origin.x, button->frame().origin.y, 22, 22));
            button->setAccessibilityLabel("个人主页");
        }
    }
    applyProhibitChat();
    showFateBall();

    // The table ends at the bottom bar.
    CGRect tableFrame = chatContentTableView_->frame();
    tableFrame.size.width = width;
    tableFrame.size.height = size.height - chatBottomBarView_->frame().size.height - statusBarExtra();
    chatContentTableView_->setFrame(tableFrame);
    chatContentTableView_->registerClassForCellReuseIdentifier<RichMsgPOICell>(kRichPOICellReuseIdentifier);
    chatContentTableView_->registerClassForCellReuseIdentifier<RichMsgTripCell>(kRichTripCellReuseIdentifier);
    chatContentTableView_->registerClassForCellReuseIdentifier<XWeakTextMessageCell>(kWeakTextCellReuseIdentifier);

    tripSendView_->setHidden(!rideEntity_);
    if (rideEntity_) {
        tripSendView_->setRideEntity(rideEntity_);
        tripSendView_->sendBtn()->addTarget(self(), SEL("quickSendTripInfo:", &SPrivateChatViewController::quickSendTripInfo),
                                            UIControlEventTouchUpInside);
        // The bar covers the top of the list.
        UIEdgeInsets inset = chatContentTableView_->contentInset();
        inset.top = tableInset_.top + KLChatForTripQuickSendView::kHeight;
        tableInset_.top = inset.top;
        chatContentTableView_->setContentInset(inset);
    }
}

void SPrivateChatViewController::applyProhibitChat() {
    if (tmpChatCloseTipView_) tmpChatCloseTipView_->setHidden(true);
    if (!inputToolBarView_) {
        addInputBar();
        auto line = alloc<UIView>();
        line->initWithFrame(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, 0.5));
        line->setBackgroundColor(UIColor::colorWithRed(236 / 255.0, 236 / 255.0, 236 / 255.0, 1));
        chatBottomBarView_->addSubview(line);
    }
    if (!prohibitChat_) startPollingMessage();
}

void SPrivateChatViewController::showFateBall() {
    if (fateUrl_.empty()) return;
    auto content = contentView();
    auto manager = KLFateBallManager::initWithSuperViewRideIdFate_urlFate_score(content, tripId_, fateUrl_,
                                                                                static_cast<std::int32_t>(fateScore_));
    auto ball = UIImage::imageNamed("fate_ball_1");
    const CGSize size = ball ? ball->size() : CGSizeZero;
    const CGFloat y = prohibitChat_ || !inputToolBarView_
                          ? content->bounds().size.height - chatBottomBarView_->frame().size.height - size.height
                          : inputToolBarView_->frame().origin.y - 28;
    manager->addFateBallViewWithCGPoint(CGPointMake(content->bounds().size.width - 7 - size.width, y - 46));
    fateBallView_ = manager->gifImageView();
}

void SPrivateChatViewController::addInputBar() {
    inputToolBarView_ = KLChatInputToolbar::loadFromNib();
    if (!inputToolBarView_) return;
    inputToolBarView_->chatTextView()->setDelegate(self<SPrivateChatViewController>());
    inputToolBarView_->setDelegate(self<SPrivateChatViewController>());
    auto content = contentView();
    const CGRect bar = chatBottomBarView_->frame();
    inputToolBarView_->setFrame(CGRectMake(bar.origin.x, content->bounds().size.height - bar.size.height - 2 * statusBarExtra(),
                                           UIScreen::mainScreen()->bounds().size.width, bar.size.height));
    content->addSubview(inputToolBarView_);
    showVersionTip();
}

void SPrivateChatViewController::showVersionTip() {
    auto defaults = NSUserDefaults::standardUserDefaults();
    const std::string current = SystemUtil::getCurrentVersion();
    const auto stored = defaults->stringForKey(kChatAppVersionKey);
    if (stored && NSString::compare(*stored, current, NSNumericSearch) != NSOrderedAscending) return;
    defaults->setObject(Value(current), kChatAppVersionKey);
    defaults->synchronize();
    std::weak_ptr<SPrivateChatViewController> weak = self<SPrivateChatViewController>();
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<std::int64_t>(kVersionTipDelay * 1e9)), dispatch_get_main_queue(), [weak] {
        auto me = weak.lock();
        if (!me || !me->inputToolBarView_ || !me->view()->window()) return;
        auto label = alloc<UILabel>();
        label->initWithFrame(CGRectZero);
        label->setFont(UIFont::systemFontOfSize(15));
        label->setTextColor(UIColor::colorWithWhite(0.4, 1));
        label->setText("点击可以发送位置哦");
        label->sizeToFit();
        label->setFrame(CGRectMake(0, 0, label->frame().size.width, 20));
        auto popover = alloc<KLPopoverView>();
        popover->initWithContentView(label);
        popover->setPosition(KLPopoverView::kPositionAbove);
        popover->setShowArrow(true);
        popover->presentFromView(me->inputToolBarView_->locationBtn());
    });
}

void SPrivateChatViewController::setUpSession() {
    chatSession_ = alloc<KLChatFriendSession>();
    chatSession_->init();
    chatSession_->setRideEntity(rideEntity_);
    chatSession_->setSenderCID(chatCurrentCid());
    chatSession_->setReceiverCID(otherCid_);
    chatSession_->setReceiverGender(otherGenderValue());
    chatSession_->setPrecedMsgID(std::nullopt);
    chatSession_->setLastMsgID(std::nullopt);
    chatSession_->setIsQueryingHistory(false);
    chatSession_->setHasAllHistoryMsgs(false);
    chatSession_->setRideOrRouteId(tripId_.empty() ? std::nullopt : std::optional<std::string>(tripId_));
    chatSession_->setIdType(idType_);
    chatSession_->setDelegate(self<SPrivateChatViewController>());
}

void SPrivateChatViewController::setTitleText() {
    std::string title = otherName_;
    if (!KLFriendManger::isMyFriend(otherCid_)) title += "（临时会话）";
    setTitle(title);
}

void SPrivateChatViewController::applyUserDetails(const std::string& avatar, const std::string& gender,
                                                  const std::string& name, const std::string& phone) {
    otherAvatar_ = avatar;
    otherGender_ = Value(gender);
    otherName_ = name;
    otherPhone_ = phone;
    setTitleText();
    if (chatSession_) chatSession_->setReceiverGender(otherGenderValue());
    if (chatContentTableView_) chatContentTableView_->reloadData();
}

void SPrivateChatViewController::requestOtherUserDetails() {
    if (otherCid_.empty() || !otherPhone_.empty()) return;
    if (auto record = KLFriendManger::friendInfoWithCid(otherCid_)) {
        const std::string avatar = record->logourl();
        if (!avatar.empty()) {
            std::int64_t gender = record->gender();
            if (gender == 0) gender = 1;
            applyUserDetails(avatar, std::to_string(gender), record->name(), record->phone());
            return;
        }
    }
    ValueDictionary params;
    params.set("user_cid", chatCurrentCid());
    params.set("queried_user_cid", otherCid_);
    std::weak_ptr<SPrivateChatViewController> weak = self<SPrivateChatViewController>();
    HttpManager::sharedHttpManager()->httpRequestWithURL(
        "V3/User/getUserSimpleInfo", params,
        [weak](const HTTPRequestOperationPtr&, const std::shared_ptr<NSObject>& model, const ErrorEntityPtr& status) {
            auto me = weak.lock();
            if (!me || !status || status->code() != 0) return;
            auto info = std::dynamic_pointer_cast<UserSimpleInfo>(model);
            if (!info || !info->userinfo) return;
            const auto& user = *info->userinfo;
            me->applyUserDetails(user.logourl, std::to_string(user.gender), user.name, user.phone);
        },
        [](const HTTPRequestOperationPtr&, const NSErrorPtr&) {}, HttpModelClass::of<UserSimpleInfo>());
}

// ---- Life cycle ----

void SPrivateChatViewController::viewWillAppear(bool animated) {
    KLBaseController::viewWillAppear(animated);
    UsageAnalytics::primary()->beginLogPageView(kChatPageName);
    startPollingMessage();
    resumeDraft();
}

void SPrivateChatViewController::viewDidAppear(bool animated) {
    KLBaseController::viewDidAppear(animated);
    if (tripSendView_ && !tripSendView_->isHidden() && tripSendView_->superview())
        KLHoleGuideManager::defaultManager()->showGuide2_Chat_FocusView(tripSendView_->sendBtn());
}

void SPrivateChatViewController::viewWillDisappear(bool animated) {
    KLBaseController::viewWillDisappear(animated);
    UsageAnalytics::primary()->endLogPageView(kChatPageName);
    stopPollingMessage();
    saveDraftAndLastMsg();
}

void SPrivateChatViewController::startPollingMessage() {
    if (prohibitChat_ || !chatSession_ || chatSession_->isPollingMessage()) return;
    chatSession_->startPollingMessage();
}

void SPrivateChatViewController::stopPollingMessage() {
    if (chatSession_) chatSession_->stopPollingMessage();
}

void SPrivateChatViewController::pollingMessage() {
    if (prohibitChat_) return;
    // A batch the store refused before goes in first, in order.
    writePendingReceived();
    getChatMessagesLastMsgId(false, std::nullopt);
}

void SPrivateChatViewController::msgGetForPrivateResponse(std::shared_ptr<NSNotification>) { pollingMessage(); }

void SPrivateChatViewController::resumeDraft() {
    auto row = KLRecentChatManager::recentChatWithFriend(otherCid_);
    if (!row || row->keyPath() != sessionStoreKey()) {
        // The row of this chat's key, when the newest of the friend is another.
        row = nullptr;
        for (const auto& chat : KLRecentChatManager::recentChatsOfFriends())
            if (chat->keyPath() == sessionStoreKey()) row = chat;
    }
    if (row && !row->draft().empty() && inputToolBarView_) {
        inputToolBarView_->setTextInput(row->draft());
        inputToolBarView_->readyToSendMessage();
    }
}

void SPrivateChatViewController::clearUnreadMsgs() { KLRecentChatManager::clearUnreadMsgsWithFriend(otherCid_); }

KLRecentChatVisit SPrivateChatViewController::recentChatVisit() const {
    KLRecentChatVisit visit;
    visit.keyPath = sessionStoreKey();
    visit.rideId = rideEntity_ ? std::to_string(rideEntity_->_id) : std::string();
    visit.friendCid = otherCid_;
    visit.friendAvatarUrl = otherAvatar_;
    visit.friendNickName = otherName_;
    visit.friendPhone = otherPhone_;
    visit.friendGender = static_cast<std::int32_t>(otherGenderValue());
    visit.inputText = inputToolBarView_ && inputToolBarView_->hasInputText() ? inputToolBarView_->textInput() : std::string();
    return visit;
}

void SPrivateChatViewController::saveDraftLeavingForeground() {
    // The system may end the app in the background without the screen ever going away.
    if (chatCurrentCid().empty() || otherCid_.empty()) return;
    KLRecentChatManager::saveDraftOfChat(recentChatVisit());
}

void SPrivateChatViewController::saveDraftAndLastMsg() {
    if (chatCurrentCid().empty() || otherCid_.empty()) return;
    KLRecentChatVisit visit = recentChatVisit();
    // The row of the highest messageId (of those, the latest), read alone: leaving a long chat
    // reads one row, not the chat.
    auto request = CoreDataManager_Chat::fetchRequestBySessionKeyEntityName(visit.keyPath, kMessageInfoEntityName);
    request->setSortDescriptors({NSSortDescriptor::sortDescriptorWithKey("messageId", false),
                                 NSSortDescriptor::sortDescriptorWithKey("createTime", false)});
    request->setFetchLimit(1);
    auto session = chatSession_;
    CoreDataManager_Chat::sharedChatManager()->retriveObject(
        request,
        [visit, session](const std::vector<std::shared_ptr<NSManagedObject>>& rows) mutable {
            std::shared_ptr<MessageInfo> last = rows.empty() ? nullptr : std::dynamic_pointer_cast<MessageInfo>(rows.front());
            if (last) {
                visit.lastReadMsg = session ? last->messageThumbnailBySession(*session).value_or("") : std::string();
                visit.lastCreateTime = last->createTime();
            }
            KLRecentChatManager::saveLeavingChat(visit);
        },
        [visit](const NSErrorPtr&) { KLRecentChatManager::saveLeavingChat(visit); });
}

void SPrivateChatViewController::goBack() {
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    observing_ = false;
    view()->endEditing(true);
    auto navigation = navigationController();
    if (!navigation) {
        KLBaseController::goBack();
        return;
    }
    if (!rideEntity_ && idType_ != "route") {
        auto root = navigation->viewControllers().empty() ? nullptr : navigation->viewControllers().front();
        if (auto tabs = std::dynamic_pointer_cast<UITabBarController>(root)) tabs->setSelectedIndex(3);
        navigation->popToRootViewControllerAnimated(true);
        return;
    }
    navigation->popViewControllerAnimated(true);
}

// ---- The list ----

void SPrivateChatViewController::getLocalMessagesCreateTimeIsHistory(const std::optional<std::string>& messageId,
                                                                     const std::optional<std::string>& createTime,
                                                                     bool isHistory) {
    if (!isHistory) {
        readUnreadMessages();
        return;
    }
    const std::string key = sessionStoreKey();
    auto request = CoreDataManager_Chat::fetchRequestBySessionKeyLastMsgIDIsHistoryBeforeTime(key, messageId, true, createTime);
    std::weak_ptr<SPrivateChatViewController> weak = self<SPrivateChatViewController>();
    readPageMarkingRead(
        request,
        [weak, messageId](const std::vector<MessageInfoEntityRef>& page) {
            auto me = weak.lock();
            if (!me) return;
            if (page.empty()) {
                me->clearTableViewHeaderView();
                return;
            }
            if (me->chatSession_) me->chatSession_->setPrecedMsgID(messageId);
            if (!messageId || *messageId == "0") me->resetList();
            me->reloadMessagesIsHistory(page, true);
            if (!me->gotMessages_) me->getChatMessagesLastMsgId(false, std::nullopt);
        },
        [weak](const NSErrorPtr& error) {
            logChatStoreError(error);
            if (auto me = weak.lock()) me->clearTableViewHeaderView();
        });
}

void SPrivateChatViewController::readUnreadMessages() {
    // Every unread row, 25 at a time (newest first per page), marked read in one save.
    const std::string key = sessionStoreKey();
    auto found = std::make_shared<std::vector<MessageInfoEntityRef>>();
    std::weak_ptr<SPrivateChatViewController> weak = self<SPrivateChatViewController>();
    CoreDataManager_Chat::sharedChatManager()->insertBatchObjects(
        [key, found](const std::shared_ptr<NSManagedObjectContext>& context) {
            for (;;) {
                auto request = CoreDataManager_Chat::fetchRequestBySessionKeyLastMsgIDIsHistoryBeforeTime(key, std::nullopt, false,
                                                                                                         std::nullopt);
                auto rows = context->executeFetchRequest(*request);
                if (!rows || rows->empty()) break;
                for (const auto& object : *rows) {
                    object->setValue("unread", Value(0));
                    if (auto row = std::dynamic_pointer_cast<MessageInfo>(object))
                        found->push_back(MessageInfoEntity::initWithMessageInfoEntity(*row));
                }
                if (rows->size() < CoreDataManager_Chat::kChatPageSize) break;
            }
        },
        [weak, found] {
            auto me = weak.lock();
            if (!me || found->empty()) return;
            // Newest first, as a page comes.
            std::stable_sort(found->begin(), found->end(), [](const MessageInfoEntityRef& a, const MessageInfoEntityRef& b) {
                if (a->messageId != b->messageId) return a->messageId > b->messageId;
                return NSString::doubleValue(a->createTime) > NSString::doubleValue(b->createTime);
            });
            me->reloadMessagesIsHistory(*found, false);
            if (!me->gotMessages_) me->getChatMessagesLastMsgId(false, std::nullopt);
        },
        [](const NSErrorPtr& error) {
            logChatStoreError(error);
        });
}

void SPrivateChatViewController::reloadMessagesIsHistory(const std::vector<MessageInfoEntityRef>& page, bool isHistory) {
    const std::size_t before = messages_.size();
    if (isHistory) {
        messages_.insert(messages_.begin(), page.rbegin(), page.rend());
        // Nothing before the page's oldest is known.
        if (!page.empty()) windowPreviousTime_.reset();
        loadingHistory_ = false;
        clearTableViewHeaderView();
        const std::size_t dropped = dropNewestBeyondWindow();
        if (chatContentTableView_ && !page.empty()) {
            if (firstLoad_ || before == 0 || dropped >= before) {
                chatContentTableView_->reloadData();
            } else {
                chatContentTableView_->beginUpdates();
                std::vector<NSIndexPath> added, away;
                for (std::size_t i = 0; i < page.size(); ++i)
                    added.push_back(NSIndexPath::indexPathForRowInSection(static_cast<NSInteger>(i), 0));
                for (std::size_t i = before - dropped; i < before; ++i)
                    away.push_back(NSIndexPath::indexPathForRowInSection(static_cast<NSInteger>(i), 0));
                chatContentTableView_->insertRowsAtIndexPaths(added, UITableViewRowAnimationNone);
                // The former first row's tag now follows the page's newest message.
                chatContentTableView_->reloadRowsAtIndexPaths({NSIndexPath::indexPathForRowInSection(0, 0)},
                                                              UITableViewRowAnimationNone);
                if (!away.empty()) chatContentTableView_->deleteRowsAtIndexPaths(away, UITableViewRowAnimationNone);
                chatContentTableView_->endUpdates();
            }
        }
    } else {
        // The newest are away: these wait in the store for the way down to them.
        if (newerInStore_) return;
        for (auto it = page.rbegin(); it != page.rend(); ++it) messages_.push_back(*it);
        const std::size_t dropped = dropOldestBeyondWindow();
        if (chatContentTableView_) {
            if (firstLoad_)
                chatContentTableView_->reloadData();
            else
                showAppendedRows(before, dropped);
        }
    }
    if (!chatContentTableView_) return;
    if (firstLoad_) {
        scrollToBottomAnimated(false);
        firstLoad_ = false;
    } else if (isHistory) {
        const NSInteger row = std::min<NSInteger>(static_cast<NSInteger>(page.size()) - 1,
                                                  static_cast<NSInteger>(CoreDataManager_Chat::kChatPageSize) - 1);
        if (row >= 0 && row < static_cast<NSInteger>(messages_.size())) {
            chatContentTableView_->layoutIfNeeded();
            chatContentTableView_->scrollToRowAtIndexPath(NSIndexPath::indexPathForRowInSection(row, 0),
                                                          UITableViewScrollPositionTop, false);
        }
    } else {
        scrollToBottomAnimated(true);
    }
}

void SPrivateChatViewController::scrollToBottomAnimated(bool animated) {
    if (!chatContentTableView_ || messages_.empty()) return;
    chatContentTableView_->layoutIfNeeded();
    chatContentTableView_->scrollToRowAtIndexPath(
        NSIndexPath::indexPathForRowInSection(static_cast<NSInteger>(messages_.size()) - 1, 0), UITableViewScrollPositionBottom,
        animated);
}

void SPrivateChatViewController::getChatMessagesLastMsgId(bool isHistory, const std::optional<std::string>& lastMsgId) {
    if (!chatSession_) return;
    chatSession_->setIsQueryingHistory(isHistory);
    chatSession_->setLastMsgID(lastMsgId);
    std::weak_ptr<SPrivateChatViewController> weak = self<SPrivateChatViewController>();
    chatSession_->loadChatMessageSuccessFailure(
        [weak, isHistory, lastMsgId](const HTTPRequestOperationPtr&, const std::shared_ptr<ChatMessageEntityInfo>& info,
                                     const ErrorEntityPtr& status) {
            auto me = weak.lock();
            if (!me) return;
            if (status && status->code() == 0 && info) {
                me->updateTableViewLastMsgIdIsHistory(info, lastMsgId, isHistory);
            } else if (status && status->code() == 0) {
                me->clearTableViewHeaderView();
            } else if (isHistory) {
                me->clearTableViewHeaderView();
            }
        },
        [weak, isHistory](const HTTPRequestOperationPtr&, const NSErrorPtr&) {
            auto me = weak.lock();
            if (me && isHistory) me->clearTableViewHeaderView();
        });
}

void SPrivateChatViewController::updateTableViewLastMsgIdIsHistory(const std::shared_ptr<ChatMessageEntityInfo>& reply,
                                                                   const std::optional<std::string>& lastMsgId, bool isHistory) {
    insertLocalMsgLastMsgIdIsHistory(reply, lastMsgId, isHistory);
    gotMessages_ = true;
}

void SPrivateChatViewController::insertLocalMsgLastMsgIdIsHistory(const std::shared_ptr<ChatMessageEntityInfo>& reply,
                                                                   const std::optional<std::string>&, bool) {
    if (!reply || reply->msg_list.empty()) return;
    for (const auto& item : reply->msg_list)
        if (item) pendingReceived_.push_back(item);
    writePendingReceived();
}

void SPrivateChatViewController::writePendingReceived() {
    if (writingReceived_ || pendingReceived_.empty() || !chatSession_) return;
    writingReceived_ = true;
    auto batch = std::make_shared<std::vector<std::shared_ptr<ChatMessageEntity>>>(pendingReceived_);
    auto stored = std::make_shared<std::size_t>(0);
    auto failure = std::make_shared<NSErrorPtr>();
    auto session = chatSession_;
    std::weak_ptr<SPrivateChatViewController> weak = self<SPrivateChatViewController>();
    auto finish = [weak, stored, failure] {
        auto me = weak.lock();
        if (!me) return;
        me->writingReceived_ = false;
        const auto count = std::min(*stored, me->pendingReceived_.size());
        me->pendingReceived_.erase(me->pendingReceived_.begin(), me->pendingReceived_.begin() + static_cast<std::ptrdiff_t>(count));
        if (*failure) logChatStoreError(*failure);
        if (count > 0) {
            me->readUnreadMessages();
            me->clearUnreadMsgs();
        }
        // Messages that came while this batch was written go in now; a refused batch waits
        // for the next tick.
        if (!*failure) me->writePendingReceived();
    };
    CoreDataManager_Chat::sharedChatManager()->insertBatchObjects(
        [batch, stored, failure, session](const std::shared_ptr<NSManagedObjectContext>& context) {
            // Stops at the first refusal so the order is kept for the retry.
            for (const auto& item : *batch) {
                NSErrorPtr error;
                if (!item->getMessageInfoEntityWithContextSession(context, *session, &error)) {
                    *failure = error ? error : NSError::errorWithDomain("ChatStore", 1, std::string("the message was not written"));
                    return;
                }
                ++*stored;
            }
        },
        finish,
        [finish, failure](const NSErrorPtr& error) {
            if (!*failure) *failure = error;
            finish();
        });
}

std::optional<std::string> SPrivateChatViewController::timestampAtRow(std::size_t row) const {
    if (row >= messages_.size()) return std::nullopt;
    const std::optional<std::string> previous = previousTimeAt(row);
    // Whether there is a tag is kept; its text ("昨天 ...") follows the clock.
    if (!rowHeights_.tagged(messages_[row], previous)) return std::nullopt;
    auto tag = ChatUtils_Date::getChatTimeTagWithPreviousTime(messages_[row]->createTime, previous);
    if (tag && tag->empty()) return std::nullopt;
    return tag;
}

// ---- The window ----

std::optional<std::string> SPrivateChatViewController::previousTimeAt(std::size_t row) const {
    if (row == 0 || row > messages_.size()) return windowPreviousTime_;
    return messages_[row - 1]->createTime;
}

void SPrivateChatViewController::resetList() {
    messages_.clear();
    rowHeights_.clear();
    windowPreviousTime_.reset();
    newerInStore_ = false;
    firstLoad_ = true;
}

std::size_t SPrivateChatViewController::dropNewestBeyondWindow() {
    if (messages_.size() <= kWindowMessages) return 0;
    const std::size_t dropped = messages_.size() - kWindowMessages;
    for (auto it = messages_.end() - static_cast<std::ptrdiff_t>(dropped); it != messages_.end(); ++it) rowHeights_.forget(it->get());
    messages_.resize(kWindowMessages);
    newerInStore_ = true;
    return dropped;
}

std::size_t SPrivateChatViewController::dropOldestBeyondWindow() {
    if (messages_.size() <= kWindowMessages) return 0;
    const std::size_t dropped = messages_.size() - kWindowMessages;
    const auto end = messages_.begin() + static_cast<std::ptrdiff_t>(dropped);
    for (auto it = messages_.begin(); it != end; ++it) rowHeights_.forget(it->get());
    // The tag of the new first row still follows the message before it.
    windowPreviousTime_ = (end - 1)->get()->createTime;
    messages_.erase(messages_.begin(), end);
    return dropped;
}

void SPrivateChatViewController::showAppendedRows(std::size_t before, std::size_t dropped) {
    if (!chatContentTableView_) return;
    if (dropped >= before && dropped > 0) {
        chatContentTableView_->reloadData();
        return;
    }
    std::vector<NSIndexPath> away, added;
    for (std::size_t i = 0; i < dropped; ++i) away.push_back(NSIndexPath::indexPathForRowInSection(static_cast<NSInteger>(i), 0));
    for (std::size_t i = before - dropped; i < messages_.size(); ++i)
        added.push_back(NSIndexPath::indexPathForRowInSection(static_cast<NSInteger>(i), 0));
    chatContentTableView_->beginUpdates();
    if (!away.empty()) chatContentTableView_->deleteRowsAtIndexPaths(away, UITableViewRowAnimationNone);
    if (!added.empty()) chatContentTableView_->insertRowsAtIndexPaths(added, UITableViewRowAnimationNone);
    chatContentTableView_->endUpdates();
}

void SPrivateChatViewController::loadNewerPage() {
    if (!newerInStore_ || loadingNewer_ || messages_.empty()) return;
    loadingNewer_ = true;
    const std::int64_t after = messages_.back()->messageId;
    auto request = CoreDataManager_Chat::fetchRequestBySessionKeyAfterMsgID(sessionStoreKey(), after);
    std::weak_ptr<SPrivateChatViewController> weak = self<SPrivateChatViewController>();
    readPageMarkingRead(
        request,
        [weak, after](const std::vector<MessageInfoEntityRef>& page) {
            auto me = weak.lock();
            if (!me) return;
            me->loadingNewer_ = false;
            // The list changed meanwhile (a history page, the newest page): this page is stale.
            if (!me->newerInStore_ || me->messages_.empty() || me->messages_.back()->messageId != after) return;
            if (page.size() < CoreDataManager_Chat::kChatPageSize) me->newerInStore_ = false;
            if (page.empty()) return;
            const std::size_t before = me->messages_.size();
            me->messages_.insert(me->messages_.end(), page.begin(), page.end());
            auto table = me->chatContentTableView_;
            // The rows that go from the top, so what is on screen stays where it is.
            const std::size_t going = me->messages_.size() > kWindowMessages ? me->messages_.size() - kWindowMessages : 0;
            CGFloat lifted = 0;
            if (table)
                for (std::size_t i = 0; i < std::min(going, before); ++i)
                    lifted += table->rectForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(static_cast<NSInteger>(i), 0)).size.height;
            // Taken before the rows change: content that shrinks brings the offset in range first.
            const CGPoint offset = table ? table->contentOffset() : CGPointZero;
            const std::size_t dropped = me->dropOldestBeyondWindow();
            me->showAppendedRows(before, dropped);
            if (table && lifted > 0) {
                table->layoutIfNeeded();
                table->setContentOffset(CGPointMake(offset.x, std::max<CGFloat>(table->minimumContentOffset().y, offset.y - lifted)));
            }
        },
        [weak](const NSErrorPtr& error) {
            logChatStoreError(error);
            if (auto me = weak.lock()) me->loadingNewer_ = false;
        });
}

void SPrivateChatViewController::showNewestPage() {
    // At once, on the main context: the user's own message goes below it in the same turn.
    auto request = CoreDataManager_Chat::fetchRequestBySessionKeyLastMsgIDIsHistoryBeforeTime(sessionStoreKey(), std::nullopt, true,
                                                                                             std::nullopt);
    NSErrorPtr error;
    auto rows = CoreDataManager_Chat::sharedChatContext()->executeFetchRequest(*request, &error);
    if (!rows) {
        logChatStoreError(error);
        return;
    }
    const bool first = firstLoad_;
    resetList();
    firstLoad_ = first;
    for (auto it = rows->rbegin(); it != rows->rend(); ++it)
        if (auto row = std::dynamic_pointer_cast<MessageInfo>(*it)) messages_.push_back(MessageInfoEntity::initWithMessageInfoEntity(*row));
    if (chatContentTableView_) chatContentTableView_->reloadData();
}

void SPrivateChatViewController::scrollViewDidScroll(const UIScrollViewRef& scrollView) {
    if (!newerInStore_ || loadingNewer_ || !scrollView || scrollView != std::static_pointer_cast<UIScrollView>(chatContentTableView_))
        return;
    // Within a screen of the window's end.
    const CGFloat height = scrollView->bounds().size.height;
    if (scrollView->contentOffset().y + 2 * height >= scrollView->contentSize().height) loadNewerPage();
}

void SPrivateChatViewController::setUpTableHeaderSpinnerView() {
    if (!chatContentTableView_) return;
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    auto header = alloc<UIView>();
    header->initWithFrame(CGRectMake(0, 0, width, 60));
    auto spinner = alloc<UIActivityIndicatorView>();
    spinner->initWithFrame(CGRectMake((width - 60) / 2, 0, 60, 60));
    spinner->setColor(UIColor::colorWithRed(179 / 255.0, 179 / 255.0, 179 / 255.0, 1));
    spinner->startAnimating();
    header->addSubview(spinner);
    chatContentTableView_->setTableHeaderView(header);
}

void SPrivateChatViewController::clearTableViewHeaderView() {
    if (chatContentTableView_) chatContentTableView_->setTableHeaderView(nullptr);
}

void SPrivateChatViewController::historyPull() {
    if (!chatSession_ || chatSession_->hasAllHistoryMsgs() || loadingHistory_) return;
    loadingHistory_ = true;
    if (messages_.empty()) return;
    const auto& first = messages_.front();
    const std::string id = std::to_string(first->messageId);
    if (chatSession_->precedMsgID() && *chatSession_->precedMsgID() == id) return;
    setUpTableHeaderSpinnerView();
    getLocalMessagesCreateTimeIsHistory(id, first->createTime, true);
}

void SPrivateChatViewController::scrollViewDidEndDraggingWillDecelerate(const UIScrollViewRef& scrollView, bool) {
    if (!scrollView || scrollView != std::static_pointer_cast<UIScrollView>(chatContentTableView_)) return;
    if (scrollView->contentOffset().y < -kHistoryPullDistance) historyPull();
}

// ---- Sending ----

bool SPrivateChatViewController::sendTextMsgMessageStyle(const std::string& text, std::int64_t style) {
    const bool card = style == KLChatMessageStylePlace || style == KLChatMessageStyleTripCard;
    return sendMessageWithBody(text, style, card ? text : std::string(), std::string());
}

bool SPrivateChatViewController::sendMessageWithBody(const std::string& text, std::int64_t style, const std::string& mediaInfo,
                                                     const std::string& receiverName) {
    if (chatTrimmed(text).empty()) {
        ChatBodies::toast(std::string("不能发送空信息!"));
        return false;
    }
    // The newest messages come back first; the new one goes below them.
    if (newerInStore_) showNewestPage();
    auto user = chatCurrentUser();
    auto message = std::make_shared<MessageInfoEntity>();
    message->createTime = CoreDataManager_Chat::millisecondsText(NSDate::date().timeIntervalSince1970());
    message->content = text;
    message->mediaInfo = mediaInfo;
    message->receiverName = receiverName;
    message->messageShowType = 1;
    message->messageType = 1;
    message->messageStyle = style;
    message->receiverId = otherCid_;
    message->receiverGender = otherGenderValue();
    if (user) {
        message->senderId = user->cid;
        message->senderName = user->name;
        message->senderRole = user->role;
        message->senderGender = NSString::integerValue(user->gender);
        message->senderLogo = user->logoUrl;
    }
    message->msgKey = sessionStoreKey();
    message->sendStatus = KLChatSendStatusQueued;
    message->messageId = CoreDataManager_Chat::nextMessageIdBySessionKey(message->msgKey);
    // An unsent message still in the list holds its id too.
    for (const auto& shown : messages_)
        if (shown->msgKey == message->msgKey && shown->messageId >= message->messageId) message->messageId = shown->messageId + 1;
    // Stored before it is sent: a process ended while it is on its way keeps it (failed, with
    // its resend, at the next run). A store that refuses it does not hold the message back.
    CoreDataManager_Chat::storeOutgoingMessage(message);
    const std::size_t before = messages_.size();
    messages_.push_back(message);
    // Its row goes in; the rows already there keep their cells and heights.
    showAppendedRows(before, dropOldestBeyondWindow());
    scrollToBottomAnimated(true);
    return true;
}

void SPrivateChatViewController::sendMessageHandler(std::shared_ptr<UIButton>) {
    if (!inputToolBarView_) return;
    sendTextMsgMessageStyle(inputToolBarView_->textInput(), KLChatMessageStyleText);
    inputToolBarView_->clearText();
}

void SPrivateChatViewController::quickSendTripInfo(std::shared_ptr<UIButton>) {
    UsageAnalytics::primary()->event("all_im_sendorder");
    if (!chatSession_ || !rideEntity_) return;
    const std::string body = chatSession_->rideInfoJsonFromRideIdPlanStartTimeStartShorAddressEndAddressRideIdInserted(
        std::to_string(rideEntity_->_id), rideEntity_->plan_start_time,
        rideEntity_->from_poi ? rideEntity_->from_poi->short_address : std::string(),
        rideEntity_->to_poi ? rideEntity_->to_poi->short_address : std::string(), tripIdInserted_);
    sendTextMsgMessageStyle(body, KLChatMessageStyleTripCard);
}

void SPrivateChatViewController::searchDidFinished(const std::shared_ptr<KLLocateSearchController>&, const KLLocationRef& location) {
    if (!location || !chatSession_) return;
    if (!ApplicationUtils::connectedToNetwork()) {
        ChatBodies::toast(std::string("网络不给力哦"));
        return;
    }
    const std::string body = chatSession_->poiJsonFromShortAddressLongAddressLatitudeLongitude(
        location->short_address(), location->address(), location->coordinate().latitude, location->coordinate().longitude);
    // The list shows "发送了一个位置"; the card reads the body, which must be on the message
    // before it is listed (its cell sends it at once).
    sendMessageWithBody("发送了一个位置", KLChatMessageStylePlace, body, otherName_);
}

void SPrivateChatViewController::chatInputToolbarDidPressSendButton(const std::shared_ptr<KLChatInputToolbar>&,
                                                                    const std::shared_ptr<UIButton>& button) {
    sendMessageHandler(button);
}

void SPrivateChatViewController::chatInputToolbarDidPressLocationButton(const std::shared_ptr<KLChatInputToolbar>&,
                                                                        const std::shared_ptr<UIButton>&) {
    auto picker = alloc<KLLocateSearchController>();
    picker->init();
    picker->setSearchDelegate(self<SPrivateChatViewController>());
    if (auto navigation = navigationController()) navigation->pushViewController(picker, true);
}

std::optional<bool> SPrivateChatViewController::growingTextViewShouldChangeTextInRangeReplacementText(
    const std::shared_ptr<GrowingTextView>& view, NSRange, const std::string& text) {
    if (text != "\n") return true;
    // The return key sends; it never enters a line break.
    if (view->hasText()) {
        sendTextMsgMessageStyle(view->text(), KLChatMessageStyleText);
        if (inputToolBarView_) inputToolBarView_->clearText();
    } else if (inputToolBarView_) {
        inputToolBarView_->resignInputFirstResponder();
    }
    return false;
}

void SPrivateChatViewController::growingTextViewDidChange(const std::shared_ptr<GrowingTextView>& view) {
    if (view->hasMarkedText()) return;
    const std::string text = view->text();
    const auto bytes = platform::gb18030Length(text);
    if (bytes <= kInputLimitBytes) {
        lastAcceptedText_ = text;
    } else if (bytes == kInputLimitBytes + 1) {
        lastAcceptedText_ = KLChatInputToolbar::withoutLastCharacter(text);
        view->setText(lastAcceptedText_);
        return;
    } else {
        view->setText(lastAcceptedText_);
        return;
    }
    if (inputToolBarView_) inputToolBarView_->readyToSendMessage();
}

void SPrivateChatViewController::growingTextViewWillChangeHeightFromTo(const std::shared_ptr<GrowingTextView>& view,
                                                                       CGFloat oldHeight, CGFloat newHeight) {
    if (!inputToolBarView_) return;
    const CGFloat d = oldHeight - newHeight;
    CGRect bar = inputToolBarView_->frame();
    bar.origin.y += d;
    bar.size.height -= d;
    inputToolBarView_->setFrame(bar);
    if (fateBallView_) {
        CGRect ball = fateBallView_->frame();
        ball.origin.y += d;
        fateBallView_->setFrame(ball);
    }
    if (view->hasText())
        setTableBottomInset(chatContentTableView_->contentInset().bottom - d);
    else
        setTableBottomInset(contentView()->bounds().size.height - bar.origin.y - bar.size.height);
    scrollToBottomAnimated(false);
}

// ---- Panels and keyboard ----

void SPrivateChatViewController::setTableBottomInset(CGFloat bottom) {
    if (!chatContentTableView_) return;
    UIEdgeInsets inset = chatContentTableView_->contentInset();
    inset.top = tableInset_.top;
    inset.left = tableInset_.left;
    inset.right = tableInset_.right;
    inset.bottom = std::max<CGFloat>(bottom, 0);
    chatContentTableView_->setContentInset(inset);
}

void SPrivateChatViewController::moveInputBarTo(CGFloat y, double duration) {
    if (!inputToolBarView_) return;
    auto bar = inputToolBarView_;
    CGRect frame = bar->frame();
    frame.origin.y = y;
    // The fate ball keeps its place above the bar.
    auto ball = fateBallView_;
    UIView::animateWithDuration(duration, [bar, frame, ball] {
        bar->setFrame(frame);
        if (ball) {
            CGRect at = ball->frame();
            at.origin.y = frame.origin.y - 28 - 46;
            ball->setFrame(at);
        }
    });
}

void SPrivateChatViewController::handleWillShowKeyboard(std::shared_ptr<NSNotification> notification) {
    if (!inputToolBarView_ || !notification) return;
    if (emojiView_) {
        emojiView_->removeFromSuperview();
        emojiView_.reset();
    }
    const ValueDictionary& info = notification->userInfo();
    auto end = info[UIKeyboardFrameEndUserInfoKey].object<NSValue>();
    const CGFloat keyboard = end ? end->CGRectValue().size.height : 0;
    const double duration = info[UIKeyboardAnimationDurationUserInfoKey].doubleValue();
    const CGFloat height = contentView()->bounds().size.height;
    const CGFloat y = height - (inputToolBarView_->frame().size.height + keyboard) - statusBarExtra();
    moveInputBarTo(y, duration);
    setTableBottomInset(height - y - kChatBarOffset);
    scrollToBottomAnimated(false);
}

void SPrivateChatViewController::handleWillHideKeyboard(std::shared_ptr<NSNotification> notification) {
    if (otherPanelShown_) {
        otherPanelShown_ = false;
        return;
    }
    if (!inputToolBarView_) return;
    const double duration = notification ? notification->userInfo()[UIKeyboardAnimationDurationUserInfoKey].doubleValue() : 0;
    const CGFloat barHeight = inputToolBarView_->frame().size.height;
    moveInputBarTo(contentView()->bounds().size.height - barHeight - statusBarExtra(), duration);
    setTableBottomInset(barHeight - kChatBarOffset);
    scrollToBottomAnimated(false);
}

void SPrivateChatViewController::showEmojiView() {
    if (!inputToolBarView_) return;
    if (inputToolBarView_->isInputFirstResponder()) {
        otherPanelShown_ = true;
        inputToolBarView_->resignInputFirstResponder();
    }
    inputToolBarView_->readyToSendMessage();
    auto content = contentView();
    const CGFloat height = content->bounds().size.height;
    const CGFloat width = content->bounds().size.width;
    if (!emojiView_) {
        emojiView_ = alloc<ZBEmojiView>();
        emojiView_->initWithFrame(CGRectMake(0, height, width, kEmojiPanelHeight));
        emojiView_->setDelegate(self<SPrivateChatViewController>());
        content->addSubview(emojiView_);
    }
    auto panel = emojiView_;
    auto bar = inputToolBarView_;
    CGRect barFrame = bar->frame();
    barFrame.origin.y = height - (barFrame.size.height + kEmojiPanelHeight);
    UIView::animateWithDuration(kEmojiPanelDuration, 0, UIViewAnimationOptionCurveEaseIn,
                                [panel, bar, barFrame, height, width] {
                                    panel->setFrame(CGRectMake(0, height - kEmojiPanelHeight, width, kEmojiPanelHeight));
                                    bar->setFrame(barFrame);
                                },
                                nullptr);
    setTableBottomInset(height - barFrame.origin.y - kChatBarOffset);
    scrollToBottomAnimated(false);
}

void SPrivateChatViewController::hideEmojiView(bool animated) {
    if (inputToolBarView_) inputToolBarView_->exitSendState();
    if (!emojiView_) return;
    auto panel = emojiView_;
    emojiView_.reset();
    if (!animated) {
        panel->removeFromSuperview();
        return;
    }
    const CGFloat height = contentView()->bounds().size.height;
    auto bar = inputToolBarView_;
    CGRect barFrame = bar->frame();
    barFrame.origin.y = height - barFrame.size.height;
    UIView::animateWithDuration(
        kEmojiPanelDuration, 0, UIViewAnimationOptionCurveEaseIn,
        [panel, bar, barFrame, height] {
            CGRect frame = panel->frame();
            frame.origin.y = height;
            panel->setFrame(frame);
            bar->setFrame(barFrame);
        },
        [panel](bool) { panel->removeFromSuperview(); });
    setTableBottomInset(barFrame.size.height - kChatBarOffset);
    scrollToBottomAnimated(false);
}

void SPrivateChatViewController::tapOnTable() {
    hideEmojiView(true);
    if (inputToolBarView_) inputToolBarView_->resignInputFirstResponder();
    if (inputToolBarView_) inputToolBarView_->readyToSendMessage();
}

void SPrivateChatViewController::chatInputToolbarDidPressEmojiButton(const std::shared_ptr<KLChatInputToolbar>&,
                                                                     const std::shared_ptr<UIButton>&) {
    if (emojiView_) {
        hideEmojiView(false);
        if (inputToolBarView_) inputToolBarView_->chatTextView()->becomeFirstResponder();
    } else {
        showEmojiView();
    }
}

void SPrivateChatViewController::emojiViewDidSelectedEmoji(const std::shared_ptr<ZBEmojiView>&, const std::string& emoji) {
    if (inputToolBarView_) inputToolBarView_->triggerEmojiSelected(emoji);
}

void SPrivateChatViewController::deleteEmojiInEmojiView(const std::shared_ptr<ZBEmojiView>& view) {
    if (inputToolBarView_) inputToolBarView_->triggerEmojiDeletedByEmojiView(view);
}

// ---- Cells ----

NSInteger SPrivateChatViewController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) {
    return static_cast<NSInteger>(messages_.size());
}

UITableViewCellRef SPrivateChatViewController::tableViewCellForRowAtIndexPath(const UITableViewRef& table,
                                                                              const NSIndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row());
    if (row >= messages_.size()) return alloc<UITableViewCell>();
    const auto& message = messages_[row];
    auto user = chatCurrentUser();
    const bool own = user && message->senderId == user->cid;
    message->senderLogo = own ? (user ? user->logoUrl : std::string()) : otherAvatar_;
    const auto tag = timestampAtRow(row);
    auto self = this->self<SPrivateChatViewController>();

    switch (message->messageStyle) {
        case KLChatMessageStyleTip:
        case KLChatMessageStyleLink: {
            auto cell = std::dynamic_pointer_cast<XWeakTextMessageCell>(
                table->dequeueReusableCellWithIdentifier(kWeakTextCellReuseIdentifier, indexPath));
            if (!cell) return alloc<UITableViewCell>();
            cell->setChatSession(chatSession_);
            cell->setMsgInfo(message);
            cell->setIndexPath(indexPath);
            cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
            cell->setWeakTextMessageCellDelegate(self);
            cell->setCellDataWithTimestamp(tag);
            return cell;
        }
        case KLChatMessageStylePlace:
        case KLChatMessageStyleTripCard: {
            auto cell = std::dynamic_pointer_cast<RichMsgBaseCell>(table->dequeueReusableCellWithIdentifier(
                message->messageStyle == KLChatMessageStylePlace ? kRichPOICellReuseIdentifier : kRichTripCellReuseIdentifier,
                indexPath));
            if (!cell) return alloc<UITableViewCell>();
            if (own) {
                cell->setOtherAvatar(otherAvatar_);
                cell->setOtherName(otherName_);
            }
            cell->setDelegate(self);
            cell->setChatSession(chatSession_);
            cell->setTag(indexPath.row());
            cell->setCellDataTimestampTransferDirection(message, tag, own ? 1 : 0);
            return cell;
        }
        default: {
            const std::string identifier = NSString::stringWithFormat("ChatMessageTextCell_%@_%d_%d", own ? "1" : "0",
                                                                      tag ? 1 : 0, message->senderRole > 0 ? 1 : 0);
            auto cell = std::dynamic_pointer_cast<ChatMessageTextCell>(table->dequeueReusableCellWithIdentifier(identifier));
            if (!cell) {
                cell = alloc<ChatMessageTextCell>();
                cell->initWithMessageTypeHasTimestampReuseIdentifier(own ? 1 : 0, tag.has_value(), identifier);
            }
            cell->setChatSession(chatSession_);
            cell->setTag(indexPath.row());
            cell->setChatMessageDelegate(self);
            cell->setMsgInfo(message);
            cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
            std::int64_t gender = chatSession_ ? chatSession_->receiverGender() : 0;
            if (own) {
                cell->setOtherAvatar(otherAvatar_);
                cell->setOtherName(otherName_);
                gender = user ? NSString::integerValue(user->gender) : 0;
            }
            cell->setAvatarImageWithGenderMessageTimestamp(message->senderLogo, gender, message->content, tag);
            return cell;
        }
    }
}

std::optional<CGFloat> SPrivateChatViewController::tableViewHeightForRowAtIndexPath(const UITableViewRef&,
                                                                                    const NSIndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row());
    if (row >= messages_.size()) return 0;
    return rowHeights_.height(messages_[row], previousTimeAt(row));
}

CGFloat SPrivateChatViewController::measureRow(const MessageInfoEntity& message, bool tagged) const {
    switch (message.messageStyle) {
        case KLChatMessageStyleTip:
        case KLChatMessageStyleLink: return XWeakTextMessageCell::neededHeightForCellTimestamp(message, tagged);
        case KLChatMessageStylePlace: return RichMsgPOICell::neededHeightForCellWithShowTime(tagged);
        case KLChatMessageStyleTripCard: return RichMsgTripCell::neededHeightForCellWithShowTime(tagged);
        case KLChatMessageStyleText: return ChatMessageTextCell::neededHeightForTextTimestamp(message.content, tagged);
        default: return 0;
    }
}

// ---- Taps and send results ----

void SPrivateChatViewController::messageCellResponse(const MessageInfoEntityRef& message) {
    if (!message || !chatSession_) return;
    auto navigation = navigationController();
    switch (message->messageStyle) {
        case KLChatMessageStylePlace: {
            auto point = chatSession_->poiPointFromJson(message->mediaInfo.empty() ? message->content : message->mediaInfo);
            if (!point || !navigation || !CLLocationCoordinate2DIsValid(point->coordinate())) return;
            point->setBackImage(UIImage::imageNamed("icon_position_green"));
            point->setPaopaoView(KLMapNavigationPaopaoView::initWithMapPoint(point));
            auto map = alloc<KLMapController>();
            map->init();
            map->setTitle("分享位置");
            map->setMapPoint(point);
            navigation->pushViewController(map, true);
            return;
        }
        case KLChatMessageStyleTripCard: {
            auto body = chatSession_->rideInfoFromJson(message->mediaInfo.empty() ? message->content : message->mediaInfo);
            if (!body || !body->is_object()) return;
            auto text = [&](const char* key) {
                auto it = body->find(key);
                return it != body->end() && it->is_string() ? it->get<std::string>() : std::string();
            };
            auto user = KLUser::currentUser();
            checkOrderInfoByRideIdLastRideIdRole(text("ride_id"), text("insert_ride_id"),
                                                 user && user->driverInfoCompleted() ? 2 : 1);
            return;
        }
        case KLChatMessageStyleLink: {
            auto body = chatSession_->linkMsgFromJson(message->content);
            if (!body || !body->is_object()) return;
            auto it = body->find("url");
            if (it == body->end() || !it->is_string() || it->get<std::string>().empty()) return;
            const std::string url = it->get<std::string>();
            auto parsed = NSURL::URLWithString(url);
            if (parsed && NSString::lowercaseString(parsed->scheme().value_or("")) == KLLinkOpener::kAppScheme &&
                parsed->host().value_or("") == kRequestFriendHost) {
                startFriendRequest();
                return;
            }
            KLLinkOpener::openLinkText(url);
            return;
        }
        default: return;
    }
}

void SPrivateChatViewController::checkOrderInfoByRideIdLastRideIdRole(const std::string& rideId, const std::string& insertRideId,
                                                                      long role) {
    auto navigation = KLURLHandler::rootNavigationController();
    if (!navigation) navigation = navigationController();
    if (!navigation) return;
    auto order = KLLinks::orderScreen({.rideId = rideId, .role = role, .insert = insertRideId});
    if (!order) return;
    std::vector<UIViewControllerRef> stack;
    bool found = false;
    for (const auto& screen : navigation->viewControllers()) {
        stack.push_back(screen);
        if (std::dynamic_pointer_cast<KLOrderEntry>(screen)) {
            found = true;
            break;
        }
    }
    if (found) {
        // The screens up to the first order page, this chat, then the new page.
        stack.push_back(self<UIViewController>());
    } else {
        stack = navigation->viewControllers();
    }
    stack.push_back(order);
    navigation->setViewControllers(stack, true);
}

void SPrivateChatViewController::messageSendFaildedHandleInCodeMessage(std::int32_t code, const std::string& message) {
    if (code != 5042 || !chatSession_) return;
    auto tip = std::make_shared<ChatMessageEntity>();
    tip->message = chatSession_->linkMsgWithMsgLink(message, "kelorusomi://requestFriend");
    tip->msg_type = KLChatMessageStyleLink;
    tip->timestamp = platform::stringFromDate(NSDate::dateWithTimeIntervalSince1970(NSDate::date().timeIntervalSince1970() + 1),
                                              "yyyyMMddHHmmss");
    auto reply = std::make_shared<ChatMessageEntityInfo>();
    reply->msg_list.push_back(tip);
    insertLocalMsgLastMsgIdIsHistory(reply, chatSession_->lastMsgID(), chatSession_->isQueryingHistory());
}

void SPrivateChatViewController::messageCellTouchFaileResponseIndex(const MessageInfoEntityRef& message, NSInteger index) {
    hideEmojiView(true);
    if (inputToolBarView_) inputToolBarView_->resignInputFirstResponder();
    resendMessage_ = message;
    auto alert = alloc<KLAlertView>();
    alert->setContent(std::string("消息发送失败，是否重发？"));
    alert->setCancelText(std::string("取消"));
    alert->setConfirmText(std::string("重发"));
    alert->setTag(index);
    alert->setAlertDelegate(self<SPrivateChatViewController>());
    alert->show();
}

void SPrivateChatViewController::alertDissmissedBy(const std::shared_ptr<KLAlertView>&, long index) {
    auto message = resendMessage_;
    resendMessage_.reset();
    if (index != 1 || !message) return;
    resendMessage(message);
}

void SPrivateChatViewController::resendMessage(const MessageInfoEntityRef& message) {
    std::weak_ptr<SPrivateChatViewController> weak = self<SPrivateChatViewController>();
    auto request = CoreDataManager_Chat::fetchRequestBySessionKeyCreateTime(sessionStoreKey(), message->createTime);
    CoreDataManager_Chat::sharedChatManager()->deleteObject(
        request,
        [weak, message] {
            auto me = weak.lock();
            if (!me) return;
            auto it = std::find(me->messages_.begin(), me->messages_.end(), message);
            if (it != me->messages_.end()) me->messages_.erase(it);
            if (me->newerInStore_) me->showNewestPage();
            message->sendStatus = KLChatSendStatusQueued;
            // Stored again before it leaves, as a new message is.
            CoreDataManager_Chat::storeOutgoingMessage(message);
            me->messages_.push_back(message);
            me->dropOldestBeyondWindow();
            if (me->chatContentTableView_) {
                me->chatContentTableView_->reloadData();
                me->scrollToBottomAnimated(true);
            }
        },
        [](const NSErrorPtr& error) {
            logChatStoreError(error);
        });
}

void SPrivateChatViewController::messageCellTouchLinkResponse(const std::string& link) { KLLinkOpener::openLinkText(link); }

void SPrivateChatViewController::messageCellDidTapAvatar(const std::string& senderId) {
    if (senderId.empty() || senderId == chatCurrentCid()) return;
    auto navigation = navigationController();
    if (!navigation) return;
    if (fromOtherUserProfile_) {
        navigation->popViewControllerAnimated(true);
        return;
    }
    auto profile =
        KLLinks::profileScreen({.cid = senderId, .role = static_cast<int>(otherRole_), .ignoreRole = true, .fromChat = true});
    navigation->pushViewController(profile, true);
}

void SPrivateChatViewController::messageCellChatOverIndex(const MessageInfoEntityRef& message, NSInteger) {
    auto it = std::find(messages_.begin(), messages_.end(), message);
    if (it == messages_.end()) return;
    const auto row = static_cast<NSInteger>(it - messages_.begin());
    rowHeights_.forget(it->get());
    messages_.erase(it);
    if (!chatContentTableView_) return;
    chatContentTableView_->beginUpdates();
    chatContentTableView_->deleteRowsAtIndexPaths({NSIndexPath::indexPathForRowInSection(row, 0)}, UITableViewRowAnimationNone);
    // The row after it takes its tag from the message before the removed one now.
    if (row + 1 <= static_cast<NSInteger>(messages_.size()))
        chatContentTableView_->reloadRowsAtIndexPaths({NSIndexPath::indexPathForRowInSection(row + 1, 0)}, UITableViewRowAnimationNone);
    chatContentTableView_->endUpdates();
}

std::optional<NSInteger> SPrivateChatViewController::rowOfMessage(const MessageInfoEntityRef& message) {
    auto it = std::find(messages_.begin(), messages_.end(), message);
    if (it == messages_.end()) return std::nullopt;
    return static_cast<NSInteger>(it - messages_.begin());
}

// ---- Friend request ----

void SPrivateChatViewController::startFriendRequest() {
    auto user = std::make_shared<SimpleUserEntity>();
    user->cid = otherCid_;
    user->name = otherName_;
    user->logourl = otherAvatar_;
    user->gender = static_cast<decltype(user->gender)>(otherGenderValue());
    if (!friendManager_) friendManager_ = alloc<KLFriendManger>();
    friendManager_->setAddFriendOperationDelegate(self<SPrivateChatViewController>());
    friendManager_->addFriendOperation(user, "", std::nullopt);
}

void SPrivateChatViewController::addFriendResult(long result) {
    if (result != 1) return;
    prohibitChat_ = false;
    applyProhibitChat();
}
