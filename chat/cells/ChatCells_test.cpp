// The chat's message cells: row heights, send-on-display once per queueing, the reply table
// (for the text cell and the card frame alike), send-state icons by direction, taps on
// numbers, links, failed marks and avatars, the cards' content and geometry, and the tip cell.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "chat/ChatTest_test.h"
#include "chat/cells/ChatContentView.h"
#include "chat/cells/ChatMessageTextCell.h"
#include "chat/cells/ChatUtils.h"
#include "chat/cells/MessageCellProtocol.h"
#include "chat/cells/RichMsgBaseCell.h"
#include "chat/cells/RichMsgContentViews.h"
#include "chat/cells/XWeakTextMessageCell.h"
#include "chat/session/KLChatFriendSession.h"
#include "core/api/KLServerConfig.h"
#include "map/KLMapPoint.h"
#include "platform/foundation/text/NSString.h"
#include "platform/graphics/UIGraphics.h"
#include "platform/graphics/text/NSString+Drawing.h"
#include "platform/graphics/text/FontSystem.h"
#include "platform/graphics/text/TextLayout.h"
#include "platform/uikit/app/UIApplication.h"
#include "platform/uikit/controls/UIActivityIndicatorView.h"
#include "platform/uikit/controls/UIButton.h"
#include "platform/uikit/controls/UIImageView.h"
#include "platform/uikit/controls/UILabel.h"
#include "platform/uikit/controls/UIPasteboard.h"
#include "platform/uikit/view/UIScreen.h"
#include "tests/support/PlainNavigation.h"
#include "ui/overlays/KLNotifyView.h"

namespace {

// The chat screen as the cells see it: records every call; rowOf answers a row when set.
class CellListener : public NSObject, public MessageCellProtocol {
public:
    // Calls in the order they arrive, each flattened to text, so one comparison checks kind,
    // arguments and order. Cells of a test share this listener, so a test clears the list between
    // steps.
    std::vector<std::string> calls;
    // While empty, the sending code falls back to the row it was given by the cell; a set value
    // stands for a message that has moved in the list.
    std::optional<NSInteger> row;
    void messageCellResponse(const MessageInfoEntityRef& m) override { calls.push_back("response " + m->content); }
    void messageSendFaildedHandleInCodeMessage(std::int32_t code, const std::string& text) override {
        calls.push_back("reply " + std::to_string(code) + " " + text);
    }
    void messageCellTouchFaileResponseIndex(const MessageInfoEntityRef&, NSInteger index) override {
        calls.push_back("resend " + std::to_string(index));
    }
    void messageCellTouchLinkResponse(const std::string& link) override { calls.push_back("link " + link); }
    void messageCellDidTapAvatar(const std::string& cid) override { calls.push_back("avatar " + cid); }
    void messageCellChatOverIndex(const MessageInfoEntityRef&, NSInteger index) override {
        calls.push_back("over " + std::to_string(index));
    }
    void addCustomQuickChat(const std::string& text) override { calls.push_back("quick " + text); }
    std::optional<NSInteger> rowOfMessage(const MessageInfoEntityRef&) override { return row; }
};

// Gives each test a logged-in user, a window with a navigation controller, a session from "me" to
// "u1" and a listener with no calls. The helpers build messages and put filled cells on screen;
// showing a queued message is what starts a send, so no test calls the send functions directly.
class ChatCellsTest : public chattest::ChatTest {
protected:
    void SetUp() override {
        ChatTest::SetUp();
        logIn();
        nav = kelotest::makePlainNavigation();
        window->setRootViewController(nav);
        ui.settle();
        session = alloc<KLChatFriendSession>();
        session->setSenderCID("me");
        session->setReceiverCID("u1");
        listener = alloc<CellListener>();
        // The record of opened addresses lives outside the fixture, so it is emptied here;
        // otherwise a number dialled in one test would show up in another's expectation.
        platform::resetSystemOpenedURLs();
    }
    void TearDown() override {
        nav.reset();
        ChatTest::TearDown();
    }
    // An own (1) or received (0) message of a style with the status.
    static MessageInfoEntityRef message(const std::string& content, std::int64_t status, std::int64_t direction = 1,
                                        std::int64_t style = KLChatMessageStyleText) {
        // The id is the same for every message made here, so a test that needs two distinct
        // messages changes one of them. The creation time is fixed too, which lets a test tell
        // whether a reply replaced it.
        auto m = std::make_shared<MessageInfoEntity>();
        m->content = content;
        m->messageStyle = style;
        m->messageType = 1;
        m->sendStatus = status;
        m->senderId = direction == 1 ? "me" : "u1";
        m->receiverId = direction == 1 ? "u1" : "me";
        m->msgKey = "me_u1";
        m->messageId = 1;
        m->createTime = "1469000000000";
        // Places and trip cards carry their body in both fields; texts, tips and links have it in
        // the content only.
        if (style == KLChatMessageStylePlace || style == KLChatMessageStyleTripCard) m->mediaInfo = content;
        return m;
    }
    // Makes a cell as the table would: direction from the sender, height from the measured text,
    // then filled. With a queued message the send has begun by the time this returns.
    ChatMessageTextCellRef textCell(const MessageInfoEntityRef& m, long row = 3, bool tag = false) {
        auto cell = alloc<ChatMessageTextCell>();
        cell->initWithMessageTypeHasTimestampReuseIdentifier(m->senderId == "me" ? 1 : 0, tag, "text");
        cell->setFrame(CGRectMake(0, 100, 375, ChatMessageTextCell::neededHeightForTextTimestamp(m->content, tag)));
        nav->topViewController()->view()->addSubview(cell);
        show(cell, m, row);
        return cell;
    }
    // Fills a cell, new or reused. Message, row, delegate and session are set before the last
    // call, so that a send begun while filling has everything it needs. Calling it again with
    // another message stands for reuse by the table.
    void show(const ChatMessageTextCellRef& cell, const MessageInfoEntityRef& m, long row = 3) {
        cell->setMsgInfo(m);
        cell->setTag(row);
        cell->setChatMessageDelegate(listener);
        cell->setChatSession(session);
        cell->setAvatarImageWithGenderMessageTimestamp("", 1, m->content, std::nullopt);
    }
    // The card counterpart of the text helper: a trip card by default, a place card otherwise. The
    // message comes last, with its direction, after the row, delegate and session are in place,
    // since filling a card with a queued message sends it.
    std::shared_ptr<RichMsgBaseCell> card(const MessageInfoEntityRef& m, long row = 3, bool trip = true) {
        std::shared_ptr<RichMsgBaseCell> cell;
        if (trip) cell = alloc<RichMsgTripCell>();
        else cell = alloc<RichMsgPOICell>();
        cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, trip ? kRichTripCellReuseIdentifier : kRichPOICellReuseIdentifier);
        cell->setFrame(CGRectMake(0, 100, 375, 151));
        nav->topViewController()->view()->addSubview(cell);
        cell->setTag(row);
        cell->setDelegate(listener);
        cell->setChatSession(session);
        cell->setCellDataTimestampTransferDirection(m, std::nullopt, m->senderId == "me" ? 1 : 0);
        return cell;
    }
    // The list comes from a shared manager and grows over time, so a test compares only what was
    // added after a size it noted beforehand.
    static std::vector<std::string> toasts() { return KLNotifyViewManager::defaultManager()->shownMessages(); }
    // A ride at 12:00 on 27 July 2016. The test clock stands on that same day, which is why the
    // card test below expects the date to read as today.
    static std::string tripBody() {
        return KLChatFriendSession::rideInfoJson("8812", "20160727120000", "天安门", "国贸", "");
    }

    std::shared_ptr<KLBaseNavigationController> nav;
    KLChatFriendSessionRef session;
    std::shared_ptr<CellListener> listener;
};

// What a chat's first rows draw is what the launch and the chat's loading warm ahead: the
// faces of their texts and time tags are common faces, and each row picture's name resolves.
TEST_F(ChatCellsTest, TheFirstRowsDrawWhatIsWarmedAhead) {
    auto cell = textCell(message("我在北门", 1), 3, true);
    // A match needs both the face and the point size; the same face at another size does not count
    // as warmed.
    const auto common = [](const UIFontRef& font) {
        for (const platform::CommonFace& face : platform::commonFaces())
            if (face.face == font->face() && face.pointSize == font->pointSize()) return true;
        return false;
    };
    EXPECT_TRUE(common(ChatContentView::font()));
    EXPECT_TRUE(common(cell->timestampLabel()->font()));
    // A name that does not resolve stops the test, because the size check after it would go
    // through a null image.
    for (const char* name : ChatUtils::kRowImages) {
        const UIImageRef image = UIImage::imageNamed(name);
        ASSERT_TRUE(image) << name;
        EXPECT_GT(image->size().width, 0) << name;
    }
}

TEST_F(ChatCellsTest, RowHeights) {
    // 44 (74 with a time tag) below a 40-point bubble; the bubble's height + 19 (+ 30) from 40 on.
    const std::string longText = "我在北门等你，门口有一棵大树，树下停着一辆白色的车，车牌尾号是八八一二，请到了给我打电话";
    // These flags prove that the samples reach both branches. If the font or the width changed so
    // that all texts fell on one side of 40, the comparisons below would still pass and test only
    // half of the rule.
    bool sawLow = false, sawHigh = false;
    for (const std::string& text : {std::string(), std::string("好"), longText}) {
        const CGFloat h = ChatContentView::cellHeightForText(text);
        (h < 40 ? sawLow : sawHigh) = true;
        // For example, a measured height of 60 gives a row of 79, or 109 with the time tag, while
        // a height of 39 gives 44, or 74. Exactly 40 already belongs to the growing side and gives
        // 59.
        EXPECT_EQ(ChatMessageTextCell::neededHeightForTextTimestamp(text, false), h >= 40 ? h + 19 : 44) << text;
        EXPECT_EQ(ChatMessageTextCell::neededHeightForTextTimestamp(text, true), h >= 40 ? h + 49 : 74) << text;
    }
    EXPECT_TRUE(sawLow && sawHigh) << "both sides of 40 points";

    // A card's height does not depend on its content. The time tag adds 16 points here, against 30
    // for a text row.
    EXPECT_EQ(RichMsgTripCell::neededHeightForCellWithShowTime(true), 167);
    EXPECT_EQ(RichMsgTripCell::neededHeightForCellWithShowTime(false), 151);
    EXPECT_EQ(RichMsgPOICell::neededHeightForCellWithShowTime(true), 167);
    EXPECT_EQ(RichMsgPOICell::neededHeightForCellWithShowTime(false), 151);
    // The shared base gives no usable height; the trip and place cells each supply their own.
    EXPECT_EQ(RichMsgBaseCell::neededHeightForCellWithShowTime(true), 0);

    // The tip row: (40 with a time tag, 10 without) + the text's height + 35, at least 90 or 70.
    auto empty = message("", 0, 0, KLChatMessageStyleTip);
    // With no text the sums are 10 + 35 = 45 and 40 + 35 = 75, both under their minimum, so the
    // minimum decides.
    EXPECT_EQ(XWeakTextMessageCell::neededHeightForCellTimestamp(*empty, false), 70);
    EXPECT_EQ(XWeakTextMessageCell::neededHeightForCellTimestamp(*empty, true), 90);
    auto tip = message("对方已通过你的好友申请", 0, 0, KLChatMessageStyleTip);
    // Measured the way the cell is expected to do it: 200 points wide in the 13-point system font.
    // The result is rounded up in the expectations, since a fraction of a point would otherwise
    // cut off the last line.
    const CGFloat line = NSStringDrawing::boundingRectWithSize(
                             tip->content, CGSizeMake(200, 10000), NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingUsesFontLeading,
                             ValueDictionary{{NSFontAttributeName, Value(UIFont::systemFontOfSize(13))}})
                             .size.height;
    EXPECT_EQ(XWeakTextMessageCell::neededHeightForCellTimestamp(*tip, false), std::max<CGFloat>(70, 10 + std::ceil(line) + 35));
    EXPECT_EQ(XWeakTextMessageCell::neededHeightForCellTimestamp(*tip, true), std::max<CGFloat>(90, 40 + std::ceil(line) + 35));
    std::string many;
    // Repeated until the text wraps over enough lines to pass the minimum height.
    for (int i = 0; i < 8; ++i) many += "系统提示：请文明聊天，勿发广告。";
    auto longTip = message(many + "\n", 0, 0, KLChatMessageStyleTip);
    // Measured without the newline that the tip's content ends with. The equal heights below
    // therefore also show that a trailing newline adds no empty line to the row.
    const CGFloat h = NSStringDrawing::boundingRectWithSize(
                          many, CGSizeMake(200, 10000), NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingUsesFontLeading,
                          ValueDictionary{{NSFontAttributeName, Value(UIFont::systemFontOfSize(13))}})
                          .size.height;
    // Makes sure the text is tall enough; at or under 70 the minimum would hide a wrong sum.
    ASSERT_GT(10 + h + 35, 70);
    EXPECT_EQ(XWeakTextMessageCell::neededHeightForCellTimestamp(*longTip, false), 10 + std::ceil(h) + 35);
    EXPECT_EQ(XWeakTextMessageCell::neededHeightForCellTimestamp(*longTip, true), 40 + std::ceil(h) + 35);
    // The content of a link message holds the link as well as the text. The height must come from
    // the text alone, so it equals that of the tip with the same words.
    auto link = message(session->linkMsgWithMsgLink(many, "kelorusomi://requestFriend"), 0, 0, KLChatMessageStyleLink);
    EXPECT_EQ(XWeakTextMessageCell::neededHeightForCellTimestamp(*link, false), 10 + std::ceil(h) + 35);
}

TEST_F(ChatCellsTest, AQueuedMessageShownTwiceIsSentOnce) {
    answer(kSendChatMsgPath, {{"timestamp", "20160727103800"}});
    auto m = message("我在北门等你", KLChatSendStatusQueued);
    auto first = textCell(m);
    // Already sending on return, before any reply has been handled. This early change is what
    // keeps the next two displays from sending again.
    EXPECT_EQ(m->sendStatus, KLChatSendStatusSending);
    EXPECT_FALSE(first->sendingView()->isHidden());
    EXPECT_TRUE(first->sendingView()->isAnimating());
    // Scrolled out and back, and shown by a second cell, before the reply.
    show(first, m);
    auto second = textCell(m);
    EXPECT_FALSE(second->sendingView()->isHidden());
    // Waits for the stored row as well as the state, because the message object changes before the
    // store has finished writing.
    ASSERT_TRUE(runUntil([&] { return m->sendStatus == KLChatSendStatusSent && storedRows("me_u1").size() == 1; }));
    EXPECT_EQ(sent(kSendChatMsgPath).size(), 1u);
    // 10:38:00 on 27 July 2016 in the device's zone, eight hours ahead of UTC, is 02:38:00 UTC, or
    // 1469587080 seconds; the message keeps it as text in milliseconds.
    EXPECT_EQ(m->createTime, "1469587080000") << "the server's time";
    EXPECT_EQ(storedRows("me_u1")[0]->sendStatus(), KLChatSendStatusSent);
    EXPECT_TRUE(first->sendingView()->isHidden()) << "the cell that sent, still showing the message";
    EXPECT_TRUE(first->faileImageView()->isHidden());
    // Shown again after the reply: nothing more is sent.
    show(second, m);
    // A second send would need time to leave, so the clock moves on before the requests are
    // counted.
    advance(1);
    EXPECT_EQ(sent(kSendChatMsgPath).size(), 1u);
    // One reply although two cells showed the message. The text after the code is empty because
    // the server sent no message.
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"reply 0 "}));

    // A card shown twice before its reply is sent once too.
    auto trip = message(tripBody(), KLChatSendStatusQueued, 1, KLChatMessageStyleTripCard);
    // Each call builds a new cell, so this is the same message in two cells, not one cell filled
    // twice.
    card(trip);
    card(trip);
    ASSERT_TRUE(runUntil([&] { return trip->sendStatus == KLChatSendStatusSent; }));
    // The total of the test: one request for the text and one for the card.
    EXPECT_EQ(sent(kSendChatMsgPath).size(), 2u);
}

// One server answer with everything it must leave behind: the state, the stored row, the
// delegate's calls, the toasts and the creation time. A new reply code needs only a new row in the
// table.
struct ReplyCase {
    const char* name;
    nlohmann::json reply;  // null: the transport fails
    std::int64_t status;   // the message's state after the reply
    bool stored;
    std::vector<std::string> calls;
    std::vector<std::string> toasts;
    const char* createTime;  // after the reply; "now" for the reply's local time
};

TEST_F(ChatCellsTest, TheReplyTableForTextsAndCards) {
    // Only success moves the creation time; the other rows keep the factory's 1469000000000. Code
    // 5042 reaches the delegate but gives no toast. Code 1726 leaves the message sending, stores
    // nothing and reports the row instead of the reply. A transport failure has no code to pass
    // on, so the delegate hears nothing.
    const std::vector<ReplyCase> cases = {
        {"sent", {{"timestamp", "20160727103800"}}, KLChatSendStatusSent, true, {"reply 0 "}, {}, "1469587080000"},
        {"sent, unreadable time", {{"timestamp", "soon"}}, KLChatSendStatusSent, true, {"reply 0 "}, {}, "now"},
        {"refused", {{"code", 215}, {"message", "消息格式不正确"}}, KLChatSendStatusFailed, true,
         {"reply 215 消息格式不正确"}, {"消息格式不正确"}, "1469000000000"},
        {"refused silently", {{"code", 215}, {"message", ""}}, KLChatSendStatusFailed, true, {"reply 215 "}, {}, "1469000000000"},
        {"not friends", {{"code", 5042}, {"message", "你们还不是好友"}}, KLChatSendStatusFailed, true,
         {"reply 5042 你们还不是好友"}, {}, "1469000000000"},
        {"chat over", {{"code", 1726}, {"message", "对方已将你拉黑"}}, KLChatSendStatusSending, false, {"over 7"},
         {"对方已将你拉黑"}, "1469000000000"},
        {"transport", nullptr, KLChatSendStatusFailed, true, {}, {}, "1469000000000"},
    };
    // Texts and cards send through the same code, so each row must come out the same for both.
    for (bool asCard : {false, true}) {
        for (const ReplyCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (asCard ? " (card)" : " (text)"));
            // Starts each case with fresh answers and an empty request log; the wait for a sent
            // request below would otherwise be met by the previous case.
            net().reset();
            net().install();
            if (c.reply.is_null()) net().on("POST", "*" + std::string(kSendChatMsgPath) + "*").fail(NSURLErrorNotConnectedToInternet);
            else answer(kSendChatMsgPath, c.reply);
            // Removes the row stored by the previous case and waits until it is gone, since the
            // same session key is used throughout and the checks below count its rows.
            CoreDataManager_Chat::deleteLocalMsgWithSessionKey("me_u1", nullptr, nullptr);
            ASSERT_TRUE(runUntil([&] { return storedRows("me_u1").empty(); }));
            const std::size_t toastsBefore = toasts().size();
            listener->calls.clear();
            // The cell is made with row 3, so "over 7" can only come from asking the delegate at
            // the time of the reply.
            listener->row = 7;  // the message has moved in the list since its cell showed it
            auto m = asCard ? message(tripBody(), KLChatSendStatusQueued, 1, KLChatMessageStyleTripCard)
                            : message("我在北门等你", KLChatSendStatusQueued);
            // Building the cell is what sends the message.
            UIViewRef cell = asCard ? UIViewRef(card(m)) : UIViewRef(textCell(m));
            ASSERT_TRUE(runUntil([&] { return !sent(kSendChatMsgPath).empty(); }));
            advance(1);
            // Either sign ends the wait, as neither covers all cases: after code 1726 the state
            // stays at sending and only a call arrives, while a transport failure changes the
            // state and makes no call.
            runUntil([&] { return m->sendStatus != KLChatSendStatusSending || !listener->calls.empty(); }, 5);
            // Lets late calls and toasts arrive, so that the exact comparisons below would catch
            // one too many.
            advance(1);
            EXPECT_EQ(m->sendStatus, c.status);
            EXPECT_EQ(listener->calls, c.calls);
            const auto shown = toasts();
            // Compares only the toasts shown since this case began.
            EXPECT_EQ(std::vector<std::string>(shown.begin() + static_cast<long>(toastsBefore), shown.end()), c.toasts);
            if (std::string(c.createTime) == "now") {
                // The time is 13 digits of milliseconds, so matching the first 8 leaves a window
                // of 100 seconds around the test clock. That is narrow enough to rule out both the
                // old 1469000000000 and the server's 1469587080000.
                EXPECT_EQ(m->createTime.substr(0, 8), "14695869");
            } else {
                EXPECT_EQ(m->createTime, c.createTime);
            }
            if (c.stored) {
                ASSERT_TRUE(runUntil([&] { return storedRows("me_u1").size() == 1; }));
                EXPECT_EQ(storedRows("me_u1")[0]->sendStatus(), c.status);
            } else {
                // The absence of a row cannot be waited for, so time is given for a wrong write to
                // appear before looking.
                advance(1);
                EXPECT_TRUE(storedRows("me_u1").empty());
            }
            // An own message's failed mark shows once failed.
            auto icon = asCard ? std::static_pointer_cast<RichMsgBaseCell>(cell)->baseView()->faileImageView()
                               : std::static_pointer_cast<ChatMessageTextCell>(cell)->faileImageView();
            EXPECT_EQ(icon->isHidden(), c.status != KLChatSendStatusFailed);
            // Cells share one frame, so this one is taken away before the next case puts its own
            // there.
            cell->removeFromSuperview();
        }
    }
}

TEST_F(ChatCellsTest, AReplyAfterReuseChangesTheSentMessageNotTheShownOne) {
    // A refusal is used because it would leave a visible failed mark if it were applied to the
    // wrong message.
    answer(kSendChatMsgPath, {{"code", 215}, {"message", "消息格式不正确"}});
    auto queued = message("第一条", KLChatSendStatusQueued);
    auto cell = textCell(queued);
    auto other = message("第二条", KLChatSendStatusSent);
    // Differs from the factory's id, so the two are separate messages.
    other->messageId = 2;
    show(cell, other);  // reused before the reply
    // The reply still reaches the first message although no cell shows it any more, because the
    // send holds the message and not the cell.
    ASSERT_TRUE(runUntil([&] { return queued->sendStatus == KLChatSendStatusFailed; }));
    EXPECT_EQ(other->sendStatus, KLChatSendStatusSent);
    EXPECT_TRUE(cell->faileImageView()->isHidden()) << "the shown message is sent";
    EXPECT_TRUE(cell->sendingView()->isHidden());
}

TEST_F(ChatCellsTest, SendStateMarksByDirection) {
    // One state with the marks it gives an own message. Failed and read share one image view and
    // differ only in the picture, so the picture has to be checked as well as the visibility.
    struct Row {
        std::int64_t status;
        bool spinner;
        bool ownIcon;
        const char* image;
    };
    const std::vector<Row> rows = {
        {KLChatSendStatusSent, false, false, nullptr},
        {KLChatSendStatusSending, true, false, nullptr},
        {KLChatSendStatusFailed, false, true, "icon_message_failure"},
        {KLChatSendStatusRead, false, true, "icon_read"},
    };
    // None of these states is queued, so showing the cells sends nothing and the marks stay as
    // given.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.status);
        auto own = textCell(message("好的", row.status, 1));
        EXPECT_EQ(!own->sendingView()->isHidden(), row.spinner);
        EXPECT_EQ(!own->faileImageView()->isHidden(), row.ownIcon);
        if (row.image) {
            EXPECT_EQ(own->faileImageView()->image(), UIImage::imageNamed(row.image));
        }
        // The same state on a received message: the view used for failed and read stays hidden, so
        // a received message marked read shows no icon either.
        auto theirs = textCell(message("好的", row.status, 0));
        EXPECT_TRUE(theirs->faileImageView()->isHidden()) << "a received message never shows the failed mark";
        auto ownCard = card(message(tripBody(), row.status, 1, KLChatMessageStyleTripCard));
        EXPECT_EQ(!ownCard->baseView()->sendingView()->isHidden(), row.spinner);
        EXPECT_EQ(!ownCard->baseView()->faileImageView()->isHidden(), row.ownIcon);
        auto theirCard = card(message(tripBody(), row.status, 0, KLChatMessageStyleTripCard));
        EXPECT_TRUE(theirCard->baseView()->faileImageView()->isHidden());
        EXPECT_TRUE(theirCard->baseView()->sendingView()->isHidden());
    }
    // A cell reused for a queued message shows the spinner again.
    answer(kSendChatMsgPath, {{"timestamp", "20160727103800"}});
    // The cell starts with the failed mark so that reuse has to clear one mark and raise the
    // other.
    auto cell = textCell(message("好的", KLChatSendStatusFailed));
    EXPECT_TRUE(cell->sendingView()->isHidden());
    show(cell, message("再来", KLChatSendStatusQueued));
    EXPECT_FALSE(cell->sendingView()->isHidden());
    EXPECT_TRUE(cell->faileImageView()->isHidden());
    // Lets the send begun just above finish inside this test; the outcome itself is not checked
    // here.
    runUntil([&] { return storedRows("me_u1").size() == 1; });
}

TEST_F(ChatCellsTest, TextLayoutByDirection) {
    const CGFloat w = UIScreen::mainScreen()->bounds().size.width;
    const std::string text = "五分钟到";
    // The width of an own bubble's text decides where the text starts, so the positions below are
    // worked out from it.
    const CGFloat tw = ChatContentView::widthOfText(text);
    auto theirs = textCell(message(text, 0, 0), 1, true);
    // This cell has a time tag, which puts the avatar at 32 from the top; the own cell below has
    // none and starts at 5.
    EXPECT_EQ(theirs->avatarImageView()->frame(), CGRectMake(10, 32, 40, 40));
    EXPECT_EQ(theirs->viewButton()->frame(), theirs->avatarImageView()->frame());
    // The avatar ends at 10 + 40 = 50, which leaves 5.5 points before the bubble.
    EXPECT_EQ(theirs->chatContentView()->frame().origin.x, 55.5);
    EXPECT_EQ(theirs->chatContentLabel()->frame().origin.x, 14);
    EXPECT_EQ(theirs->chatContentView()->frame().size.height, ChatContentView::cellHeightForText(text));
    ASSERT_TRUE(theirs->timestampLabel());
    auto own = textCell(message(text, 0, 1), 1, false);
    EXPECT_FALSE(own->timestampLabel());
    // Mirrors the received side: 40 points of avatar and a margin of 10 from the right edge.
    EXPECT_EQ(own->avatarImageView()->frame(), CGRectMake(w - 50, 5, 40, 40));
    EXPECT_EQ(own->chatContentView()->frame().origin.x, 52.5);
    // The label's x is relative to the bubble view at 52.5, so the text ends at 52.5 + w - 121 = w
    // - 68.5 in the cell, whatever its width. On a screen 375 wide that is 306.5, left of the
    // avatar at 325.
    EXPECT_EQ(own->chatContentLabel()->frame(), CGRectMake(w - 121 - tw, 12, tw, ChatContentView::heightOfText(text)));
    // The spinner left of an own bubble's text, the failed mark at the same x.
    EXPECT_EQ(own->sendingView()->frame().origin.x, w - 121 - tw);
    // Left of the own bubble's visible part, which begins 10 points before the text.
    EXPECT_LT(own->sendingView()->frame().origin.x + 20, 52.5 + w - 121 - tw);
}

// A row's text is laid out once: measuring it (as the store does ahead) leaves the layout the
// cell's label then draws, whatever the direction, length or mix of the text.
TEST_F(ChatCellsTest, ARowsTextIsLaidOutOnceForMeasuringAndDrawing) {
    // A short line, a long one that mixes Chinese, Latin letters and digits, and one with an emoji
    // and a forced line break.
    const std::string texts[] = {"五分钟到", "我在北门等你，车牌京A12345，白色的车，到了给我打电话就行，谢谢！",
                                 "ok 😀\n第二段"};
    for (std::int64_t direction : {0, 1}) {
        for (const std::string& text : texts) {
            SCOPED_TRACE(text);
            // Emptied so that measuring has to lay the text out, and drawing can only find what
            // measuring left.
            platform::clearTextLayoutCache();
            ChatMessageTextCell::neededHeightForTextTimestamp(text, false);
            // Taken after measuring and before the cell exists, so a layout made by filling or
            // drawing the cell would count as an extra miss.
            const auto measured = platform::textLayoutCacheStats().misses;
            auto cell = textCell(message(text, 0, direction), 1, false);
            auto label = cell->chatContentLabel();
            // Drawing needs a current context; an off-screen one of the label's own size serves,
            // and its picture is not looked at.
            UIGraphicsBeginImageContextWithOptions(label->bounds().size, false, 2);
            label->drawRect(label->bounds());
            UIGraphicsEndImageContext();
            // An equal count means the label asked for the very layout that was measured. If the
            // font, width or attributes used for measuring and drawing drifted apart, the text
            // would be laid out twice and this would fail.
            EXPECT_EQ(platform::textLayoutCacheStats().misses, measured);
            cell->removeFromSuperview();
        }
    }
}

TEST_F(ChatCellsTest, DialableNumbers) {
    // Separators go, and so does a leading +86 or 0086. Another country's code stays with its plus
    // sign, and a bare 86 is kept because nothing marks it as a prefix. A match made of separators
    // alone gives an empty string.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"13800138000", "13800138000"},
        {"138-0013-8000", "13800138000"},
        {"+86 138 0013 8000", "13800138000"},
        {"0086-13800138000", "13800138000"},
        {"010-12345678", "01012345678"},
        {"0755-1234567", "07551234567"},
        {"400-123-4567", "4001234567"},
        {"+8613800138000", "13800138000"},
        {"+44 20 7946 0958", "+442079460958"},
        {"86 13800138000", "8613800138000"},
        {"---", ""},
    };
    for (const auto& [found, dialled] : rows) EXPECT_EQ(ChatUtils::dialableNumber(found), dialled) << found;
}

TEST_F(ChatCellsTest, ATapActsOnTheNumberOrLinkUnderTheFinger) {
    // One number and one link in the same text, with plain words before, between and after them.
    const std::string text = "电话010-12345678，详情 http://www.kelo.example/a 谢谢";
    auto cell = textCell(message(text, KLChatSendStatusSent, 0), 4);
    ASSERT_EQ(cell->matches().size(), 1u);
    ASSERT_EQ(cell->matchesLink().size(), 1u);
    // The positions come from the cell's own matches, so the touches below do not rest on counted
    // characters.
    const NSRange number = cell->matches()[0].range();
    const NSRange link = cell->matchesLink()[0].range();
    auto label = cell->chatContentLabel();
    // Reads the colour actually set on the label at a character; a character with no colour counts
    // as a mismatch.
    auto colourIs = [&](NSUInteger i, const UIColorRef& expected) {
        auto shown = label->attributedText()->attributeAtIndex(NSForegroundColorAttributeName, i).object<UIColor>();
        return shown && shown->isEqual(expected.get());
    };
    // The finger on the number's first character greys that number only.
    cell->touchableLabelTouchBeganOnCharacter(label, number.location);
    EXPECT_TRUE(colourIs(number.location, UIColor::grayColor()));
    EXPECT_TRUE(colourIs(link.location, UIColor::blueColor()));
    cell->touchableLabelTouchCancelled(label);
    EXPECT_TRUE(colourIs(number.location, UIColor::blueColor()));

    // On the link: the link goes to the chat screen; nothing is dialled.
    cell->touchableLabelTouchEndedOnCharacter(label, link.location + 3);
    ui.settle();
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"link http://www.kelo.example/a"}));
    EXPECT_FALSE(shows("选择操作"));
    // Off both: nothing.
    cell->touchableLabelTouchEndedOnCharacter(label, 0);
    cell->touchableLabelTouchEndedOnCharacter(label, NSNotFound);
    ui.settle();
    EXPECT_EQ(listener->calls.size(), 1u);
    EXPECT_FALSE(shows("选择操作"));
    // On the number: the call sheet with the whole number, dialled only when chosen.
    cell->touchableLabelTouchEndedOnCharacter(label, number.location);
    ui.settle();
    EXPECT_TRUE(platform::systemOpenedURLs().empty());
    ASSERT_TRUE(shows("选择操作")) << screenTexts();
    tap("打电话");
    // The number is dialled without its hyphen: 010-12345678 becomes 01012345678.
    EXPECT_EQ(platform::systemOpenedURLs(), (std::vector<std::string>{"tel://01012345678"}));
    ui.settle();

    // A failed message's text asks to resend, wherever it is touched.
    listener->calls.clear();
    auto failed = textCell(message(text, KLChatSendStatusFailed, 1), 9);
    // The touch lands on a number, yet the failed state is looked at first, so the call sheet must
    // not appear.
    failed->touchableLabelTouchEndedOnCharacter(failed->chatContentLabel(), failed->matches()[0].range().location);
    ui.settle();
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"resend 9"}));
    EXPECT_FALSE(shows("选择操作"));
}

TEST_F(ChatCellsTest, FailedMarksAvatarsAndTheCopyMenu) {
    auto failed = textCell(message("还在吗", KLChatSendStatusFailed, 1), 5);
    ui.tap(failed->faileImageView());
    auto sentCell = textCell(message("还在吗", KLChatSendStatusSent, 1), 6);
    sentCell->faileImageView()->setHidden(false);  // even if shown, a sent message asks nothing
    ui.tap(sentCell->faileImageView());
    // Only row 5 is reported: the tap on the sent message in row 6 adds nothing.
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"resend 5"}));

    listener->calls.clear();
    auto theirs = textCell(message("好的", 0, 0));
    ui.tap(theirs->viewButton());
    auto system = message("系统消息", 0, 0);
    // Changed after the message is made; the sender is still not "me", so the cell is built as a
    // received one.
    system->senderId = kSystemSenderId;
    auto fromSystem = textCell(system);
    ui.tap(fromSystem->viewButton());
    // A tap on the system sender's avatar is not reported, so only the partner's cid is in the
    // list.
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"avatar u1"}));

    // The menu offers copying: copy and the quick-reply action allowed, the rest refused.
    theirs = textCell(message("好的", 0, 0));
    const std::vector<std::pair<std::string, bool>> actions = {
        {"copy:", true}, {"addCustomQuickChat:", true}, {"cut:", false}, {"paste:", false}, {"select:", false}, {"selectAll:", false}};
    for (const auto& [name, allowed] : actions) EXPECT_EQ(theirs->canPerformAction(SEL(name), nullptr), allowed) << name;
    theirs->copy(nullptr);
    // The whole text of the message is copied, without any selection by the user.
    EXPECT_EQ(UIPasteboard::generalPasteboard()->string(), "好的");
    listener->calls.clear();
    theirs->addCustomQuickChat(nullptr);
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"quick 好的"}));
    // A long press shows the menu around the text, 6 points above and below.
    ASSERT_FALSE(ui.longPress(theirs->chatContentLabel(), 0.5));
    auto menu = UIMenuController::sharedMenuController();
    EXPECT_TRUE(menu->isMenuVisible());
    // The label's frame is relative to the bubble view, while the menu's rectangle is in the
    // cell's coordinates, so it is converted before comparing.
    const CGRect label = theirs->chatContentView()->convertRectToView(theirs->chatContentLabel()->frame(), theirs);
    EXPECT_EQ(menu->targetRect(), CGRectMake(label.origin.x, label.origin.y - 6, label.size.width, label.size.height + 12));
    // The menu is shared by the whole app; left visible, it would carry over into whatever runs
    // next.
    menu->setMenuVisible(false);
}

TEST_F(ChatCellsTest, CardsShowTheirBodiesAndPlaceThemselves) {
    const CGFloat w = UIScreen::mainScreen()->bounds().size.width;
    auto theirs = card(message(tripBody(), 0, 0, KLChatMessageStyleTripCard));
    auto trip = std::dynamic_pointer_cast<RichMsgViewForTrip>(theirs->baseView()->richMsgView());
    ASSERT_TRUE(trip);
    // The ride's time is 20160727120000, a Wednesday and the test clock's today.
    EXPECT_EQ(trip->tripDateLabel()->text(), "今天(周三)12:00");
    EXPECT_EQ(trip->tripStartAddressLabel()->text(), "天安门");
    EXPECT_EQ(trip->tripEndAddressLabel()->text(), "国贸");
    auto base = theirs->baseView();
    EXPECT_EQ(base->avatarImageView()->frame().origin.x, 10);
    EXPECT_EQ(base->richContentView()->frame().origin.x, 10 + 40 + 5) << "5 points beside the avatar";
    EXPECT_EQ(base->richContentViewHeightConstraint(), 120);
    EXPECT_EQ(trip->frame().origin.x, 2) << "a received trip's content inset 2 on the left";
    EXPECT_EQ(base->bg_chatImageView()->frame(), base->richContentView()->frame());
    EXPECT_EQ(base->timestampLabelHeightContraint(), 0);
    EXPECT_TRUE(base->timestampLabel()->isHidden());

    auto own = card(message(tripBody(), 0, 1, KLChatMessageStyleTripCard));
    auto ownBase = own->baseView();
    EXPECT_EQ(ownBase->avatarImageView()->frame().origin.x, w - 50);
    // The own card mirrors the received one: its right edge keeps the same 5 points from the
    // avatar at w - 50.
    EXPECT_EQ(CGRectGetMaxX(ownBase->richContentView()->frame()), w - 50 - 5);
    EXPECT_EQ(ownBase->richMsgView()->frame().origin.x, 0);
    // Both directions use one offset from the centre and differ only in its sign, so a change to
    // one side must be made to the other.
    EXPECT_EQ(ownBase->richContentViewCenterXLayoutContraint(), -base->richContentViewCenterXLayoutContraint());
    // The same cell is filled again, now with a time, to show that the hidden label opens from 0
    // to 36 on reuse.
    own->setCellDataTimestampTransferDirection(own->msgInfo(), std::string("10:36"), 1);
    EXPECT_EQ(ownBase->timestampLabelHeightContraint(), 36);
    EXPECT_FALSE(ownBase->timestampLabel()->isHidden());

    // Places: the short address (the long one when it is empty), one blank for own cards,
    // two for received ones; the map of the point from the static-image host.
    const std::string withShort = session->poiJsonFromShortAddressLongAddressLatitudeLongitude("北门", "北京市东城区北门", 39.915, 116.404);
    // Without a short address the card has to fall back to the long one.
    const std::string noShort = session->poiJsonFromShortAddressLongAddressLatitudeLongitude("", "北京市东城区北门", 39.915, 116.404);
    // Builds a place card and hands back its content view. The superview keeps the cell after the
    // local pointer is gone.
    auto place = [&](const std::string& body, std::int64_t direction) {
        auto cell = card(message(body, 0, direction, KLChatMessageStylePlace), 3, false);
        return std::dynamic_pointer_cast<RichMsgViewForPOI>(cell->baseView()->richMsgView());
    };
    EXPECT_EQ(place(withShort, 1)->addressLabel()->text(), " 北门");
    EXPECT_EQ(place(withShort, 0)->addressLabel()->text(), "  北门");
    EXPECT_EQ(place(noShort, 1)->addressLabel()->text(), " 北京市东城区北门");
    // The function takes latitude first, but the address wants longitude first: 39.915, 116.404
    // becomes center=116.404,39.915. The marker uses the same order, and swapping the pair would
    // show another place.
    EXPECT_EQ(RichMsgViewForPOI::staticImageAddress(39.915, 116.404),
              KLServerConfig::StaticMapHost() + "/staticimage?width=421&height=240&center=116.404,39.915&zoom=15&markers=116.404,39.915"
                                                "&markerStyles=-1," + KLServerConfig::StaticFileHost() + "/static/app/images/marker.png,,,");
}

TEST_F(ChatCellsTest, APlaceOffTheEarthShowsItsAddressWithoutAMap) {
    struct Row {
        const char* label;
        std::string body;
        bool map;
    };
    // The coordinates are put in as raw JSON, so a row can pass a quoted string or a bare number;
    // both forms must be read.
    const auto body = [](const std::string& latitude, const std::string& longitude) {
        return R"({"long_address":"北京市东城区北门","short_address":"北门","longitude":)" + longitude + R"(,"latitude":)" +
               latitude + "}";
    };
    // The limits are 90 for latitude and 180 for longitude, and the limits themselves still count
    // as valid. 1e308 is a finite number but far out of range, while 1e400 is too large for a
    // double and so reads as infinite.
    const std::vector<Row> rows = {
        {"on the earth", body("\"39.915\"", "\"116.404\""), true},
        {"at the edges", body("\"-90\"", "\"180\""), true},
        {"a huge longitude", body("\"0\"", "\"1e308\""), false},
        {"a huge number", body("1e308", "0"), false},
        {"south of the pole", body("\"-91\"", "\"100\""), false},
        {"west of the date line", body("\"10\"", "\"-181\""), false},
        {"infinite", body("\"1e400\"", "\"116.4\""), false},
        {"infinite the other way", body("\"39.9\"", "\"-1e999\""), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // Clears the requests of the previous row, since the search below looks through the whole
        // log.
        net().clearLog();
        auto cell = card(message(row.body, 0, 0, KLChatMessageStylePlace), 3, false);
        auto place = std::dynamic_pointer_cast<RichMsgViewForPOI>(cell->baseView()->richMsgView());
        ASSERT_TRUE(place);
        // Gives a map request time to leave, so that finding none means something.
        ui.settle();
        // The address always, the map only for a place on the earth.
        EXPECT_EQ(place->addressLabel()->text(), "  北门");
        // The two checks go together: a place off the earth hides the picture and also asks the
        // map host for nothing.
        EXPECT_EQ(!place->poiImageView()->isHidden(), row.map);
        bool asked = false;
        for (const auto& request : net().requestLog()) asked = asked || request.url.find("/staticimage") != std::string::npos;
        EXPECT_EQ(asked, row.map);
        // The card's decision must agree with the validity test on the point read from the same
        // body.
        EXPECT_EQ(CLLocationCoordinate2DIsValid(session->poiPointFromJson(row.body)->coordinate()), row.map);
    }
}

TEST_F(ChatCellsTest, CardTaps) {
    auto failed = card(message(tripBody(), KLChatSendStatusFailed, 1, KLChatMessageStyleTripCard), 4);
    // A failed card asks to resend, whether the card or its mark is tapped, and opens nothing.
    failed->baseView()->richMsgViewDidClick(nullptr);
    // The second way to the same question; together with the direct click above it gives the two
    // calls expected next.
    ui.tap(failed->baseView()->faileImageView());
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"resend 4", "resend 4"}));
    listener->calls.clear();
    // Shown many times, one tap on its mark prompts once.
    for (int i = 0; i < 4; ++i) failed->setCellDataTimestampTransferDirection(failed->msgInfo(), std::nullopt, 1);
    // The card has been filled five times by now. If each filling added its own tap handler, one
    // tap would report several times.
    ui.tap(failed->baseView()->faileImageView());
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"resend 4"}));
    listener->calls.clear();
    // The same two actions on a received card that has not failed: the card opens its content and
    // the avatar reports the sender.
    auto sentCard = card(message(tripBody(), KLChatSendStatusSent, 0, KLChatMessageStyleTripCard));
    sentCard->baseView()->richMsgViewDidClick(nullptr);
    sentCard->baseView()->viewInfoAction(nullptr);
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"response " + tripBody(), "avatar u1"}));
}

TEST_F(ChatCellsTest, TipsAndLinkMessages) {
    // Builds a tip or link cell. The optional time tag decides the row height as well as the
    // label, so both must be given the same value. The layout is forced at the end because the
    // frames are read right after.
    auto cellFor = [&](const MessageInfoEntityRef& m, const std::optional<std::string>& tag = std::nullopt) {
        auto cell = alloc<XWeakTextMessageCell>();
        cell->initWithStyleReuseIdentifier(UITableViewCellStyleDefault, kWeakTextCellReuseIdentifier);
        cell->setFrame(CGRectMake(0, 0, 375, XWeakTextMessageCell::neededHeightForCellTimestamp(*m, tag.has_value())));
        nav->topViewController()->view()->addSubview(cell);
        cell->setChatSession(session);
        cell->setMsgInfo(m);
        cell->setWeakTextMessageCellDelegate(listener);
        cell->setCellDataWithTimestamp(tag);
        cell->layoutIfNeeded();
        return cell;
    };
    auto tip = cellFor(message("对方已通过你的好友申请\n", 0, 0, KLChatMessageStyleTip), std::string("10:36"));
    // The newline at the end of the content is dropped before the text is shown, in line with the
    // measured height.
    EXPECT_EQ(tip->contentLabel()->attributedText()->string(), "对方已通过你的好友申请");
    EXPECT_EQ(tip->timesTampLabelConsHeight(), 30);
    EXPECT_FALSE(tip->timestampLabel()->isHidden());
    // The content starts 10 points below the time label: 30 + 10 = 40 here, and 0 + 10 = 10 for
    // the link cell without a tag.
    EXPECT_EQ(tip->cellContentView()->frame().origin.y, 40);
    tip->checkMsgLink(nullptr);
    EXPECT_TRUE(listener->calls.empty()) << "the link button of a tip does nothing";

    auto link = cellFor(message(session->linkMsgWithMsgLink("你们还不是好友，加为好友", "kelorusomi://requestFriend"), 0, 0,
                                KLChatMessageStyleLink));
    // Only the words are shown; the link stays out of the visible text.
    EXPECT_EQ(link->contentLabel()->attributedText()->string(), "你们还不是好友，加为好友");
    EXPECT_EQ(link->timesTampLabelConsHeight(), 0);
    EXPECT_TRUE(link->timestampLabel()->isHidden());
    EXPECT_EQ(link->cellContentView()->frame().origin.y, 10);
    link->checkMsgLink(nullptr);
    ASSERT_EQ(listener->calls.size(), 1u);
    // Only the start is compared, because the rest is the whole encoded body and not just the
    // words shown.
    EXPECT_EQ(listener->calls[0].rfind("response ", 0), 0u);

    // A response name is appended and becomes the link "#".
    auto named = message("你已成功邀请", 0, 0, KLChatMessageStyleTip);
    // Set after the message is made; the factory leaves it unset, as the plain tip further down
    // relies on.
    named->responseName = "老李";
    auto withName = cellFor(named);
    EXPECT_EQ(withName->contentLabel()->attributedText()->string(), "你已成功邀请 老李");
    ASSERT_EQ(withName->contentLabel()->customLinks().size(), 1u);
    // The tip has 6 characters and a blank follows, so the name starts at 7 and is 2 long. The
    // link covers the name alone, without the blank.
    EXPECT_EQ(withName->contentLabel()->customLinks()[0].range(), NSMakeRange(7, 2));
    auto plain = cellFor(message("你已成功邀请", 0, 0, KLChatMessageStyleTip));
    EXPECT_TRUE(plain->contentLabel()->customLinks().empty());

    // Links in the text never open by themselves: numbers go to the call sheet, links to the chat screen.
    listener->calls.clear();
    // The answer false keeps the label from following the link itself; the listener's call shows
    // that the address was passed on instead.
    EXPECT_EQ(tip->attributedLabelShouldFollowLink(tip->contentLabel(), NSTextCheckingResult::linkCheckingResult(NSMakeRange(0, 4), "http://a.example/x")),
              false);
    EXPECT_EQ(listener->calls, (std::vector<std::string>{"link http://a.example/x"}));
    // The same rule for a number: nothing is dialled until the sheet's button is tapped, and the
    // +86 prefix and the blank are gone from what is dialled.
    EXPECT_EQ(tip->attributedLabelShouldFollowLink(tip->contentLabel(), NSTextCheckingResult::phoneNumberCheckingResult(NSMakeRange(0, 13), "+86 13800138000")),
              false);
    ui.settle();
    ASSERT_TRUE(shows("选择操作")) << screenTexts();
    tap("打电话");
    EXPECT_EQ(platform::systemOpenedURLs(), (std::vector<std::string>{"tel://13800138000"}));
    ui.settle();
}

}  // namespace
