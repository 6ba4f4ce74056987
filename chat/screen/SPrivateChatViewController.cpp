/*
 * Runs the screen of a one-to-one chat: it builds the views, sets up the session with the partner
 * and answers the table, keyboard, button and notification callbacks. Nearly all the work goes to
 * helpers it owns, which are handed the screen itself: a pager for the rows, a receiver, a sender,
 * the input panels and the taps. Replies from the server do not go into the table directly: they
 * are handed to the shared received replies, and the pager reads the store again when the stored
 * notification for this chat arrives. The views must exist before the session, and the session
 * before polling can start. Warm-up code here also prepares pictures, fonts and store reads ahead
 * of a first opening.
 */
#include "chat/screen/SPrivateChatViewController.h"

#include "chat/cells/ChatContentView.h"
#include "chat/cells/ChatUtils.h"
#include "chat/cells/RichMsgBaseCell.h"
#include "chat/cells/XWeakTextMessageCell.h"
#include "chat/screen/ChatHistoryPager.h"
#include "chat/screen/ChatInputPanels.h"
#include "chat/screen/ChatMessageCells.h"
#include "chat/screen/ChatMessageReceiver.h"
#include "chat/screen/ChatMessageSender.h"
#include "chat/screen/ChatMessageTaps.h"
#include "chat/screen/ChatPartnerLookup.h"
#include "chat/screen/ChatRecentRow.h"
#include "chat/screen/KLChatForTripQuickSendView.h"
#include "chat/screen/KLFateBallManager.h"
#include "chat/session/ChatMessageEntity.h"
#include "chat/session/KLChatFriendSession.h"
#include "chat/store/ChatReceivedReplies.h"
#include "chat/store/CoreDataManager+Chat.h"
#include "chat/store/KLRecentChat.h"
#include "chat/store/MessageInfo.h"
#include "core/api/RequestOrigin.h"
#include "core/api/RequestUtils.h"
#include "core/model/RideEntity.h"
#include "core/model/UserInfoEntity.h"
#include "core/store/CoreDataManager.h"
#include "core/session/GlobalObj.h"
#include "platform/foundation/base/ClassRegistry.h"
#include "platform/foundation/runloop/NSNotificationCenter.h"
#include "platform/foundation/runloop/WarmUp.h"
#include "platform/graphics/PixelMemory.h"
#include "platform/graphics/UIImage.h"
#include "platform/graphics/text/FontSystem.h"
#include "platform/graphics/text/UIFont.h"
#include "platform/services/analytics/UsageAnalytics.h"
#include "platform/services/managedstore/NSManagedObjectContext.h"
#include "platform/services/objectdb/RLMResults.h"
#include "platform/services/webimage/WebImageManager.h"
#include "platform/uikit/app/UIApplication+Leaving.h"
#include "platform/uikit/controllers/UINavigationBar.h"
#include "platform/uikit/controllers/UINavigationController.h"
#include "platform/uikit/controllers/UIStoryboard.h"
#include "platform/uikit/controllers/UITabBarController.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/events/UITapGestureRecognizer.h"
#include "platform/uikit/text/KeyboardController.h"
#include "platform/uikit/view/UIScreen.h"
#include "ui/KLHoleGuideManager.h"
#include "ui/screens/ZBNavigationController.h"
#include "ui/text/KLLinkOpener.h"

// Name, phone and gender are written through the claim setters, which also mark the partner as
// unchecked. A new key that describes the partner needs the same kind of setter, or a link's word
// would pass for the server's.
KELO_CLASS(SPrivateChatViewController) {
    cls.property("otherCid", &Self::otherCid, &Self::setOtherCid);
    // Set by key only from a link (the router, a script): what it claims of the partner.
    cls.property("otherName", &Self::otherName, &Self::claimOtherName);
    cls.property("otherPhone", &Self::otherPhone, &Self::claimOtherPhone);
    cls.property("otherGender", &Self::otherGender, &Self::claimOtherGender);
    cls.property("tripId", &Self::tripId, &Self::setTripId);
    // Set by the order screens (and the driver's app.open), never from a URL.
    cls.property("fate_url", &Self::fate_url, &Self::setFate_url);
    cls.property("fate_score", &Self::fate_score, &Self::setFate_score);
}

namespace {

// The lambda runs during static initialisation, so the scene can be made by name before any code
// here is called. The constant exists just to trigger it and is never read.
[[maybe_unused]] const bool kSPrivateChatViewControllerStoryboardRegistered = [] {
    platform::registerStoryboard("CoreBusiness").scene("SPrivateChatViewController", [] { return alloc<SPrivateChatViewController>(); });
    return true;
}();

// The begin and the end of a page view are logged under this one name, so the two calls keep
// matching.
constexpr const char* kChatPageName = "Chatting";
// About what a first page of rows takes in bitmaps: two screens' worth (the rows' layers and
// the bubbles drawn into them), 7.6 MiB on the default screen.
std::size_t firstPageMemory() {
    const auto screen = UIScreen::mainScreen();
    const CGFloat scale = screen->scale();
    // Four bytes a pixel, times two screens. A screen of 375 by 667 points at scale 2 has 750 x
    // 1334 = 1,000,500 pixels, so 8,004,000 bytes, the 7.6 MiB named above. The cast cuts a
    // fractional pixel count before the multiplication by 8.
    return static_cast<std::size_t>(screen->bounds().size.width * scale * screen->bounds().size.height * scale) * 4 * 2;
}

// Drawing a page takes some megabytes of bitmaps new to a young process, whose fresh pages the
// kernel zeroes at first touch: 2 MiB at once where huge pages back them, a stall of the tap's
// frame when the screen's own bar is the first to touch one.
void prefaultPagePixels() {
    // The size is worked out while the closure is being made, on the caller's thread, so the
    // closure carries a plain number and does not ask the screen itself.
    platform::warmUp(platform::WarmUp::ChatPagePixels, [bytes = firstPageMemory()] { platform::pixelmemory::prefault(bytes); });
}

// Empty when there is no user entity. The fallback in sessionStoreKey then starts with the bare
// underscore.
std::string chatCurrentCid() {
    auto user = GlobalObj::userInfoEntity();
    return user ? user->cid : std::string();
}

}  // namespace

// The sender is given the pager that fills the list, so both work on the same rows. Members are
// initialised in the order the class declares them, so pager_ has to be declared before sender_;
// otherwise the sender would be given an empty pointer.
SPrivateChatViewController::SPrivateChatViewController()
    : pager_(alloc<ChatHistoryPager>()),
      receiver_(alloc<ChatMessageReceiver>()),
      sender_(alloc<ChatMessageSender>(pager_)),
      panels_(alloc<ChatInputPanels>()),
      taps_(alloc<ChatMessageTaps>()) {}

// viewDidLoad starts polling, so a screen that was loaded but never went through viewWillDisappear
// still has it running here. The delegate is cleared too, because the session is shared by pointer
// and may outlive the screen.
SPrivateChatViewController::~SPrivateChatViewController() {
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    if (chatSession_) {
        chatSession_->stopPollingMessage();
        chatSession_->invalidatePollingTimer();
        chatSession_->setDelegate({});
    }
}

// A missing gender counts as 0. The value may come from a link or, as text, from the partner
// lookup, so readers take the number from here and not from the field.
std::int64_t SPrivateChatViewController::otherGenderValue() const {
    if (otherGender_.isNil()) return 0;
    return otherGender_.integerValue();
}

// Clearing partnerChecked_ makes requestOtherUserDetails ask the server even if a phone number is
// already set. The server's answer then overwrites whatever was claimed.
void SPrivateChatViewController::claimOtherName(std::string value) {
    otherName_ = std::move(value);
    partnerChecked_ = false;
}

// This reset matters most: a phone together with a checked partner is exactly the case in which
// the lookup is skipped.
void SPrivateChatViewController::claimOtherPhone(std::string value) {
    otherPhone_ = std::move(value);
    partnerChecked_ = false;
}

void SPrivateChatViewController::claimOtherGender(Value value) {
    otherGender_ = std::move(value);
    partnerChecked_ = false;
}

// The session's own key wins once setUpSession has run; before that the key is put together by
// hand. User 12 chatting with partner 34 gives "12_34". receivedMessagesStored compares this key
// with the notification's to tell its own chat from others.
std::string SPrivateChatViewController::sessionStoreKey() const {
    if (chatSession_) return chatSession_->sessionStoreKey();
    return chatCurrentCid() + "_" + otherCid_;
}

// ---- Loading ----

void SPrivateChatViewController::prepareOpening() {
    // Without the pixel pages: they are left to the delayed block below, away from the launch's
    // first frames.
    warmUpOpening(false);
    // A first page marks its rows read through the store's second connection: opened on the
    // loop's next turn, not in the tap.
    dispatch_async(dispatch_get_main_queue(), [] { CoreDataManager_Chat::sharedChatManager()->openWriter(); });
    // The pixel pages and the newest chats once the launch's first frames have taken what they
    // need.
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<std::int64_t>(kLaunchFramesSeconds * NSEC_PER_SEC)),
                   dispatch_get_main_queue(), [] {
                       prefaultPagePixels();
                       prepareNewestChats();
                   });
}

// Collects the session keys and titles of the newest chats, reads their first pages in the
// background, then has the glyphs of those texts prepared. It touches views and shared managers
// before the background part, so it is called on the main queue.
void SPrivateChatViewController::prepareNewestChats() {
    // The statements a chat prepares on the stores' connections as it opens, its rows' round
    // placeholders, the picture loader their avatars ask, the line the rows' heights are
    // guessed from and the input bar's first build (its text view's line heights laid out) are
    // made once per process on the main thread: here, not in a tap.
    ChatUtils::prepareAvatarPlaceholders();
    // The results of this call and the next two are dropped on purpose: what counts is what they
    // leave built behind them.
    WebImageManager::sharedManager();
    ChatContentView::estimatedCellHeightForText({});
    KLChatInputToolbar::loadFromNib();
    auto rows = KLRecentChatManager::recentVisibleChatsOfFriends();
    if (!rows) return;
    std::vector<std::string> keys;
    // The suffix is in the list from the start because setTitleText appends it to the name of a
    // partner who is not a friend.
    std::vector<std::string> titles{kTemporaryChatSuffix};
    // The limit counts the keys collected, not the rows visited, so a row without a key does not
    // use up a place. With a limit of 3 and no key in row 1, rows 0, 2 and 3 are taken. The first
    // index that yields no chat row ends the loop.
    for (NSUInteger i = 0; keys.size() < kNewestChats; ++i) {
        auto row = std::dynamic_pointer_cast<KLRecentChat>(rows->objectAtIndex(i));
        if (!row) break;
        if (row->keyPath().empty()) continue;
        keys.push_back(row->keyPath());
        titles.push_back(row->friendNickName());
        // These three answers are not used. They run the lookups for this chat once, so that their
        // statements are already prepared when it is opened.
        KLFriendManger::isMyFriend(row->friendCid());
        KLRecentChatManager::recentChatWithFriend(row->friendCid());
        CoreDataManager_Chat::lastMessageIdBySessionKey(row->keyPath());
    }
    // With no chat to read, the glyph step is skipped as well, including the words of the bars.
    if (keys.empty()) return;
    KLRecentChatManager::recentChatsOfFriends();
    // Their first pages read on the store's writer, as an opening reads them; then the
    // characters of what an opening shows drawn on a worker: the pages' texts, the titles, the
    // bars' own words.
    auto texts = std::make_shared<std::vector<std::string>>(std::vector<std::string>{KLChatInputToolbar::kPlaceholder});
    // Both closures hold the same list of texts: the first fills it from the store and the second
    // moves it out. The second may therefore run only after the first has finished.
    CoreDataManager_Chat::sharedChatManager()->insertBatchObjectsInBackground(
        [keys, texts](const std::shared_ptr<NSManagedObjectContext>& context) {
            for (const std::string& key : keys) {
                // No last id, history set and no time: the same request for the newest page that
                // viewDidLoad makes through getLocalMessagesCreateTimeIsHistory. If the opening's
                // arguments change, these should change with them, or the wrong page is warmed.
                auto request = CoreDataManager_Chat::fetchRequestBySessionKeyLastMsgIDIsHistoryBeforeTime(key, std::nullopt, true,
                                                                                                        std::nullopt);
                NSErrorPtr error;
                auto page = context->executeFetchRequest(*request, &error);
                // A chat whose page cannot be read is passed over, and the remaining chats are
                // still prepared.
                if (!page) continue;
                for (const auto& object : *page) {
                    auto row = std::dynamic_pointer_cast<MessageInfo>(object);
                    // Only rows of the text style add their content; the content of other styles
                    // is left out of the glyph list.
                    if (row && row->messageStyle() == KLChatMessageStyleText) texts->push_back(row->content());
                }
            }
        },
        [texts, titles = std::move(titles)]() mutable {
            // Each set of texts is paired with the face and size it is shown in: message texts
            // with the row font, names with the navigation bar's title font. Glyphs made for
            // another size would be of no use to the opening.
            const UIFontRef rowFont = ChatContentView::font();
            const UIFontRef titleFont = UINavigationBar::defaultTitleFont();
            std::vector<platform::GlyphTexts> sets;
            sets.push_back({rowFont->face(), rowFont->pointSize(), std::move(*texts)});
            sets.push_back({titleFont->face(), titleFont->pointSize(), std::move(titles)});
            sets.push_back({platform::PinnedFace::Regular, KLChatInputToolbar::kSendFontSize, {KLChatInputToolbar::kSendTitle}});
            sets.push_back({platform::PinnedFace::Regular, KLChatForTripQuickSendView::kSendFontSize,
                            {KLChatForTripQuickSendView::kSendTitle}});
            platform::prepareGlyphs(platform::WarmUp::ChatTextGlyphs, std::move(sets), UIScreen::mainScreen()->scale());
        },
        nullptr);
}

// The input bar's pictures plus the back and profile buttons of the navigation bar. The vector
// holds pointers and copies no characters, so a name added here must be a constant that lives as
// long as the program.
std::vector<const char*> SPrivateChatViewController::barImages() {
    std::vector<const char*> names(std::begin(KLChatInputToolbar::kImages), std::end(KLChatInputToolbar::kImages));
    names.insert(names.end(), {ZBNavigationController::kBackImage, ZBNavigationController::kBackPressedImage, kProfileImage,
                               kProfilePressedImage});
    return names;
}

// Called ahead of time by prepareOpening and again by viewDidLoad. The flag is true just in
// viewDidLoad, where there is no later moment to leave the pixel pages to.
void SPrivateChatViewController::warmUpOpening(bool withPixels) {
    // The chat asks the server once its first page shows: the request's signing.
    RequestUtils::prepareSigning();
    // Its rows and its bars show the same few pictures.
    ChatUtils::prepareRowImages(barImages());
    if (withPixels) prefaultPagePixels();
}

// The order matters. buildViews makes the table that the tap and the pager need, and it runs
// before there is a session, so the polling it tries to start does nothing. setUpSession then
// makes the session, and only after that can startPollingMessage take effect.
void SPrivateChatViewController::viewDidLoad() {
    KLBaseController::viewDidLoad();
    setTitle("");
    buildViews();
    tableTap_ = alloc<UITapGestureRecognizer>();
    tableTap_->initWithTarget(self(), SEL("tapOnTable", &SPrivateChatViewController::tapOnTable));
    // Touches still reach the rows, so a tap on a bubble or an avatar does its own work and also
    // closes the keyboard through tapOnTable.
    tableTap_->setCancelsTouchesInView(false);
    chatContentTableView_->addGestureRecognizer(tableTap_);
    // Cleared before the first page is read below, so that the list starts from nothing.
    pager_->reset();
    // The chat may be a process's first screen (a push opened at a cold start).
    warmUpOpening(true);
    setUpSession();
    requestOtherUserDetails();
    startPollingMessage();
    // No id and no time means there is no row to read back from, so this is the first page from
    // the store. It does not wait for the server or for the partner lookup.
    getLocalMessagesCreateTimeIsHistory(std::nullopt, std::nullopt, true);

    auto center = NSNotificationCenter::defaultCenter();
    // Dropping earlier registrations first means that a second run of this method would not leave
    // each handler registered twice.
    center->removeObserver(this);
    center->addObserver(self(), SEL("handleWillShowKeyboard:", &SPrivateChatViewController::handleWillShowKeyboard),
                        UIKeyboardWillShowNotification, nullptr);
    center->addObserver(self(), SEL("handleWillHideKeyboard:", &SPrivateChatViewController::handleWillHideKeyboard),
                        UIKeyboardWillHideNotification, nullptr);
    center->addObserver(self(), SEL("msgGetForPrivateResponse:", &SPrivateChatViewController::msgGetForPrivateResponse),
                        kDataMessageReceiveNotification, nullptr);
    center->addObserver(self(), SEL("receivedMessagesStored:", &SPrivateChatViewController::receivedMessagesStored),
                        kChatMessagesStoredNotification, nullptr);
    std::weak_ptr<SPrivateChatViewController> weak = self<SPrivateChatViewController>();
    // The observation is kept in the screen's own member, so a strong pointer in the closure could
    // keep the screen alive through itself.
    leavingForeground_ = UIApplication_Leaving::observeLeavingForeground([weak] {
        if (auto me = weak.lock()) me->saveDraftLeavingForeground();
    });
}

// Makes the views from back to front and then sizes them. The input bar is not made here but in
// applyProhibitChat, which has to come before showFateBall because the ball is placed relative to
// that bar.
void SPrivateChatViewController::buildViews() {
    auto content = contentView();
    const CGSize size = content->bounds().size;
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;

    chatBottomBarView_ = alloc<UIView>();
    chatBottomBarView_->initWithFrame(CGRectMake(0, size.height - KLChatInputToolbar::kHeight, width, KLChatInputToolbar::kHeight));
    chatBottomBarView_->setBackgroundColor(UIColor::colorWithRed(248 / 255.0, 248 / 255.0, 248 / 255.0, 1));
    content->addSubview(chatBottomBarView_);

    chatContentTableView_ = alloc<UITableView>();
    // Full height at first; the frame is cut to end at the bottom bar further down, once that bar
    // and the status bar extra are taken into account.
    chatContentTableView_->initWithFrameStyle(CGRectMake(0, 0, width, size.height), UITableViewStylePlain);
    chatContentTableView_->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    chatContentTableView_->setBackgroundColor(UIColor::colorWithRed(245 / 255.0, 245 / 255.0, 245 / 255.0, 1));
    chatContentTableView_->setDataSource(self<SPrivateChatViewController>());
    chatContentTableView_->setDelegate(self<SPrivateChatViewController>());
    content->insertSubviewBelowSubview(chatContentTableView_, chatBottomBarView_);
    // The panels keep the table's resting inset. It is handed over again below if the trip bar
    // takes up room at the top.
    panels_->setTableInset(chatContentTableView_->contentInset());

    tmpChatCloseTipView_ = alloc<UIView>();
    tmpChatCloseTipView_->initWithFrame(CGRectMake(0, 0, width, 30));
    tmpChatCloseTipView_->setHidden(true);
    content->addSubview(tmpChatCloseTipView_);

    // Built for every chat but shown only when there is a ride; the hidden state is set at the end
    // of this method.
    tripSendView_ = alloc<KLChatForTripQuickSendView>();
    tripSendView_->initWithFrame(CGRectMake(0, 0, width, KLChatForTripQuickSendView::kHeight));
    tripSendView_->awakeFromNib();
    content->addSubview(tripSendView_);

    // The bar's own set-up.
    setTitleText();
    ZBNavigationController::setNavigationBarLeftItem(ZBNavigationController::LeftItemBack, self<UIViewController>(),
                                                     SEL("goBack", &SPrivateChatViewController::goBack));
    // Without a partner id there is no profile to open, so the button is left out.
    if (!otherCid_.empty()) {
        auto me = self<SPrivateChatViewController>();
        std::weak_ptr<SPrivateChatViewController> weak = me;
        auto button = ZBNavigationController::setNavigationBarRightItemWithNormalImage(
            kProfileImage, kProfilePressedImage, CGRectMake(0, 0, 22, 22), self<UIViewController>(),
            SEL("openOtherProfile", std::function<bool(NSObject&, const Value&)>([weak](NSObject&, const Value&) {
                    if (auto screen = weak.lock()) screen->messageCellDidTapAvatar(screen->otherCid());
                    return true;
                })));
        if (button) {
            // The frame asked for above is set once more on the finished button: its origin is
            // kept, its size is forced to 22 by 22.
            button->setFrame(CGRectMake(button->frame().origin.x, button->frame().origin.y, 22, 22));
            // The button shows only a picture, so this label gives accessibility the words for it:
            // the personal page.
            button->setAccessibilityLabel("个人主页");
        }
    }
    applyProhibitChat();
    showFateBall();

    // The table ends at the bottom bar.
    CGRect tableFrame = chatContentTableView_->frame();
    tableFrame.size.width = width;
    // With a content height of 600, a bar of 50 and no status bar extra, the table is 550 high.
    // The extra is taken off so that the last row does not end up under the bar.
    tableFrame.size.height = size.height - chatBottomBarView_->frame().size.height - ChatInputPanels::statusBarExtra();
    chatContentTableView_->setFrame(tableFrame);
    // The reuse identifiers must be known to the table before a row is dequeued with one of them,
    // so they are registered before the first page is read.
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
        UIEdgeInsets kept = panels_->tableInset();
        // The new top is the panels' resting top plus the trip bar: a resting top of 0 and a bar
        // of 60 give 60. Both the table and the panels get it, so the panels do not go back to the
        // old top when they next use their kept inset. The other edges are left as each side has
        // them.
        inset.top = kept.top + KLChatForTripQuickSendView::kHeight;
        kept.top = inset.top;
        panels_->setTableInset(kept);
        chatContentTableView_->setContentInset(inset);
    }
}

// Runs from buildViews and again when a friend request succeeds. The input bar is made only the
// first time, so text already typed in it survives the second run. During buildViews there is no
// session yet and the polling call returns at once; after a friend request it is what starts
// polling.
void SPrivateChatViewController::applyProhibitChat() {
    if (tmpChatCloseTipView_) tmpChatCloseTipView_->setHidden(true);
    if (!inputToolBarView_) {
        inputToolBarView_ = KLChatInputToolbar::loadFromNib();
        panels_->placeInputBar(me());
    }
    if (!prohibitChat_) startPollingMessage();
}

// Shown only when an order screen has set the address; otherwise fateBallView_ is left untouched.
void SPrivateChatViewController::showFateBall() {
    if (fateUrl_.empty()) return;
    auto content = contentView();
    auto manager = KLFateBallManager::initWithSuperViewRideIdFate_urlFate_score(content, tripId_, fateUrl_,
                                                                                static_cast<std::int32_t>(fateScore_));
    auto ball = UIImage::imageNamed("fate_ball_1");
    const CGSize size = ball ? ball->size() : CGSizeZero;
    // Normally the ball hangs from the input bar: with the bar at 550, y is 522 and the ball's
    // point is 476. If chatting is prohibited or the bar is missing, it is measured from the
    // bottom: content of 600, a bar of 50 and a ball of 40 give 510, then 464. A missing image
    // counts as size zero.
    const CGFloat y = prohibitChat_ || !inputToolBarView_
                          ? content->bounds().size.height - chatBottomBarView_->frame().size.height - size.height
                          : inputToolBarView_->frame().origin.y - 28;
    manager->addFateBallViewWithCGPoint(CGPointMake(content->bounds().size.width - 7 - size.width, y - 46));
    fateBallView_ = manager->gifImageView();
}

// Copies the screen's present state into a new session. A gender that arrives later does not
// follow by itself: applyUserDetails has to pass it on.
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
    // An empty trip id becomes no value at all, so the session can tell a chat without a trip from
    // one with a trip.
    chatSession_->setRideOrRouteId(tripId_.empty() ? std::nullopt : std::optional<std::string>(tripId_));
    chatSession_->setIdType(idType_);
    // Set last, so that the session has all its fields before it can call back into the screen.
    chatSession_->setDelegate(self<SPrivateChatViewController>());
}

// Built from otherName_ each time, never from the title on show, so repeated calls do not pile up
// suffixes. A friend's title is the bare name; anybody else's gets the temporary chat suffix.
void SPrivateChatViewController::setTitleText() {
    std::string title = otherName_;
    if (!KLFriendManger::isMyFriend(otherCid_)) title += kTemporaryChatSuffix;
    setTitle(title);
}

// Takes over the server's answer. The fields and the checked mark are set first, because the
// title, the session, the rows and the saved chat row are all refreshed from them afterwards.
void SPrivateChatViewController::applyUserDetails(const std::string& avatar, const std::string& gender,
                                                  const std::string& name, const std::string& phone) {
    otherAvatar_ = avatar;
    otherGender_ = Value(gender);
    otherName_ = name;
    otherPhone_ = phone;
    partnerChecked_ = true;
    setTitleText();
    if (chatSession_) chatSession_->setReceiverGender(otherGenderValue());
    // The rows may have been drawn before the answer came, with the old avatar or none, so they
    // are all asked for again.
    if (chatContentTableView_) chatContentTableView_->reloadData();
    if (isViewLoaded()) ChatRecentRow::saveDraft(*this);
}

// Three cases: a phone with partnerChecked_ set skips the lookup; a phone claimed by a link does
// not, since the claim cleared the mark; no phone means the server is asked in either case.
void SPrivateChatViewController::requestOtherUserDetails() {
    // An opener's phone means it gave the partner as the server did; a link's proves nothing.
    if (otherCid_.empty() || (!otherPhone_.empty() && partnerChecked_)) return;
    // The answer may come after the screen has been closed; the weak pointer lets it go and drops
    // the answer.
    std::weak_ptr<SPrivateChatViewController> weak = me();
    ChatPartnerLookup::lookUp(chatCurrentCid(), otherCid_,
                              [weak](const std::string& avatar, const std::string& gender, const std::string& name,
                                     const std::string& phone) {
                                  if (auto screen = weak.lock()) screen->applyUserDetails(avatar, gender, name, phone);
                              });
}

// ---- Life cycle ----

void SPrivateChatViewController::viewWillAppear(bool animated) {
    KLBaseController::viewWillAppear(animated);
    UsageAnalytics::primary()->beginLogPageView(kChatPageName);
    // On the first appearance polling already runs and this does nothing. It matters on coming
    // back from a pushed screen, since viewWillDisappear stopped it.
    startPollingMessage();
    // The kept draft is put back before saveDraft runs below. The other way round, the row could
    // be saved from a screen that does not yet have the draft.
    resumeDraft();
    // The row carries the partner from the opening on, however the app ends.
    ChatRecentRow::saveDraft(*this);
}

void SPrivateChatViewController::viewDidAppear(bool animated) {
    KLBaseController::viewDidAppear(animated);
    // The guide points at the send button, so it waits until the screen has appeared and the trip
    // bar is really visible in it.
    if (tripSendView_ && !tripSendView_->isHidden() && tripSendView_->superview())
        KLHoleGuideManager::defaultManager()->showGuide2_Chat_FocusView(tripSendView_->sendBtn());
}

// This also runs when another screen is pushed on top, such as the place picker, not just when the
// chat is closed. What it stops must therefore be started again in viewWillAppear.
void SPrivateChatViewController::viewWillDisappear(bool animated) {
    KLBaseController::viewWillDisappear(animated);
    // The one-time guides float over the window: they leave with the chat, by whatever road.
    if (panels_) panels_->dismissVersionTip();
    KLHoleGuideManager::defaultManager()->dismiss();
    UsageAnalytics::primary()->endLogPageView(kChatPageName);
    stopPollingMessage();
    saveDraftAndLastMsg();
}

// Can be called at any time: viewDidLoad, viewWillAppear and applyProhibitChat all do. It does
// nothing while chatting is prohibited, before the session exists or when polling already runs, so
// there are never two polls started from here.
void SPrivateChatViewController::startPollingMessage() {
    if (prohibitChat_ || !chatSession_ || chatSession_->isPollingMessage()) return;
    chatSession_->startPollingMessage();
}

void SPrivateChatViewController::stopPollingMessage() {
    if (chatSession_) chatSession_->stopPollingMessage();
}

// Asks for new messages, not for history, and names no last id.
void SPrivateChatViewController::pollingMessage() {
    if (prohibitChat_) return;
    // A batch the store refused before goes in first, in order.
    ChatReceivedReplies::shared()->resume();
    getChatMessagesLastMsgId(false, std::nullopt);
}

void SPrivateChatViewController::msgGetForPrivateResponse(std::shared_ptr<NSNotification>) {
    // A push asking for the chat's messages: a poll of the app's own.
    const RepeatedRequests::Background push(RepeatedRequests::Kind::Poll);
    // The marker above must still be in scope here. It is a named variable for that reason: an
    // unnamed temporary would be gone before this call.
    pollingMessage();
}

// Reacts only to the notification for this chat's key. The pager then reads the unread rows, and
// the unread count is cleared because the user has the chat open.
void SPrivateChatViewController::receivedMessagesStored(std::shared_ptr<NSNotification> notification) {
    if (!notification || notification->userInfo()[kChatStoredKey].stringValue() != sessionStoreKey()) return;
    const ValueDictionary& info = notification->userInfo();
    std::optional<ChatHistoryPager::Landed> landed;
    // The range is passed on only if both ends are numbers. With either one missing, landed stays
    // empty and the pager reads without knowing which ids came in.
    if (info[kChatStoredFirstIdKey].isNumber() && info[kChatStoredLastIdKey].isNumber())
        landed = ChatHistoryPager::Landed{info[kChatStoredFirstIdKey].integerValue(), info[kChatStoredLastIdKey].integerValue(),
                                          info[kChatStoredOlderToComeKey].boolValue()};
    pager_->readUnread(me(), landed);
    clearUnreadMsgs();
}

void SPrivateChatViewController::resumeDraft() { ChatRecentRow::restoreDraft(*this); }

void SPrivateChatViewController::clearUnreadMsgs() { KLRecentChatManager::clearUnreadMsgsWithFriend(otherCid_); }

void SPrivateChatViewController::saveDraftLeavingForeground() { ChatRecentRow::saveDraft(*this); }

void SPrivateChatViewController::saveDraftAndLastMsg() { ChatRecentRow::saveLeaving(*this); }

// The observers go first, so the keyboard closing on the next lines no longer moves the panels of
// a screen that is on its way out. They are registered only in viewDidLoad, so the screen does not
// listen again after this.
void SPrivateChatViewController::goBack() {
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    observing_ = false;
    view()->endEditing(true);
    auto navigation = navigationController();
    if (!navigation) {
        KLBaseController::goBack();
        return;
    }
    // A chat opened with a ride, or with the id type "route", goes back one step to the screen
    // below it. Any other chat returns to the root, with the fourth tab selected there if the root
    // is a tab bar (indexes start at 0).
    if (!rideEntity_ && idType_ != "route") {
        auto root = navigation->viewControllers().empty() ? nullptr : navigation->viewControllers().front();
        if (auto tabs = std::dynamic_pointer_cast<UITabBarController>(root)) tabs->setSelectedIndex(3);
        navigation->popToRootViewControllerAnimated(true);
        return;
    }
    navigation->popViewControllerAnimated(true);
}

// ---- State ----

const std::shared_ptr<ZBEmojiView>& SPrivateChatViewController::emojiView() const { return panels_->emojiView(); }
// A reference into the pager, not a copy. The rows behind it change as pages arrive or a message
// is removed, so use it at once and do not keep it.
const std::vector<MessageInfoEntityRef>& SPrivateChatViewController::messages() const { return pager_->messages(); }
bool SPrivateChatViewController::isLoadingHistory() const { return pager_->isLoadingHistory(); }
bool SPrivateChatViewController::gotMessages() const { return receiver_->gotMessages(); }
const ChatRowHeights& SPrivateChatViewController::rowHeights() const { return pager_->rowHeights(); }
bool SPrivateChatViewController::hasNewerInStore() const { return pager_->hasNewerInStore(); }
const std::string& SPrivateChatViewController::lastAcceptedText() const { return panels_->lastAcceptedText(); }

// ---- The list ----

void SPrivateChatViewController::getLocalMessagesCreateTimeIsHistory(const std::optional<std::string>& messageId,
                                                                     const std::optional<std::string>& createTime,
                                                                     bool isHistory) {
    // The id and the time count only for history, where they say from which row to read back. An
    // unread read ignores both.
    if (isHistory)
        pager_->readHistoryPage(me(), messageId, createTime);
    else
        pager_->readUnread(me());
}

void SPrivateChatViewController::reloadMessagesIsHistory(const std::vector<MessageInfoEntityRef>& page, bool isHistory) {
    pager_->showPage(me(), page, isHistory);
}

void SPrivateChatViewController::scrollToBottomAnimated(bool animated) { pager_->scrollToBottom(chatContentTableView_, animated); }

void SPrivateChatViewController::getChatMessagesLastMsgId(bool isHistory, const std::optional<std::string>& lastMsgId) {
    receiver_->fetch(me(), isHistory, lastMsgId);
}

// Hands the reply over for storing before the receiver is marked as having messages.
void SPrivateChatViewController::updateTableViewLastMsgIdIsHistory(const std::shared_ptr<ChatMessageEntityInfo>& reply,
                                                                   const std::optional<std::string>& lastMsgId, bool isHistory) {
    insertLocalMsgLastMsgIdIsHistory(reply, lastMsgId, isHistory);
    receiver_->setGotMessages();
}

// Turns the reply into records for the store; the table is not touched. The new rows appear when
// receivedMessagesStored runs. The last id and the history flag are not used here.
void SPrivateChatViewController::insertLocalMsgLastMsgIdIsHistory(const std::shared_ptr<ChatMessageEntityInfo>& reply,
                                                                   const std::optional<std::string>&, bool) {
    if (!reply || !chatSession_) return;
    std::vector<CoreDataManager_Chat::ReceivedChatMessage> arrived;
    arrived.reserve(reply->msg_list.size());
    // Empty entries are skipped. Each record is built with the session, which supplies the two
    // sides of the chat, so without a session nothing is stored.
    for (const auto& item : reply->msg_list)
        if (item) arrived.push_back(item->receivedBy(*chatSession_));
    ChatReceivedReplies::shared()->receive(arrived);
}

std::optional<std::string> SPrivateChatViewController::timestampAtRow(std::size_t row) const { return pager_->timestampAt(row); }

void SPrivateChatViewController::scrollViewDidScroll(const UIScrollViewRef& scrollView) { pager_->followScroll(me(), scrollView); }

void SPrivateChatViewController::setUpTableHeaderSpinnerView() { ChatHistoryPager::showLoadingHeader(chatContentTableView_); }

void SPrivateChatViewController::clearTableViewHeaderView() { ChatHistoryPager::clearLoadingHeader(chatContentTableView_); }

void SPrivateChatViewController::scrollViewDidEndDraggingWillDecelerate(const UIScrollViewRef& scrollView, bool) {
    // Other scroll views can share this delegate, so only a drag on the chat table may ask for
    // history.
    if (!scrollView || scrollView != std::static_pointer_cast<UIScrollView>(chatContentTableView_)) return;
    // Pulling the list down past its top makes the offset negative. If the distance were 60, an
    // offset of -70 would load older messages and one of -50 would not.
    if (scrollView->contentOffset().y < -kHistoryPullDistance) pager_->pull(me());
}

NSInteger SPrivateChatViewController::tableViewNumberOfRowsInSection(const UITableViewRef&, NSInteger) {
    return static_cast<NSInteger>(pager_->messages().size());
}

UITableViewCellRef SPrivateChatViewController::tableViewCellForRowAtIndexPath(const UITableViewRef& table,
                                                                              const NSIndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row());
    // The table may ask for a row that the list no longer has; a blank cell is given instead of
    // reading past the end. A negative row turns into a huge unsigned number in the cast above and
    // is caught by the same test.
    if (row >= pager_->messages().size()) return alloc<UITableViewCell>();
    return ChatMessageCells::cellForMessage(me(), table, indexPath, pager_->messages()[row], timestampAtRow(row));
}

std::optional<CGFloat> SPrivateChatViewController::tableViewHeightForRowAtIndexPath(const UITableViewRef&,
                                                                                    const NSIndexPath& indexPath) {
    return pager_->heightAt(static_cast<std::size_t>(indexPath.row()));
}

std::optional<CGFloat> SPrivateChatViewController::tableViewEstimatedHeightForRowAtIndexPath(const UITableViewRef&,
                                                                                             const NSIndexPath& indexPath) {
    return pager_->estimatedHeightAt(static_cast<std::size_t>(indexPath.row()));
}

std::optional<NSInteger> SPrivateChatViewController::rowOfMessage(const MessageInfoEntityRef& message) {
    return pager_->rowOf(message);
}

// ---- Sending ----

bool SPrivateChatViewController::sendTextMsgMessageStyle(const std::string& text, std::int64_t style) {
    // For a place or a trip card the text is itself the card's data, so it is sent a second time
    // as the media info. A plain text message leaves that empty.
    const bool card = style == KLChatMessageStylePlace || style == KLChatMessageStyleTripCard;
    return sendMessageWithBody(text, style, card ? text : std::string(), std::string());
}

bool SPrivateChatViewController::sendMessageWithBody(const std::string& text, std::int64_t style, const std::string& mediaInfo,
                                                     const std::string& receiverName) {
    return sender_->send(me(), text, style, mediaInfo, receiverName);
}

// The text is sent before the bar is cleared; clearing first would leave an empty string to send.
void SPrivateChatViewController::sendMessageHandler(std::shared_ptr<UIButton>) {
    if (!inputToolBarView_) return;
    sendTextMsgMessageStyle(inputToolBarView_->textInput(), KLChatMessageStyleText);
    inputToolBarView_->clearText();
}

void SPrivateChatViewController::quickSendTripInfo(std::shared_ptr<UIButton>) { sender_->sendTrip(me()); }

void SPrivateChatViewController::searchDidFinished(const std::shared_ptr<KLLocateSearchController>&, const KLLocationRef& location) {
    sender_->sendPlace(me(), location);
}

void SPrivateChatViewController::messageSendFaildedHandleInCodeMessage(std::int32_t code, const std::string& message) {
    // For this code the server's message goes into the chat as a friend request tip. Other codes
    // add nothing here.
    if (code == 5042) sender_->addFriendRequestTip(me(), message);
}

// Closes the emoji panel and the keyboard before the question is put. The answer arrives in
// alertDissmissedBy with just a button index, so the sender has to remember which message was
// asked about in between.
void SPrivateChatViewController::messageCellTouchFaileResponseIndex(const MessageInfoEntityRef& message, NSInteger index) {
    hideEmojiView(true);
    if (inputToolBarView_) inputToolBarView_->resignInputFirstResponder();
    sender_->askResend(me(), message, index);
}

void SPrivateChatViewController::alertDissmissedBy(const std::shared_ptr<KLAlertView>&, long index) {
    sender_->resendAnswered(me(), index);
}

// Goes through the pager with the table, so that the message list and the visible rows shrink
// together; a mismatch in the row count would upset the table.
void SPrivateChatViewController::messageCellChatOverIndex(const MessageInfoEntityRef& message, NSInteger) {
    pager_->remove(chatContentTableView_, message);
}

// ---- Input bar, keyboard and panels ----

void SPrivateChatViewController::chatInputToolbarDidPressSendButton(const std::shared_ptr<KLChatInputToolbar>&,
                                                                    const std::shared_ptr<UIButton>& button) {
    sendMessageHandler(button);
}

void SPrivateChatViewController::chatInputToolbarDidPressLocationButton(const std::shared_ptr<KLChatInputToolbar>&,
                                                                        const std::shared_ptr<UIButton>&) {
    auto picker = alloc<KLLocateSearchController>();
    picker->init();
    // The chosen place comes back through searchDidFinished, which sends it. Without a navigation
    // controller the picker is simply dropped.
    picker->setSearchDelegate(me());
    if (auto navigation = navigationController()) navigation->pushViewController(picker, true);
}

void SPrivateChatViewController::chatInputToolbarDidPressEmojiButton(const std::shared_ptr<KLChatInputToolbar>&,
                                                                     const std::shared_ptr<UIButton>&) {
    panels_->toggleEmoji(me());
}

std::optional<bool> SPrivateChatViewController::growingTextViewShouldChangeTextInRangeReplacementText(
    const std::shared_ptr<GrowingTextView>& view, NSRange, const std::string& text) {
    // Only a lone line break is taken for the return key. A pasted "a\nb" is a different string
    // and goes into the field as it is.
    if (text != "\n") return true;
    // The return key sends; it never enters a line break.
    if (view->hasText()) {
        sendTextMsgMessageStyle(view->text(), KLChatMessageStyleText);
        if (inputToolBarView_) inputToolBarView_->clearText();
    } else if (inputToolBarView_) {
        // Return on an empty field has nothing to send, so it closes the keyboard.
        inputToolBarView_->resignInputFirstResponder();
    }
    // Refuses the change; accepting it would put the line break into the field that has just been
    // cleared.
    return false;
}

void SPrivateChatViewController::growingTextViewDidChange(const std::shared_ptr<GrowingTextView>& view) {
    panels_->textDidChange(me(), view);
}

void SPrivateChatViewController::growingTextViewWillChangeHeightFromTo(const std::shared_ptr<GrowingTextView>& view,
                                                                       CGFloat oldHeight, CGFloat newHeight) {
    panels_->textWillChangeHeight(me(), view, oldHeight, newHeight);
}

void SPrivateChatViewController::handleWillShowKeyboard(std::shared_ptr<NSNotification> notification) {
    panels_->keyboardWillShow(me(), notification);
}

void SPrivateChatViewController::handleWillHideKeyboard(std::shared_ptr<NSNotification> notification) {
    panels_->keyboardWillHide(me(), notification);
}

void SPrivateChatViewController::showEmojiView() { panels_->showEmoji(me()); }

void SPrivateChatViewController::hideEmojiView(bool animated) { panels_->hideEmoji(me(), animated); }

// Puts the input area back to rest. The emoji panel and the keyboard are closed separately because
// either one can be open without the other.
void SPrivateChatViewController::tapOnTable() {
    hideEmojiView(true);
    if (inputToolBarView_) inputToolBarView_->resignInputFirstResponder();
    if (inputToolBarView_) inputToolBarView_->readyToSendMessage();
}

void SPrivateChatViewController::emojiViewDidSelectedEmoji(const std::shared_ptr<ZBEmojiView>&, const std::string& emoji) {
    // The emoji view knows nothing of the input bar: its choices and deletions pass through the
    // screen, and are dropped if there is no bar.
    if (inputToolBarView_) inputToolBarView_->triggerEmojiSelected(emoji);
}

void SPrivateChatViewController::deleteEmojiInEmojiView(const std::shared_ptr<ZBEmojiView>& view) {
    if (inputToolBarView_) inputToolBarView_->triggerEmojiDeletedByEmojiView(view);
}

// ---- Taps and the friend request ----

void SPrivateChatViewController::messageCellResponse(const MessageInfoEntityRef& message) { taps_->openMessage(me(), message); }

void SPrivateChatViewController::checkOrderInfoByRideIdLastRideIdRole(const std::string& rideId, const std::string& insertRideId,
                                                                      long role) {
    taps_->openOrder(me(), rideId, insertRideId, role);
}

void SPrivateChatViewController::messageCellTouchLinkResponse(const std::string& link) { KLLinkOpener::openLinkText(link); }

// Shared by the avatars in the rows and the profile button in the navigation bar, which passes the
// partner's id.
void SPrivateChatViewController::messageCellDidTapAvatar(const std::string& senderId) { taps_->openProfile(me(), senderId); }

void SPrivateChatViewController::startFriendRequest() { taps_->requestFriend(me()); }

// Only a result of 1 opens the chat. The flag must be cleared before applyProhibitChat, since that
// method and startPollingMessage both read it and would otherwise leave polling off.
void SPrivateChatViewController::addFriendResult(long result) {
    if (result != 1) return;
    prohibitChat_ = false;
    applyProhibitChat();
}
