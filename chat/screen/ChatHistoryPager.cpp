#include "chat/screen/ChatHistoryPager.h"

#include <algorithm>
#include <functional>

#include "chat/cells/ChatContentView.h"
#include "chat/cells/ChatUtils+Date.h"
#include "chat/screen/ChatMessageCells.h"
#include "chat/screen/SPrivateChatViewController.h"
#include "chat/session/KLChatFriendSession.h"
#include "chat/store/CoreDataManager+Chat.h"
#include "chat/store/MessageInfo.h"
#include "core/store/CoreDataManager.h"
#include "platform/foundation/base/Diagnostics.h"
#include "platform/foundation/text/NSString.h"
#include "platform/services/managedstore/NSFetchRequest.h"
#include "platform/services/managedstore/NSManagedObjectContext.h"
#include "platform/uikit/controls/UIActivityIndicatorView.h"
#include "platform/uikit/table/UITableView.h"
#include "platform/uikit/view/UIScreen.h"

namespace {

constexpr std::size_t kPagerWindow = SPrivateChatViewController::kWindowMessages;

void logPagerStoreError(const NSErrorPtr& error) {
    platform::logProblem("访问数据库错误 " + (error ? error->description() : std::string()));
}

// Reads the request's rows as messages and marks them read in one save, off the main thread
// and in the store's order of operations; the page then goes to done on the main thread.
void readPageMarkingRead(const std::shared_ptr<NSFetchRequest>& request,
                         std::function<void(const std::vector<MessageInfoEntityRef>& page)> done,
                         std::function<void(const NSErrorPtr& error)> failed) {
    auto page = std::make_shared<std::vector<MessageInfoEntityRef>>();
    auto refusal = std::make_shared<NSErrorPtr>();
    // The page's newest texts, the ones a first page rests on, laid out there too: its
    // measuring and drawing find them made, as for the rows that land.
    const auto measure = ChatContentView::TextMeasure::current();
    const CGFloat reach = 2 * UIScreen::mainScreen()->bounds().size.height;
    CoreDataManager_Chat::sharedChatManager()->insertBatchObjectsInBackground(
        [request, page, refusal, measure, reach](const std::shared_ptr<NSManagedObjectContext>& context) {
            auto rows = context->executeFetchRequest(*request, refusal.get());
            if (!rows) return;
            CGFloat filled = 0;
            for (const auto& object : *rows) {
                object->setValue("unread", Value(0));
                auto row = std::dynamic_pointer_cast<MessageInfo>(object);
                if (!row) continue;
                page->push_back(MessageInfoEntity::initWithMessageInfoEntity(*row));
                if (filled < reach) {
                    const auto& entity = page->back();
                    filled += entity->messageStyle == KLChatMessageStyleText ? measure.cellHeight(entity->content) : 60;
                }
            }
        },
        [page, refusal, done = std::move(done), failed] {
            if (*refusal) {
                if (failed) failed(*refusal);
                return;
            }
            done(*page);
        },
        failed);
}

NSIndexPath pagerRow(std::size_t row) { return NSIndexPath::indexPathForRowInSection(static_cast<NSInteger>(row), 0); }

}  // namespace

ChatHistoryPager::ChatHistoryPager() : rowHeights_(ChatMessageCells::measure, ChatMessageCells::estimate) {}

void ChatHistoryPager::reset() {
    ++generation_;
    messages_.clear();
    rowHeights_.clear();
    windowPreviousTime_.reset();
    newerInStore_ = false;
    firstLoad_ = true;
    newestRead_ = 0;
}

// ---- Reading the store ----

void ChatHistoryPager::readHistoryPage(const Screen& screen, const std::optional<std::string>& messageId,
                                       const std::optional<std::string>& createTime) {
    auto request = CoreDataManager_Chat::fetchRequestBySessionKeyLastMsgIDIsHistoryBeforeTime(screen->sessionStoreKey(), messageId,
                                                                                             true, createTime);
    std::weak_ptr<SPrivateChatViewController> weakScreen = screen;
    std::weak_ptr<ChatHistoryPager> weak = weakSelf<ChatHistoryPager>();
    const std::uint64_t generation = generation_;
    readPageMarkingRead(
        request,
        [weakScreen, weak, messageId, generation](const std::vector<MessageInfoEntityRef>& page) {
            auto screen = weakScreen.lock();
            auto me = weak.lock();
            if (!screen || !me) return;
            // An older page of a list that was replaced meanwhile belongs to no row shown now.
            const bool firstPage = !messageId || *messageId == "0";
            if (!firstPage && generation != me->generation_) {
                me->loadingHistory_ = false;
                screen->clearTableViewHeaderView();
                return;
            }
            if (page.empty()) {
                screen->clearTableViewHeaderView();
            } else {
                if (auto session = screen->chatSession()) session->setPrecedMsgID(messageId);
                if (!messageId || *messageId == "0") me->reset();
                screen->reloadMessagesIsHistory(page, true);
            }
            // A chat with nothing stored yet asks at once too: its first message shows at opening.
            if (!screen->gotMessages()) screen->getChatMessagesLastMsgId(false, std::nullopt);
        },
        [weakScreen](const NSErrorPtr& error) {
            logPagerStoreError(error);
            if (auto screen = weakScreen.lock()) screen->clearTableViewHeaderView();
        });
}

void ChatHistoryPager::readUnread(const Screen& screen, const std::optional<Landed>& landed) {
    // Off the main thread: the newest unread rows read, the landed ones (else every unread row)
    // marked read in one statement. The list takes them all when they fit the window, else only
    // the newest page.
    // Unread rows older than the list's newest (a backlog's older rows stored after its newest,
    // rows beyond the first page at opening) are history: a pull away, not new at the bottom.
    const std::string key = screen->sessionStoreKey();
    const std::int64_t newestShown = newestRead_;
    // Rows landing between the list's oldest and newest (a backlog's older batches, when the list
    // was read after its newest batch) would be a gap a pull never fills: the list starts again
    // from the newest page.
    std::optional<std::int64_t> oldestShown;
    for (const auto& row : messages_)
        if (row->messageId > 0) oldestShown = std::min(oldestShown.value_or(row->messageId), row->messageId);
    const bool between = landed && oldestShown && landed->first < newestShown && landed->last > *oldestShown;
    auto found = std::make_shared<std::vector<MessageInfoEntityRef>>();
    auto backlog = std::make_shared<bool>(false);
    auto refusal = std::make_shared<NSErrorPtr>();
    std::weak_ptr<SPrivateChatViewController> weakScreen = screen;
    std::weak_ptr<ChatHistoryPager> weak = weakSelf<ChatHistoryPager>();
    const auto measure = ChatContentView::TextMeasure::current();
    const CGFloat reach = 2 * UIScreen::mainScreen()->bounds().size.height;
    CoreDataManager_Chat::sharedChatManager()->insertBatchObjectsInBackground(
        [key, newestShown, between, found, backlog, refusal, landed, measure, reach](const std::shared_ptr<NSManagedObjectContext>& context) {
            auto unread = CoreDataManager_Chat::fetchRequestBySessionKeyLastMsgIDIsHistoryBeforeTime(key, std::nullopt, false,
                                                                                                    std::nullopt);
            // A batch's rows alone: a range of the index, never a pass over the whole chat.
            auto marked = landed ? CoreDataManager_Chat::fetchRequestByEntityNamePredicate(
                                       kMessageInfoEntityName, "msgKey = %@ and messageId >= %@ and messageId <= %@ and unread = 1",
                                       {Value(key), Value(landed->first), Value(landed->last)})
                                 : unread;
            auto newer = CoreDataManager_Chat::fetchRequestByEntityNamePredicate(
                kMessageInfoEntityName, "msgKey = %@ and isVisible = 1 and unread = 1 and messageId > %@",
                {Value(key), Value(newestShown)});
            newer->setSortDescriptors(unread->sortDescriptors());
            newer->setFetchLimit(kPagerWindow + 1);
            auto rows = context->executeFetchRequest(*newer, refusal.get());
            if (!rows) return;
            // Rows whose older neighbours are not stored yet cannot join the list's end.
            *backlog = rows->size() > kPagerWindow || (landed && landed->olderToCome && !rows->empty());
            if (between) {
                rows = context->executeFetchRequest(
                    *CoreDataManager_Chat::fetchRequestBySessionKeyLastMsgIDIsHistoryBeforeTime(key, std::nullopt, true, std::nullopt),
                    refusal.get());
                if (!rows) return;
                *backlog = true;
            }
            // A long reply's newest batch is its tail: it may bring a single row.
            const std::size_t shown = *backlog ? std::min(rows->size(), CoreDataManager_Chat::kChatPageSize) : rows->size();
            for (std::size_t i = 0; i < shown; ++i)
                if (auto row = std::dynamic_pointer_cast<MessageInfo>((*rows)[i]))
                    found->push_back(MessageInfoEntity::initWithMessageInfoEntity(*row));
            if (!context->executeBatchUpdate(*marked, ValueDictionary{{"unread", Value(false)}}, refusal.get())) found->clear();
            // The newest rows are the ones the list rests on: their texts laid out here, the
            // main thread's measuring and drawing find them made.
            CGFloat filled = 0;
            for (std::size_t i = 0; i < found->size() && filled < reach; ++i) {
                const auto& row = (*found)[i];
                filled += row->messageStyle == KLChatMessageStyleText ? measure.cellHeight(row->content) : 60;
            }
        },
        [weakScreen, weak, found, backlog, between, refusal] {
            if (*refusal) logPagerStoreError(*refusal);
            auto screen = weakScreen.lock();
            auto me = weak.lock();
            if (!screen || !me || found->empty()) return;
            if (*backlog && (!me->newerInStore_ || between)) {
                // A long backlog: its newest page as a fresh list, the rest a pull away.
                if (auto session = screen->chatSession()) session->setPrecedMsgID(std::nullopt);
                me->reset();
                screen->reloadMessagesIsHistory(*found, true);
            } else {
                screen->reloadMessagesIsHistory(*found, false);
            }
            if (!screen->gotMessages()) screen->getChatMessagesLastMsgId(false, std::nullopt);
        },
        [](const NSErrorPtr& error) { logPagerStoreError(error); });
}

void ChatHistoryPager::pull(const Screen& screen) {
    auto session = screen->chatSession();
    if (!session || session->hasAllHistoryMsgs() || loadingHistory_) return;
    loadingHistory_ = true;
    if (messages_.empty()) return;
    const auto& first = messages_.front();
    const std::string id = std::to_string(first->messageId);
    if (session->precedMsgID() && *session->precedMsgID() == id) return;
    screen->setUpTableHeaderSpinnerView();
    screen->getLocalMessagesCreateTimeIsHistory(id, first->createTime, true);
}

void ChatHistoryPager::followScroll(const Screen& screen, const std::shared_ptr<UIScrollView>& scrollView) {
    if (!newerInStore_ || loadingNewer_ || !scrollView ||
        scrollView != std::static_pointer_cast<UIScrollView>(screen->chatContentTableView()))
        return;
    // Within a screen of the window's end.
    const CGFloat height = scrollView->bounds().size.height;
    if (scrollView->contentOffset().y + 2 * height >= scrollView->contentSize().height) loadNewerPage(screen);
}

void ChatHistoryPager::noteRead(const std::vector<MessageInfoEntityRef>& rows) {
    for (const auto& row : rows) newestRead_ = std::max(newestRead_, row->messageId);
}

void ChatHistoryPager::showPage(const Screen& screen, const std::vector<MessageInfoEntityRef>& page, bool isHistory) {
    const auto& table = screen->chatContentTableView();
    noteRead(page);
    const std::size_t before = messages_.size();
    if (isHistory) {
        messages_.insert(messages_.begin(), page.rbegin(), page.rend());
        // Nothing before the page's oldest is known.
        if (!page.empty()) windowPreviousTime_.reset();
        loadingHistory_ = false;
        clearLoadingHeader(table);
        const std::size_t dropped = dropNewestBeyondWindow();
        if (table && !page.empty()) {
            if (firstLoad_ || before == 0 || dropped >= before) {
                table->reloadData();
            } else {
                table->beginUpdates();
                std::vector<NSIndexPath> added, away;
                for (std::size_t i = 0; i < page.size(); ++i) added.push_back(pagerRow(i));
                for (std::size_t i = before - dropped; i < before; ++i) away.push_back(pagerRow(i));
                table->insertRowsAtIndexPaths(added, UITableViewRowAnimationNone);
                // The former first row's tag now follows the page's newest message.
                table->reloadRowsAtIndexPaths({pagerRow(0)}, UITableViewRowAnimationNone);
                if (!away.empty()) table->deleteRowsAtIndexPaths(away, UITableViewRowAnimationNone);
                table->endUpdates();
            }
        }
    } else {
        // The newest are away: these wait in the store for the way down to them.
        if (newerInStore_) return;
        for (auto it = page.rbegin(); it != page.rend(); ++it) messages_.push_back(*it);
        const std::size_t dropped = dropOldestBeyondWindow();
        if (table) {
            if (firstLoad_)
                table->reloadData();
            else
                showAppendedRows(table, before, dropped);
        }
    }
    if (!table) return;
    if (firstLoad_) {
        scrollToBottom(table, false);
        firstLoad_ = false;
    } else if (isHistory) {
        const NSInteger row = std::min<NSInteger>(static_cast<NSInteger>(page.size()) - 1,
                                                  static_cast<NSInteger>(CoreDataManager_Chat::kChatPageSize) - 1);
        // No layout first: one at the old offset would measure rows the scroll leaves unseen.
        if (row >= 0 && row < static_cast<NSInteger>(messages_.size())) {
            table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRowInSection(row, 0), UITableViewScrollPositionTop, false);
        }
    } else {
        scrollToBottom(table, true);
    }
}

// ---- The user's own messages ----

void ChatHistoryPager::bringNewestBack(const Screen& screen) {
    if (newerInStore_) showNewestPage(screen);
}

void ChatHistoryPager::append(const Table& table, const MessageInfoEntityRef& message) {
    const std::size_t before = messages_.size();
    messages_.push_back(message);
    // Its row goes in; the rows already there keep their cells and heights.
    showAppendedRows(table, before, dropOldestBeyondWindow());
}

void ChatHistoryPager::takeOut(const MessageInfoEntityRef& message) {
    auto it = std::find(messages_.begin(), messages_.end(), message);
    if (it != messages_.end()) messages_.erase(it);
}

void ChatHistoryPager::putBackAtEnd(const Table& table, const MessageInfoEntityRef& message) {
    messages_.push_back(message);
    dropOldestBeyondWindow();
    if (table) table->reloadData();
}

void ChatHistoryPager::remove(const Table& table, const MessageInfoEntityRef& message) {
    auto it = std::find(messages_.begin(), messages_.end(), message);
    if (it == messages_.end()) return;
    const auto row = static_cast<NSInteger>(it - messages_.begin());
    rowHeights_.forget(it->get());
    messages_.erase(it);
    if (!table) return;
    table->beginUpdates();
    table->deleteRowsAtIndexPaths({NSIndexPath::indexPathForRowInSection(row, 0)}, UITableViewRowAnimationNone);
    // The row after it takes its tag from the message before the removed one now.
    if (row + 1 <= static_cast<NSInteger>(messages_.size()))
        table->reloadRowsAtIndexPaths({NSIndexPath::indexPathForRowInSection(row + 1, 0)}, UITableViewRowAnimationNone);
    table->endUpdates();
}

// ---- Rows ----

std::optional<std::string> ChatHistoryPager::timestampAt(std::size_t row) const {
    if (row >= messages_.size()) return std::nullopt;
    const std::optional<std::string> previous = previousTimeAt(row);
    // Whether there is a tag is kept; its text ("昨天 ...") follows the clock.
    if (!rowHeights_.tagged(messages_[row], previous)) return std::nullopt;
    auto tag = ChatUtils_Date::getChatTimeTagWithPreviousTime(messages_[row]->createTime, previous);
    if (tag && tag->empty()) return std::nullopt;
    return tag;
}

CGFloat ChatHistoryPager::heightAt(std::size_t row) const {
    if (row >= messages_.size()) return 0;
    return rowHeights_.height(messages_[row], previousTimeAt(row));
}

std::optional<CGFloat> ChatHistoryPager::estimatedHeightAt(std::size_t row) const {
    if (row >= messages_.size()) return std::nullopt;
    return rowHeights_.estimate(messages_[row], previousTimeAt(row));
}

std::optional<NSInteger> ChatHistoryPager::rowOf(const MessageInfoEntityRef& message) const {
    auto it = std::find(messages_.begin(), messages_.end(), message);
    if (it == messages_.end()) return std::nullopt;
    return static_cast<NSInteger>(it - messages_.begin());
}

void ChatHistoryPager::scrollToBottom(const Table& table, bool animated) const {
    if (!table || messages_.empty()) return;
    table->scrollToRowAtIndexPath(pagerRow(messages_.size() - 1), UITableViewScrollPositionBottom, animated);
}

void ChatHistoryPager::showLoadingHeader(const Table& table) {
    if (!table) return;
    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    auto header = alloc<UIView>();
    header->initWithFrame(CGRectMake(0, 0, width, 60));
    auto spinner = alloc<UIActivityIndicatorView>();
    spinner->initWithFrame(CGRectMake((width - 60) / 2, 0, 60, 60));
    spinner->setColor(UIColor::colorWithRed(179 / 255.0, 179 / 255.0, 179 / 255.0, 1));
    spinner->startAnimating();
    header->addSubview(spinner);
    table->setTableHeaderView(header);
}

void ChatHistoryPager::clearLoadingHeader(const Table& table) {
    if (table) table->setTableHeaderView(nullptr);
}

// ---- The window ----

std::optional<std::string> ChatHistoryPager::previousTimeAt(std::size_t row) const {
    if (row == 0 || row > messages_.size()) return windowPreviousTime_;
    return messages_[row - 1]->createTime;
}

std::size_t ChatHistoryPager::dropNewestBeyondWindow() {
    if (messages_.size() <= kPagerWindow) return 0;
    const std::size_t dropped = messages_.size() - kPagerWindow;
    for (auto it = messages_.end() - static_cast<std::ptrdiff_t>(dropped); it != messages_.end(); ++it) rowHeights_.forget(it->get());
    messages_.resize(kPagerWindow);
    newerInStore_ = true;
    return dropped;
}

std::size_t ChatHistoryPager::dropOldestBeyondWindow() {
    if (messages_.size() <= kPagerWindow) return 0;
    const std::size_t dropped = messages_.size() - kPagerWindow;
    const auto end = messages_.begin() + static_cast<std::ptrdiff_t>(dropped);
    for (auto it = messages_.begin(); it != end; ++it) rowHeights_.forget(it->get());
    // The tag of the new first row still follows the message before it.
    windowPreviousTime_ = (end - 1)->get()->createTime;
    messages_.erase(messages_.begin(), end);
    return dropped;
}

void ChatHistoryPager::showAppendedRows(const Table& table, std::size_t before, std::size_t dropped) {
    if (!table) return;
    if (dropped >= before && dropped > 0) {
        table->reloadData();
        return;
    }
    std::vector<NSIndexPath> away, added;
    for (std::size_t i = 0; i < dropped; ++i) away.push_back(pagerRow(i));
    for (std::size_t i = before - dropped; i < messages_.size(); ++i) added.push_back(pagerRow(i));
    table->beginUpdates();
    if (!away.empty()) table->deleteRowsAtIndexPaths(away, UITableViewRowAnimationNone);
    if (!added.empty()) table->insertRowsAtIndexPaths(added, UITableViewRowAnimationNone);
    table->endUpdates();
}

void ChatHistoryPager::loadNewerPage(const Screen& screen) {
    if (!newerInStore_ || loadingNewer_ || messages_.empty()) return;
    loadingNewer_ = true;
    const std::int64_t after = messages_.back()->messageId;
    auto request = CoreDataManager_Chat::fetchRequestBySessionKeyAfterMsgID(screen->sessionStoreKey(), after);
    std::weak_ptr<SPrivateChatViewController> weakScreen = screen;
    std::weak_ptr<ChatHistoryPager> weak = weakSelf<ChatHistoryPager>();
    readPageMarkingRead(
        request,
        [weakScreen, weak, after](const std::vector<MessageInfoEntityRef>& page) {
            auto screen = weakScreen.lock();
            auto me = weak.lock();
            if (!screen || !me) return;
            me->loadingNewer_ = false;
            // The list changed meanwhile (a history page, the newest page): this page is stale.
            if (!me->newerInStore_ || me->messages_.empty() || me->messages_.back()->messageId != after) return;
            if (page.size() < CoreDataManager_Chat::kChatPageSize) me->newerInStore_ = false;
            if (page.empty()) return;
            const std::size_t before = me->messages_.size();
            me->noteRead(page);
            me->messages_.insert(me->messages_.end(), page.begin(), page.end());
            auto table = screen->chatContentTableView();
            // The rows that go from the top, so what is on screen stays where it is.
            const std::size_t going = me->messages_.size() > kPagerWindow ? me->messages_.size() - kPagerWindow : 0;
            CGFloat lifted = 0;
            if (table)
                for (std::size_t i = 0; i < std::min(going, before); ++i) lifted += table->rectForRowAtIndexPath(pagerRow(i)).size.height;
            // Taken before the rows change: content that shrinks brings the offset in range first.
            const CGPoint offset = table ? table->contentOffset() : CGPointZero;
            const std::size_t dropped = me->dropOldestBeyondWindow();
            me->showAppendedRows(table, before, dropped);
            if (table && lifted > 0) {
                table->layoutIfNeeded();
                table->setContentOffset(CGPointMake(offset.x, std::max<CGFloat>(table->minimumContentOffset().y, offset.y - lifted)));
            }
        },
        [weak](const NSErrorPtr& error) {
            logPagerStoreError(error);
            if (auto me = weak.lock()) me->loadingNewer_ = false;
        });
}

void ChatHistoryPager::showNewestPage(const Screen& screen) {
    // At once, on the main context: the user's own message goes below it in the same turn.
    auto request = CoreDataManager_Chat::fetchRequestBySessionKeyLastMsgIDIsHistoryBeforeTime(screen->sessionStoreKey(), std::nullopt,
                                                                                             true, std::nullopt);
    NSErrorPtr error;
    auto rows = CoreDataManager_Chat::sharedChatContext()->executeFetchRequest(*request, &error);
    if (!rows) {
        logPagerStoreError(error);
        return;
    }
    const bool first = firstLoad_;
    reset();
    firstLoad_ = first;
    for (auto it = rows->rbegin(); it != rows->rend(); ++it)
        if (auto row = std::dynamic_pointer_cast<MessageInfo>(*it)) messages_.push_back(MessageInfoEntity::initWithMessageInfoEntity(*row));
    noteRead(messages_);
    if (const auto& table = screen->chatContentTableView()) table->reloadData();
}
