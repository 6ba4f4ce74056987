#pragma once
// The one-to-one chat (storyboard "CoreBusiness", scene "SPrivateChatViewController"). Set
// before it is shown: the partner (cid, avatar, name, gender as the user record gives it,
// phone), the trip the chat is about (its id, "route" as the id type for a driver's route), the
// partners' fate score and page, the viewer's own ride and the id of the order looked at.
//
// The store is the list's source of truth: fetched messages are stored unread first (ChatReceivedReplies,
// whoever fetched them), then, whenever it has stored some of this chat's, the unread rows
// are read back and marked read. A first page is read at opening and a fetch follows it (an
// empty store too: a new chat's first message shows at its opening). A batch the store refuses
// waits on the received road and is written again, in order, at the next poll tick; each refusal logs
// "访问数据库错误" with the store's description. The user's own messages go into
// the list first (queued); their cells send and store them. History pages are bounded by the
// oldest shown messageId.
//
// A long chat costs what a short one does: the list changes by inserting and deleting rows
// (a send inserts its row, a history page its rows), never by reloading the table, and each
// message's row height is measured once (ChatRowHeights). The list is a window of at most
// kWindowMessages over the store: a history page beyond it lets the newest rows go, and
// scrolling down to the window's end reads the next newer page back (letting the oldest go,
// the rows on screen kept in place). While the newest rows are away, fetched messages wait
// in the store for that way down, and a send first brings the newest page back.
//
// The partner as a link names it (a URL's query, a script: otherName, otherPhone, otherGender
// set by key) is only what the link claims: it is shown until the partner's details arrive,
// the details are asked for (the friend store's record, else the server's) whatever the link
// gave, and none of it is written into the recent-chat row. An opener in the app (an order, a
// profile, a recent row) sets the partner as the server gave it to that screen.
//
// Polling runs while the screen is shown (not while chatting is prohibited). Leaving writes the
// recent-chat row (draft, last message) and posts "recent_chat_did_save". Links from messages
// leave only through KLLinkOpener; "kelorusomi://requestFriend" asks this chat's partner to be
// a friend, nobody else.
//
// The screen keeps its partner, its views and session, and answers its delegates; the work
// behind them is its helpers': ChatHistoryPager (the list and its window over the store),
// ChatMessageReceiver (the fetches), ChatMessageSender (the user's
// messages, resending), ChatInputPanels (input bar, keyboard, emoji panel), ChatMessageCells
// (cells and heights), ChatMessageTaps (where taps lead) and ChatRecentRow (draft and last
// message).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat/cells/MessageCellProtocol.h"
#include "chat/screen/ChatRowHeights.h"
#include "chat/screen/KLChatInputToolbar.h"
#include "chat/screen/ZBEmojiView.h"
#include "chat/session/KLChatSession.h"
#include "map/KLLocateSearchController.h"
#include "platform/foundation/values/Value.h"
#include "platform/uikit/extras/GrowingTextView.h"
#include "platform/uikit/table/UITableView.h"
#include "shell/app/KLAppNotifications.h"  // kDataMessageReceiveNotification, which the screen answers
#include "shell/session/KLFriendManger.h"
#include "ui/KLAlertView.h"
#include "ui/screens/KLBaseController.h"

class ChatHistoryPager;
class ChatInputPanels;
class ChatMessageEntityInfo;
class ChatMessageReceiver;
class ChatMessageSender;
class ChatMessageTaps;
class KLChatForTripQuickSendView;
class KLChatFriendSession;
class NSNotification;
class RideEntity;
class UIImageView;
class UITapGestureRecognizer;

inline constexpr const char* kChatAppVersionKey = "CHAT_APP_VERSION_KEY";

class SPrivateChatViewController : public KLBaseController,
                                   public KLChatHttpRequestsOperation,
                                   public KLChatInputToolbarDelegate,
                                   public ZBEmojiViewDelegate,
                                   public GrowingTextViewDelegate,
                                   public MessageCellProtocol,
                                   public KLAlertDelegate,
                                   public LocateSearchDelegate,
                                   public KLAddFriendOperationDelegate,
                                   public UITableViewDataSource,
                                   public UITableViewDelegate {
public:
    static constexpr CGFloat kEmojiPanelHeight = 180;
    static constexpr CGFloat kHistoryPullDistance = 30;
    static constexpr std::size_t kInputLimitBytes = 2000;
    // The most messages the list holds (eight store pages).
    static constexpr std::size_t kWindowMessages = 200;

    SPrivateChatViewController();
    ~SPrivateChatViewController() override;

    // Starts, on workers, what a chat's first opening would otherwise do in the tap: the row and
    // input bar pictures decoded, the request signing made ready and, once the launch's first
    // frames have drawn (kLaunchFramesSeconds), the first page's pixel pages faulted in. Called
    // as the session starts; a chat loading before then starts them itself. Each runs once per
    // process.
    // At kLaunchFramesSeconds it also does, on the main thread, what an opening of one of the
    // kNewestChats newest conversations of the messages list does once per process (the
    // stores' statements it prepares, its rows' round placeholders, an input bar built), and
    // has the characters of their first pages drawn on a worker (the warm-up ChatTextGlyphs).
    static void prepareOpening();
    static constexpr double kLaunchFramesSeconds = 0.5;
    static constexpr std::size_t kNewestChats = 2;
    // After the partner's name in the title while they are no friend.
    static constexpr const char* kTemporaryChatSuffix = "（临时会话）";
    static constexpr const char* kProfileImage = "icon_personal_homepage";
    static constexpr const char* kProfilePressedImage = "icon_personal_homepage_press";
    // Every picture the screen's bar and its input bar show as it is built, decoded ahead
    // with the rows' own.
    static std::vector<const char*> barImages();

    const std::string& otherCid() const { return otherCid_; }
    void setOtherCid(std::string value) { otherCid_ = std::move(value); }
    const std::string& otherAvatar() const { return otherAvatar_; }
    void setOtherAvatar(std::string value) { otherAvatar_ = std::move(value); }
    const std::string& otherName() const { return otherName_; }
    void setOtherName(std::string value) { otherName_ = std::move(value); }
    const Value& otherGender() const { return otherGender_; }
    void setOtherGender(Value value) { otherGender_ = std::move(value); }
    const std::string& otherPhone() const { return otherPhone_; }
    void setOtherPhone(std::string value) { otherPhone_ = std::move(value); }
    std::int64_t otherRole() const { return otherRole_; }
    void setOtherRole(std::int64_t role) { otherRole_ = role; }
    const std::string& tripId() const { return tripId_; }
    void setTripId(std::string value) { tripId_ = std::move(value); }
    std::int64_t fate_score() const { return fateScore_; }
    void setFate_score(std::int64_t value) { fateScore_ = value; }
    const std::string& fate_url() const { return fateUrl_; }
    void setFate_url(std::string value) { fateUrl_ = std::move(value); }
    const std::string& idType() const { return idType_; }
    void setIdType(std::string value) { idType_ = std::move(value); }
    const std::shared_ptr<RideEntity>& rideEntity() const { return rideEntity_; }
    void setRideEntity(std::shared_ptr<RideEntity> ride) { rideEntity_ = std::move(ride); }
    const std::string& tripIdInserted() const { return tripIdInserted_; }
    void setTripIdInserted(std::string value) { tripIdInserted_ = std::move(value); }
    bool fromOtherUserProfile() const { return fromOtherUserProfile_; }
    void setFromOtherUserProfile(bool on) { fromOtherUserProfile_ = on; }
    bool prohibitChat() const { return prohibitChat_; }
    void setProhibitChat(bool on) { prohibitChat_ = on; }

    // The other user's gender as a number (1 male).
    std::int64_t otherGenderValue() const;
    // The partner's details as a link claims them: shown until the partner's own arrive.
    void claimOtherName(std::string value);
    void claimOtherPhone(std::string value);
    void claimOtherGender(Value value);
    // False while the name, avatar, phone and gender are a link's claims, not the partner's own.
    bool partnerChecked() const { return partnerChecked_; }

    // ---- State, for tests ----
    const std::shared_ptr<KLChatFriendSession>& chatSession() const { return chatSession_; }
    const std::shared_ptr<KLChatInputToolbar>& inputToolBarView() const { return inputToolBarView_; }
    const UITableViewRef& chatContentTableView() const { return chatContentTableView_; }
    const UIViewRef& chatBottomBarView() const { return chatBottomBarView_; }
    const std::shared_ptr<KLChatForTripQuickSendView>& tripSendView() const { return tripSendView_; }
    const std::shared_ptr<ZBEmojiView>& emojiView() const;
    const std::vector<MessageInfoEntityRef>& messages() const;
    bool isLoadingHistory() const;
    bool gotMessages() const;
    // The list's row heights, kept per message.
    const ChatRowHeights& rowHeights() const;
    // The window let the newest messages go: they wait in the store below the list's end.
    bool hasNewerInStore() const;
    const std::string& lastAcceptedText() const;
    // The key of this chat in the stores: the user's cid and otherCid joined by "_".
    std::string sessionStoreKey() const;

    // ---- Life cycle ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void goBack() override;

    void startPollingMessage();
    void stopPollingMessage();
    void saveDraftAndLastMsg();
    // The app resigns active or enters the background: the typed text is kept as the chat's
    // draft at once (KLRecentChatManager::saveDraftOfChat), as leaving the screen keeps it.
    void saveDraftLeavingForeground();
    void resumeDraft();
    void clearUnreadMsgs();
    void scrollToBottomAnimated(bool animated);
    void setTitleText();
    void requestOtherUserDetails();
    void applyProhibitChat();
    // With a fate page: the ride's ball above the input bar (it follows the bar).
    void showFateBall();
    const std::shared_ptr<UIImageView>& fateBallView() const { return fateBallView_; }

    // ---- The list ----
    void getLocalMessagesCreateTimeIsHistory(const std::optional<std::string>& messageId,
                                             const std::optional<std::string>& createTime, bool isHistory);
    void reloadMessagesIsHistory(const std::vector<MessageInfoEntityRef>& page, bool isHistory);
    void getChatMessagesLastMsgId(bool isHistory, const std::optional<std::string>& lastMsgId);
    void updateTableViewLastMsgIdIsHistory(const std::shared_ptr<ChatMessageEntityInfo>& reply,
                                           const std::optional<std::string>& lastMsgId, bool isHistory);
    void insertLocalMsgLastMsgIdIsHistory(const std::shared_ptr<ChatMessageEntityInfo>& reply,
                                          const std::optional<std::string>& lastMsgId, bool isHistory);
    // Adds a message of the user (queued); false when the text was refused.
    bool sendTextMsgMessageStyle(const std::string& text, std::int64_t style);
    // The same with the card's body (and the partner's name) on the message before it is listed:
    // its cell sends it as soon as it shows.
    bool sendMessageWithBody(const std::string& text, std::int64_t style, const std::string& mediaInfo,
                             const std::string& receiverName);
    void sendMessageHandler(std::shared_ptr<UIButton> button);
    void quickSendTripInfo(std::shared_ptr<UIButton> button);
    void checkOrderInfoByRideIdLastRideIdRole(const std::string& rideId, const std::string& insertRideId, long role);
    std::optional<std::string> timestampAtRow(std::size_t row) const;
    void setUpTableHeaderSpinnerView();
    void clearTableViewHeaderView();
    void msgGetForPrivateResponse(std::shared_ptr<NSNotification> notification);
    // Received messages of this chat were stored (by whichever fetch): the unread rows are read.
    void receivedMessagesStored(std::shared_ptr<NSNotification> notification);
    void startFriendRequest();
    void hideEmojiView(bool animated);
    void showEmojiView();
    void tapOnTable();

    // ---- Keyboard ----
    void handleWillShowKeyboard(std::shared_ptr<NSNotification> notification);
    void handleWillHideKeyboard(std::shared_ptr<NSNotification> notification);

    // ---- Delegates ----
    bool answersPollingMessage() const override { return true; }
    void pollingMessage() override;
    void chatInputToolbarDidPressEmojiButton(const std::shared_ptr<KLChatInputToolbar>& bar,
                                             const std::shared_ptr<UIButton>& button) override;
    void chatInputToolbarDidPressLocationButton(const std::shared_ptr<KLChatInputToolbar>& bar,
                                                const std::shared_ptr<UIButton>& button) override;
    void chatInputToolbarDidPressSendButton(const std::shared_ptr<KLChatInputToolbar>& bar,
                                            const std::shared_ptr<UIButton>& button) override;
    void emojiViewDidSelectedEmoji(const std::shared_ptr<ZBEmojiView>& view, const std::string& emoji) override;
    void deleteEmojiInEmojiView(const std::shared_ptr<ZBEmojiView>& view) override;
    std::optional<bool> growingTextViewShouldChangeTextInRangeReplacementText(const std::shared_ptr<GrowingTextView>& view,
                                                                             NSRange range, const std::string& text) override;
    void growingTextViewDidChange(const std::shared_ptr<GrowingTextView>& view) override;
    void growingTextViewWillChangeHeightFromTo(const std::shared_ptr<GrowingTextView>& view, CGFloat oldHeight,
                                               CGFloat newHeight) override;
    void messageCellResponse(const MessageInfoEntityRef& message) override;
    void messageSendFaildedHandleInCodeMessage(std::int32_t code, const std::string& message) override;
    void messageCellTouchFaileResponseIndex(const MessageInfoEntityRef& message, NSInteger index) override;
    void messageCellTouchLinkResponse(const std::string& link) override;
    void messageCellDidTapAvatar(const std::string& senderId) override;
    void messageCellChatOverIndex(const MessageInfoEntityRef& message, NSInteger index) override;
    std::optional<NSInteger> rowOfMessage(const MessageInfoEntityRef& message) override;
    void alertDissmissedBy(const std::shared_ptr<KLAlertView>& alert, long index) override;
    void searchDidFinished(const std::shared_ptr<KLLocateSearchController>& picker, const KLLocationRef& location) override;
    void addFriendResult(long result) override;

    NSInteger tableViewNumberOfRowsInSection(const UITableViewRef& table, NSInteger section) override;
    UITableViewCellRef tableViewCellForRowAtIndexPath(const UITableViewRef& table, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewHeightForRowAtIndexPath(const UITableViewRef& table, const NSIndexPath& indexPath) override;
    std::optional<CGFloat> tableViewEstimatedHeightForRowAtIndexPath(const UITableViewRef& table,
                                                                     const NSIndexPath& indexPath) override;
    void scrollViewDidEndDraggingWillDecelerate(const UIScrollViewRef& scrollView, bool decelerate) override;
    void scrollViewDidScroll(const UIScrollViewRef& scrollView) override;

private:
    // What a chat's opening needs warmed ahead; the pixel pages too when asked.
    static void warmUpOpening(bool withPixels);
    static void prepareNewestChats();
    void buildViews();
    void setUpSession();
    void applyUserDetails(const std::string& avatar, const std::string& gender, const std::string& name,
                          const std::string& phone);
    std::shared_ptr<SPrivateChatViewController> me() { return self<SPrivateChatViewController>(); }

    std::string otherCid_;
    std::string otherAvatar_;
    std::string otherName_;
    Value otherGender_;
    std::string otherPhone_;
    std::int64_t otherRole_ = 0;
    std::string tripId_;
    std::int64_t fateScore_ = 0;
    std::string fateUrl_;
    std::string idType_ = "ride";
    std::shared_ptr<RideEntity> rideEntity_;
    std::string tripIdInserted_;
    bool fromOtherUserProfile_ = false;
    bool prohibitChat_ = false;
    bool partnerChecked_ = true;

    std::shared_ptr<KLChatFriendSession> chatSession_;
    std::shared_ptr<KLChatInputToolbar> inputToolBarView_;
    std::shared_ptr<UIImageView> fateBallView_;
    UITableViewRef chatContentTableView_;
    UIViewRef chatBottomBarView_;
    UIViewRef tmpChatCloseTipView_;
    std::shared_ptr<KLChatForTripQuickSendView> tripSendView_;
    std::shared_ptr<UITapGestureRecognizer> tableTap_;
    bool observing_ = false;
    std::shared_ptr<NSObject> leavingForeground_;  // keeps the draft as the app leaves the foreground

    // The list, the way in and out of the store, the bottom bar and panels, the taps.
    std::shared_ptr<ChatHistoryPager> pager_;
    std::shared_ptr<ChatMessageReceiver> receiver_;
    std::shared_ptr<ChatMessageSender> sender_;
    std::shared_ptr<ChatInputPanels> panels_;
    std::shared_ptr<ChatMessageTaps> taps_;
};
